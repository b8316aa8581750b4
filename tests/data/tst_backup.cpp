// Backups and restores of the data folder. A backup taken while another
// process keeps writing holds five files that pass the engine's integrity
// check and agree with each other; a restore puts back exactly those rows. A
// damaged archive, a target that cannot be written and a folder in use by
// another process are refused with nothing changed.
#include "data/Backup.h"
#include "data/Dataset.h"
#include "data/DbConnection.h"
#include "data/FolderLock.h"
#include "data/TableStructures.h"
#include "tests/common/ChildSignals.h"
#include "tests/common/FolderFiles.h"
#include "tests/common/TestRows.h"

#include <sqlcipher/sqlite3.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

namespace {

// The first column of every row of a query on one table file, read by the
// engine directly so the checks do not lean on the code under test.
QStringList query(const QString& file, const QString& sql) {
    sqlite3* db = nullptr;
    QStringList rows;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(db);
        return {QStringLiteral("cannot open")};
    }
    if (QFileInfo(file).fileName() == QLatin1String("Developers.db"))
        sqlite3_exec(db, "PRAGMA key = 'velvetquarry'", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW)
            rows << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    else
        rows << QStringLiteral("error: ") + QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}
qint64 count(const QString& folder, const QString& table) {
    return query(QDir(folder).filePath(table + QStringLiteral(".db")),
                 QStringLiteral("SELECT count(*) FROM \"") + table + u'"')
        .value(0, QStringLiteral("-1"))
        .toLongLong();
}

// A data folder with a user, a project and its feature.
void makeFolder(const QString& folder) {
    CreateAllTables(folder);
    DbConnection conn(folder);
    addRow(conn, QStringLiteral("Developers"),
           {{"LoginName", "secretkeeper"}, {"Name", "Sophie Secret"}, {"IsAdmin", true}});
    const int project = addRow(conn, QStringLiteral("Projects"), {{"Name", "Apollo"}});
    addRow(conn, QStringLiteral("Features"), {{"Project ID", project}, {"Name", "Accounts"}});
}

// Child mode: until told to stop, adds numbered pairs, each one transaction
// over three files: a task, its history row, and the project's count of pairs.
int runPairWriter(const QString& folder) {
    DbConnection conn(folder);
    QDeadlineTimer deadline(60000);
    for (int i = 1; !signalRaised(folder, "stop") && !deadline.hasExpired(); ++i) {
        DbConnection::Transaction tx(conn);
        const QString name = QStringLiteral("pair %1").arg(i);
        conn.execute(QStringLiteral("INSERT INTO tasks (\"Feature ID\", \"Name\") VALUES (1, ?)"),
                     {name});
        conn.execute(QStringLiteral("INSERT INTO history (\"Task ID\", \"Action Description\") "
                                    "VALUES (last_insert_rowid(), ?)"),
                     {name});
        conn.execute(QStringLiteral("UPDATE projects SET \"Default Developer ID\" = ?"), {i});
        tx.commit();
        if (i == 20)
            raiseSignal(folder, "started");
    }
    return 0;
}

// Child mode: holds the folder's shared lock, as a running copy does, until told to stop.
int runLockHolder(const QString& folder) {
    if (!FolderLock::holdForThisRun(folder, 0))
        return 3;
    raiseSignal(folder, "locked");
    const bool stopped = waitForSignal(folder, "stop", 60000);
    FolderLock::releaseForThisRun();
    return stopped ? 0 : 2;
}

// The data folder's files and bytes, without the lock file a restore makes.
QMap<QString, QByteArray> dataFiles(const QString& folder) {
    QMap<QString, QByteArray> files = filesIn(folder);
    files.remove(FolderLock::fileName());
    return files;
}

QProcess* startChild(QObject* parent, const QString& mode, const QString& folder) {
    auto* p = new QProcess(parent);
    p->setProcessChannelMode(QProcess::ForwardedChannels);
    p->start(QCoreApplication::applicationFilePath(), {mode, folder});
    return p;
}

// The archive's entries with one of them changed.
void rewrite(const QString& archive,
             const std::function<void(QList<Backup::ArchiveEntry>&)>& change) {
    QList<Backup::ArchiveEntry> entries = Backup::readArchive(archive);
    change(entries);
    QFile::remove(archive);
    Backup::writeArchive(archive, entries);
}
Backup::ArchiveEntry* entryNamed(QList<Backup::ArchiveEntry>& entries, const QString& name) {
    for (Backup::ArchiveEntry& e : entries)
        if (e.name == name)
            return &e;
    return nullptr;
}
void changeManifest(QList<Backup::ArchiveEntry>& entries,
                    const std::function<void(QJsonObject&)>& change) {
    Backup::ArchiveEntry* m = entryNamed(entries, Backup::kManifestName);
    QJsonObject root = QJsonDocument::fromJson(m->bytes).object();
    change(root);
    m->bytes = QJsonDocument(root).toJson();
}
// Sets a field of one table's line in the manifest.
void setTableField(QJsonObject& root, const QString& table, const QString& field,
                   const QJsonValue& value) {
    QJsonArray tables = root.value(QStringLiteral("tables")).toArray();
    for (int i = 0; i < tables.size(); ++i) {
        QJsonObject o = tables[i].toObject();
        if (o.value(QStringLiteral("table")).toString() == table) {
            o.insert(field, value);
            tables[i] = o;
        }
    }
    root.insert(QStringLiteral("tables"), tables);
}

} // namespace

class TestBackup : public QObject {
    Q_OBJECT
private slots:
    // The backup is taken while another process adds task and history rows
    // (and counts them in the projects table) in one transaction after
    // another: its files agree with each other at one moment, and a restore
    // brings back exactly that moment.
    void backupWhileAnotherProcessWritesIsConsistent() {
        QTemporaryDir dir;
        const QString data = dir.filePath(QStringLiteral("Data"));
        QDir().mkpath(data);
        makeFolder(data);
        QProcess* writer = startChild(this, QStringLiteral("--pair-writer"), data);
        QVERIFY(waitForSignal(data, "started", 60000));

        const QString archive = dir.filePath(QStringLiteral("backup.zip"));
        Backup::Manifest m;
        try {
            m = Backup::makeBackup(data, archive);
        } catch (const PelloranError& e) {
            raiseSignal(data, "stop");
            writer->waitForFinished(60000);
            QFAIL(qPrintable(e.message()));
        }
        // The writer kept going meanwhile and goes on a little longer.
        QThread::msleep(200);
        raiseSignal(data, "stop");
        QVERIFY(writer->waitForFinished(60000));
        QCOMPARE(writer->exitCode(), 0);

        const qint64 pairs = m.rows(QStringLiteral("Tasks"));
        QVERIFY(pairs >= 20);
        QCOMPARE(m.rows(QStringLiteral("History")), pairs);
        QVERIFY2(count(data, QStringLiteral("Tasks")) > pairs,
                 "the writer was held up for the whole backup");
        QCOMPARE(m.programVersion.isEmpty(), false);

        QTemporaryDir out;
        for (const Backup::ArchiveEntry& e : Backup::readArchive(archive)) {
            QFile f(out.filePath(e.name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(e.bytes);
        }
        for (const TableDef& t : allTableDefs()) {
            const QString file = out.filePath(t.fileName());
            QCOMPARE(query(file, QStringLiteral("PRAGMA integrity_check")), QStringList{"ok"});
            QCOMPARE(count(out.path(), t.name), m.rows(t.name));
        }
        // Every history row's task is there, and the projects file counted
        // exactly the pairs the tasks file holds.
        const QString orphans = QStringLiteral(
            "SELECT count(*) FROM \"History\" WHERE \"Task ID\" NOT IN (SELECT \"Task ID\" FROM "
            "t.\"Tasks\")");
        {
            sqlite3* db = nullptr;
            QVERIFY(sqlite3_open(QFile::encodeName(out.filePath("History.db")).constData(), &db) ==
                    SQLITE_OK);
            const QByteArray attach =
                "ATTACH '" + QFile::encodeName(out.filePath("Tasks.db")) + "' AS t";
            QCOMPARE(sqlite3_exec(db, attach.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_stmt* st = nullptr;
            QCOMPARE(sqlite3_prepare_v2(db, orphans.toUtf8().constData(), -1, &st, nullptr),
                     SQLITE_OK);
            QCOMPARE(sqlite3_step(st), SQLITE_ROW);
            const int orphanRows = sqlite3_column_int(st, 0);
            sqlite3_finalize(st);
            sqlite3_close(db);
            QCOMPARE(orphanRows, 0);
        }
        QCOMPARE(query(out.filePath("Projects.db"),
                       QStringLiteral("SELECT \"Default Developer ID\" FROM \"Projects\"")),
                 QStringList{QString::number(pairs)});
        // The users file is still encrypted inside the archive; the others are plain.
        QVERIFY(!Backup::readArchive(archive)[0].bytes.isEmpty());
        for (const Backup::ArchiveEntry& e : Backup::readArchive(archive)) {
            if (e.name == QLatin1String("Developers.db")) {
                QVERIFY(!e.bytes.startsWith("SQLite format 3"));
                QVERIFY(!e.bytes.contains("secretkeeper"));
            } else if (e.name.endsWith(QLatin1String(".db"))) {
                QVERIFY(e.bytes.startsWith("SQLite format 3"));
            }
        }

        // The restore gives back exactly the pairs of the backup.
        const QString kept = dir.filePath(QStringLiteral("kept.zip"));
        const Backup::RestoreResult r = Backup::restoreBackup(archive, data, kept);
        QVERIFY(r.keptComplete);
        QCOMPARE(r.keptArchive, kept);
        QStringList expected;
        for (int i = 1; i <= pairs; ++i)
            expected << QStringLiteral("pair %1").arg(i);
        QCOMPARE(query(QDir(data).filePath("Tasks.db"),
                       QStringLiteral("SELECT \"Name\" FROM \"Tasks\" ORDER BY \"Task ID\"")),
                 expected);
        QCOMPARE(count(data, QStringLiteral("History")), pairs);
        // What was there before the restore is kept, and is itself a good backup.
        const Backup::Manifest before = Backup::verifyBackup(kept);
        QVERIFY(before.rows(QStringLiteral("Tasks")) > pairs);
        // The program opens the restored folder as usual, the users table with its password.
        DbConnection conn(data);
        DbTable users(conn, QStringLiteral("Developers"));
        users.open();
        QCOMPARE(users.fieldByName(QStringLiteral("LoginName")).asString(),
                 QStringLiteral("secretkeeper"));
    }

    // A damaged archive is refused before anything is touched: the data
    // folder keeps its bytes, and no kept archive is written.
    void damagedArchiveIsRefused_data() {
        QTest::addColumn<int>("damage");
        QTest::addColumn<QString>("says");
        QTest::newRow("cut short") << 0 << "cannot be restored";
        QTest::newRow("a table file altered") << 1 << "was changed or damaged";
        QTest::newRow("the users file altered, checksum made to match") << 2 << "cannot be read";
        QTest::newRow("a row count wrong in the manifest") << 3 << "its list of contents says";
        QTest::newRow("no manifest") << 4 << "no list of contents";
        QTest::newRow("a table file missing") << 5 << "is missing from it";
        QTest::newRow("a file that does not belong") << 6 << "not part of a Pelloran backup";
        QTest::newRow("not an archive at all") << 7 << "cannot be restored";
        QTest::newRow("manifest not readable") << 8 << "not readable";
        QTest::newRow("only the archive's directory cut off") << 9 << "cannot be restored";
    }
    void damagedArchiveIsRefused() {
        QFETCH(int, damage);
        QFETCH(QString, says);
        QTemporaryDir dir;
        const QString data = dir.filePath(QStringLiteral("Data"));
        QDir().mkpath(data);
        makeFolder(data);
        const QString archive = dir.filePath(QStringLiteral("backup.zip"));
        Backup::makeBackup(data, archive);
        DbConnection(data).execute(QStringLiteral("UPDATE projects SET \"Name\" = 'Changed'"));

        auto sha = [](const QByteArray& b) {
            return QString::fromLatin1(
                QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex());
        };
        switch (damage) {
        case 0: {
            QFile f(archive);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.resize(f.size() / 2));
            break;
        }
        case 1:
            rewrite(archive, [](auto& entries) {
                QByteArray& b = entryNamed(entries, QStringLiteral("Tasks.db"))->bytes;
                b[b.size() - 10] = char(b[b.size() - 10] ^ 0x55);
            });
            break;
        case 2:
            rewrite(archive, [&](auto& entries) {
                QByteArray& b = entryNamed(entries, QStringLiteral("Developers.db"))->bytes;
                b[100] = char(b[100] ^ 0x55);
                const QString hash = sha(b);
                changeManifest(entries, [&](QJsonObject& root) {
                    setTableField(root, QStringLiteral("Developers"), QStringLiteral("sha256"),
                                  hash);
                });
            });
            break;
        case 3:
            rewrite(archive, [](auto& entries) {
                changeManifest(entries, [](QJsonObject& root) {
                    setTableField(root, QStringLiteral("Projects"), QStringLiteral("rows"), 2);
                });
            });
            break;
        case 4:
            rewrite(archive, [](auto& entries) {
                entries.removeIf([](const auto& e) { return e.name == Backup::kManifestName; });
            });
            break;
        case 5:
            rewrite(archive, [](auto& entries) {
                entries.removeIf([](const auto& e) { return e.name == "History.db"; });
            });
            break;
        case 6:
            rewrite(archive, [](auto& entries) {
                entries.append({QStringLiteral("../evil.sh"), QByteArrayLiteral("rm -rf /"), {}});
            });
            break;
        case 7: {
            QFile f(archive);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("PK\x03\x04 this is not a zip file at all");
            break;
        }
        case 9: {
            QFile f(archive);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.resize(f.size() - 100));
            break;
        }
        case 8:
            rewrite(archive, [](auto& entries) {
                entryNamed(entries, Backup::kManifestName)->bytes = "{ not json";
            });
            break;
        }

        const auto dataBefore = dataFiles(data);
        const auto dirBefore = filesIn(dir.path());
        try {
            Backup::restoreBackup(archive, data, dir.filePath(QStringLiteral("kept.zip")));
            QFAIL("a damaged archive was restored");
        } catch (const BackupError& e) {
            QVERIFY2(e.message().contains(says), qPrintable(e.message()));
        }
        QVERIFY_THROWS_EXCEPTION(BackupError, Backup::verifyBackup(archive));
        QVERIFY(dataFiles(data) == dataBefore);
        QVERIFY(filesIn(dir.path()) == dirBefore);
        // No unpacking folder is left in the data folder either.
        QCOMPARE(QDir(data).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
        QCOMPARE(query(QDir(data).filePath("Projects.db"),
                       QStringLiteral("SELECT \"Name\" FROM \"Projects\"")),
                 QStringList{"Changed"});
    }

    // While another process holds the folder's shared lock (a running copy),
    // a restore is refused with the plain message and nothing changes; once
    // it has gone, the restore goes through.
    void restoreRefusedWhileAnotherProcessUsesTheFolder() {
        QTemporaryDir dir;
        const QString data = dir.filePath(QStringLiteral("Data"));
        QDir().mkpath(data);
        makeFolder(data);
        const QString archive = dir.filePath(QStringLiteral("backup.zip"));
        Backup::makeBackup(data, archive);
        DbConnection(data).execute(QStringLiteral("UPDATE projects SET \"Name\" = 'Changed'"));

        QProcess* holder = startChild(this, QStringLiteral("--hold-lock"), data);
        QVERIFY(waitForSignal(data, "locked", 60000));
        // A copy that crashed left its name behind; nobody holds it.
        const QString users = QDir(data).filePath(FolderLock::holdersFolderName());
        {
            QFile stale(QDir(users).filePath(QStringLiteral("gone-1")));
            QVERIFY(stale.open(QIODevice::WriteOnly));
            stale.write("crashed on elsewhere since 01:00\n");
        }
        const auto before = dataFiles(data);
        const QString kept = dir.filePath(QStringLiteral("kept.zip"));
        try {
            Backup::restoreBackup(archive, data, kept);
            QFAIL("restored while another copy used the folder");
        } catch (const FolderInUseError& e) {
            // The running copy is named by its system user and machine.
            const QString name = QSysInfo::machineHostName() + QStringLiteral(" since ");
            QVERIFY2(e.message().startsWith(
                         QStringLiteral("Another copy of Pelloran is using the data folder (")) &&
                         e.message().contains(QStringLiteral(" on ") + name) &&
                         e.message().endsWith(QStringLiteral(
                             "). Ask everyone to close Pelloran, then try again.")) &&
                         !e.message().contains(QStringLiteral("crashed")),
                     qPrintable(e.message()));
        }
        QCOMPARE(
            QDir(users).entryList(QDir::Files),
            QStringList{QSysInfo::machineHostName() + u'-' + QString::number(holder->processId())});
        QVERIFY(dataFiles(data) == before);
        QVERIFY(!QFile::exists(kept));

        raiseSignal(data, "stop");
        QVERIFY(holder->waitForFinished(60000));
        QCOMPARE(holder->exitCode(), 0);
        // A copy that ends takes its name away.
        QCOMPARE(QDir(users).entryList(QDir::Files), QStringList());
        Backup::restoreBackup(archive, data, kept);
        QCOMPARE(query(QDir(data).filePath("Projects.db"),
                       QStringLiteral("SELECT \"Name\" FROM \"Projects\"")),
                 QStringList{"Apollo"});
        QCOMPARE(Backup::verifyBackup(kept).rows(QStringLiteral("Projects")), 1);
    }

    // A running copy's own lock and a restore: the copy lets go of its lock
    // first; while it holds it even its own restore is refused.
    void ownSharedLockMustBeReleasedFirst() {
        QTemporaryDir dir;
        const QString data = dir.filePath(QStringLiteral("Data"));
        QDir().mkpath(data);
        makeFolder(data);
        const QString archive = dir.filePath(QStringLiteral("backup.zip"));
        Backup::makeBackup(data, archive);
        QVERIFY(FolderLock::holdForThisRun(data, 0));
        QCOMPARE(FolderLock::heldForThisRun(), data);
        QVERIFY_THROWS_EXCEPTION(FolderInUseError,
                                 Backup::restoreBackup(archive, data, dir.filePath("k.zip")));
        // While a restore holds the folder, a new copy cannot start on it.
        FolderLock::releaseForThisRun();
        {
            const auto exclusive = FolderLock::tryLock(data, FolderLock::Mode::Exclusive);
            QVERIFY(exclusive);
            QVERIFY(!FolderLock::holdForThisRun(data, 200));
        }
        QVERIFY(FolderLock::holdForThisRun(data, 0));
        FolderLock::releaseForThisRun();
        Backup::restoreBackup(archive, data, dir.filePath("k.zip"));
    }

    // A backup that cannot be written leaves no file behind, and a file of
    // the target's name keeps its bytes.
    void failedBackupLeavesNothing_data() {
        QTest::addColumn<bool>("existingTarget");
        QTest::addColumn<bool>("tableMissing");
        QTest::addColumn<bool>("folderMissing");
        QTest::newRow("target folder does not exist") << false << false << true;
        QTest::newRow("a table missing, no file yet") << false << true << false;
        QTest::newRow("a table missing, a file of that name kept") << true << true << false;
    }
    void failedBackupLeavesNothing() {
        QFETCH(bool, existingTarget);
        QFETCH(bool, tableMissing);
        QFETCH(bool, folderMissing);
        QTemporaryDir dir;
        const QString data = dir.filePath(QStringLiteral("Data"));
        QDir().mkpath(data);
        makeFolder(data);
        if (tableMissing)
            QVERIFY(QFile::remove(QDir(data).filePath("History.db")));
        const QString out = dir.filePath(QStringLiteral("out"));
        if (!folderMissing)
            QDir().mkpath(out);
        const QString archive = QDir(out).filePath(QStringLiteral("backup.zip"));
        if (existingTarget) {
            QFile f(archive);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("last night's backup");
        }
        const auto before = filesIn(out);
        QVERIFY_THROWS_EXCEPTION(PelloranError, Backup::makeBackup(data, archive));
        QVERIFY(filesIn(out) == before);
    }

    // A second backup over the first replaces it; a kept archive never
    // replaces another; the names are as the user sees them.
    void namesAndReplacing() {
        const QDateTime when(QDate(2026, 5, 4), QTime(17, 30));
        QCOMPARE(Backup::defaultFileName(when),
                 QStringLiteral("Pelloran backup 2026-05-04 1730.zip"));
        QCOMPARE(Backup::beforeRestoreFileName(when),
                 QStringLiteral("Pelloran before restore 2026-05-04 1730.zip"));
        QTemporaryDir dir;
        const QString data = dir.filePath(QStringLiteral("Data"));
        QDir().mkpath(data);
        makeFolder(data);
        const QString archive = dir.filePath(QStringLiteral("backup.zip"));
        Backup::makeBackup(data, archive);
        DbConnection(data).execute(
            QStringLiteral("INSERT INTO projects (\"Name\") VALUES ('Zephyr')"));
        Backup::makeBackup(data, archive);
        QCOMPARE(Backup::verifyBackup(archive).rows(QStringLiteral("Projects")), 2);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"backup.zip"});

        // Two restores in one minute: the second keeps its files beside the
        // first one's, never over them.
        const QString kept = dir.filePath(QStringLiteral("kept.zip"));
        QCOMPARE(Backup::restoreBackup(archive, data, kept).keptArchive, kept);
        const QByteArray first = filesIn(dir.path()).value(QStringLiteral("kept.zip"));
        QCOMPARE(Backup::restoreBackup(archive, data, kept).keptArchive,
                 dir.filePath(QStringLiteral("kept (2).zip")));
        QCOMPARE(filesIn(dir.path()).value(QStringLiteral("kept.zip")), first);
        QCOMPARE(Backup::verifyBackup(dir.filePath(QStringLiteral("kept (2).zip")))
                     .rows(QStringLiteral("Projects")),
                 2);
    }

    // A restore into a folder whose files are damaged keeps their bytes as
    // found, together with a journal a crashed writer left, and the journal
    // is not played back into the restored file.
    void restoreOverDamagedFolderKeepsFilesAsFound() {
        QTemporaryDir dir;
        const QString data = dir.filePath(QStringLiteral("Data"));
        QDir().mkpath(data);
        makeFolder(data);
        const QString archive = dir.filePath(QStringLiteral("backup.zip"));
        Backup::makeBackup(data, archive);
        {
            QFile f(QDir(data).filePath("Tasks.db"));
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("garbage");
        }
        {
            QFile j(QDir(data).filePath("Projects.db-journal"));
            QVERIFY(j.open(QIODevice::WriteOnly));
            j.write(QByteArray(2048, 'j'));
        }
        const QString kept = dir.filePath(QStringLiteral("kept.zip"));
        const Backup::RestoreResult r = Backup::restoreBackup(archive, data, kept);
        QVERIFY(!r.keptComplete);
        QCOMPARE(r.keptArchive, kept);
        QMap<QString, QByteArray> keptFiles;
        for (const Backup::ArchiveEntry& e : Backup::readArchive(kept))
            keptFiles.insert(e.name, e.bytes);
        QCOMPARE(keptFiles.value("Tasks.db"), QByteArray("garbage"));
        QCOMPARE(keptFiles.value("Projects.db-journal"), QByteArray(2048, 'j'));
        QVERIFY(!QFile::exists(QDir(data).filePath("Projects.db-journal")));
        for (const TableDef& t : allTableDefs())
            QCOMPARE(query(QDir(data).filePath(t.fileName()), "PRAGMA integrity_check"),
                     QStringList{"ok"});
        QCOMPARE(count(data, QStringLiteral("Projects")), 1);
    }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == QLatin1String("--pair-writer"))
        return runPairWriter(args[2]);
    if (args.size() == 3 && args[1] == QLatin1String("--hold-lock"))
        return runLockHolder(args[2]);
    TestBackup t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_backup.moc"
