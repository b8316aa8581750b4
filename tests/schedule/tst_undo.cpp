// Edit > Undo and Redo in the main window: the commands with their keys and
// captions, each of the user's task commands undone with Ctrl+Z and redone
// with Ctrl+Y, and an undo refused because another copy changed the task.
#include "ScheduleFixture.h"
#include "data/TaskUndo.h"
#include "editing/EditTask.h"
#include "schedule/ProjectSchedule.h"
#include "schedule/TaskListFrame.h"
#include "schedule/TaskUndoStack.h"
#include "widgets/DataGrid.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QUndoStack>
#include <QtTest>

// Drives undo and redo through the real window and its keys, then checks the rows stored in the
// database.
class TestUndo : public QObject {
    Q_OBJECT

    std::unique_ptr<ScheduleFixture> fx_;
    std::unique_ptr<TfrmProjectSchedule> win_;

    // The window is made active and waited for, because Ctrl+Z and Ctrl+Y have to reach it as key
    // presses.
    void start() {
        fx_ = std::make_unique<ScheduleFixture>();
        win_ = std::make_unique<TfrmProjectSchedule>();
        win_->show();
        QApplication::setActiveWindow(win_.get());
        QVERIFY(QTest::qWaitForWindowActive(win_.get()));
    }
    DataGrid* grid() const { return win_->fraTaskList->gridSchedule; }
    // Fails the check when the grid has no row keyed by that task id.
    void focus(int taskID) { QVERIFY(grid()->setFocusedKey(taskID)); }
    // Opens a fresh Tasks table on each call, so the values come from the database and not from
    // the grid. The result is an empty map when the task no longer exists, as after undoing an add
    // or redoing a delete.
    QVariantMap stored(int taskID) {
        DbTable t(fx_->conn(), QStringLiteral("Tasks"));
        t.open();
        return t.locate(QStringLiteral("Task ID"), taskID) ? storedTaskOf(t) : QVariantMap();
    }
    // Activation and focus are restored before each key press, so the shortcut reaches the grid
    // and the window even after a command's dialog has closed.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers) {
        // The window is active again once a dialog of the command has closed.
        QApplication::setActiveWindow(win_.get());
        QVERIFY(QTest::qWaitForWindowActive(win_.get()));
        grid()->setFocus();
        QTest::keyClick(grid(), key, modifiers);
    }
    // Runs one of the user's commands on the task; returns the task it changed.
    int run(const QString& command, int taskID) {
        if (command == QLatin1String("edit")) {
            whileModal<TfrmEditTask>([&] { win_->btnEditTask->trigger(); },
                                     [](TfrmEditTask* dlg) {
                                         dlg->txtTaskName->setFocus();
                                         QTest::keyClicks(dlg->txtTaskName, QStringLiteral(" v2"));
                                         dlg->btnOK->click();
                                     });
            return taskID;
        }
        if (command == QLatin1String("add")) {
            whileModal<TfrmEditTask>([&] { win_->btnAddTask->trigger(); },
                                     [](TfrmEditTask* dlg) {
                                         dlg->cmbFeature->setEditText(QStringLiteral("Accounts"));
                                         dlg->txtTaskName->setFocus();
                                         QTest::keyClicks(dlg->txtTaskName,
                                                          QStringLiteral("Fresh"));
                                         dlg->btnOK->click();
                                     });
            return fx_->currentTaskID();
        }
        if (command == QLatin1String("btnDeleteTask"))
            Msg::pushAnswer(Msg::Answer::Yes);
        win_->findChild<QAction*>(command)->trigger();
        return taskID;
    }

private slots:
    void cleanup() {
        win_.reset();
        if (fx_)
            QVERIFY2(fx_->errors.isEmpty(), qPrintable(fx_->errors.join(u'\n')));
        fx_.reset();
    }

    // The Edit menu must hold exactly Undo, Redo, a separator and Copy to Clipboard, in that
    // order.
    void commandsInTheEditMenu() {
        start();
        QMenu* edit = nullptr;
        for (QAction* m : win_->menuBar()->actions())
            if (m->text() == QLatin1String("&Edit"))
                edit = m->menu();
        QVERIFY(edit);
        QList<QAction*> entries = edit->actions();
        QCOMPARE(entries.size(), 4);
        QCOMPARE(entries.at(0), win_->btnUndo);
        QCOMPARE(entries.at(1), win_->btnRedo);
        QVERIFY(entries.at(2)->isSeparator());
        QCOMPARE(entries.at(3), win_->btnCopyToClipboard);
        QCOMPARE(win_->btnUndo->shortcuts(), QList<QKeySequence>{QKeySequence("Ctrl+Z")});
        // Redo has two shortcuts, listed in this order.
        QCOMPARE(win_->btnRedo->shortcuts(),
                 (QList<QKeySequence>{QKeySequence("Ctrl+Shift+Z"), QKeySequence("Ctrl+Y")}));
        // Nothing done yet: nothing to undo or redo.
        QCOMPARE(win_->btnUndo->text(), QStringLiteral("&Undo"));
        QCOMPARE(win_->btnRedo->text(), QStringLiteral("&Redo"));
        QVERIFY(!win_->btnUndo->isEnabled());
        QVERIFY(!win_->btnRedo->isEnabled());
    }

    // "command" is an action's object name, or "edit" or "add" for the two dialog commands;
    // "caption" is what the Undo and Redo texts append after the command.
    void undoAndRedoEachCommand_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("caption");
        QTest::newRow("add an hour") << "btnAddHour"
                                     << "Work 1 hour on this task";
        QTest::newRow("mark complete") << "navMarkComplete"
                                       << "Set this task as completed";
        QTest::newRow("assign to me") << "navAssignToMe"
                                      << "Assign this task to me";
        QTest::newRow("delete") << "btnDeleteTask"
                                << "Delete Task";
        QTest::newRow("edit") << "edit"
                              << "Edit Task";
        QTest::newRow("add") << "add"
                             << "Add Task";
    }
    void undoAndRedoEachCommand() {
        QFETCH(QString, command);
        QFETCH(QString, caption);
        start();
        // This task has no developer and no hours, so every command in the table changes its
        // stored row.
        focus(fx_->docs); // no developer, no hours yet
        const QVariantMap before = stored(fx_->docs);
        const int id = run(command, fx_->docs);
        QVERIFY(id != 0);
        // Only the delete shows a message, its question; the others leave the list empty and this
        // clears it either way.
        Msg::takeShown(); // the delete question
        const QVariantMap after = stored(id);
        // For "add", "before" is the docs task and "after" is the new one, so they differ too.
        QVERIFY(after != before);
        QCOMPARE(win_->btnUndo->text(), QStringLiteral("&Undo ") + caption);
        QVERIFY(win_->btnUndo->isEnabled());
        QVERIFY(!win_->btnRedo->isEnabled());

        press(Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(Msg::takeShown().isEmpty());
        // Undoing an add removes the new task, so nothing is stored under its id; every other undo
        // restores the row read before the command.
        QCOMPARE(stored(id), command == QLatin1String("add") ? QVariantMap() : before);
        QCOMPARE(win_->btnRedo->text(), QStringLiteral("&Redo ") + caption);
        QVERIFY(!win_->btnUndo->isEnabled());
        // After undoing an add the task is gone and cannot be focused.
        if (command != QLatin1String("add")) // the task is focused again
            QCOMPARE(fx_->currentTaskID(), id);

        press(Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(stored(id), after);
        QCOMPARE(win_->btnUndo->text(), QStringLiteral("&Undo ") + caption);
        // After redoing a delete there is no task left to focus.
        if (command != QLatin1String("btnDeleteTask"))
            QCOMPARE(fx_->currentTaskID(), id);

        // Ctrl+Shift+Z redoes too.
        press(Qt::Key_Z, Qt::ControlModifier);
        press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(stored(id), after);
    }

    // The hours were changed by another copy after this user's hour: Ctrl+Z
    // says so and changes nothing, and the hour stays on the stack.
    void undoRefusedWhenSomeoneElseChangedTheTask() {
        start();
        focus(fx_->design);
        grid()->setRowExpanded(fx_->design, true);
        // The user adds one hour; this is the change the undo will try to reverse.
        win_->btnAddHour->trigger();
        {
            // A second connection on the same data folder plays the other user. It is closed at
            // the end of the block, before Ctrl+Z is pressed.
            DbConnection other(fx_->conn().dataFolder());
            other.execute(
                QStringLiteral(R"(update tasks set "Elapsed Time" = 7 where "Task ID" = ?)"),
                {fx_->design});
        }
        // Snapshot of the task's history, used to prove the refused undo wrote no row.
        const QStringList history = fx_->history(fx_->design);
        // Answers the information message that the refused undo shows.
        Msg::pushAnswer(Msg::Answer::Ok);
        press(Qt::Key_Z, Qt::ControlModifier);
        const auto shown = Msg::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().kind, Msg::Kind::Information);
        QCOMPARE(
            shown.first().text,
            QStringLiteral("Cannot undo: Elapsed Time is now \"7\" (changed by someone else)."));
        QCOMPARE(stored(fx_->design).value(QStringLiteral("Elapsed Time")).toDouble(), 7.0);
        QCOMPARE(fx_->history(fx_->design), history);
        // Index 1 means the hour is still counted as done, so Undo keeps offering it.
        QCOMPARE(win_->undoStack->stack()->index(), 1);
        QCOMPARE(win_->btnUndo->text(), QStringLiteral("&Undo Work 1 hour on this task"));
        QVERIFY(!win_->btnRedo->isEnabled());
    }

    // An undo of the focused, expanded task keeps it focused and expanded,
    // with the undo's own history row under it.
    void undoKeepsTheTaskExpanded() {
        start();
        focus(fx_->design);
        grid()->setRowExpanded(fx_->design, true);
        win_->btnAddHour->trigger();
        press(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(grid()->focusedKey().toInt(), fx_->design);
        QVERIFY(grid()->isRowExpanded(fx_->design));
        // The expanded task shows two detail rows once the hour and its undo are both stored.
        QCOMPARE(grid()->detailRows(fx_->design).size(), 2);
        // The design task had 2 hours, the added hour made 3, and the undo's history row records
        // the change back from 3 to 2.
        QCOMPARE(fx_->history(fx_->design).last(),
                 QStringLiteral("Modified by Mia Example|Elapsed Time changed from 3 to 2\r\n"));
    }
};

QTEST_MAIN(TestUndo)
#include "tst_undo.moc"
