/*
 * Backs up, checks and restores the table files of a data folder as a zip archive holding one
 * database file per table plus a JSON list of contents (the manifest). makeBackup copies every
 * table inside one read transaction (copyTables), writes the archive under a temporary name, reads
 * it back fully with readBackup, and only then renames it to the target. readBackup unpacks with
 * extractBackup, which refuses unknown or repeated entries and parses the manifest, then
 * checkUnpacked compares each file's size, SHA-256, integrity check and row count with it.
 * restoreBackup holds the folder's exclusive lock, verifies the backup, keeps the current files in
 * another archive, then swaps files by renames that are all undone if one fails.
 */
#include "data/Backup.h"

#include "data/BusyWait.h"
#include "data/DbConnection.h"
#include "data/FolderLock.h"
#include "data/TableStructures.h"

#include "version.h"

#include <archive.h>
#include <archive_entry.h>
#include <sqlcipher/sqlite3.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace Backup {
namespace {

// parseManifest refuses any manifest whose formatVersion differs from this, so changing it makes
// backups written under the old value unreadable here.
constexpr int kFormatVersion = 1;
// Compared exactly with the manifest's "format" field; any other text means the archive is refused
// as not a backup.
const QString kFormatName = QStringLiteral("Pelloran backup");
// A manifest is a few hundred bytes; anything much larger is not one.
constexpr qint64 kMaxManifestBytes = 1 << 20;
// How long a backup waits for the moment no other copy is committing.
constexpr int kReadLockWaitMs = 60000;

// Makes a name usable inside SQL text by wrapping it in double quotes and doubling any quote
// inside, e.g. a"b becomes "a""b".
QString quotedName(const QString& name) {
    QString q = name;
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

// Reads errno, so it must be called straight after the failing system call, before anything else
// can overwrite errno.
QString systemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The actual file in the folder whose name matches without regard to case.
QString fileInFolder(const QString& folder, const QString& name) {
    // The first entry in entryList order that matches wins; when nothing matches, the path is
    // built from `name` as given and need not exist, so callers test for existence themselves.
    const QDir dir(folder);
    for (const QString& e : dir.entryList(QDir::Files | QDir::Hidden))
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(e);
    return dir.filePath(name);
}

// One engine connection of our own, closed on every path out.
class Db {
public:
    // Opens `file` (read-write: a reader rolls back another copy's crashed
    // write like any other), with the table password when `key` is set.
    Db(const QString& file, bool create, const QString& key = {})
        : file_(file) {
        // Without SQLITE_OPEN_CREATE a missing file fails here instead of becoming a new empty
        // database. SQLITE_OPEN_NOMUTEX leaves the connection without internal locking, so one Db
        // must not be used from two threads at once.
        const int flags =
            SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
        // On failure fail() reports sqlite3_errmsg of db_ when the engine left a handle, otherwise
        // the text "out of memory".
        if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db_, flags, nullptr) != SQLITE_OK)
            fail(QCoreApplication::translate("Backup", "The table file cannot be opened: %1"));
        // Ordinary waits follow the program-wide timeout; waitEagerly later replaces this, since
        // installing a busy handler clears the engine's busy timeout.
        sqlite3_busy_timeout(db_, BusyWait::timeoutMs());
        // The key must be set before any statement reads the file, as an encrypted file cannot be
        // read until then. Single quotes are doubled for the SQL literal, e.g. it's becomes
        // 'it''s'.
        if (!key.isEmpty()) {
            QString k = key;
            k.replace(u'\'', QStringLiteral("''"));
            exec(QStringLiteral("PRAGMA key = '") + k + u'\'');
        }
    }
    ~Db() { sqlite3_close_v2(db_); }

    // Waits for locks up to `ms`, trying again every millisecond. A copy
    // that saves change after change holds its files only while it commits;
    // the engine's own waits grow to a tenth of a second and can miss every
    // gap between two commits.
    void waitEagerly(int ms) {
        // The deadline starts now, not at the first wait, so `ms` is one budget for all waits
        // after this call rather than a limit per wait.
        deadline_ = QDeadlineTimer(ms);
        sqlite3_busy_handler(
            db_,
            [](void* self, int) -> int {
                // Returning 0 makes the engine give up with SQLITE_BUSY; returning 1 after a
                // one-millisecond sleep makes it try the lock again.
                if (static_cast<Db*>(self)->deadline_.hasExpired())
                    return 0;
                ::usleep(1000);
                return 1;
            },
            this);
    }
    // A copy would close the same handle a second time in its destructor.
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    sqlite3* handle() const { return db_; }

    // Runs statements whose rows are not wanted; any engine error becomes a DataError carrying the
    // engine's message.
    void exec(const QString& sql) {
        if (sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            fail(QCoreApplication::translate("Backup", "The table file cannot be read: %1"));
    }
    // The first column of every row of a query.
    QStringList column(const QString& sql, const QVariantList& params = {}) {
        sqlite3_stmt* st = nullptr;
        const QByteArray utf8 = sql.toUtf8();
        // Parameters are bound as text, numbered from 1 in list order; a NULL value in the first
        // column comes back as an empty string.
        if (sqlite3_prepare_v2(db_, utf8.constData(), int(utf8.size()), &st, nullptr) != SQLITE_OK)
            fail(QCoreApplication::translate("Backup", "The table file cannot be read: %1"));
        for (int i = 0; i < params.size(); ++i) {
            const QByteArray v = params[i].toString().toUtf8();
            sqlite3_bind_text(st, i + 1, v.constData(), int(v.size()), SQLITE_TRANSIENT);
        }
        QStringList rows;
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            rows << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        // A loop that ended on anything but SQLITE_DONE hit an error, so partial rows are
        // discarded by throwing.
        if (rc != SQLITE_DONE)
            fail(QCoreApplication::translate("Backup", "The table file cannot be read: %1"));
        return rows;
    }
    // `text` has its last place holder left for the engine's own message.
    [[noreturn]] void fail(const QString& text) const {
        // text.arg fills the lowest placeholder still open, so callers fill the earlier ones
        // first: "…table %1 cannot be opened: %2" gets the table name from the caller and the
        // engine message here.
        const QString msg =
            db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QStringLiteral("out of memory");
        throw DataError(text.arg(msg), file_);
    }

private:
    QString file_;
    sqlite3* db_ = nullptr;
    QDeadlineTimer deadline_;
};

// Gives 64 lowercase hex characters, the form parseManifest requires and lowers the manifest to,
// so the two compare directly.
QByteArray sha256Of(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw BackupError(
            QCoreApplication::translate("Backup", "Cannot read %1: %2").arg(path, f.errorString()));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&f);
    return hash.result().toHex();
}

// Makes a rename in the folder last through a power cut.
void syncFolder(const QString& folder) {
    // Flushes the folder itself so the new name a rename gave is on disk; if the folder cannot be
    // opened the sync is silently skipped.
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Errors in opening or syncing are ignored; the caller's later read-back still catches a file that
// is not whole.
void syncFile(const QString& path) {
    QFile f(path);
    if (f.open(QIODevice::ReadWrite))
        ::fsync(f.handle());
}

// Copies the five tables of the data folder into `into`, inside one read
// transaction over all five files, and counts their rows in it.
Manifest copyTables(const QString& dataFolder, const QString& into) {
    // Every table is checked for presence first, so nothing is copied from a folder that lacks
    // one.
    const QList<TableDef>& defs = allTableDefs();
    for (const TableDef& t : defs)
        if (!tablePresent(dataFolder, t))
            throw BackupError(QCoreApplication::translate(
                                  "Backup", "The table %1 is missing from the data folder %2.")
                                  .arg(t.name, dataFolder));
    // Every copy of the program has Tasks as its main file, attaches the
    // plain tables in the order of the table list and the encrypted one
    // last, when first named; a writer locks the files for its commit in
    // that order. Taking our read locks in the same order means a reader and
    // a writer can only queue, never wait on each other.
    const TableDef* tasks = findTableDef(QStringLiteral("Tasks"));
    // Tasks is opened as the main database; every other table is attached to this one connection
    // so that one transaction covers all files.
    Db source(fileInFolder(dataFolder, tasks->fileName()), false);
    // The lock order: Tasks first, then plain tables in list order, then encrypted ones in list
    // order. For a list A, Tasks, B (encrypted), C it gives Tasks, A, C, B.
    QList<const TableDef*> order{tasks};
    for (const bool encrypted : {false, true})
        for (const TableDef& t : defs)
            if (&t != tasks && t.encrypted == encrypted)
                order << &t;
    // Tasks is reached as "main" since it is the opened file; each other table under the schema
    // name it is attached as.
    auto schemaOf = [tasks](const TableDef* t) {
        return t == tasks ? QStringLiteral("main") : t->schema();
    };
    for (const TableDef* t : order) {
        if (t == tasks)
            continue;
        sqlite3_stmt* st = nullptr;
        // The file path and key are bound as parameters, so neither needs quoting; only encrypted
        // tables get kTablePassword as key bytes.
        const QByteArray sql = (QStringLiteral("ATTACH DATABASE ?1 AS ") + quotedName(t->schema()) +
                                QStringLiteral(" KEY ?2"))
                                   .toUtf8();
        sqlite3_prepare_v2(source.handle(), sql.constData(), int(sql.size()), &st, nullptr);
        const QByteArray file = fileInFolder(dataFolder, t->fileName()).toUtf8();
        const QByteArray key = t->encrypted ? kTablePassword.toUtf8() : QByteArray();
        sqlite3_bind_text(st, 1, file.constData(), int(file.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, key.constData(), int(key.size()), SQLITE_TRANSIENT);
        // A failed prepare leaves st null; it is then reported through the same path as a failed
        // ATTACH.
        const int rc = st ? sqlite3_step(st) : SQLITE_ERROR;
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE)
            source.fail(QCoreApplication::translate(
                            "Backup", "The table file of the table %1 cannot be opened: %2")
                            .arg(t->name));
    }

    // One statement reads all five files, so the read locks are taken in
    // the order above, and the transaction keeps them until the end.
    source.waitEagerly(kReadLockWaitMs);
    source.exec(QStringLiteral("BEGIN"));
    QString counts;
    // Builds one SELECT joining each table's count with commas, e.g. SELECT (SELECT count(*) FROM
    // main."Tasks") || ',' || (SELECT count(*) FROM "s"."A"), which returns one text value such as
    // 12,3,40.
    for (const TableDef* t : order)
        counts += (counts.isEmpty() ? QStringLiteral("SELECT ") : QStringLiteral(" || ',' || ")) +
                  QStringLiteral("(SELECT count(*) FROM ") + schemaOf(t) + u'.' +
                  quotedName(t->name) + u')';
    const QStringList row = source.column(counts);
    const QStringList numbers = row.value(0).split(u',');
    // One number per table is required; anything else means the single row did not come back as
    // built.
    if (numbers.size() != order.size())
        throw BackupError(
            QCoreApplication::translate("Backup", "The tables could not be counted."));

    Manifest m;
    for (int i = 0; i < order.size(); ++i) {
        const TableDef* t = order[i];
        const QString target = QDir(into).filePath(t->fileName());
        {
            // Created fresh in `into`, with the table password for encrypted tables so the copy
            // stays encrypted like its source.
            Db copy(target, true, t->encrypted ? kTablePassword : QString());
            sqlite3_backup* b = sqlite3_backup_init(copy.handle(), "main", source.handle(),
                                                    schemaOf(t).toUtf8().constData());
            if (!b)
                copy.fail(QCoreApplication::translate(
                              "Backup", "The table file copy of the table %1 cannot be started: %2")
                              .arg(t->name));
            // Copying all pages in one step while the source read transaction is open gives a copy
            // that matches the counts taken in the same transaction.
            const int rc = sqlite3_backup_step(b, -1);
            sqlite3_backup_finish(b);
            if (rc != SQLITE_DONE)
                throw BackupError(
                    QCoreApplication::translate("Backup", "The table %1 could not be copied: %2")
                        .arg(t->name, QString::fromUtf8(sqlite3_errstr(rc))));
        }
        TableCopy c;
        c.table = t->name;
        c.file = t->fileName();
        c.rows = numbers[i].toLongLong();
        m.tables << c;
    }
    // The read locks are released only after every file is copied, so all copies come from one
    // state of the folder.
    source.exec(QStringLiteral("COMMIT"));
    // In the order of the table list, whatever order they were copied in.
    QList<TableCopy> sorted;
    for (const TableDef& t : defs)
        for (const TableCopy& c : m.tables)
            if (c.table == t.name)
                sorted << c;
    m.tables = sorted;
    // Size and hash are taken after every copy connection has closed, from the files that go into
    // the archive.
    for (TableCopy& c : m.tables) {
        const QString path = QDir(into).filePath(c.file);
        c.bytes = QFileInfo(path).size();
        c.sha256 = sha256Of(path);
    }
    return m;
}

// Rows and bytes become JSON numbers, the hash hex text, and the time UTC in ISO form;
// parseManifest reads exactly these fields back.
QByteArray manifestJson(const Manifest& m) {
    QJsonArray tables;
    for (const TableCopy& c : m.tables)
        tables.append(QJsonObject{{QStringLiteral("table"), c.table},
                                  {QStringLiteral("file"), c.file},
                                  {QStringLiteral("rows"), c.rows},
                                  {QStringLiteral("bytes"), c.bytes},
                                  {QStringLiteral("sha256"), QString::fromLatin1(c.sha256)}});
    const QJsonObject root{
        {QStringLiteral("format"), kFormatName},
        {QStringLiteral("formatVersion"), kFormatVersion},
        {QStringLiteral("programVersion"), m.programVersion},
        {QStringLiteral("taken"), m.taken.toUTC().toString(Qt::ISODate)},
        {QStringLiteral("tables"), tables},
    };
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

[[noreturn]] void damaged(const QString& archivePath, const QString& why) {
    throw BackupError(
        QCoreApplication::translate("Backup", "The backup file %1 cannot be restored: %2")
            .arg(archivePath, why));
}

// Accepts only non-negative numbers with no fraction: 12 passes, while 12.5, -1, a string or a
// missing field fail.
bool isWholeNumber(const QJsonValue& v) {
    return v.isDouble() && v.toDouble() >= 0 && v.toDouble() == double(qint64(v.toDouble()));
}

Manifest parseManifest(const QString& archivePath, const QByteArray& json) {
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &err);
    // Invalid JSON and a top level that is not an object are refused alike.
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        damaged(archivePath,
                QCoreApplication::translate("Backup", "its list of contents is not readable."));
    const QJsonObject root = doc.object();
    if (root.value(QStringLiteral("format")).toString() != kFormatName)
        damaged(archivePath, QCoreApplication::translate("Backup", "it is not a Pelloran backup."));
    // A missing or non-numeric formatVersion reads as 0, which differs from kFormatVersion and is
    // refused.
    if (root.value(QStringLiteral("formatVersion")).toInt() != kFormatVersion)
        damaged(archivePath,
                QCoreApplication::translate("Backup", "it was made by a version of Pelloran that "
                                                      "writes backups in another form."));
    Manifest m;
    m.programVersion = root.value(QStringLiteral("programVersion")).toString();
    // The time must parse as ISO; an empty or malformed value makes m.taken invalid and the backup
    // is refused.
    m.taken = QDateTime::fromString(root.value(QStringLiteral("taken")).toString(), Qt::ISODate);
    if (!m.taken.isValid())
        damaged(archivePath,
                QCoreApplication::translate("Backup", "its list of contents has no valid time."));
    const QJsonArray tables = root.value(QStringLiteral("tables")).toArray();
    // Walks the program's table list rather than the JSON, so m.tables comes out in table-list
    // order whatever order the archive listed them in.
    for (const TableDef& t : allTableDefs()) {
        bool found = false;
        for (const QJsonValue& v : tables) {
            const QJsonObject o = v.toObject();
            if (o.value(QStringLiteral("table")).toString() != t.name)
                continue;
            const QJsonValue rows = o.value(QStringLiteral("rows"));
            const QJsonValue bytes = o.value(QStringLiteral("bytes"));
            const QString sha = o.value(QStringLiteral("sha256")).toString();
            // `found` already true means a second entry names the same table; it is refused like a
            // wrong file name, a non-whole count or a hash not 64 characters long.
            if (found || o.value(QStringLiteral("file")).toString() != t.fileName() ||
                !isWholeNumber(rows) || !isWholeNumber(bytes) || sha.size() != 64)
                damaged(archivePath,
                        QCoreApplication::translate(
                            "Backup", "its list of contents is not valid for the table %1.")
                            .arg(t.name));
            found = true;
            TableCopy c;
            c.table = t.name;
            c.file = t.fileName();
            c.rows = qint64(rows.toDouble());
            c.bytes = qint64(bytes.toDouble());
            // Lowered so an uppercase hash in the manifest still matches sha256Of's lowercase hex.
            c.sha256 = sha.toLatin1().toLower();
            m.tables << c;
        }
        if (!found)
            damaged(archivePath, QCoreApplication::translate(
                                     "Backup", "its list of contents does not name the table %1.")
                                     .arg(t.name));
    }
    // Every known table matched exactly once above, so any extra entry, e.g. one unknown table,
    // makes the array longer than the table list and is caught here.
    if (tables.size() != allTableDefs().size())
        damaged(archivePath,
                QCoreApplication::translate(
                    "Backup", "its list of contents names tables Pelloran does not have."));
    return m;
}

// libarchive handles, freed on every path out.
struct ReadArchive {
    // Each owns its handle from construction and frees it when it goes out of scope, including
    // when an exception leaves the function.
    archive* a = archive_read_new();
    ~ReadArchive() { archive_read_free(a); }
};
struct WriteArchive {
    archive* a = archive_write_new();
    ~WriteArchive() { archive_write_free(a); }
};
struct Entry {
    archive_entry* e = archive_entry_new();
    ~Entry() { archive_entry_free(e); }
};

// archive_error_string may return null when no message was set; a translated fallback is used
// then.
QString archiveError(archive* a) {
    const char* s = archive_error_string(a);
    return s ? QString::fromLocal8Bit(s) : QCoreApplication::translate("Backup", "unknown error");
}

// Reads every entry of the archive. Table files go to `into`, the manifest
// stays in memory. Anything else, or anything twice, is refused.
Manifest extractBackup(const QString& archivePath, const QString& into) {
    ReadArchive r;
    // Through the archive's directory at its end, so an archive cut short
    // anywhere is refused, even where every file before the cut is whole.
    archive_read_support_format_zip_seekable(r.a);
    if (archive_read_open_filename(r.a, QFile::encodeName(archivePath).constData(), 1 << 16) !=
        ARCHIVE_OK)
        damaged(archivePath, archiveError(r.a));
    // Names are compared exactly, case included: the manifest plus each table's file name.
    QSet<QString> allowed{kManifestName};
    for (const TableDef& t : allTableDefs())
        allowed.insert(t.fileName());
    QSet<QString> seen;
    QByteArray manifest;
    archive_entry* e = nullptr;
    int rc;
    while ((rc = archive_read_next_header(r.a, &e)) == ARCHIVE_OK) {
        // The UTF-8 path is used when the archive supplies one, otherwise the raw path name.
        const QString name =
            QString::fromUtf8(archive_entry_pathname_utf8(e) ? archive_entry_pathname_utf8(e)
                                                             : archive_entry_pathname(e));
        // Directories, links and other non-regular entries are refused even when their name is
        // allowed.
        if (!allowed.contains(name) || archive_entry_filetype(e) != AE_IFREG)
            damaged(archivePath,
                    QCoreApplication::translate(
                        "Backup", "it holds \"%1\", which is not part of a Pelloran backup.")
                        .arg(name));
        if (seen.contains(name))
            damaged(archivePath,
                    QCoreApplication::translate("Backup", "it holds \"%1\" twice.").arg(name));
        seen.insert(name);
        const bool isManifest = name == kManifestName;
        // The manifest is kept in memory only; just table files are written to `into`, truncating
        // any file already there.
        QFile out(QDir(into).filePath(name));
        if (!isManifest && !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw BackupError(
                QCoreApplication::translate("Backup", "Cannot unpack the backup into %1: %2")
                    .arg(into, out.errorString()));
        char buf[1 << 16];
        la_ssize_t n;
        while ((n = archive_read_data(r.a, buf, sizeof buf)) > 0) {
            if (isManifest) {
                manifest.append(buf, n);
                // The size is checked as data arrives, so an oversized manifest stops after just
                // over 1 MiB has been read.
                if (manifest.size() > kMaxManifestBytes)
                    damaged(archivePath, QCoreApplication::translate(
                                             "Backup", "its list of contents is too large."));
            } else if (out.write(buf, n) != n) {
                throw BackupError(
                    QCoreApplication::translate("Backup", "Cannot unpack the backup into %1: %2")
                        .arg(into, out.errorString()));
            }
        }
        // A negative count is a read error from the archive, such as a checksum mismatch, reported
        // as damage.
        if (n < 0)
            damaged(archivePath, archiveError(r.a));
        // Each unpacked table file is flushed and synced before the next entry is read.
        if (!isManifest) {
            out.flush();
            ::fsync(out.handle());
        }
    }
    if (rc != ARCHIVE_EOF)
        damaged(archivePath, archiveError(r.a));
    if (!seen.contains(kManifestName))
        damaged(archivePath, QCoreApplication::translate("Backup", "it has no list of contents."));
    // Every allowed name must have been seen, so an archive missing any table file is refused
    // before the manifest is parsed.
    for (const QString& name : allowed)
        if (!seen.contains(name))
            damaged(archivePath,
                    QCoreApplication::translate("Backup", "the table file %1 is missing from it.")
                        .arg(name));
    // Parsed only after all entries were read, so the manifest is checked against the files
    // already unpacked.
    return parseManifest(archivePath, manifest);
}

// Each unpacked file is what the manifest says, opens as a database (the
// users table with its password), passes the integrity check and holds the
// rows the manifest counts.
void checkUnpacked(const QString& archivePath, const QString& folder, const Manifest& m) {
    // Cheap checks run first: size and hash before opening the file as a database.
    for (const TableCopy& c : m.tables) {
        const QString path = QDir(folder).filePath(c.file);
        if (QFileInfo(path).size() != c.bytes || sha256Of(path) != c.sha256)
            damaged(archivePath, QCoreApplication::translate(
                                     "Backup", "the table file %1 in it was changed or damaged.")
                                     .arg(c.file));
        const TableDef* def = findTableDef(c.table);
        // DataError from opening or querying becomes a "cannot be read" BackupError; BackupErrors
        // thrown by damaged() inside are not caught here and pass through unchanged.
        try {
            Db db(path, false, def->encrypted ? kTablePassword : QString());
            const QStringList check = db.column(QStringLiteral("PRAGMA integrity_check"));
            // A healthy file gives a single row "ok"; otherwise the engine's list of problems is
            // joined with "; " into the message.
            if (check != QStringList{QStringLiteral("ok")})
                damaged(archivePath, QCoreApplication::translate(
                                         "Backup", "the table file %1 in it is damaged: %2")
                                         .arg(c.file, check.join(QStringLiteral("; "))));
            const QStringList count =
                db.column(QStringLiteral("SELECT count(*) FROM ") + quotedName(def->name));
            // Compares the table's count with the manifest; a missing row reads as 0.
            if (count.value(0).toLongLong() != c.rows)
                damaged(archivePath, QCoreApplication::translate(
                                         "Backup", "the table %1 in it holds %2 rows, its list of "
                                                   "contents says %3.")
                                         .arg(c.table, count.value(0), QString::number(c.rows)));
        } catch (const DataError& e) {
            damaged(archivePath, QCoreApplication::translate(
                                     "Backup", "the table file %1 in it cannot be read: %2")
                                     .arg(c.file, e.message()));
        }
    }
}

Manifest readBackup(const QString& archivePath, const QString& into) {
    // A path that does not exist or is not a file gets its own message instead of a libarchive
    // open error.
    if (!QFileInfo(archivePath).isFile())
        throw BackupError(
            QCoreApplication::translate("Backup", "The backup file %1 does not exist.")
                .arg(archivePath));
    const Manifest m = extractBackup(archivePath, into);
    checkUnpacked(archivePath, into, m);
    return m;
}

// Writes `entries` under a temporary name beside `archivePath`, hands the
// temporary file to `check`, and renames it into place when that passes.
template <class Check>
void writeInPlace(const QString& archivePath, const QList<ArchiveEntry>& entries, Check check) {
    const QFileInfo target(archivePath);
    // The temporary file sits in the target's own folder, so the rename below stays on one file
    // system and replaces any file already at archivePath in one step.
    QTemporaryFile temp(target.absolutePath() + u'/' + target.fileName() +
                        QStringLiteral(".XXXXXX.part"));
    if (!temp.open())
        throw BackupError(
            QCoreApplication::translate("Backup", "Cannot write the backup file %1: %2")
                .arg(archivePath, temp.errorString()));
    const QString tempPath = temp.fileName();
    // Only the unique name is wanted; writeArchive opens the path itself.
    temp.close();
    writeArchive(tempPath, entries);
    // Synced before checking and renaming, so the file is on disk before it can take the target's
    // name.
    syncFile(tempPath);
    // If the check throws, the rename never happens, the target keeps whatever it held, and
    // QTemporaryFile removes the temporary file on the way out.
    check(tempPath);
    if (std::rename(QFile::encodeName(tempPath).constData(),
                    QFile::encodeName(archivePath).constData()) != 0)
        throw BackupError(
            QCoreApplication::translate("Backup", "Cannot write the backup file %1: %2")
                .arg(archivePath, systemError()));
    // The file now lives under archivePath, so the QTemporaryFile must no longer treat it as its
    // own to remove.
    temp.setAutoRemove(false);
    syncFolder(target.absolutePath());
}

// Minutes without seconds, so two backups in the same minute get the same name; freeFileName then
// adds a number.
QString stamp(const QDateTime& when) {
    return when.toString(QStringLiteral("yyyy-MM-dd HHmm"));
}

} // namespace

// Returns -1 for a table the manifest does not list, which cannot be confused with a table of zero
// rows.
qint64 Manifest::rows(const QString& table) const {
    for (const TableCopy& c : tables)
        if (c.table == table)
            return c.rows;
    return -1;
}

QString fileFilter() {
    return QCoreApplication::translate("Backup", "Pelloran Backups (*.zip);;All Files (*)");
}

QString defaultFileName(const QDateTime& when) {
    return QStringLiteral("Pelloran backup ") + stamp(when) + u'.' + kSuffix;
}

QString beforeRestoreFileName(const QDateTime& when) {
    return QStringLiteral("Pelloran before restore ") + stamp(when) + u'.' + kSuffix;
}

QString freeFileName(const QString& path) {
    const QFileInfo info(path);
    QString candidate = path;
    // Tries numbers from 2 up until the name is free, e.g. when backup.zip exists it tries "backup
    // (2).zip", then "backup (3).zip"; completeBaseName keeps every dot but the last.
    for (int n = 2; QFileInfo::exists(candidate); ++n)
        candidate = info.path() + u'/' + info.completeBaseName() + QStringLiteral(" (%1)").arg(n) +
                    (info.suffix().isEmpty() ? QString() : u'.' + info.suffix());
    return candidate;
}

// Each entry is either in-memory bytes (sourceFile empty) or streamed from sourceFile. Entries get
// one shared modification time and mode 0644.
void writeArchive(const QString& path, const QList<ArchiveEntry>& entries) {
    WriteArchive w;
    auto fail = [&] {
        throw BackupError(
            QCoreApplication::translate("Backup", "Cannot write the backup file %1: %2")
                .arg(path, archiveError(w.a)));
    };
    if (archive_write_set_format_zip(w.a) != ARCHIVE_OK ||
        archive_write_zip_set_compression_deflate(w.a) != ARCHIVE_OK ||
        archive_write_open_filename(w.a, QFile::encodeName(path).constData()) != ARCHIVE_OK)
        fail();
    const time_t now = QDateTime::currentSecsSinceEpoch();
    for (const ArchiveEntry& entry : entries) {
        QFile source(entry.sourceFile);
        if (!entry.sourceFile.isEmpty() && !source.open(QIODevice::ReadOnly))
            throw BackupError(QCoreApplication::translate("Backup", "Cannot read %1: %2")
                                  .arg(entry.sourceFile, source.errorString()));
        Entry e;
        archive_entry_set_pathname_utf8(e.e, entry.name.toUtf8().constData());
        archive_entry_set_filetype(e.e, AE_IFREG);
        archive_entry_set_perm(e.e, 0644);
        archive_entry_set_mtime(e.e, now, 0);
        // The size is declared in the header before the data, from the byte array or from the
        // source file's current size.
        archive_entry_set_size(e.e,
                               entry.sourceFile.isEmpty() ? entry.bytes.size() : source.size());
        if (archive_write_header(w.a, e.e) != ARCHIVE_OK)
            fail();
        auto put = [&](const char* data, qint64 size) {
            // A short write counts as failure like an error return.
            if (archive_write_data(w.a, data, size_t(size)) != size)
                fail();
        };
        if (entry.sourceFile.isEmpty()) {
            put(entry.bytes.constData(), entry.bytes.size());
        } else {
            char buf[1 << 16];
            qint64 n;
            while ((n = source.read(buf, sizeof buf)) > 0)
                put(buf, n);
            if (n < 0)
                throw BackupError(QCoreApplication::translate("Backup", "Cannot read %1: %2")
                                      .arg(entry.sourceFile, source.errorString()));
        }
    }
    // Closing writes the zip's central directory; without it extractBackup's seekable reader
    // refuses the file.
    if (archive_write_close(w.a) != ARCHIVE_OK)
        fail();
}

// Reads every entry's name and bytes into memory, with none of extractBackup's checks on names,
// types or duplicates.
QList<ArchiveEntry> readArchive(const QString& path) {
    ReadArchive r;
    archive_read_support_format_zip_seekable(r.a);
    if (archive_read_open_filename(r.a, QFile::encodeName(path).constData(), 1 << 16) != ARCHIVE_OK)
        throw BackupError(archiveError(r.a));
    QList<ArchiveEntry> entries;
    archive_entry* e = nullptr;
    int rc;
    while ((rc = archive_read_next_header(r.a, &e)) == ARCHIVE_OK) {
        ArchiveEntry entry;
        entry.name = QString::fromUtf8(archive_entry_pathname(e));
        char buf[1 << 16];
        la_ssize_t n;
        while ((n = archive_read_data(r.a, buf, sizeof buf)) > 0)
            entry.bytes.append(buf, n);
        if (n < 0)
            throw BackupError(archiveError(r.a));
        entries << entry;
    }
    if (rc != ARCHIVE_EOF)
        throw BackupError(archiveError(r.a));
    return entries;
}

Manifest makeBackup(const QString& dataFolder, const QString& archivePath) {
    // The copies live in a temporary folder that is removed when this returns, once they are
    // inside the archive.
    QTemporaryDir work;
    if (!work.isValid())
        throw BackupError(
            QCoreApplication::translate("Backup", "Cannot make a folder for the backup's files: %1")
                .arg(work.errorString()));
    Manifest m = copyTables(dataFolder, work.path());
    // The time is set after the copy finishes, so it marks when the copied state was read.
    m.programVersion = QStringLiteral(PELLORAN_FILE_VERSION);
    m.taken = QDateTime::currentDateTimeUtc();
    // The manifest goes first; each table entry streams from its copy in the work folder.
    QList<ArchiveEntry> entries{{kManifestName, manifestJson(m), {}}};
    for (const TableCopy& c : m.tables)
        entries << ArchiveEntry{c.file, {}, QDir(work.path()).filePath(c.file)};
    // Read back as a restore would before it may take the target's name.
    writeInPlace(archivePath, entries, [](const QString& written) {
        QTemporaryDir check;
        if (!check.isValid())
            throw BackupError(QCoreApplication::translate(
                                  "Backup", "Cannot make a folder to check the backup: %1")
                                  .arg(check.errorString()));
        // Unpacks and checks the written file into a throwaway folder; any failure throws, so a
        // backup that would not restore never takes the target's name.
        readBackup(written, check.path());
    });
    return m;
}

Manifest verifyBackup(const QString& archivePath) {
    QTemporaryDir work;
    if (!work.isValid())
        throw BackupError(
            QCoreApplication::translate("Backup", "Cannot make a folder to check the backup: %1")
                .arg(work.errorString()));
    // Works on a temporary folder only; the data folder is not touched.
    return readBackup(archivePath, work.path());
}

RestoreResult restoreBackup(const QString& archivePath, const QString& dataFolder,
                            const QString& keepArchivePath) {
    // The exclusive lock is held until return, so no other copy of the program has the folder open
    // while files are replaced.
    const std::unique_ptr<FolderLock> lock =
        FolderLock::tryLock(dataFolder, FolderLock::Mode::Exclusive);
    if (!lock)
        throw FolderInUseError(FolderLock::inUseMessage(FolderLock::otherHolders(dataFolder)));

    // Unpacked inside the data folder, so each file moves into place by a
    // rename on the same file system.
    QTemporaryDir stage(QDir(dataFolder).filePath(QStringLiteral(".restore-XXXXXX")));
    if (!stage.isValid())
        throw BackupError(QCoreApplication::translate(
                              "Backup", "Cannot unpack the backup into the data folder %1: %2")
                              .arg(dataFolder, stage.errorString()));
    RestoreResult result;
    // The backup is fully unpacked and checked before anything in the data folder changes; a bad
    // archive throws here with the folder untouched.
    result.restored = readBackup(archivePath, stage.path());

    // Keep the files as they are now. A damaged folder cannot give a
    // consistent backup; its bytes are kept as found instead.
    const QList<TableDef>& defs = allTableDefs();
    // The kept archive never overwrites an existing file; a free numbered name is chosen.
    const QString keep = freeFileName(keepArchivePath);
    result.keptArchive = keep;
    // A folder that cannot be read or copied consistently makes makeBackup throw; that only marks
    // keptComplete false and the raw archive below takes over.
    try {
        makeBackup(dataFolder, keep);
    } catch (const DataError&) {
        result.keptComplete = false;
    } catch (const BackupError&) {
        result.keptComplete = false;
    }
    // Leftover -journal files mean a commit was interrupted, so the plain files alone may not
    // match what the engine would show.
    QStringList journals;
    for (const TableDef& t : defs) {
        const QString journal = fileInFolder(dataFolder, t.fileName() + QStringLiteral("-journal"));
        if (QFileInfo::exists(journal))
            journals << journal;
    }
    // The byte-for-byte archive is written when the consistent backup failed or journals exist; if
    // it fails, this throws before any file is moved.
    if (!result.keptComplete || !journals.isEmpty()) {
        QList<ArchiveEntry> entries{
            {QStringLiteral("README.txt"),
             QByteArrayLiteral("The table files of a Pelloran data folder as they were found "
                               "before a restore, byte for byte.\n"),
             {}}};
        for (const TableDef& t : defs)
            for (const QString& suffix : {QString(), QStringLiteral("-journal")}) {
                const QString f = fileInFolder(dataFolder, t.fileName() + suffix);
                if (QFileInfo::exists(f))
                    entries << ArchiveEntry{QFileInfo(f).fileName(), {}, f};
            }
        // The consistent backup, if there is one, is kept under its own name.
        const QString raw =
            result.keptComplete
                ? freeFileName(QFileInfo(keep).path() + u'/' + QFileInfo(keep).completeBaseName() +
                               QStringLiteral(" (files as found).") + kSuffix)
                : keep;
        writeInPlace(raw, entries, [](const QString&) {});
        if (!result.keptComplete)
            result.keptArchive = raw;
    }

    // Old files (and their leftover journals, which would otherwise be
    // played back into the new files) move aside; the new ones move in. A
    // failure part way moves everything back.
    const QString aside = QDir(stage.path()).filePath(QStringLiteral("old"));
    if (!QDir().mkpath(aside))
        throw BackupError(QCoreApplication::translate("Backup", "Cannot prepare the restore in %1")
                              .arg(stage.path()));
    // Each successful rename is recorded so a failure can replay them backwards.
    QList<QPair<QString, QString>> moved; // from, to
    auto move = [&](const QString& from, const QString& to) {
        if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) !=
            0)
            throw BackupError(QCoreApplication::translate("Backup", "Cannot move %1 to %2: %3")
                                  .arg(from, to, systemError()));
        // Appended only after the rename succeeded, so the undo never renames a move that did not
        // happen.
        moved.append({from, to});
    };
    try {
        for (const TableDef& t : defs) {
            const QString old = fileInFolder(dataFolder, t.fileName());
            const QString incoming = QDir(stage.path()).filePath(t.fileName());
            // When the old file is missing, the incoming one keeps the permissions it was unpacked
            // with.
            if (QFileInfo::exists(old)) {
                // Whoever could use the old file can use the new one.
                QFile::setPermissions(incoming, QFile::permissions(old));
                move(old, QDir(aside).filePath(QFileInfo(old).fileName()));
            }
        }
        for (const QString& j : journals)
            move(j, QDir(aside).filePath(QFileInfo(j).fileName()));
        // New files arrive under the table list's own names; any old file whose name differed in
        // case was already moved aside.
        for (const TableDef& t : defs)
            move(QDir(stage.path()).filePath(t.fileName()),
                 QDir(dataFolder).filePath(t.fileName()));
    } catch (...) {
        // Undone in reverse so each file returns along the path it came; errors here are ignored
        // so the original exception is the one thrown.
        for (auto it = moved.crbegin(); it != moved.crend(); ++it)
            std::rename(QFile::encodeName(it->second).constData(),
                        QFile::encodeName(it->first).constData());
        throw;
    }
    // Makes all the renames durable once every file is in place.
    syncFolder(dataFolder);
    return result;
}

} // namespace Backup
