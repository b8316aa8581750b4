// Undo and redo of this user's own task changes: what they write to the task
// and to its history, and that they refuse, writing nothing, when another
// connection changed what the change left behind.
#include "data/GlobalData.h"
#include "data/Passwords.h"
#include "data/ProjectData.h"
#include "data/TaskHistory.h"
#include "data/TaskUndo.h"
#include "tests/common/TestRows.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
class NoWindow : public IScheduleWindow {
public:
    void setMyTasksItems(const QString&, bool) override {}
    bool hasFocusedTask() const override { return true; }
    bool focusedTaskExpanded() const override { return false; }
    void setFocusedTaskExpanded(bool) override {}
};

QString lines(const QStringList& l) {
    return changeDescriptionOf(l);
}
} // namespace

class TestTaskUndo : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<TdmGlobals> globals_;
    std::unique_ptr<TdmProjects> projects_;
    NoWindow window_;
    int me_ = 0, other_ = 0, project_ = 0, feature_ = 0, task_ = 0;

    DbConnection& conn() { return globals_->Connection(); }

    // The stored task, or an empty map when there is none.
    QVariantMap stored(int taskID) {
        DbTable t(conn(), QStringLiteral("Tasks"));
        t.open();
        return t.locate(QStringLiteral("Task ID"), taskID) ? storedTaskOf(t) : QVariantMap();
    }

    // Another copy of the program writes one field of the task, or deletes
    // the task or the feature, on a connection of its own.
    void otherCopyWrites(const QString& what, const QVariant& value) {
        DbConnection other(conn().dataFolder());
        if (what == QLatin1String("delete task"))
            other.execute(QStringLiteral(R"(delete from tasks where "Task ID" = ?)"), {task_});
        else if (what == QLatin1String("delete feature"))
            other.execute(QStringLiteral(R"(delete from features where "Feature ID" = ?)"),
                          {feature_});
        else
            other.execute(
                QStringLiteral(R"(update tasks set "%1" = ? where "Task ID" = ?)").arg(what),
                {value, task_});
    }

    // The task editor's save: the fields as typed, the current estimate
    // raised to the elapsed time, the history written, all in one transaction.
    TaskChange editorSave(int toFeature = 0) {
        DbConnection::Transaction tx(conn());
        DbTable t(conn(), QStringLiteral("Tasks"));
        t.open();
        t.locate(QStringLiteral("Task ID"), task_);
        t.edit();
        const QVariantMap before = storedTaskOf(t);
        const TaskValues was = TaskValues::of(t);
        t.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("Design v2"));
        t.fieldByName(QStringLiteral("Priority")).setAsInteger(1);
        t.fieldByName(QStringLiteral("Elapsed Time")).setAsFloat(12);
        t.fieldByName(QStringLiteral("Current Estimate")).setAsFloat(12);
        if (toFeature)
            t.fieldByName(QStringLiteral("Feature ID")).setAsInteger(toFeature);
        t.post();
        DbTable h(conn(), QStringLiteral("History"));
        h.open();
        TaskNames names;
        recordTaskSave(h, task_, me_, globals_->CurrentUserName, false, was, TaskValues::of(t),
                       names);
        tx.commit();
        return taskModification(task_, before, storedTaskOf(t));
    }

    // The task editor's add: a new task of the feature and its add row.
    TaskChange editorAdd() {
        DbConnection::Transaction tx(conn());
        DbTable t(conn(), QStringLiteral("Tasks"));
        t.open();
        t.append();
        t.fieldByName(QStringLiteral("Feature ID")).setAsInteger(feature_);
        t.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("Fresh"));
        t.fieldByName(QStringLiteral("Priority")).setAsInteger(3);
        t.fieldByName(QStringLiteral("Status")).setAsString(QStringLiteral("Not Started"));
        t.fieldByName(QStringLiteral("Developer ID")).setAsInteger(me_);
        t.post();
        const int id = t.fieldByName(QStringLiteral("Task ID")).asInteger();
        DbTable h(conn(), QStringLiteral("History"));
        h.open();
        writeHistoryRow(h, id, me_, globals_->CurrentUserName, HistoryAction::TaskAdded);
        tx.commit();
        return taskAddition(id, storedTaskOf(t));
    }

    // Runs one of the user's commands on the task; returns what it stored.
    TaskChange run(const QString& action) {
        projects_->reopenScheduleAt(task_);
        std::optional<TaskChange> c;
        if (action == QLatin1String("add hour"))
            c = projects_->ChangeTask(QStringLiteral("Elapsed Time"), 2 + 1.0);
        else if (action == QLatin1String("mark complete"))
            c = projects_->ChangeTask(QStringLiteral("Status"), QStringLiteral("Complete"));
        else if (action == QLatin1String("assign to me"))
            c = projects_->ChangeTask(QStringLiteral("Developer ID"), me_);
        else if (action == QLatin1String("edit"))
            c = editorSave();
        else if (action == QLatin1String("add"))
            c = editorAdd();
        else if (action == QLatin1String("delete"))
            c = projects_->DeleteTask(task_);
        else if (action == QLatin1String("move")) // to another feature, as the editor does
            c = editorSave(addRow(conn(), QStringLiteral("Features"),
                                  {{"Project ID", project_}, {"Name", "Billing"}}));
        if (!c)
            qFatal("the command stored nothing");
        return *c;
    }

    // Why the step was refused; empty when it was done.
    QString apply(const TaskChange& c, UndoStep step) {
        return applyTaskChange(conn(), c, step, me_, globals_->CurrentUserName).value_or(QString());
    }

private slots:
    void initTestCase() { setFastPasswordHashingForTests(true); }

    void init() {
        QLocale::setDefault(QLocale::c());
        dir_ = std::make_unique<QTemporaryDir>();
        globals_ = std::make_unique<TdmGlobals>(dir_->path());
        me_ = addRow(conn(), QStringLiteral("Developers"),
                     {{"LoginName", "me"}, {"Name", "Mia Example"}});
        other_ = addRow(conn(), QStringLiteral("Developers"),
                        {{"LoginName", "other"}, {"Name", "Olaf Other"}});
        project_ = addRow(conn(), QStringLiteral("Projects"), {{"Name", "Apollo"}});
        feature_ = addRow(conn(), QStringLiteral("Features"),
                          {{"Project ID", project_}, {"Name", "Accounts"}});
        task_ = addRow(conn(), QStringLiteral("Tasks"),
                       {{"Feature ID", feature_},
                        {"Developer ID", other_},
                        {"Name", "Design"},
                        {"Priority", 3},
                        {"Original Estimate", 10.0},
                        {"Current Estimate", 10.0},
                        {"Elapsed Time", 2.0},
                        {"Status", "In Development"}});
        globals_->CurrentUserID = me_;
        globals_->CurrentUserName = QStringLiteral("Mia Example");
        projects_ = std::make_unique<TdmProjects>(*globals_);
        projects_->setScheduleWindow(&window_);
    }
    void cleanup() {
        projects_.reset();
        globals_.reset();
        dir_.reset();
    }

    // Undo puts back every value the change wrote and redo writes them again;
    // each step leaves a History row of its own (a removed task none, as the
    // delete command leaves none), and nothing of the earlier history goes.
    void undoAndRedo_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("undoRow");
        QTest::addColumn<QString>("redoRow");
        const QString by = QStringLiteral("Modified by Mia Example|");
        QTest::newRow("add hour") << "add hour" << by + lines({"Elapsed Time changed from 3 to 2"})
                                  << by + lines({"Elapsed Time changed from 2 to 3"});
        QTest::newRow("mark complete")
            << "mark complete" << by + lines({"Status changed from Complete to In Development"})
            << by + lines({"Status changed from In Development to Complete"});
        QTest::newRow("assign to me")
            << "assign to me" << by + lines({"Task assigned to Olaf Other"})
            << by + lines({"Task assigned to Mia Example"});
        QTest::newRow("edit") << "edit"
                              << by + lines({"Task name changed from Design v2 to Design",
                                             "Priority changed from 1 to 3",
                                             "Current Estimate changed from 12 to 10",
                                             "Elapsed Time changed from 12 to 2"})
                              << by + lines({"Task name changed from Design to Design v2",
                                             "Priority changed from 3 to 1",
                                             "Current Estimate changed from 10 to 12",
                                             "Elapsed Time changed from 2 to 12"});
        QTest::newRow("add") << "add"
                             << ""
                             << "Task restored by Mia Example|";
        QTest::newRow("delete") << "delete"
                                << "Task restored by Mia Example|"
                                << "";
    }
    void undoAndRedo() {
        QFETCH(QString, action);
        QFETCH(QString, undoRow);
        QFETCH(QString, redoRow);
        const QVariantMap was = stored(task_);
        const TaskChange change = run(action);
        const int id = change.taskID;
        const QVariantMap done = stored(id);
        QStringList history = historyLines(conn(), id);

        QCOMPARE(apply(change, UndoStep::Undo), QString());
        QCOMPARE(stored(id), action == QLatin1String("add") ? QVariantMap() : was);
        if (!undoRow.isEmpty())
            history << undoRow;
        QCOMPARE(historyLines(conn(), id), history);

        QCOMPARE(apply(change, UndoStep::Redo), QString());
        QCOMPARE(stored(id), done);
        if (!redoRow.isEmpty())
            history << redoRow;
        QCOMPARE(historyLines(conn(), id), history);

        // And once more, as a user going back and forth does.
        QCOMPARE(apply(change, UndoStep::Undo), QString());
        QCOMPARE(stored(id), action == QLatin1String("add") ? QVariantMap() : was);
    }

    // Another copy changed what this user's change left behind: the step is
    // refused with a sentence naming the field and its value now, and
    // nothing is written.
    void refusedWhenSomeoneElseChangedIt_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("redo");
        QTest::addColumn<QString>("what");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("message");
        QTest::newRow("their hour")
            << "add hour" << false << "Elapsed Time" << QVariant(4.5)
            << "Cannot undo: Elapsed Time is now \"4.5\" (changed by someone else).";
        QTest::newRow("their status")
            << "mark complete" << false << "Status" << QVariant("Testing")
            << "Cannot undo: Status is now \"Testing\" (changed by someone else).";
        QTest::newRow("their developer")
            << "assign to me" << false << "Developer ID" << QVariant(QMetaType(QMetaType::Int))
            << "Cannot undo: Developer is now empty (changed by someone else).";
        QTest::newRow("their priority after my edit")
            << "edit" << false << "Priority" << QVariant(5)
            << "Cannot undo: Priority is now \"5\" (changed by someone else).";
        QTest::newRow("their notes on my new task")
            << "add" << false << "Notes" << QVariant("theirs")
            << "Cannot undo: Notes is now \"theirs\" (changed by someone else).";
        QTest::newRow("their status on the task I brought back")
            << "delete" << true << "Status" << QVariant("Complete")
            << "Cannot redo: Status is now \"Complete\" (changed by someone else).";
        QTest::newRow("their hour before my redo")
            << "add hour" << true << "Elapsed Time" << QVariant(4)
            << "Cannot redo: Elapsed Time is now \"4\" (changed by someone else).";
        QTest::newRow("task deleted by them")
            << "mark complete" << false << "delete task" << QVariant()
            << "Cannot undo: the task has been deleted by someone else.";
        QTest::newRow("old feature deleted by them")
            << "move" << false << "delete feature" << QVariant()
            << "Cannot undo: the task's feature has been deleted.";
        QTest::newRow("feature deleted by them")
            << "delete" << false << "delete feature" << QVariant()
            << "Cannot undo: the task's feature has been deleted.";
    }
    void refusedWhenSomeoneElseChangedIt() {
        QFETCH(QString, action);
        QFETCH(bool, redo);
        QFETCH(QString, what);
        QFETCH(QVariant, value);
        QFETCH(QString, message);
        const TaskChange change = run(action);
        if (action == QLatin1String("add"))
            task_ = change.taskID;
        if (redo)
            QCOMPARE(apply(change, UndoStep::Undo), QString());
        otherCopyWrites(what, value);
        const QVariantMap before = stored(change.taskID);
        const QStringList history = historyLines(conn(), change.taskID);

        QCOMPARE(apply(change, redo ? UndoStep::Redo : UndoStep::Undo), message);
        QCOMPARE(stored(change.taskID), before);
        QCOMPARE(historyLines(conn(), change.taskID), history);
    }

    // A field the change did not write is no one's conflict: the undo goes
    // ahead and the other person's value stays.
    void otherFieldsChangedMeanwhileStay() {
        const TaskChange change = run(QStringLiteral("add hour"));
        otherCopyWrites(QStringLiteral("Notes"), QStringLiteral("their note"));
        otherCopyWrites(QStringLiteral("Status"), QStringLiteral("Testing"));
        QCOMPARE(apply(change, UndoStep::Undo), QString());
        const QVariantMap now = stored(task_);
        QCOMPARE(now.value(QStringLiteral("Elapsed Time")).toDouble(), 2.0);
        QCOMPARE(now.value(QStringLiteral("Notes")).toString(), QStringLiteral("their note"));
        QCOMPARE(now.value(QStringLiteral("Status")).toString(), QStringLiteral("Testing"));
    }

    // A command that stored the value the task already held still undoes:
    // there is nothing to put back and no History row to write.
    void undoOfAChangeThatChangedNothing() {
        otherCopyWrites(QStringLiteral("Status"), QStringLiteral("Complete"));
        const TaskChange change = run(QStringLiteral("mark complete"));
        QVERIFY(change.fields.empty());
        const QStringList history = historyLines(conn(), task_);
        QCOMPARE(apply(change, UndoStep::Undo), QString());
        QCOMPARE(historyLines(conn(), task_), history);
    }

    // A task brought back keeps its id, and with it its History rows; the
    // table never hands that id out again, not even when it was the last one.
    void restoredTaskKeepsItsIdWhichIsNeverReused() {
        projects_->reopenScheduleAt(task_);
        projects_->ChangeTask(QStringLiteral("Status"), QStringLiteral("Testing"));
        const std::optional<TaskChange> deleted = projects_->DeleteTask(task_);
        QVERIFY(deleted);
        const int later =
            addRow(conn(), QStringLiteral("Tasks"), {{"Feature ID", feature_}, {"Name", "Later"}});
        QVERIFY(later > task_);
        QCOMPARE(apply(*deleted, UndoStep::Undo), QString());
        QCOMPARE(stored(task_).value(QStringLiteral("Name")).toString(), QStringLiteral("Design"));
        QCOMPARE(historyLines(conn(), task_),
                 (QStringList{QStringLiteral("Modified by Mia Example|Status changed from In "
                                             "Development to Testing"),
                              QStringLiteral("Task restored by Mia Example|")}));
        const int next =
            addRow(conn(), QStringLiteral("Tasks"), {{"Feature ID", feature_}, {"Name", "Next"}});
        QVERIFY(next > later);
        // The schedule lists it again.
        projects_->reopenScheduleAt(task_);
        QCOMPARE(projects_->sqlSchedule->fieldByName(QStringLiteral("Task ID")).asInteger(), task_);
    }
};

QTEST_GUILESS_MAIN(TestTaskUndo)
#include "tst_taskundo.moc"
