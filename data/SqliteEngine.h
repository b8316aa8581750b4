#pragma once
// The data folder's engine: every table's SQLCipher file attached to one
// connection, the users table encrypted, a busy handler that waits in steps
// for another copy's lock (BusyWait).
#include "data/BusyWait.h"
#include "data/CursorCache.h"
#include "data/DbEngine.h"

#include <memory>

struct sqlite3;
struct sqlite3_stmt;

class SqliteEngine final : public IDbEngine {
public:
    // Opens the data folder. The tables must exist (see CreateAllTables).
    explicit SqliteEngine(const QString& dataFolder);
    ~SqliteEngine() override;
    SqliteEngine(const SqliteEngine&) = delete;
    SqliteEngine& operator=(const SqliteEngine&) = delete;

    bool isServer() const override { return false; }
    QString where() const override { return folder_; }
    IDbCursor* acquire(const QString& sql, bool& cached) override;
    void release(const QString& sql, IDbCursor* cursor, bool cached) override;
    void begin(int level, bool rowLocks) override;
    void commit(int level) override;
    void rollback(int level) noexcept override;
    int changes() const override;
    qint64 lastInsertId() const override;
    QString returningId(const QString&) const override { return {}; }
    QString nullsFirst(bool) const override { return {}; }
    QString qualifiedName(const TableDef& table) const override;
    void attachTable(const TableDef& table, const std::optional<QString>& password) override;
    bool isAttached(const TableDef& table) const override;
    void attachTablesNamedIn(const QString& sql) override;
    bool readChangeCounters(std::vector<qint64>& counters) override;
    QStringList tableFiles() const override;
    // The folder's tables are made before its connection opens (CreateAllTables).
    void createMissingTables(const std::function<void(const TableDef&)>&) override {}
    [[noreturn]] void fail(const QString& what, const QString& file) const override;
    void* nativeHandle() const override { return db_; }

    // After every engine call that may have waited for a lock.
    void waited() { BusyWait::finish(wait_); }

private:
    class Cursor;
    // Nothing may use the folder from inside a wait for its lock.
    void refuseInsideWait() const;
    void installBusyHandler();
    QString fileOf(const QString& schema) const;
    void closeAll();

    QString folder_;
    QString mainFile_;
    sqlite3* db_ = nullptr;
    BusyWait::WaitState wait_;
    CursorCache<Cursor> cache_;
    QStringList attached_;
    // One prepared counter statement per table file, in the order above.
    std::vector<sqlite3_stmt*> counterStatements_;
};
