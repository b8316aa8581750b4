// Table creation, the encrypted users table and damaged files.
#include "../common/FolderFiles.h"
#include "data/Dataset.h"
#include "data/GlobalData.h"
#include "data/TableStructures.h"

#include <sqlcipher/sqlite3.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Collects what the table code reports through its message handler. It is cleared in init, so each
// case sees only its own messages.
QStringList g_messages;
void recordMessage(const QString& m) {
    g_messages.append(m);
}

// Returns at most n leading bytes of the file. The open result is not checked, so a missing file
// gives an empty array.
QByteArray head(const QString& path, int n) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.read(n);
}

// Opening WriteOnly truncates, so the file ends up holding exactly these bytes. An empty array
// leaves a zero-length file.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Runs statements on one table file with the engine directly; `key` for an
// encrypted file.
bool rawExec(const QString& path, const char* sql, const QByteArray& key = {}) {
    sqlite3* raw = nullptr;
    bool ok = sqlite3_open(QFile::encodeName(path).constData(), &raw) == SQLITE_OK;
    // An empty key means a plain, unencrypted file.
    if (ok && !key.isEmpty())
        ok = sqlite3_exec(raw, QByteArray("PRAGMA key = '" + key + "'").constData(), nullptr,
                          nullptr, nullptr) == SQLITE_OK;
    if (ok)
        ok = sqlite3_exec(raw, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(raw);
    return ok;
}

// The first value of a statement's first row, read with the engine directly.
qint64 rawValue(const QString& path, const char* sql) {
    // Returns -1 when opening, preparing or stepping to a first row fails. Finalize and close
    // accept null handles, so cleanup runs on every path.
    sqlite3* raw = nullptr;
    sqlite3_stmt* stmt = nullptr;
    qint64 value = -1;
    if (sqlite3_open(QFile::encodeName(path).constData(), &raw) == SQLITE_OK &&
        sqlite3_prepare_v2(raw, sql, -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        value = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    sqlite3_close(raw);
    return value;
}

} // namespace

// Tests table creation on a folder, the encrypted users table, damaged or missing table files, and
// where the data folder sits relative to the program.
class TestTables : public QObject {
    Q_OBJECT
private slots:
    // Routes table messages into g_messages, so each case can check that nothing or exactly one
    // message was reported.
    void init() {
        g_messages.clear();
        setTableMessageHandler(recordMessage);
    }

    // Every table must exist and open with zero rows. Encrypted tables are opened with
    // kTablePassword, and creation must report no message.
    void emptyFolderGetsAllTablesEmpty() {
        QTemporaryDir dir;
        CreateAllTables(dir.path());
        for (const TableDef& t : allTableDefs())
            QVERIFY2(tablePresent(dir.path(), t), qPrintable(t.name));
        DbConnection conn(dir.path());
        for (const TableDef& t : allTableDefs()) {
            DbTable table(conn, t.name);
            if (t.encrypted)
                table.applyPassword(kTablePassword);
            table.open();
            QCOMPARE(table.recordCount(), 0);
        }
        QVERIFY(g_messages.isEmpty());
    }

    // A plain SQLite file begins with the text "SQLite format 3". Developers.db must not begin
    // with it, while Tasks.db must.
    void usersTableIsEncrypted() {
        QTemporaryDir dir;
        CreateAllTables(dir.path());
        const QString users = QDir(dir.path()).filePath(QStringLiteral("Developers.db"));
        QVERIFY(!head(users, 16).startsWith("SQLite format 3"));
        QVERIFY(head(QDir(dir.path()).filePath(QStringLiteral("Tasks.db")), 16)
                    .startsWith("SQLite format 3"));

        DbConnection conn(dir.path());
        DbTable wrongKey(conn, QStringLiteral("Developers"));
        wrongKey.applyPassword(QStringLiteral("not the password"));
        // A wrong password makes open throw DataError rather than show empty or garbled rows.
        QVERIFY_THROWS_EXCEPTION(DataError, wrongKey.open());
        // Without a password given, the table opens with its own.
        DbTable withKey(conn, QStringLiteral("Developers.ADT"));
        withKey.open();
        withKey.append();
        withKey.fieldByName(QStringLiteral("LoginName")).setAsString(QStringLiteral("admin"));
        withKey.post();
        QCOMPARE(withKey.recordCount(), 1);
        // The login just stored must not appear in cleartext in the file's first 4096 bytes.
        QVERIFY(!head(users, 4096).contains("admin"));
    }

    // The users table's password is the data layer's business: a statement
    // that names the table reads and writes it on a fresh connection.
    void statementsReachTheUsersTableWithoutAPassword() {
        QTemporaryDir dir;
        CreateAllTables(dir.path());
        {
            DbConnection conn(dir.path());
            QCOMPARE(conn.execute(QStringLiteral("insert into \"Developers\" (\"LoginName\", "
                                                 "\"Name\") values (?, ?)"),
                                  {QStringLiteral("mia"), QStringLiteral("Mia")}),
                     1);
        }
        DbConnection conn(dir.path());
        DbQuery q(conn, QStringLiteral("select \"Name\" from developers order by \"Name\""));
        q.open();
        QCOMPARE(q.recordCount(), 1);
        QCOMPARE(q.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("Mia"));
    }

    // The Tasks file is renamed to TASKS.DB and stamped with user_version 7. Creation must accept
    // it in spite of the case of its name, and not add a Tasks.db beside it.
    void presentTableIsLeftAlone() {
        QTemporaryDir dir;
        CreateTableTasks(dir.path());
        // A Tasks table of its own (marked, still without rows: rows beside
        // missing tables are damage), under an upper-case file name.
        const QString upper = QDir(dir.path()).filePath(QStringLiteral("TASKS.DB"));
        QVERIFY(QFile::rename(QDir(dir.path()).filePath(QStringLiteral("Tasks.db")), upper));
        QVERIFY(rawExec(upper, "PRAGMA user_version = 7"));

        CreateAllTables(dir.path());
        QVERIFY(!QFile::exists(QDir(dir.path()).filePath(QStringLiteral("Tasks.db"))));
        for (const TableDef& t : allTableDefs())
            QVERIFY(tablePresent(dir.path(), t));
        // The row is written with the engine directly, so reading it through DbTable as "tasks"
        // shows the renamed file is the one in use.
        QVERIFY(rawExec(upper, "INSERT INTO Tasks (Name) VALUES ('kept')"));
        DbConnection conn(dir.path());
        DbTable tasks(conn, QStringLiteral("tasks"));
        tasks.open();
        QCOMPARE(tasks.recordCount(), 1);
        QCOMPARE(tasks.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("kept"));
        QCOMPARE(rawValue(upper, "PRAGMA user_version"), 7); // the same file, not a new one
    }

    // A table file lost beside tables that hold data is damage, not a first
    // start: nothing is created, and the message names what is missing.
    void missingTableBesideDataIsDamage_data() {
        // Each row gives the files removed and the expected message. Names in the message are
        // sorted, as in "History.db and Projects.db", and %1 stands for the folder.
        QTest::addColumn<QStringList>("removed");
        QTest::addColumn<QString>("message");
        QTest::newRow("users table")
            << QStringList{QStringLiteral("Developers.db")}
            << QStringLiteral("Developers.db is missing from the data folder %1, while Tasks.db "
                              "there holds data.\n\nRestore it from a backup. Nothing has been "
                              "created or changed.");
        QTest::newRow("two tables")
            << QStringList{QStringLiteral("Projects.db"), QStringLiteral("History.db")}
            << QStringLiteral("History.db and Projects.db are missing from the data folder %1, "
                              "while Tasks.db there holds data.\n\nRestore them from a backup. "
                              "Nothing has been created or changed.");
    }
    // Tasks gets a row, which makes the folder hold data. The files are snapshotted after removal,
    // so any creation or change would show.
    void missingTableBesideDataIsDamage() {
        QFETCH(QStringList, removed);
        QFETCH(QString, message);
        QTemporaryDir dir;
        CreateAllTables(dir.path());
        QVERIFY(rawExec(QDir(dir.path()).filePath(QStringLiteral("Tasks.db")),
                        "INSERT INTO Tasks (Name) VALUES ('kept')"));
        for (const QString& f : removed)
            QVERIFY(QFile::remove(QDir(dir.path()).filePath(f)));
        const QMap<QString, QByteArray> before = filesIn(dir.path());
        try {
            CreateAllTables(dir.path());
            QFAIL("a lost table beside data must not be made afresh");
        } catch (const DamagedDataError& e) {
            QCOMPARE(e.message(), message.arg(dir.path()));
            // With two files missing, the error's file is History.db, the first of the sorted
            // names.
            QCOMPARE(e.file(), QDir(dir.path())
                                   .filePath(removed.size() == 1 ? removed[0]
                                                                 : QStringLiteral("History.db")));
        }
        QCOMPARE(filesIn(dir.path()), before);
        QVERIFY(g_messages.isEmpty());
    }

    // All tables are still empty, so the lost Developers.db is simply made again.
    void missingTableBesideEmptyTablesIsCreated() {
        // An earlier first start that stopped half-way: nothing is lost yet.
        QTemporaryDir dir;
        CreateAllTables(dir.path());
        QVERIFY(QFile::remove(QDir(dir.path()).filePath(QStringLiteral("Developers.db"))));
        CreateAllTables(dir.path());
        QVERIFY(tablePresent(dir.path(), *findTableDef(QStringLiteral("Developers"))));
    }

    // A table file that is garbage, cut short, encrypted under another key,
    // empty or not ours: a plain message naming the file and the cause, and
    // not a byte changed.
    void damagedTableFile_data() {
        // Each row names the file to damage, how to damage it, and the cause text the message must
        // carry.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("cause");
        const QString notADatabase = QStringLiteral("is not a database or is damaged");
        QTest::newRow("garbage") << QStringLiteral("Tasks.db") << QStringLiteral("garbage")
                                 << notADatabase;
        QTest::newRow("truncated")
            << QStringLiteral("Tasks.db") << QStringLiteral("truncated") << notADatabase;
        QTest::newRow("users table under another key")
            << QStringLiteral("Developers.db") << QStringLiteral("other key") << notADatabase;
        QTest::newRow("plain table encrypted")
            << QStringLiteral("History.db") << QStringLiteral("other key") << notADatabase;
        QTest::newRow("empty") << QStringLiteral("Projects.db") << QStringLiteral("empty")
                               << QStringLiteral("is empty");
        QTest::newRow("another table")
            << QStringLiteral("Projects.db") << QStringLiteral("another table")
            << QStringLiteral("does not hold the table Projects");
        QTest::newRow("a field missing")
            << QStringLiteral("Features.db") << QStringLiteral("field missing")
            << QStringLiteral("does not hold the table Features as Pelloran keeps it (the "
                              "field \"Description\" is missing)");
    }
    void damagedTableFile() {
        QFETCH(QString, file);
        QFETCH(QString, damage);
        QFETCH(QString, cause);
        QTemporaryDir dir;
        CreateAllTables(dir.path());
        const QString path = QDir(dir.path()).filePath(file);
        const QString tasks = QDir(dir.path()).filePath(QStringLiteral("Tasks.db"));
        // Fills Tasks with 500 rows of about 200-character notes, about 100 KB. The truncation row
        // then finds the file larger than 8 pages of 4096 bytes before halving it.
        QVERIFY(rawExec(tasks, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                               "WHERE i < 500) INSERT INTO Tasks (Name, Notes) SELECT 'task ' || "
                               "i, printf('%.200c', 'x') FROM n"));
        // "Tasks.db" gives "Tasks", the table name used when rebuilding the file.
        const QString table = QFileInfo(file).completeBaseName();
        if (damage == QLatin1String("garbage")) {
            // 20000 bytes of one repeated value, with no valid database header.
            writeFile(path, QByteArray(20000, '\x5a'));
        } else if (damage == QLatin1String("truncated")) {
            QFile f(path);
            QVERIFY(f.size() > 8 * 4096);
            // Halving the size cuts off pages the file still refers to.
            QVERIFY(f.resize(f.size() / 2));
        } else if (damage == QLatin1String("other key")) {
            QVERIFY(QFile::remove(path));
            // The rebuilt file holds a table of the right name under another key. For History.db,
            // a plain table, any encryption counts as damage.
            QVERIFY(rawExec(path,
                            QByteArray("CREATE TABLE \"" + table.toUtf8() +
                                       "\" (x); INSERT INTO \"" + table.toUtf8() + "\" VALUES (1)")
                                .constData(),
                            "another key"));
        } else if (damage == QLatin1String("empty")) {
            writeFile(path, QByteArray());
        } else if (damage == QLatin1String("another table")) {
            QVERIFY(QFile::remove(path));
            // A valid database holding only a table of another name.
            QVERIFY(rawExec(path, "CREATE TABLE Notes (x)"));
        } else if (damage == QLatin1String("field missing")) {
            QVERIFY(QFile::remove(path));
            // The Features table lacks its Description field, which the message must name.
            QVERIFY(rawExec(path, "CREATE TABLE Features (\"Feature ID\" INTEGER PRIMARY KEY, "
                                  "\"Project ID\" INTEGER, Name VARCHAR(60))"));
        }
        // A snapshot of names and contents. Comparing it after the throw proves not a byte
        // changed.
        const QMap<QString, QByteArray> before = filesIn(dir.path());
        try {
            CreateAllTables(dir.path());
            QFAIL("a damaged table must stop the start");
        } catch (const DamagedDataError& e) {
            // The message is the file, the folder and the cause, then the restore advice.
            QCOMPARE(e.message(), QStringLiteral("%1 in %2 %3.\n\nRestore the file from a backup. "
                                                 "Nothing has been changed.")
                                      .arg(file, dir.path(), cause));
            QCOMPARE(e.file(), path);
        }
        QCOMPARE(filesIn(dir.path()), before);
        QVERIFY(g_messages.isEmpty());
    }

    // A leftover journal with mismatched case must be removed before the Projects table is made.
    void staleFilesAreRemovedBeforeCreating() {
        QTemporaryDir dir;
        writeFile(QDir(dir.path()).filePath(QStringLiteral("projects.DB-journal")),
                  "stale journal");
        CreateAllTables(dir.path());
        QVERIFY(!QFile::exists(QDir(dir.path()).filePath(QStringLiteral("projects.DB-journal"))));
        DbConnection conn(dir.path());
        DbTable projects(conn, QStringLiteral("Projects"));
        // Opens through an index named in capitals, on the freshly created Projects table.
        projects.setIndexName(QStringLiteral("DEFAULT DEVELOPER ID"));
        projects.open();
        QCOMPARE(projects.recordCount(), 0);
    }

    // Developers is the first table attempted, so its message is the only one. The parent
    // directory must still hold just the file named Data.
    void unwritableFolderFailsAtTheFirstTable() {
        QTemporaryDir dir;
        // A regular file where the data folder should be: nothing can be created in it.
        const QString folder = QDir(dir.path()).filePath(QStringLiteral("Data"));
        writeFile(folder, "not a folder");
        QVERIFY_THROWS_EXCEPTION(DataError, CreateAllTables(folder));
        QCOMPARE(g_messages,
                 QStringList{QStringLiteral("Table Developers.adt Could Not Be Created")});
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("Data")});
    }

    // Given a program directory whose Data is a regular file, constructing the globals must throw
    // and report exactly one message.
    void globalDataModuleReportsUnwritableFolder() {
        QTemporaryDir dir;
        writeFile(QDir(dir.path()).filePath(QStringLiteral("Data")), "not a folder");
        QVERIFY_THROWS_EXCEPTION(DataError, TdmGlobals(dir.path()));
        QCOMPARE(g_messages.size(), 1);
    }

    void damagedFilesGiveAClearErrorAndStayUntouched_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("tasks garbage") << QStringLiteral("Tasks.db") << QByteArray(3000, 'x');
        // Only the 16-byte header text, with no pages behind it.
        QTest::newRow("history truncated header")
            << QStringLiteral("History.db") << QByteArray("SQLite format 3\0", 16);
        QTest::newRow("users garbage")
            << QStringLiteral("Developers.db") << QByteArray(5000, '\x07');
        QTest::newRow("projects empty-ish")
            << QStringLiteral("Projects.db") << QByteArray(100, '\0');
    }
    void damagedFilesGiveAClearErrorAndStayUntouched() {
        QFETCH(QString, file);
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        // The data folder is derived from the program directory the same way the globals derive
        // it. It is created and filled, then one file is replaced by the bytes given.
        const QString data = TdmGlobals::dataFolderFor(dir.path());
        QDir().mkpath(data);
        CreateAllTables(data);
        const QString path = QDir(data).filePath(file);
        QVERIFY(QFile::remove(path));
        writeFile(path, bytes);
        try {
            // Construction opens the tables, so it must throw, and the message must name the
            // damaged file.
            TdmGlobals globals(dir.path());
            QFAIL("opening a damaged table must fail");
        } catch (const DataError& e) {
            QVERIFY2(e.message().contains(file), qPrintable(e.message()));
        }
        // Reading 10 bytes past the written length would reveal any growth, so the file must be
        // exactly the bytes written.
        QCOMPARE(head(path, int(bytes.size()) + 10), bytes);
    }

    // A trailing separator is not doubled, and the root gives "/Data".
    void dataFolderIsBesideTheProgram_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("data");
        QTest::newRow("plain") << QStringLiteral("/opt/pelloran")
                               << QStringLiteral("/opt/pelloran/Data");
        QTest::newRow("trailing separator")
            << QStringLiteral("/opt/pelloran/") << QStringLiteral("/opt/pelloran/Data");
        QTest::newRow("root") << QStringLiteral("/") << QStringLiteral("/Data");
    }
    void dataFolderIsBesideTheProgram() {
        QFETCH(QString, program);
        QFETCH(QString, data);
        QCOMPARE(TdmGlobals::dataFolderFor(program), data);
    }
};

// Generates main with a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(TestTables)
#include "tst_tables.moc"
