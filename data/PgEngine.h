#pragma once
// The server's engine: one PostgreSQL database through libpq's C API. The
// tables live in the connection's current schema under their lower-case
// names; statements get numbered parameters ($1) and the names of the tables
// and fields in the spelling the server keeps, whatever case they are written
// in. Values are sent as text with no declared type, so the server gives each
// the type of the column it meets, much as the folder's engine stores them.
#include "data/CursorCache.h"
#include "data/DbEngine.h"

#include <functional>
#include <memory>

struct pg_conn;
struct pg_result;

class PgEngine final : public IDbEngine {
public:
    // Connects to the database a libpq URI or key/value string names, with
    // `password` when one is given (it wins over one in the URI, ~/.pgpass
    // or PGPASSWORD). A server that wants a password when none was at hand
    // raises a ServerPasswordNeededError; no error message shows a password.
    explicit PgEngine(const QString& uri, const std::optional<QString>& password = std::nullopt);
    ~PgEngine() override;
    PgEngine(const PgEngine&) = delete;
    PgEngine& operator=(const PgEngine&) = delete;

    bool isServer() const override { return true; }
    QString where() const override { return where_; }
    IDbCursor* acquire(const QString& sql, bool& cached) override;
    void release(const QString& sql, IDbCursor* cursor, bool cached) override;
    void begin(int level, bool rowLocks) override;
    void commit(int level) override;
    void rollback(int level) noexcept override;
    int changes() const override { return changes_; }
    qint64 lastInsertId() const override;
    QString returningId(const QString& quotedIdField) const override;
    QString nullsFirst(bool descending) const override;
    QString forUpdate() const override { return QStringLiteral(" FOR UPDATE"); }
    QString qualifiedName(const TableDef& table) const override;
    // Every table is reachable by its name; the users table is protected by
    // the server's access control instead of a file password.
    void attachTable(const TableDef&, const std::optional<QString>&) override {}
    bool isAttached(const TableDef&) const override { return true; }
    void attachTablesNamedIn(const QString&) override {}
    // Live refresh: a trigger on each table notifies on commit; a second
    // connection of our own listens (so a long transaction here never holds
    // the notices up) and counts, per table, the notices of other sessions.
    bool readChangeCounters(std::vector<qint64>& counters) override;
    int changeNoticeSocket() override;
    void readChangeNotices() override;
    bool reconnect() override;
    QStringList tableFiles() const override { return {}; }
    // A ConnectionLostError when the link to the server broke.
    [[noreturn]] void fail(const QString& what, const QString& file) const override;
    void* nativeHandle() const override { return conn_; }

    // Creates the tables the database lacks, in the order of allTableDefs().
    // `failed` is told the table whose creation failed before the error is
    // raised again. A database that holds another program's tables, or one
    // of ours with other columns, is refused with an error naming the server.
    void createMissingTables(const std::function<void(const TableDef&)>& failed) override;

    // Translates a statement to the server's form: `?`, `?N`, `:Name` and
    // `:"Name"` become `$N` (`names` gets the named ones in number order);
    // quoted table and field names get the spelling the server keeps.
    static QString translate(const QString& sql, QStringList& names);

private:
    class Cursor;
    // Runs statements that return no rows, as one simple query.
    void run(const QByteArray& sql, const QString& what);
    // Clears the failed result `res` and raises its error: a DataBusyError
    // when another client held a lock for the whole wait, else as fail().
    [[noreturn]] void failOn(pg_result* res, const QString& what) const;
    void setChanges(pg_result* res);
    void setUpSession();
    // Opens the listening connection when it is not open; false when it cannot.
    bool listen();
    void addNotifyTriggers();

    pg_conn* conn_ = nullptr;
    pg_conn* listener_ = nullptr;
    QString schema_;              // the schema whose tables' notices count
    std::vector<qint64> notices_; // per table of allTableDefs()
    QString where_;
    int changes_ = 0;
    int nextName_ = 0;
    CursorCache<Cursor> cache_;
};
