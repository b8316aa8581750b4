// The live schedule: another copy's commits show in the open main window
// without a key press, not while a dialog is above it, and at once on F5,
// on the data folder and on the server.
#include "ScheduleFixture.h"
#include "data/DataChangeWatcher.h"
#include "schedule/ProjectSchedule.h"
#include "schedule/ProjectSelector.h"
#include "schedule/TaskListFrame.h"
#include "tests/common/TestServer.h"
#include "widgets/DataGrid.h"
#include "widgets/LiveRefresh.h"
#include "widgets/LookupCombo.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

namespace {
// A connection of its own, as another copy has: to the server when `server`
// (a URI) is given, else to the data folder.
std::unique_ptr<DbConnection> openOther(const QString& dataFolder, const QString& server) {
    // An empty `server` opens the data folder itself; otherwise the connection goes through
    // `openServer`, so each engine row reaches the same store the fixture opened.
    if (server.isEmpty())
        return std::make_unique<DbConnection>(dataFolder);
    return DbConnection::openServer(server);
}

// Child mode: the statements committed one after the other, as another copy would.
int runStatements(const QString& dataFolder, const QString& server, const QStringList& statements) {
    // The connection is destroyed when this function returns, which happens before the child
    // process exits, so the parent's wait ends only after every statement has run.
    const auto conn = openOther(dataFolder, server);
    for (const QString& sql : statements)
        conn->execute(sql);
    // Reaching this line means every statement ran, and `anotherCopyRuns` checks for this exit
    // code.
    return 0;
}
} // namespace

// Each test opens the main window over a new fixture for one engine row, changes the data through
// a separate process or connection, and then checks what the window shows and what it keeps.
class TestLiveRefresh : public QObject {
    Q_OBJECT

    std::unique_ptr<ScheduleFixture> fx_;
    std::unique_ptr<TfrmProjectSchedule> win_;
    // The current engine row: `server()` is empty for the data-folder row and a URI for a server
    // row, as `init` checks against the fixture's connection.
    TestServer::EngineCases engine_;

    DataGrid* grid() const { return win_->fraTaskList->gridSchedule; }
    // The value the grid shows for a task, or an invalid one when it is not shown.
    QVariant shown(int taskID, const QString& field) const {
        const auto columns = grid()->shownColumns();
        int at = -1;
        for (int c = 0; c < columns.size(); ++c)
            if (columns.at(c).field == field)
                at = c;
        for (const auto& r : grid()->shownRows())
            if (!r.isGroup && r.key.toInt() == taskID)
                return r.values.value(at);
        return {};
    }
    QStringList projectNames() const {
        QStringList names;
        for (const auto& item : win_->cmbProjectAction->items())
            names << item.second;
        return names;
    }
    // Another copy commits the statements; returns once they are committed.
    void anotherCopyRuns(const QStringList& statements) {
        QProcess other;
        other.setProcessChannelMode(QProcess::ForwardedChannels);
        // The arguments are the data folder, the server and then the statements. An empty server
        // is still passed as its own argument, so `main` always finds the server in `args[3]` and
        // the statements from `args[4]` on.
        other.start(
            QCoreApplication::applicationFilePath(),
            QStringList{QStringLiteral("--execute"), fx_->globals->dataFolder(), engine_.server()} +
                statements);
        QVERIFY(other.waitForFinished(30000));
        QCOMPARE(other.exitCode(), 0);
    }
    // For example, `setStatus(7, "Testing")` gives `update tasks set "Status" = 'Testing' where
    // "Task ID" = 7`; the column names are quoted because they contain spaces.
    QString setStatus(int taskID, const char* status) const {
        return QStringLiteral("update tasks set \"Status\" = '%1' where \"Task ID\" = %2")
            .arg(QLatin1String(status))
            .arg(taskID);
    }

private slots:
    // Adds one data row per engine, so every test runs once on the data folder and once on the
    // server.
    void initTestCase_data() { TestServer::EngineCases::addRows(); }
    void init() {
        // A server row whose engine cannot be opened is skipped before any fixture exists, which
        // `cleanup` allows for.
        if (!engine_.open())
            QSKIP(TestServer::kNoServer);
        fx_ = std::make_unique<ScheduleFixture>(true, -1, engine_.server());
        QCOMPARE(fx_->conn().isServer(), !engine_.server().isEmpty());
        win_ = std::make_unique<TfrmProjectSchedule>();
        win_->show();
        // The window is made active because live refresh waits while another window is above it,
        // as `notWhileADialogIsAboveTheWindow` shows.
        QApplication::setActiveWindow(win_.get());
        QVERIFY(QTest::qWaitForWindowActive(win_.get()));
        QVERIFY(dmGlobals->changeWatcher->isActive());
    }
    void cleanup() {
        win_.reset();
        if (!fx_) // a server row skipped before the fixture came up
            return;
        // The window is destroyed first, and the watcher must then be inactive, so closing the
        // window is what stops it.
        QVERIFY(!fx_->globals->changeWatcher->isActive());
        QVERIFY2(fx_->errors.isEmpty(), qPrintable(fx_->errors.join(u'\n')));
        fx_.reset();
        engine_.close();
    }

    void anotherCopysChangeShowsWithoutAKeyPress() {
        // The focus is placed on a task other than the changed one, so the test can check
        // afterwards that the user's place survived the re-read.
        QVERIFY(grid()->setFocusedKey(fx_->invoice));
        // Each model reset counts as one re-read of the grid's data.
        QSignalSpy rereads(grid()->sourceModel(), &QAbstractItemModel::modelReset);
        anotherCopyRuns({setStatus(fx_->design, "Testing"),
                         QStringLiteral("update projects set \"Name\" = 'Zenith' where "
                                        "\"Project ID\" = %1")
                             .arg(fx_->zephyr)});
        // The timer shows that the change arrived within two seconds with no key press or other
        // input from the test.
        QElapsedTimer since;
        since.start();
        QTRY_COMPARE_WITH_TIMEOUT(shown(fx_->design, TfraTaskList::kStatus).toString(),
                                  QStringLiteral("Testing"), 2000);
        QVERIFY(since.elapsed() < 2000);
        QVERIFY(rereads.count() >= 1);
        // The rename of Zephyr must reach the project selector as well as the grid.
        QTRY_VERIFY_WITH_TIMEOUT(projectNames().contains(QStringLiteral("Zenith")), 2000);
        // The user's place in the list stays.
        QCOMPARE(grid()->focusedKey().toInt(), fx_->invoice);
        QCOMPARE(fx_->currentTaskID(), fx_->invoice);
        // The selected project stays Apollo even though another project's name changed.
        QCOMPARE(win_->cmbProject->currentText(), QStringLiteral("Apollo"));
        QVERIFY(Msg::takeShown().isEmpty());
    }

    void notWhileADialogIsAboveTheWindow() {
        // A modal dialog above the main window must hold back the re-read.
        QDialog dialog(win_.get());
        dialog.setModal(true);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        anotherCopyRuns({setStatus(fx_->design, "Complete")});
        // The change is noticed and marked pending while the dialog is open.
        QTRY_VERIFY_WITH_TIMEOUT(win_->liveRefresh->pending(), 2000);
        // Waiting three poll intervals shows that the grid is held back on purpose and is not just
        // slow.
        QTest::qWait(3 * DataChangeWatcher::kPollIntervalMs);
        QCOMPARE(shown(fx_->design, TfraTaskList::kStatus).toString(),
                 QStringLiteral("In Development"));
        QVERIFY(!LiveRefresh::windowIdle(win_.get(), *dmGlobals->changeWatcher));
        QVERIFY(LiveRefresh::windowIdle(&dialog, *dmGlobals->changeWatcher));
        dialog.close();
        // Closing the dialog makes the main window idle again, so the pending change is applied.
        QTRY_COMPARE_WITH_TIMEOUT(shown(fx_->design, TfraTaskList::kStatus).toString(),
                                  QStringLiteral("Complete"), 2000);
        QVERIFY(!win_->liveRefresh->pending());
        // Completing design leaves the user with one incomplete task.
        QCOMPARE(win_->myTasksCaption(), QStringLiteral("My incomplete tasks: 1"));
    }

    void refreshCommandReadsAtOnce() {
        // Only the command re-reads here.
        dmGlobals->changeWatcher->stop();
        QVERIFY(grid()->setFocusedKey(fx_->build));
        {
            // The block destroys the other connection before F5 is pressed.
            const auto other = openOther(fx_->globals->dataFolder(), engine_.server());
            other->execute(setStatus(fx_->build, "Testing"));
            other->execute(QStringLiteral("insert into projects (\"Name\") values ('Hermes')"));
        }
        grid()->setFocus();
        QTest::keyClick(grid(), Qt::Key_F5);
        // These checks run right after the key press with no retry, so F5 has to re-read before it
        // returns.
        QCOMPARE(shown(fx_->build, TfraTaskList::kStatus).toString(), QStringLiteral("Testing"));
        QVERIFY(projectNames().contains(QStringLiteral("Hermes")));
        QCOMPARE(grid()->focusedKey().toInt(), fx_->build);
        QCOMPARE(fx_->currentTaskID(), fx_->build);
    }
};

// `--execute` is checked before QApplication is created, so the child process only runs SQL and
// never shows a window.
int main(int argc, char** argv) {
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    if (args.size() >= 4 && args[1] == QLatin1String("--execute"))
        return runStatements(args[2], args[3], args.mid(4));
    QApplication app(argc, argv);
    TestLiveRefresh t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_liverefresh.moc"
