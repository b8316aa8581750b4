// The data layer's semantics on both engines: the data folder and a
// PostgreSQL server (from PELLORAN_TEST_SERVER; its rows skip without one).
// Each server case works in a schema of its own that it makes and drops, so
// cases may run in parallel.
#include "data/BusyWait.h"
#include "data/DataChangeWatcher.h"
#include "data/Dataset.h"
#include "data/EditConflicts.h"
#include "data/Errors.h"
#include "data/TableStructures.h"
#include "tests/common/TestRows.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>

class TestEngines : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<DbConnection> admin_; // the server's connection that makes the schema
    std::unique_ptr<DbConnection> conn_;
    QString schema_;
    int cases_ = 0;

    static QString serverUri() { return qEnvironmentVariable("PELLORAN_TEST_SERVER"); }
    // The URI with the schema first on the search path.
    static QString inSchema(const QString& uri, const QString& schema) {
        const QString option = QStringLiteral("options=-csearch_path%3D") + schema;
        if (uri.contains(u"://"))
            return uri + (uri.contains(u'?') ? u'&' : u'?') + option;
        return uri + QStringLiteral(" options='-csearch_path=") + schema + u'\'';
    }
    DbConnection& conn() { return *conn_; }
    // Another client on the same data: a second connection.
    std::unique_ptr<DbConnection> otherClient() const {
        return onServer() ? DbConnection::openServer(inSchema(serverUri(), schema_))
                          : std::make_unique<DbConnection>(dir_->path());
    }
    bool onServer() const { return admin_ != nullptr; }
    // A fresh schema of the server, made empty; the connection is opened on it.
    void openServerSchema(bool createTables = true) {
        schema_ =
            QStringLiteral("engines_%1_%2").arg(QCoreApplication::applicationPid()).arg(++cases_);
        admin_ = DbConnection::openServer(serverUri());
        admin_->execute(QStringLiteral("DROP SCHEMA IF EXISTS ") + schema_ +
                        QStringLiteral(" CASCADE"));
        admin_->execute(QStringLiteral("CREATE SCHEMA ") + schema_);
        conn_ = DbConnection::openServer(inSchema(serverUri(), schema_));
        if (createTables)
            CreateAllTables(*conn_);
    }

private slots:
    void initTestCase_data() {
        QTest::addColumn<bool>("server");
        QTest::newRow("folder") << false;
        QTest::newRow("server") << true;
    }
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void init() {
        QFETCH_GLOBAL(bool, server);
        if (server) {
            if (serverUri().isEmpty())
                QSKIP("No PostgreSQL server: set PELLORAN_TEST_SERVER to a connection URI "
                      "(scripts/test.sh starts a throwaway one)");
            openServerSchema();
        } else {
            dir_ = std::make_unique<QTemporaryDir>();
            QVERIFY(dir_->isValid());
            CreateAllTables(dir_->path());
            conn_ = std::make_unique<DbConnection>(dir_->path());
        }
    }

    void cleanup() {
        BusyWait::setTimeoutMsForTests(0);
        conn_.reset();
        if (admin_) {
            admin_->execute(QStringLiteral("DROP SCHEMA IF EXISTS ") + schema_ +
                            QStringLiteral(" CASCADE"));
            admin_.reset();
        }
        dir_.reset();
    }

    void appendPostLocateAndTextForms() {
        DbTable tasks(conn(), QStringLiteral("Tasks"));
        tasks.open();
        QCOMPARE(tasks.recordCount(), 0);
        tasks.append();
        tasks.fieldByName(QStringLiteral("Name")).setAsString(QString(70, u'x'));
        tasks.fieldByName(QStringLiteral("Current Estimate")).setAsFloat(1250.5);
        tasks.fieldByName(QStringLiteral("Status")).setAsString(QStringLiteral("Testing   "));
        tasks.fieldByName(QStringLiteral("Priority")).setAsInteger(3);
        tasks.post();
        const int first = tasks.fieldByName(QStringLiteral("Task ID")).asInteger();
        QVERIFY(first > 0);
        const int second = addRow(conn(), QStringLiteral("Tasks"), {{"Name", "second"}});
        QVERIFY(second > first);

        DbTable other(conn(), QStringLiteral("Tasks"));
        other.open();
        QVERIFY(other.locate(QStringLiteral("Task ID"), first));
        QCOMPARE(other.fieldByName(QStringLiteral("Name")).asString(), QString(60, u'x'));
        QCOMPARE(other.fieldByName(QStringLiteral("Current Estimate")).asString(),
                 QStringLiteral("1250.5"));
        QCOMPARE(other.fieldByName(QStringLiteral("Status")).asString(), QStringLiteral("Testing"));
        QCOMPARE(other.fieldByName(QStringLiteral("Priority")).asString(), QStringLiteral("3"));
        QVERIFY(other.fieldByName(QStringLiteral("Original Estimate")).isNull());
        QCOMPARE(other.fieldByName(QStringLiteral("Original Estimate")).asFloat(), 0.0);
        QCOMPARE(other.fieldByName(QStringLiteral("Notes")).asString(), QString());
        QVERIFY(!other.locate(QStringLiteral("Task ID"), second + 1000));
        QCOMPARE(other.fieldByName(QStringLiteral("Task ID")).asInteger(), first);

        // An id given on a new record is stored as given (undo's restore of a
        // deleted task), and the table never hands it out again.
        QVERIFY(other.locate(QStringLiteral("Task ID"), second));
        other.deleteRecord();
        DbTable again(conn(), QStringLiteral("Tasks"));
        again.open();
        again.append();
        again.fieldByName(QStringLiteral("Task ID")).setAsInteger(second);
        again.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("back"));
        again.post();
        QCOMPARE(again.fieldByName(QStringLiteral("Task ID")).asInteger(), second);
        QVERIFY(addRow(conn(), QStringLiteral("Tasks"), {{"Name", "third"}}) > second);

        // Date-times, booleans and memo bytes come back as written.
        const QDateTime when(QDate(2026, 3, 4), QTime(5, 6, 7, 89));
        const int history = addRow(conn(), QStringLiteral("History"),
                                   {{"Task ID", first}, {"Modified Datestamp", when}});
        DbTable h(conn(), QStringLiteral("History"));
        h.open();
        QVERIFY(h.locate(QStringLiteral("Task History ID"), history));
        QCOMPARE(h.fieldByName(QStringLiteral("Modified Datestamp")).asDateTime(), when);
        QVERIFY(h.fieldByName(QStringLiteral("Change Description")).isNull());
        const int dev =
            addRow(conn(), QStringLiteral("Developers"), {{"LoginName", "Ann"}, {"IsAdmin", true}});
        DbTable users(conn(), QStringLiteral("Developers"));
        users.open();
        QVERIFY(users.locate(QStringLiteral("Developer ID"), dev));
        QCOMPARE(users.fieldByName(QStringLiteral("IsAdmin")).asBoolean(), true);
        // The login lookup goes through the upper-cased index: case does not count.
        QVERIFY(users.locate(QStringLiteral("LoginName"), QStringLiteral("aNN")));
        QCOMPARE(users.fieldByName(QStringLiteral("Developer ID")).asInteger(), dev);
    }

    void parameterisedQuery() {
        const int feature = addRow(conn(), QStringLiteral("Features"), {{"Name", "F"}});
        for (int i = 0; i < 5; ++i)
            addRow(conn(), QStringLiteral("Tasks"),
                   {{"Feature ID", feature},
                    {"Priority", i % 2 + 1},
                    {"Elapsed Time", 0.25 * i},
                    {"Name", QStringLiteral("t%1").arg(i)}});
        addRow(conn(), QStringLiteral("Tasks"), {{"Feature ID", feature + 1}, {"Priority", 1}});
        // Both parameter forms, names written in another case than the table's.
        DbQuery q(conn(), QStringLiteral(R"(select t."Task ID", t."name", "ELAPSED TIME" as "Hours"
from Tasks t where t."feature id" = :"Feature ID" and "Priority" = :Priority
order by "Task ID")"));
        q.paramByName(QStringLiteral("Feature ID")).setAsInteger(feature);
        q.paramByName(QStringLiteral("Priority")).setAsInteger(1);
        q.open();
        QCOMPARE(q.recordCount(), 3);
        QStringList names, hours;
        for (q.first(); !q.eof(); q.next()) {
            names << q.fieldByName(QStringLiteral("Name")).asString();
            hours << q.fieldByName(QStringLiteral("Hours")).asString();
        }
        QCOMPARE(names, QStringList({"t0", "t2", "t4"}));
        QCOMPARE(hours, QStringList({"0", "0.5", "1"}));

        DbQuery count(conn(), QStringLiteral("select count(*) from tasks where \"Priority\" = :P"));
        count.paramByName(QStringLiteral("P")).setAsInteger(1);
        count.open();
        QCOMPARE(count.field(0).asInteger(), 4);

        QCOMPARE(conn().execute(QStringLiteral("delete from tasks where \"Feature ID\" = :ID"),
                                {feature}),
                 5);
        count.refresh();
        QCOMPARE(count.field(0).asInteger(), 1);
    }

    void pagingInIndexOrder() {
        // More rows than one page, in an order unlike their ids, some names empty.
        const int rows = 300;
        QList<QPair<QString, int>> expected; // (upper-cased name or "" for none, id)
        QList<int> nulls;
        for (int i = 0; i < rows; ++i) {
            const int key = (i * 7919) % 211;
            if (i % 50 == 0) {
                nulls << addRow(conn(), QStringLiteral("Developers"), {{"Name", "n"}});
                continue;
            }
            const QString login = (i % 2 ? QStringLiteral("user") : QStringLiteral("USER")) +
                                  QStringLiteral("%1").arg(key, 3, 10, QLatin1Char('0'));
            const int id = addRow(conn(), QStringLiteral("Developers"), {{"LoginName", login}});
            expected.append({login.toUpper(), id});
        }
        std::sort(expected.begin(), expected.end());
        QList<int> order = nulls; // empty keys first, by id
        for (const auto& e : expected)
            order << e.second;

        DbTable users(conn(), QStringLiteral("Developers"));
        users.setIndexName(QStringLiteral("LOGINNAME"));
        users.open();
        QCOMPARE(users.recordCount(), rows);
        QList<int> seen;
        for (; !users.eof(); users.next())
            seen << users.fieldByName(QStringLiteral("Developer ID")).asInteger();
        QCOMPARE(seen, order);

        // Deleting in the middle of a page moves to the next row in index order.
        users.first();
        for (int i = 0; i < 150; ++i)
            users.next();
        users.deleteRecord();
        QCOMPARE(users.fieldByName(QStringLiteral("Developer ID")).asInteger(), order.at(151));
    }

    void transactionsRollBack() {
        {
            DbConnection::Transaction tx(conn());
            addRow(conn(), QStringLiteral("Projects"), {{"Name", "gone"}});
        } // no commit
        {
            DbConnection::Transaction outer(conn());
            addRow(conn(), QStringLiteral("Projects"), {{"Name", "kept"}});
            {
                DbConnection::Transaction inner(conn());
                addRow(conn(), QStringLiteral("Projects"), {{"Name", "inner gone"}});
            }
            outer.commit();
        }
        QVERIFY(!conn().inTransaction());
        DbTable projects(conn(), QStringLiteral("Projects"));
        projects.open();
        QStringList names;
        for (; !projects.eof(); projects.next())
            names << projects.fieldByName(QStringLiteral("Name")).asString();
        QCOMPARE(names, QStringList{QStringLiteral("kept")});

        // A failing statement inside a transaction leaves the connection usable.
        QVERIFY_THROWS_EXCEPTION(DataError,
                                 conn().execute(QStringLiteral("delete from nosuchtable")));
        QCOMPARE(addRow(conn(), QStringLiteral("Projects"), {{"Name", "after"}}) > 0, true);
    }

    void serverRefusesAnotherProgramsDatabase_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("message");
        QTest::newRow("other tables")
            << QStringLiteral("create table invoices (id integer)")
            << QStringLiteral("holds tables of another program (invoices)");
        QTest::newRow("other columns")
            << QStringLiteral("create table tasks (\"Task ID\" integer, \"Title\" text)")
            << QStringLiteral("is not Pelloran's table Tasks");
    }
    void serverRefusesAnotherProgramsDatabase() {
        QFETCH_GLOBAL(bool, server);
        if (!server)
            QSKIP("The folder's tables are checked by tst_tablecreation");
        QFETCH(QString, setup);
        QFETCH(QString, message);
        conn_.reset();
        admin_->execute(QStringLiteral("DROP SCHEMA ") + schema_ + QStringLiteral(" CASCADE"));
        admin_->execute(QStringLiteral("CREATE SCHEMA ") + schema_);
        conn_ = DbConnection::openServer(inSchema(serverUri(), schema_));
        conn_->execute(setup);
        try {
            CreateAllTables(*conn_);
            QFAIL("another program's database was taken");
        } catch (const DataError& e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
            QVERIFY2(e.message().contains(QStringLiteral("database pelloran_test on")) ||
                         e.message().contains(QStringLiteral("database ")),
                     qPrintable(e.message()));
        }
    }

    void serverUnreachable() {
        QFETCH_GLOBAL(bool, server);
        if (!server)
            QSKIP("Server only");
        try {
            DbConnection::openServer(
                QStringLiteral("postgresql://nobody:secret@127.0.0.1:1/nothing?connect_timeout=2"));
            QFAIL("connected to nothing");
        } catch (const DataError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("Cannot connect to the server")),
                     qPrintable(e.message()));
            QVERIFY2(e.message().contains(QStringLiteral("127.0.0.1")), qPrintable(e.message()));
            QVERIFY2(!e.message().contains(QStringLiteral("secret")), qPrintable(e.message()));
        }
    }

    // A commit of another client reaches the watcher at once, table by table;
    // our own commits never do, and one commit is told once.
    void anotherClientsCommitReachesTheWatcher_data() {
        QTest::addColumn<QString>("sql");
        QTest::newRow("tasks") << QStringLiteral("update tasks set \"Status\" = 'Complete'");
        QTest::newRow("projects") << QStringLiteral("insert into projects (\"Name\") values ('P')");
        QTest::newRow("history") << QStringLiteral("insert into history (\"Task ID\") values (1)");
        QTest::newRow("users") << QStringLiteral(
            "insert into developers (\"Name\") values ('Ann')");
    }
    void anotherClientsCommitReachesTheWatcher() {
        QFETCH(QString, sql);
        addRow(conn(), QStringLiteral("Tasks"), {{"Name", "t"}});
        DataChangeWatcher watcher(conn());
        watcher.setFileNotices(true);
        watcher.start();
        QSignalSpy changed(&watcher, &DataChangeWatcher::changed);

        conn().execute(QStringLiteral("update tasks set \"Status\" = 'Testing'"));
        addRow(conn(), QStringLiteral("Developers"), {{"Name", "Bob"}});
        QTest::qWait(300); // a notice of our own commits would have come by now
        QVERIFY(!watcher.checkNow());
        QCOMPARE(changed.count(), 0);

        const auto other = otherClient();
        other->execute(sql);
        QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 1, 2000);
        QTest::qWait(watcher.interval() + 100);
        QCOMPARE(changed.count(), 1);
        // A statement that another client rolls back tells nothing.
        {
            DbConnection::Transaction tx(*other);
            other->execute(sql);
        }
        QTest::qWait(watcher.interval() + 100);
        QCOMPARE(changed.count(), 1);
    }

    // The conflict-safe editors' check: a row another client changed between
    // the editor's snapshot and its save counts as changed, and the save
    // keeps the other's field while writing the user's own.
    void storedRowChangedByAnotherClient() {
        const int task = addRow(conn(), QStringLiteral("Tasks"),
                                {{"Name", "t"}, {"Status", "Open"}, {"Priority", 2}});
        DbTable editing(conn(), QStringLiteral("Tasks"));
        editing.open();
        QVERIFY(editing.locate(QStringLiteral("Task ID"), task));
        const QStringList fields{QStringLiteral("Status"), QStringLiteral("Priority")};
        const RowSnapshot snapshot =
            RowSnapshot::of(editing, QStringLiteral("Tasks"), QStringLiteral("Task ID"), fields);
        const TaskRow opened = TaskRow::of(editing);
        QVERIFY(!snapshot.changedIn(conn()));

        const auto other = otherClient();
        QCOMPARE(other->execute(QStringLiteral("update tasks set \"Status\" = 'Testing' where "
                                               "\"Task ID\" = ?"),
                                {task}),
                 1);
        QVERIFY(snapshot.changedIn(conn()));

        DbTable stored(conn(), QStringLiteral("Tasks"));
        stored.open();
        QVERIFY(stored.locate(QStringLiteral("Task ID"), task));
        const TaskRow now = TaskRow::of(stored);
        QCOMPARE(now.values.status, QStringLiteral("Testing"));
        TaskRow wanted = opened;
        wanted.values.priority = 1;
        const EditComparison cmp = compareEdit(opened, now, wanted);
        QCOMPARE(cmp.mine, std::vector<TaskRowField>{TaskRowField::Priority});
        QVERIFY(cmp.conflicts.empty());
        const TaskRow merged = cmp.merged(now, wanted, ConflictChoice::SaveMine);
        QCOMPARE(merged.values.status, QStringLiteral("Testing"));
        QCOMPARE(merged.values.priority, 1);

        // Deleted by the other client: changed too.
        other->execute(QStringLiteral("delete from tasks where \"Task ID\" = ?"), {task});
        QVERIFY(snapshot.changedIn(conn()));
    }

    // A statement on a connection whose link broke says so with an error of
    // its own, naming the server; the connection works again after reconnect().
    void lostConnection() {
        QFETCH_GLOBAL(bool, server);
        if (!server)
            QSKIP("Server only: the folder has no link to lose");
        addRow(conn(), QStringLiteral("Projects"), {{"Name", "before"}});
        DbQuery pid(conn(), QStringLiteral("select pg_backend_pid()"));
        pid.open();
        const int backend = pid.field(0).asInteger();
        pid.close();
        admin_->execute(QStringLiteral("select pg_terminate_backend(?)"), {backend});
        const QString lost =
            QStringLiteral("The connection to the server ") + conn().where() + " was lost.";
        for (int i = 0; i < 2; ++i) { // and again: no crash on a second try
            try {
                DbTable projects(conn(), QStringLiteral("Projects"));
                projects.open();
                QFAIL("read over a lost connection");
            } catch (const ConnectionLostError& e) {
                QCOMPARE(e.message(), lost);
                QCOMPARE(e.where(), conn().where());
            }
        }
        QVERIFY_THROWS_EXCEPTION(ConnectionLostError,
                                 addRow(conn(), QStringLiteral("Projects"), {{"Name", "lost"}}));
        QVERIFY(!conn().inTransaction());

        QVERIFY(conn().reconnect());
        addRow(conn(), QStringLiteral("Projects"), {{"Name", "after"}});
        DbTable projects(conn(), QStringLiteral("Projects"));
        projects.open();
        QStringList names;
        for (; !projects.eof(); projects.next())
            names << projects.fieldByName(QStringLiteral("Name")).asString();
        QCOMPARE(names, (QStringList{"before", "after"}));
    }

    // A write waiting for a lock another client holds longer than the
    // folder's busy wait gives up with the busy error, writes nothing and
    // leaves no transaction open; once the lock is free the same write saves.
    void lockHeldByAnotherClient_data() {
        QTest::addColumn<bool>("rowLocks");
        QTest::newRow("whole-data writer") << false;
        QTest::newRow("row lock") << true;
    }
    void lockHeldByAnotherClient() {
        QFETCH_GLOBAL(bool, server);
        if (!server)
            QSKIP("Server only: the folder's wait for its lock is tested by tst_twoprocesses");
        QFETCH(bool, rowLocks);
        const auto locking =
            rowLocks ? DbConnection::Transaction::RowLocks : DbConnection::Transaction::WholeData;
        const int project = addRow(conn(), QStringLiteral("Projects"), {{"Name", "before"}});
        const QString rename =
            QStringLiteral("update projects set \"Name\" = ? where \"Project ID\" = ?");
        BusyWait::setTimeoutMsForTests(300);
        const auto other = otherClient();
        {
            DbConnection::Transaction held(*other, locking);
            other->execute(rename, {QStringLiteral("other"), project}); // the row stays locked
            for (int attempt = 0; attempt < 2; ++attempt) { // and again: the session still works
                try {
                    DbConnection::Transaction mine(conn(), locking);
                    conn().execute(rename, {QStringLiteral("mine"), project});
                    mine.commit();
                    QFAIL("saved past another client's lock");
                } catch (const DataBusyError& e) {
                    QCOMPARE(e.message(), DataBusyError::text());
                }
                QVERIFY(!conn().inTransaction());
            }
        } // the other client's change is rolled back
        const auto nameNow = [&] {
            DbTable projects(conn(), QStringLiteral("Projects"));
            projects.open();
            return projects.locate(QStringLiteral("Project ID"), project)
                       ? projects.fieldByName(QStringLiteral("Name")).asString()
                       : QString();
        };
        QCOMPARE(nameNow(), QStringLiteral("before"));
        QCOMPARE(conn().execute(rename, {QStringLiteral("mine"), project}), 1);
        QCOMPARE(nameNow(), QStringLiteral("mine"));
    }
};

QTEST_GUILESS_MAIN(TestEngines)
#include "tst_engines.moc"
