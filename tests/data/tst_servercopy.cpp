// Moving a data folder to a server: every row and id kept, the sequences past
// every id the folder gave, one transaction, a non-empty target refused. The
// server comes from PELLORAN_TEST_SERVER (skipped without one); each case
// works in a schema of its own that it makes and drops.
#include "data/Dataset.h"
#include "data/Errors.h"
#include "data/ServerCopy.h"
#include "data/TableStructures.h"
#include "tests/common/TestRows.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Each slot runs between init and cleanup. Those give it a fresh data folder with empty tables, an
// admin connection, and a second connection whose search path points into a schema made for that
// case alone. Every case therefore starts empty and leaves nothing behind on the shared server.
class TestServerCopy : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    // Opened on the temporary directory after CreateAllTables has filled it. Cleanup resets it
    // before the directory itself, so no connection outlives its files.
    std::unique_ptr<DbConnection> folder_;
    // Opened without a schema option. It creates and drops schema_ from outside, so the drop works
    // whatever server_ did inside it.
    std::unique_ptr<DbConnection> admin_;
    // The connection the copy writes through. Its search_path option makes every unqualified table
    // name in the copy and in the checks resolve inside schema_.
    std::unique_ptr<DbConnection> server_;
    // Built as servercopy_<pid>_<case number>, for example servercopy_4321_3 for the third case of
    // process 4321. Parallel test processes and successive cases never share a schema.
    QString schema_;
    // Incremented once per init and never reset. Each case of one run, data rows included, gets a
    // new schema name.
    int cases_ = 0;

    // An empty result makes init skip every case.
    static QString serverUri() { return qEnvironmentVariable("PELLORAN_TEST_SERVER"); }
    static QString inSchema(const QString& uri, const QString& schema) {
        const QString option = QStringLiteral("options=-csearch_path%3D") + schema;
        if (uri.contains(u"://"))
            return uri + (uri.contains(u'?') ? u'&' : u'?') + option;
        return uri + QStringLiteral(" options='-csearch_path=") + schema + u'\'';
    }
    // Reads the single row of COUNT(*) and returns its first column. The table name goes into the
    // SQL as given.
    int countOn(DbConnection& conn, const QString& table) {
        DbQuery q(conn, QStringLiteral("SELECT COUNT(*) FROM ") + table);
        q.open();
        return q.field(0).asInteger();
    }
    // Lists the tables of the connection's current schema, which is schema_ through the search
    // path. They come sorted, so two calls can be compared directly.
    QStringList serverTables() {
        DbQuery q(*server_, QStringLiteral("SELECT CAST(table_name AS varchar) FROM information_schema.tables "
                                           "WHERE table_schema = current_schema() ORDER BY 1"));
        q.open();
        QStringList names;
        for (; !q.eof(); q.next())
            names << q.field(0).asString();
        return names;
    }

    // A few rows of every table, with what a copy could get wrong.
    void fillFolder() {
        // The first developer carries a password hash and settings text with CRLF line ends. Both
        // must arrive byte for byte.
        DbConnection& f = *folder_;
        const int ann = addRow(f, QStringLiteral("Developers"),
                               {{"LoginName", "ann"},
                                {"Name", "Ann Admin"},
                                {"Password", "$argon2id$v=19$m=65536,t=3,p=1$c2FsdA$aGFzaA"},
                                {"Grid Settings", "[Grid]\r\nWidth=80\r\n"},
                                {"IsAdmin", true}});
        // The second developer sets no grid settings or password, so those fields are null on both
        // sides.
        const int bob = addRow(f, QStringLiteral("Developers"),
                               {{"LoginName", "bob"}, {"Name", "Bob"}, {"IsAdmin", false}});
        // Ids 1 to 3, the middle one and the last one deleted: a gap, and a
        // highest id no row holds any more.
        for (const char* name : {"Apollo", "Borealis", "Cirrus"})
            addRow(f, QStringLiteral("Projects"), {{"Name", name}, {"Default Developer ID", ann}});
        // Projects now holds only id 1, but the folder has already given out ids up to 3. The
        // copied sequence must start past 3, and the test expects 4 for the next project.
        f.execute(QStringLiteral("DELETE FROM Projects WHERE \"Project ID\" IN (2, 3)"));
        // Non-ASCII text checks that the encoding survives the copy.
        const int feature =
            addRow(f, QStringLiteral("Features"),
                   {{"Project ID", 1}, {"Name", "Login"}, {"Description", "Ünïcode"}});
        addRow(f, QStringLiteral("Features"), {{"Project ID", 1}, {"Name", "Reports"}});
        // 1250.5 has a fraction, and 0.1 + 0.2 is not exactly 0.3 as a double. Any trip through
        // rounded text would change one of them. The notes keep CRLF line ends.
        const int t1 = addRow(f, QStringLiteral("Tasks"),
                              {{"Developer ID", ann},
                               {"Feature ID", feature},
                               {"Name", "Design"},
                               {"Priority", 2},
                               {"Original Estimate", 1250.5},
                               {"Current Estimate", 0.1 + 0.2},
                               {"Status", "Open"},
                               {"Notes", "line one\r\nline two\r\n"}});
        // The second task leaves the feature and most fields unset, so nulls are copied as well as
        // values.
        const int t2 = addRow(f, QStringLiteral("Tasks"),
                              {{"Developer ID", bob}, {"Name", "Build"}, {"Elapsed Time", 3.0}});
        // The timestamp has milliseconds, so precision below one second must be kept.
        addRow(f, QStringLiteral("History"),
               {{"Task ID", t1},
                {"User ID", ann},
                {"Action Description", "Added"},
                {"Change Description", "Estimate: 1250.5"},
                {"Modified Datestamp", QDateTime(QDate(2026, 3, 9), QTime(14, 5, 7, 123))}});
        // This row leaves Change Description unset, a null in the history table.
        addRow(f, QStringLiteral("History"),
               {{"Task ID", t2},
                {"User ID", bob},
                {"Action Description", "Changed"},
                {"Modified Datestamp", QDateTime(QDate(2026, 3, 10), QTime(8, 0))}});
    }

private slots:
    // Runs before each case. If it skips, admin_ stays null, and cleanup's check of admin_ keeps
    // it from dropping anything.
    void init() {
        if (serverUri().isEmpty())
            QSKIP("No PostgreSQL server: set PELLORAN_TEST_SERVER to a connection URI "
                  "(scripts/test.sh starts a throwaway one)");
        // A new directory per case, with every table created empty before the connection opens it.
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        CreateAllTables(dir_->path());
        folder_ = std::make_unique<DbConnection>(dir_->path());
        schema_ = QStringLiteral("servercopy_%1_%2")
                      .arg(QCoreApplication::applicationPid())
                      .arg(++cases_);
        // The schema is dropped before it is created, in case a run with the same pid and case
        // number left one behind.
        admin_ = DbConnection::openServer(serverUri());
        admin_->execute(QStringLiteral("DROP SCHEMA IF EXISTS ") + schema_ +
                        QStringLiteral(" CASCADE"));
        admin_->execute(QStringLiteral("CREATE SCHEMA ") + schema_);
        // server_ opens only after its schema exists, so the search path names a real schema.
        server_ = DbConnection::openServer(inSchema(serverUri(), schema_));
    }
    // The connections using the schema and the directory close first, then the schema is dropped
    // with CASCADE, then the directory goes.
    void cleanup() {
        server_.reset();
        folder_.reset();
        if (admin_)
            admin_->execute(QStringLiteral("DROP SCHEMA IF EXISTS ") + schema_ +
                            QStringLiteral(" CASCADE"));
        admin_.reset();
        dir_.reset();
    }

    void everyRowKeptWithItsId() {
        fillFolder();
        // The summary gives each table's row count in copy order. Projects shows 1 because two of
        // its three rows were deleted.
        const ServerCopy::Counts counts = ServerCopy::copyFolderToServer(*folder_, *server_);
        QCOMPARE(counts.summary(),
                 QStringLiteral("Developers: 2, Projects: 1, Features: 2, Tasks: 2, History: 2"));
        // For each table, both sides are read ordered by the first field so rows line up. Counts,
        // nullness and each value are compared, and a failure names the table, field and row
        // index.
        for (const TableDef& t : allTableDefs()) {
            const QString sql = QStringLiteral("SELECT * FROM ") + t.name +
                                QStringLiteral(" ORDER BY \"") + t.fields.at(0).name + u'"';
            DbQuery from(*folder_, sql);
            DbQuery to(*server_, sql);
            from.open();
            to.open();
            QCOMPARE(to.rowCount(), from.rowCount());
            QCOMPARE(to.columnCount(), from.columnCount());
            for (int r = 0; r < from.rowCount(); ++r)
                for (int c = 0; c < from.columnCount(); ++c) {
                    const QString at =
                        t.name + u' ' + t.fields.at(c).name + u' ' + QString::number(r);
                    QVERIFY2(to.isNullAt(r, c) == from.isNullAt(r, c), qPrintable(at));
                    QVERIFY2(to.valueAt(r, c) == from.valueAt(r, c),
                             qPrintable(at + u' ' + to.valueAt(r, c).toString() +
                                        QStringLiteral(" <> ") + from.valueAt(r, c).toString()));
                }
        }
        // The values a copy could bend, read back through the tables.
        DbTable tasks(*server_, QStringLiteral("Tasks"));
        tasks.open();
        // Task id 1 is the first task added, the one holding the fractional and rounded estimates.
        QVERIFY(tasks.locate(QStringLiteral("Task ID"), 1));
        QCOMPARE(tasks.fieldByName(QStringLiteral("Original Estimate")).asFloat(), 1250.5);
        // An exact double comparison: 0.30000000000000004 must come back unchanged.
        QCOMPARE(tasks.fieldByName(QStringLiteral("Current Estimate")).asFloat(), 0.1 + 0.2);
        QCOMPARE(tasks.fieldByName(QStringLiteral("Notes")).asString(),
                 QStringLiteral("line one\r\nline two\r\n"));
        // The first task never set Elapsed Time, so a null must not turn into zero.
        QVERIFY(tasks.fieldByName(QStringLiteral("Elapsed Time")).isNull());
        DbTable users(*server_, QStringLiteral("Developers"));
        users.open();
        QVERIFY(users.locate(QStringLiteral("LoginName"), QStringLiteral("ann")));
        QCOMPARE(users.fieldByName(QStringLiteral("Grid Settings")).asString(),
                 QStringLiteral("[Grid]\r\nWidth=80\r\n"));
        QVERIFY(users.fieldByName(QStringLiteral("IsAdmin")).asBoolean());
        DbTable history(*server_, QStringLiteral("History"));
        history.open();
        // Compares the timestamp of the row the History table opens on against the value with
        // milliseconds.
        QCOMPARE(history.fieldByName(QStringLiteral("Modified Datestamp")).asDateTime(),
                 QDateTime(QDate(2026, 3, 9), QTime(14, 5, 7, 123)));

        // New rows take ids past every id the folder gave, deleted ones too.
        QCOMPARE(addRow(*server_, QStringLiteral("Projects"), {{"Name", "Dorado"}}), 4);
        // Tasks, History and Developers each held ids 1 and 2, so the next id is 3. Projects gets
        // 4, as checked just above, even though only id 1 still exists.
        QCOMPARE(addRow(*server_, QStringLiteral("Tasks"), {{"Name", "Test"}}), 3);
        QCOMPARE(addRow(*server_, QStringLiteral("History"), {{"Task ID", 3}}), 3);
        QCOMPARE(addRow(*server_, QStringLiteral("Developers"), {{"LoginName", "cy"}}), 3);
    }

    // With no rows at all, the copy still makes all five tables on the server. Sequences there
    // start at 1.
    void emptyFolderCopiesNothing() {
        const ServerCopy::Counts counts = ServerCopy::copyFolderToServer(*folder_, *server_);
        QCOMPARE(counts.summary(),
                 QStringLiteral("Developers: 0, Projects: 0, Features: 0, Tasks: 0, History: 0"));
        QCOMPARE(serverTables().size(), 5);
        QCOMPARE(addRow(*server_, QStringLiteral("Tasks"), {{"Name", "First"}}), 1);
    }

    // Each row names the table that gets one row on the server, and whether every other table is
    // dropped first.
    void nonEmptyTargetRefused_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<bool>("onlyThatTable");
        QTest::newRow("a task, every table there") << "Tasks" << false;
        QTest::newRow("a user, every table there") << "Developers" << false;
        QTest::newRow("history alone there") << "History" << true;
    }
    void nonEmptyTargetRefused() {
        QFETCH(QString, table);
        QFETCH(bool, onlyThatTable);
        fillFolder();
        // The server gets every table, then one row of defaults in the chosen table, so the copy
        // must find it non-empty.
        CreateAllTables(*server_);
        addRow(*server_, table, {});
        // With only that table left, the check must spot data even where most target tables do not
        // exist.
        if (onlyThatTable)
            for (const TableDef& t : allTableDefs())
                if (t.name != table)
                    server_->execute(QStringLiteral("DROP TABLE ") + t.schema());
        // A snapshot taken so that after the refusal nothing is shown to be created or dropped.
        const QStringList tablesBefore = serverTables();
        try {
            ServerCopy::copyFolderToServer(*folder_, *server_);
            QFAIL("a database holding data was written to");
        } catch (const DataError& e) {
            // The message must name the table holding data in parentheses, and include the text
            // server_->where() gives.
            QVERIFY2(e.message().contains(QStringLiteral("already holds data (") + table + u')'),
                     qPrintable(e.message()));
            QVERIFY2(e.message().contains(server_->where()), qPrintable(e.message()));
        }
        QCOMPARE(serverTables(), tablesBefore);
        // Only tables that existed are counted. The seeded table keeps its one row and each other
        // table stays at zero.
        for (const TableDef& t : allTableDefs())
            if (tablesBefore.contains(t.schema()))
                QCOMPARE(countOn(*server_, t.name), t.name == table ? 1 : 0);
    }

    // An 80-character action text goes into the folder through a raw statement, with its value
    // bound as a parameter.
    void failureCopiesNothing() {
        fillFolder();
        // Wider than the server's column: only a statement past the dataset
        // layer, which cuts texts to their width, can store it in the folder.
        folder_->execute(QStringLiteral("INSERT INTO History (\"Action Description\") VALUES (?)"),
                         {QString(80, u'x')});
        try {
            ServerCopy::copyFolderToServer(*folder_, *server_);
            QFAIL("a value too wide for the server was copied");
        } catch (const DataError& e) {
            // The error names the table that failed.
            QVERIFY2(e.message().startsWith(QStringLiteral("Cannot copy the table History")),
                     qPrintable(e.message()));
        }
        // The tables are there, empty: the copy can simply be run again.
        for (const TableDef& t : allTableDefs())
            QCOMPARE(countOn(*server_, t.name), 0);
    }
};

// Generates main with a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(TestServerCopy)
#include "tst_servercopy.moc"
