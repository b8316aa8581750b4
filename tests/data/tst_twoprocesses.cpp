// Two copies of the program on one data folder, or on one server's database
// (PELLORAN_TEST_SERVER; its rows skip without one): their writes wait for
// each other and all of them land, each with its history row. One case makes
// the copies meet on purpose: one is held between reading the hours and
// writing them while the other adds its hour. Each copy notices the other's
// commits without any action of its own.
#include "data/BusyWait.h"
#include "data/DataChangeWatcher.h"
#include "data/GlobalData.h"
#include "data/ProjectData.h"
#include "tests/common/ChildSignals.h"
#include "tests/common/TestRows.h"
#include "tests/common/TestServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

namespace {
using TestServer::openGlobals;
constexpr int kChangesPerProcess = 40;
// How long the held copy waits for the other one's hour. With the write lock
// held (on a server, the task's row lock) the other cannot finish and this
// time runs out; without it, the other
// finishes in milliseconds.
constexpr int kHoldMs = 3000;

// A project with one feature and one task with no hours yet; returns the task.
int makeTask(const QString& programFolder, const QString& server) {
    const auto g = openGlobals(programFolder, server);
    DbConnection& conn = g->Connection();
    DbTable t(conn, QStringLiteral("Projects"));
    t.open();
    t.append();
    t.post();
    DbTable f(conn, QStringLiteral("Features"));
    f.open();
    f.append();
    f.fieldByName(QStringLiteral("Project ID")).setAsInteger(t.field(0).asInteger());
    f.post();
    DbTable k(conn, QStringLiteral("Tasks"));
    k.open();
    k.append();
    k.fieldByName(QStringLiteral("Feature ID")).setAsInteger(f.field(0).asInteger());
    k.fieldByName(QStringLiteral("Elapsed Time")).setAsFloat(0);
    k.post();
    return k.field(0).asInteger();
}

// Child mode: add kChangesPerProcess hours to the only task, one at a time.
int runWorker(const QString& programFolder, const QString& server, int userID) {
    const auto g = openGlobals(programFolder, server);
    TdmGlobals& globals = *g;
    globals.CurrentUserID = userID;
    globals.CurrentUserName = QStringLiteral("worker %1").arg(userID);
    TdmProjects projects(globals);
    for (int i = 0; i < kChangesPerProcess; ++i) {
        projects.sqlSchedule->first();
        const double shown =
            projects.sqlSchedule->fieldByName(QStringLiteral("Elapsed Time")).asFloat();
        projects.ChangeTask(QStringLiteral("Elapsed Time"), shown + 1);
    }
    return 0;
}

// Child mode: once ready, waits until the other copy is held between its read
// and its write, then adds one hour to the only task.
int runAddHourWhileHeld(const QString& programFolder, const QString& server) {
    const auto g = openGlobals(programFolder, server);
    TdmGlobals& globals = *g;
    globals.CurrentUserID = 2;
    globals.CurrentUserName = QStringLiteral("second");
    TdmProjects projects(globals);
    projects.sqlSchedule->first();
    const double shown =
        projects.sqlSchedule->fieldByName(QStringLiteral("Elapsed Time")).asFloat();
    raiseSignal(programFolder, "ready");
    if (!waitForSignal(programFolder, "held", 60000))
        return 2;
    projects.ChangeTask(QStringLiteral("Elapsed Time"), shown + 1);
    raiseSignal(programFolder, "done");
    return 0;
}
// Child mode: holds the data folder's write lock until told to let go (or
// for a minute at most), as a copy in the middle of a long save does.
int runHoldWriteLock(const QString& programFolder, int holdMs) {
    DbConnection conn(TdmGlobals::dataFolderFor(programFolder));
    DbConnection::Transaction tx(conn);
    raiseSignal(programFolder, "locked");
    waitForSignal(programFolder, "release", holdMs);
    return 0;
}

// Child mode: one statement committed on a connection of its own.
int runStatement(const QString& programFolder, const QString& server, const QString& sql) {
    const std::unique_ptr<DbConnection> conn =
        server.isEmpty() ? std::make_unique<DbConnection>(TdmGlobals::dataFolderFor(programFolder))
                         : DbConnection::openServer(server);
    conn->execute(sql);
    return 0;
}
} // namespace

// Records what a wait for the lock tells its observer.
struct WaitRecorder : BusyWait::Observer {
    QList<int> steps;
    int finishedCount = 0;
    void waiting(int elapsedMs) override { steps << elapsedMs; }
    void finished() override { ++finishedCount; }
};

class TestTwoProcesses : public QObject {
    Q_OBJECT
    TestServer::EngineCases engine_;

    std::unique_ptr<TdmGlobals> globalsOf(const QString& programFolder) const {
        return openGlobals(programFolder, engine_.server());
    }

private slots:
    void initTestCase_data() { TestServer::EngineCases::addRows(); }
    void init() {
        if (!engine_.open())
            QSKIP(TestServer::kNoServer);
    }
    void cleanup() {
        BusyWait::setTimeoutMsForTests(0);
        BusyWait::setObserver(nullptr);
        engine_.close();
    }

    // Another copy holds the write lock: a save waits for it with the event
    // loop running (timers fire, nothing else may use the folder), and either
    // goes through once the lock is free or, when the wait runs out, fails as
    // busy with nothing written.
    void saveWaitsForAnotherCopysLock_data() {
        QTest::addColumn<int>("holdMs");
        QTest::addColumn<bool>("busy");
        QTest::newRow("held past the wait: busy") << 20000 << true;
        QTest::newRow("freed during the wait: saved") << 700 << false;
    }
    void saveWaitsForAnotherCopysLock() {
        QFETCH_GLOBAL(bool, server);
        if (server)
            QSKIP("The folder's wait for its file lock; the server queues writers itself");
        QFETCH(int, holdMs);
        QFETCH(bool, busy);
        constexpr int kWaitMs = 1500;
        BusyWait::setTimeoutMsForTests(kWaitMs);
        QTemporaryDir dir;
        const int taskID = makeTask(dir.path(), engine_.server());
        TdmGlobals globals(dir.path());
        globals.CurrentUserID = 1;
        globals.CurrentUserName = QStringLiteral("first");
        TdmProjects projects(globals);
        projects.sqlSchedule->first();
        WaitRecorder recorder;
        BusyWait::setObserver(&recorder);

        QProcess holder;
        holder.setProcessChannelMode(QProcess::ForwardedChannels);
        holder.start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--hold-write-lock"), dir.path(), QString::number(holdMs)});
        QVERIFY(waitForSignal(dir.path(), "locked", 60000));

        int ticks = 0;
        bool usedInsideWait = false;
        QTimer tick;
        tick.setInterval(50);
        connect(&tick, &QTimer::timeout, this, [&] {
            ++ticks;
            // What a timer does meanwhile may not reach the folder.
            try {
                DbQuery q(globals.Connection(), QStringLiteral("select count(*) from tasks"));
                q.open();
                usedInsideWait = true;
            } catch (const DataBusyError&) {
            }
        });
        tick.start();
        QElapsedTimer waited;
        waited.start();
        bool threwBusy = false;
        try {
            projects.ChangeTask(QStringLiteral("Elapsed Time"), 1.0);
        } catch (const DataBusyError& e) {
            threwBusy = true;
            QCOMPARE(e.message(), DataBusyError::text());
        }
        const qint64 took = waited.elapsed();
        tick.stop();
        raiseSignal(dir.path(), "release");
        QVERIFY(holder.waitForFinished(60000));
        QCOMPARE(holder.exitCode(), 0);

        QCOMPARE(threwBusy, busy);
        QVERIFY2(ticks >= 5, qPrintable(QStringLiteral("%1 ticks during the wait").arg(ticks)));
        QVERIFY(!usedInsideWait);
        QVERIFY(!recorder.steps.isEmpty());
        QCOMPARE(recorder.steps.first(), 0);
        QVERIFY(std::is_sorted(recorder.steps.begin(), recorder.steps.end()));
        QCOMPARE(recorder.finishedCount, 1);
        if (busy)
            QVERIFY2(took >= kWaitMs && took < kWaitMs + 3000, qPrintable(QString::number(took)));
        else
            QVERIFY2(took < kWaitMs, qPrintable(QString::number(took)));

        DbTable k(globals.Connection(), QStringLiteral("Tasks"));
        k.open();
        QVERIFY(k.locate(QStringLiteral("Task ID"), taskID));
        QCOMPARE(k.fieldByName(QStringLiteral("Elapsed Time")).asFloat(), busy ? 0.0 : 1.0);
        DbTable h(globals.Connection(), QStringLiteral("History"));
        h.open();
        QCOMPARE(h.recordCount(), busy ? 0 : 1);
        // The connection works on as before once the lock is free.
        if (busy) {
            projects.ChangeTask(QStringLiteral("Elapsed Time"), 1.0);
            k.refresh();
            QVERIFY(k.locate(QStringLiteral("Task ID"), taskID));
            QCOMPARE(k.fieldByName(QStringLiteral("Elapsed Time")).asFloat(), 1.0);
        }
    }

    // Reading the stored hours and writing the new ones is one step: a copy
    // that adds an hour while another is between the two waits for it, and
    // both hours are kept.
    void hourAddedWhileAnotherCopyIsBetweenReadAndWriteIsKept() {
        QTemporaryDir dir;
        const int taskID = makeTask(dir.path(), engine_.server());
        QProcess second;
        second.setProcessChannelMode(QProcess::ForwardedChannels);
        second.start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--add-hour-while-held"), dir.path(), engine_.server()});
        QVERIFY(waitForSignal(dir.path(), "ready", 60000));

        bool secondWroteMeanwhile = false;
        {
            const auto g = globalsOf(dir.path());
            TdmGlobals& globals = *g;
            globals.CurrentUserID = 1;
            globals.CurrentUserName = QStringLiteral("first");
            TdmProjects projects(globals);
            projects.setBetweenReadAndWriteHook([&] {
                raiseSignal(dir.path(), "held");
                secondWroteMeanwhile = waitForSignal(dir.path(), "done", kHoldMs);
            });
            projects.sqlSchedule->first();
            projects.ChangeTask(QStringLiteral("Elapsed Time"), 1.0);
        }
        QVERIFY(second.waitForFinished(60000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);

        const auto g = globalsOf(dir.path());
        TdmGlobals& globals = *g;
        DbTable k(globals.Connection(), QStringLiteral("Tasks"));
        k.open();
        QVERIFY(k.locate(QStringLiteral("Task ID"), taskID));
        QCOMPARE(k.fieldByName(QStringLiteral("Elapsed Time")).asFloat(), 2.0);
        QStringList changes;
        DbTable h(globals.Connection(), QStringLiteral("History"));
        h.open();
        for (; !h.eof(); h.next())
            changes << h.fieldByName(QStringLiteral("Action Description")).asString() + u'|' +
                           h.fieldByName(QStringLiteral("Change Description")).asString();
        QCOMPARE(changes, (QStringList{"Modified by first|Elapsed Time changed from 0 to 1",
                                       "Modified by second|Elapsed Time changed from 1 to 2"}));
        QVERIFY2(!secondWroteMeanwhile,
                 "the other copy wrote while this one was between its read and its write");
    }

    void concurrentHoursAreAllKept() {
        QTemporaryDir dir;
        const int taskID = makeTask(dir.path(), engine_.server());
        QList<QProcess*> workers;
        for (int user : {1, 2}) {
            auto* p = new QProcess(this);
            p->setProcessChannelMode(QProcess::ForwardedChannels);
            p->start(
                QCoreApplication::applicationFilePath(),
                {QStringLiteral("--worker"), dir.path(), engine_.server(), QString::number(user)});
            workers << p;
        }
        for (QProcess* p : workers) {
            QVERIFY(p->waitForFinished(300000));
            QCOMPARE(p->exitStatus(), QProcess::NormalExit);
            QCOMPARE(p->exitCode(), 0);
        }
        const auto g = globalsOf(dir.path());
        TdmGlobals& globals = *g;
        DbTable k(globals.Connection(), QStringLiteral("Tasks"));
        k.open();
        QVERIFY(k.locate(QStringLiteral("Task ID"), taskID));
        QCOMPARE(k.fieldByName(QStringLiteral("Elapsed Time")).asFloat(), 2.0 * kChangesPerProcess);
        DbTable h(globals.Connection(), QStringLiteral("History"));
        h.open();
        QCOMPARE(h.recordCount(), 2 * kChangesPerProcess);
        // Every hour from 0 to the end was recorded exactly once.
        QSet<QString> changes;
        for (; !h.eof(); h.next())
            changes.insert(h.fieldByName(QStringLiteral("Change Description")).asString());
        QCOMPARE(changes.size(), 2 * kChangesPerProcess);
        QVERIFY(changes.contains(QStringLiteral("Elapsed Time changed from 0 to 1")));
    }

    // A commit of another process to any table file reaches the watcher within
    // two seconds, with file-system notices or by the timer alone; our own
    // commits never do, and one commit is told once.
    void anotherProcessesCommitIsNoticed_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("fileNotices");
        const QString tasks = QStringLiteral("update tasks set \"Status\" = 'Complete'");
        const QString projects = QStringLiteral("update projects set \"Name\" = 'Renamed'");
        const QString users = QStringLiteral("insert into developers (\"Name\") values ('Ann')");
        QTest::newRow("tasks (the main file), notices") << tasks << true;
        QTest::newRow("tasks (the main file), timer alone") << tasks << false;
        QTest::newRow("projects (an attached file), notices") << projects << true;
        QTest::newRow("projects (an attached file), timer alone") << projects << false;
        QTest::newRow("users (the encrypted file), timer alone") << users << false;
    }
    void anotherProcessesCommitIsNoticed() {
        QFETCH(QString, sql);
        QFETCH(bool, fileNotices);
        QTemporaryDir dir;
        makeTask(dir.path(), engine_.server());
        const auto g = globalsOf(dir.path());
        TdmGlobals& globals = *g;
        DataChangeWatcher& watcher = *globals.changeWatcher;
        watcher.setFileNotices(fileNotices);
        watcher.start();
        QSignalSpy changed(&watcher, &DataChangeWatcher::changed);

        globals.Connection().execute(QStringLiteral("update tasks set \"Status\" = 'Testing'"));
        addRow(globals.Connection(), QStringLiteral("Developers"), {{"Name", "Bob"}});
        QVERIFY(!watcher.checkNow());
        QTest::qWait(watcher.interval() + 100);
        QCOMPARE(changed.count(), 0);

        QProcess other;
        other.setProcessChannelMode(QProcess::ForwardedChannels);
        other.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--execute"), dir.path(), engine_.server(), sql});
        QVERIFY(other.waitForFinished(30000));
        QCOMPARE(other.exitCode(), 0);
        QElapsedTimer since;
        since.start();
        QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 1, 2000);
        QVERIFY(since.elapsed() < 2000);
        QTest::qWait(watcher.interval() + 100);
        QCOMPARE(changed.count(), 1);
    }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 5 && args[1] == QLatin1String("--worker"))
        return runWorker(args[2], args[3], args[4].toInt());
    if (args.size() == 4 && args[1] == QLatin1String("--add-hour-while-held"))
        return runAddHourWhileHeld(args[2], args[3]);
    if (args.size() == 4 && args[1] == QLatin1String("--hold-write-lock"))
        return runHoldWriteLock(args[2], args[3].toInt());
    if (args.size() == 5 && args[1] == QLatin1String("--execute"))
        return runStatement(args[2], args[3], args[4]);
    TestTwoProcesses t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_twoprocesses.moc"
