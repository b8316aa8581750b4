/*
 * Runs the data folder's engine on SQLite through the sqlcipher header. The Tasks table's file is
 * the main database; every other table's file is attached under its schema name, the plain ones at
 * construction and the encrypted one through attachTable. acquire and release lend out prepared
 * statements wrapped in Cursor objects, kept in a cursor cache. Cursor binds Qt values, steps,
 * converts columns back to Qt values, and streams whole results into QueryRows through its Reader.
 * Engine calls that can meet another process's lock are followed by waited(), and errors go
 * through fail(). Transaction level 0 maps to BEGIN IMMEDIATE, COMMIT and ROLLBACK, and deeper
 * levels map to numbered savepoints.
 */
#include "data/SqliteEngine.h"

#include "data/DbStorage.h"
#include "data/Errors.h"

#include <sqlcipher/sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

using DbStorage::quoted;

namespace {

// The actual file in the folder whose name matches without regard to case.
QString fileInFolder(const QString& folder, const QString& name) {
    // Hidden files are listed too. When no entry matches, the plain folder/name path is returned,
    // so later error messages still name the expected file.
    const QDir dir(folder);
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden);
    for (const QString& e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(e);
    return dir.filePath(name);
}

// Examples: "varchar(40)" gives Character with width 40, "VARCHAR" alone gives width 0, and any
// unknown type such as "TEXT" gives Character.
FieldKind kindFromDeclType(const QString& decl, int& width) {
    const QString d = decl.toUpper();
    width = 0;
    if (d.startsWith(QLatin1String("VARCHAR"))) {
        const int open = d.indexOf(u'('), close = d.indexOf(u')');
        // Needs "(" after the first character and ")" after it; digits that do not parse give
        // width 0 through toInt.
        if (open > 0 && close > open)
            width = d.mid(open + 1, close - open - 1).toInt();
        return FieldKind::Character;
    }
    if (d == QLatin1String("INTEGER"))
        return FieldKind::Integer;
    if (d == QLatin1String("DOUBLE"))
        return FieldKind::Float;
    if (d == QLatin1String("CLOB"))
        return FieldKind::Memo;
    if (d == QLatin1String("BOOLEAN"))
        return FieldKind::Boolean;
    if (d == QLatin1String("DATETIME"))
        return FieldKind::DateTime;
    return FieldKind::Character;
}

} // namespace

class SqliteEngine::Cursor final : public IDbCursor {
public:
    Cursor(SqliteEngine& engine, sqlite3_stmt* stmt)
        : engine_(engine)
        , stmt_(stmt) {}
    ~Cursor() override { sqlite3_finalize(stmt_); }
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    // A null or invalid variant binds SQL NULL. The four integer types bind as int64, a Double as
    // double and a QByteArray as a blob. Anything else binds as the UTF-8 text of toString().
    void bind(int index, const QVariant& v) override {
        int rc = SQLITE_OK;
        if (!v.isValid() || v.isNull()) {
            rc = sqlite3_bind_null(stmt_, index);
        } else {
            switch (v.typeId()) {
            case QMetaType::Int:
            case QMetaType::LongLong:
            case QMetaType::UInt:
            case QMetaType::ULongLong:
                rc = sqlite3_bind_int64(stmt_, index, v.toLongLong());
                break;
            case QMetaType::Double:
                rc = sqlite3_bind_double(stmt_, index, v.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray b = v.toByteArray();
                // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because b (and u
                // below) go out of scope at the end of the case.
                rc = sqlite3_bind_blob64(stmt_, index, b.constData(), sqlite3_uint64(b.size()),
                                         SQLITE_TRANSIENT);
                break;
            }
            default: {
                const QByteArray u = v.toString().toUtf8();
                rc = sqlite3_bind_text64(stmt_, index, u.constData(), sqlite3_uint64(u.size()),
                                         SQLITE_TRANSIENT, SQLITE_UTF8);
                break;
            }
            }
        }
        // Any bind error raises through fail() with the connection's current message.
        if (rc != SQLITE_OK)
            engine_.fail(QStringLiteral("Cannot bind a parameter"), {});
    }
    // The name must carry its prefix, as in ":Name". SQLite returns 0 when no parameter matches.
    int parameterIndex(const QString& name) const override {
        return sqlite3_bind_parameter_index(stmt_, name.toUtf8().constData());
    }
    int parameterCount() const override { return sqlite3_bind_parameter_count(stmt_); }
    // A nameless "?" parameter has no name, so this gives a null QString.
    QString parameterName(int index) const override {
        return QString::fromUtf8(sqlite3_bind_parameter_name(stmt_, index));
    }
    bool step() override {
        const int rc = sqlite3_step(stmt_);
        // Called after every step, before the result code is looked at, including on failure.
        engine_.waited();
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        // Busy, constraint and I/O errors all end here. fail() always throws, so nothing falls off
        // the end.
        engine_.fail(QStringLiteral("The data engine failed"), {});
    }
    // Clearing the bindings as well means a cached statement lent again starts with no values from
    // its last use.
    void reset() override {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    int columnCount() const override { return sqlite3_column_count(stmt_); }
    QString columnName(int i) const override {
        return QString::fromUtf8(sqlite3_column_name(stmt_, i));
    }
    QVariant column(int i) const override {
        switch (sqlite3_column_type(stmt_, i)) {
        case SQLITE_INTEGER:
            // The type follows each value's storage class, not the declared column type, so one
            // column can give different QVariant types from row to row.
            return QVariant(qint64(sqlite3_column_int64(stmt_, i)));
        case SQLITE_FLOAT:
            return QVariant(sqlite3_column_double(stmt_, i));
        case SQLITE_TEXT:
            return QVariant(
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i)),
                                  sqlite3_column_bytes(stmt_, i)));
        case SQLITE_BLOB:
            return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt_, i)),
                                       sqlite3_column_bytes(stmt_, i)));
        default:
            return {};
        }
    }
    qint64 columnInt64(int i) const override { return sqlite3_column_int64(stmt_, i); }

    // Reads the values straight from the engine, no call through the seam per value.
    struct Reader {
        Cursor& c;
        bool next() { return c.step(); }
        DbRows::Stored type(int i) const {
            switch (sqlite3_column_type(c.stmt_, i)) {
            case SQLITE_INTEGER:
                return DbRows::Stored::Integer;
            case SQLITE_FLOAT:
                return DbRows::Stored::Float;
            case SQLITE_TEXT:
                return DbRows::Stored::Text;
            case SQLITE_BLOB:
                return DbRows::Stored::Blob;
            default:
                return DbRows::Stored::Null;
            }
        }
        qint64 integer(int i) const { return sqlite3_column_int64(c.stmt_, i); }
        double real(int i) const { return sqlite3_column_double(c.stmt_, i); }
        // The pointer stays valid only until the next step or reset; size is in bytes.
        const char* text(int i, int& size) const {
            const char* t = reinterpret_cast<const char*>(sqlite3_column_text(c.stmt_, i));
            size = sqlite3_column_bytes(c.stmt_, i);
            return t;
        }
        QVariant variant(int i) const { return c.column(i); }
    };
    // Columns with a declared type get their kind and width here and are marked known. Expressions
    // such as count(*) have no declared type and stay unknown for DbRows::fill.
    void readAll(QueryRows& out) override {
        const int n = columnCount();
        out.columns.resize(size_t(n));
        std::vector<bool> known(size_t(n), false);
        for (int c = 0; c < n; ++c) {
            QueryColumn& col = out.columns[size_t(c)];
            col.name = columnName(c);
            const QString decl = QString::fromUtf8(sqlite3_column_decltype(stmt_, c));
            if (!decl.isEmpty()) {
                col.kind = kindFromDeclType(decl, col.width);
                known[size_t(c)] = true;
            }
        }
        Reader reader{*this};
        DbRows::fill(reader, out, std::move(known), &DbStorage::fromStorage);
    }

    sqlite3_stmt* stmt() const { return stmt_; }

private:
    SqliteEngine& engine_;
    sqlite3_stmt* stmt_;
};

// The Tasks file is located first because it becomes the main database that every other file is
// attached to.
SqliteEngine::SqliteEngine(const QString& dataFolder)
    : folder_(dataFolder) {
    const TableDef* tasks = findTableDef(QStringLiteral("Tasks"));
    const QString mainFile = fileInFolder(folder_, tasks->fileName());
    mainFile_ = mainFile;
    if (!QFileInfo::exists(mainFile))
        throw DataError(QStringLiteral("The table Tasks is missing from the data folder"),
                        mainFile);
    // Without SQLITE_OPEN_CREATE an absent file is never created here.
    const int rc = sqlite3_open_v2(QFile::encodeName(mainFile).constData(), &db_,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // db_ can be null on failure; sqlite3_close_v2 on null does nothing.
        const QString msg = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QString();
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw DataError(QStringLiteral("Cannot open the table Tasks: ") + msg, mainFile);
    }
    installBusyHandler();
    // Extended result codes are turned on, which is why fail() compares only the low byte of the
    // code.
    sqlite3_extended_result_codes(db_, 1);
    // Rollback journal: the data folder may be a network share, where WAL is unsafe.
    char* err = nullptr;
    // The count over sqlite_master forces a first read, so a file that is not a database fails
    // here and not at the first query.
    if (sqlite3_exec(db_,
                     "PRAGMA main.journal_mode=DELETE; PRAGMA foreign_keys=OFF;"
                     "SELECT count(*) FROM main.sqlite_master;",
                     nullptr, nullptr, &err) != SQLITE_OK) {
        waited();
        const QString msg = QString::fromUtf8(err ? err : "unknown error");
        sqlite3_free(err);
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw DataError(QStringLiteral("The table Tasks cannot be read: ") + msg, mainFile);
    }
    waited();
    // Only unencrypted tables other than Tasks are attached now; the encrypted one waits for
    // attachTable with its password.
    try {
        for (const TableDef& t : allTableDefs())
            if (!t.encrypted && &t != tasks)
                attachTable(t, std::nullopt);
    } catch (...) {
        // The destructor does not run for a half-made engine.
        closeAll();
        throw;
    }
}

SqliteEngine::~SqliteEngine() {
    closeAll();
}

// Cursors and counter statements are finalized before the connection is closed; otherwise
// sqlite3_close_v2 would leave the connection open until they were finalized.
void SqliteEngine::closeAll() {
    for (sqlite3_stmt* st : counterStatements_)
        sqlite3_finalize(st);
    counterStatements_.clear();
    cache_.clear();
    if (db_)
        sqlite3_close_v2(db_);
    db_ = nullptr;
}

// An unknown schema gives the folder path itself.
QString SqliteEngine::fileOf(const QString& schema) const {
    for (const TableDef& t : allTableDefs())
        if (t.schema() == schema)
            return fileInFolder(folder_, t.fileName());
    return folder_;
}

QString SqliteEngine::qualifiedName(const TableDef& table) const {
    return (table.schema() == QLatin1String("tasks") ? QStringLiteral("main")
                                                     : quoted(table.schema())) +
           u'.' + quoted(table.name);
}

// Tasks is always present as main; other tables count as attached once their schema is in
// attached_.
bool SqliteEngine::isAttached(const TableDef& table) const {
    return table.schema() == QLatin1String("tasks") || attached_.contains(table.schema());
}

void SqliteEngine::attachTable(const TableDef& table, const std::optional<QString>& password) {
    if (isAttached(table))
        return;
    const QString file = fileInFolder(folder_, table.fileName());
    if (!QFileInfo::exists(file))
        throw DataError(QStringLiteral("The table ") + table.name +
                            QStringLiteral(" is missing from the data folder"),
                        file);
    // Plain tables are attached with an empty key, so they stay readable by
    // ordinary tools; the encrypted one with its password.
    const QString sql = QStringLiteral("ATTACH DATABASE ?1 AS ") + quoted(table.schema()) +
                        QStringLiteral(" KEY ?2");
    {
        bool cached = false;
        // The ATTACH goes through the same cache as any statement and is released on both the
        // success and the error path.
        IDbCursor* st = acquire(sql, cached);
        try {
            st->bind(1, file);
            // An encrypted table given no password falls back to kTablePassword.
            st->bind(2, table.encrypted ? password.value_or(kTablePassword) : QString());
            st->step();
        } catch (const DataError&) {
            // The message is read before release, so no later call on the connection can replace
            // it.
            const QString msg = QString::fromUtf8(sqlite3_errmsg(db_));
            release(sql, st, cached);
            throw DataError(
                QStringLiteral("Cannot open the table ") + table.name + u':' + u' ' + msg, file);
        }
        release(sql, st, cached);
    }
    // The key (or the file itself) is only checked on the first read.
    const QByteArray probe = (QStringLiteral("SELECT count(*) FROM ") + quoted(table.schema()) +
                              QStringLiteral(".sqlite_master"))
                                 .toUtf8();
    // If the probe fails, the schema is detached again and not recorded, so a later attempt, for
    // example with another password, can reuse the same name.
    const int probed = sqlite3_exec(db_, probe.constData(), nullptr, nullptr, nullptr);
    waited();
    if (probed != SQLITE_OK) {
        const QString msg = QString::fromUtf8(sqlite3_errmsg(db_));
        const QByteArray detach =
            (QStringLiteral("DETACH DATABASE ") + quoted(table.schema())).toUtf8();
        sqlite3_exec(db_, detach.constData(), nullptr, nullptr, nullptr);
        throw DataError(
            QStringLiteral("The table ") + table.name +
                (table.encrypted
                     ? QStringLiteral(" cannot be read (wrong password, or not a database): ")
                     : QStringLiteral(" cannot be read: ")) +
                msg,
            file);
    }
    // The journal mode is set per database, so each attached file gets DELETE like main; a failure
    // here is ignored.
    const QByteArray journal = (QStringLiteral("PRAGMA ") + quoted(table.schema()) +
                                QStringLiteral(".journal_mode=DELETE"))
                                   .toUtf8();
    sqlite3_exec(db_, journal.constData(), nullptr, nullptr, nullptr);
    waited();
    // The order of attached_ fixes the order of tableFiles() and of the change counters after the
    // main file.
    attached_.append(table.schema());
}

// Matches each unattached table's name as a whole word, ignoring case, anywhere in the text: "from
// tasks left outer join features" attaches Features. An encrypted table found this way is attached
// with the default password.
void SqliteEngine::attachTablesNamedIn(const QString& sql) {
    for (const TableDef& t : allTableDefs()) {
        if (isAttached(t))
            continue;
        const QRegularExpression name(QStringLiteral("\\b") + QRegularExpression::escape(t.name) +
                                          QStringLiteral("\\b"),
                                      QRegularExpression::CaseInsensitiveOption);
        if (sql.contains(name))
            attachTable(t, std::nullopt);
    }
}

// The main file comes first, then the attached files in attach order.
QStringList SqliteEngine::tableFiles() const {
    QStringList files{mainFile_};
    for (const QString& schema : attached_)
        files.append(fileOf(schema));
    return files;
}

// Returns false without reading while a busy wait is handling events. Counter i is main's
// data_version for i = 0 and that of attached_[i-1] otherwise; with two attached files there are
// three counters.
bool SqliteEngine::readChangeCounters(std::vector<qint64>& counters) {
    if (BusyWait::handlingEvents())
        return false;
    const size_t files = size_t(attached_.size()) + 1;
    // Statements are prepared lazily, kept between calls and added as more files are attached.
    while (counterStatements_.size() < files) {
        const size_t i = counterStatements_.size();
        const QByteArray sql = (QStringLiteral("PRAGMA ") +
                                (i == 0 ? QStringLiteral("main") : quoted(attached_.at(i - 1))) +
                                QStringLiteral(".data_version"))
                                   .toUtf8();
        sqlite3_stmt* st = nullptr;
        // On a prepare failure the statements made so far are kept, so the next call starts from
        // the one that failed.
        if (sqlite3_prepare_v2(db_, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK) {
            sqlite3_finalize(st);
            return false;
        }
        counterStatements_.push_back(st);
    }
    counters.resize(files);
    // A writer holds a file only for the moment of its commit; waiting for it
    // here would freeze an idle window for nothing.
    sqlite3_busy_handler(db_, nullptr, nullptr);
    bool ok = true;
    // The loop stops at the first file that fails, and counters after it keep their old values.
    for (size_t i = 0; i < files && ok; ++i) {
        sqlite3_stmt* st = counterStatements_[i];
        ok = sqlite3_step(st) == SQLITE_ROW;
        if (ok)
            counters[i] = sqlite3_column_int64(st, 0);
        // Resetting lets the next call read data_version afresh; the value changes when another
        // connection commits to that file.
        sqlite3_reset(st);
    }
    installBusyHandler();
    return ok;
}

void SqliteEngine::installBusyHandler() {
    sqlite3_busy_handler(db_, &BusyWait::handler, &wait_);
}

// Throws when entered while BusyWait::handlingEvents() is true, so no statement starts inside a
// busy wait.
void SqliteEngine::refuseInsideWait() const {
    if (BusyWait::handlingEvents())
        throw DataBusyError(folder_);
}

// A cached cursor for the same SQL text is lent when one is free. Otherwise a new statement is
// prepared and handed to cache_.keep, which sets cached.
IDbCursor* SqliteEngine::acquire(const QString& sql, bool& cached) {
    refuseInsideWait();
    if (IDbCursor* lent = cache_.lend(sql)) {
        cached = true;
        return lent;
    }
    sqlite3_stmt* stmt = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(db_, utf8.constData(), int(utf8.size()), &stmt, nullptr);
    waited();
    if (rc != SQLITE_OK) {
        // stmt is normally null after a failed prepare, and finalizing null is a no-op.
        sqlite3_finalize(stmt);
        fail(QStringLiteral("Cannot prepare the statement «") + sql.simplified() +
                 QStringLiteral("»"),
             {});
    }
    return cache_.keep(sql, std::make_unique<Cursor>(*this, stmt), cached);
}

void SqliteEngine::release(const QString& sql, IDbCursor* cursor, bool cached) {
    cache_.giveBack(sql, cursor, cached);
}

// Any busy variant becomes a DataBusyError, because the low byte is compared:
// SQLITE_BUSY_SNAPSHOT, 517, masks to 5, which is SQLITE_BUSY. A "not a database" error with no
// file given blames the folder.
void SqliteEngine::fail(const QString& what, const QString& file) const {
    const int code = sqlite3_errcode(db_);
    QString f = file;
    if ((code & 0xff) == SQLITE_BUSY)
        throw DataBusyError(folder_);
    if (f.isEmpty() && (code & 0xff) == SQLITE_NOTADB)
        f = folder_;
    throw DataError(what + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(db_)), f);
}

// Counts rows changed by the most recent INSERT, UPDATE or DELETE on this connection.
int SqliteEngine::changes() const {
    return sqlite3_changes(db_);
}

qint64 SqliteEngine::lastInsertId() const {
    return sqlite3_last_insert_rowid(db_);
}

// Level 0 runs BEGIN IMMEDIATE; level 2 runs "SAVEPOINT sp2". rowLocks is ignored.
void SqliteEngine::begin(int level, bool /*rowLocks*/) {
    refuseInsideWait();
    // The outermost transaction takes the write lock at once, so two copies of
    // the program queue on the busy wait instead of deadlocking. The file has
    // no row locks: this lock holds every other writer off either way.
    const QByteArray sql =
        level == 0 ? QByteArray("BEGIN IMMEDIATE") : "SAVEPOINT sp" + QByteArray::number(level);
    const int rc = sqlite3_exec(db_, sql.constData(), nullptr, nullptr, nullptr);
    waited();
    if (rc != SQLITE_OK)
        fail(QStringLiteral("Cannot start writing to the data folder"), {});
}

// Level 2 runs "RELEASE sp2", which folds that savepoint into the one around it.
void SqliteEngine::commit(int level) {
    const QByteArray sql =
        level == 0 ? QByteArray("COMMIT") : "RELEASE sp" + QByteArray::number(level);
    const int rc = sqlite3_exec(db_, sql.constData(), nullptr, nullptr, nullptr);
    waited();
    if (rc != SQLITE_OK)
        fail(QStringLiteral("Cannot save the changes"), {});
}

// Level 3 runs "ROLLBACK TO sp3; RELEASE sp3", because ROLLBACK TO leaves the savepoint open and
// the release removes it. Errors are ignored to keep the call noexcept.
void SqliteEngine::rollback(int level) noexcept {
    const QByteArray sql = level == 0 ? QByteArray("ROLLBACK")
                                      : "ROLLBACK TO sp" + QByteArray::number(level) +
                                            "; RELEASE sp" + QByteArray::number(level);
    sqlite3_exec(db_, sql.constData(), nullptr, nullptr, nullptr);
}
