#pragma once
// The connection to where the tables are: the data folder (SQLCipher files)
// or a PostgreSQL server, each an engine behind IDbEngine; write transactions.
#include "data/BusyWait.h"
#include "data/DbEngine.h"
#include "data/TableStructures.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>
#include <vector>

struct sqlite3;

class DbConnection {
public:
    // Opens the data folder. The tables must exist (see CreateAllTables).
    explicit DbConnection(const QString& dataFolder);
    // Opens the PostgreSQL database a libpq connection URI or key/value string
    // names. Its tables are made by CreateAllTables(DbConnection&).
    // `password`, when given, wins over the URI's, ~/.pgpass and PGPASSWORD;
    // a server that asks for a password when none was at hand raises a
    // ServerPasswordNeededError, so the caller can ask the user and try again.
    static std::unique_ptr<DbConnection>
    openServer(const QString& uri, const std::optional<QString>& password = std::nullopt);
    ~DbConnection();
    DbConnection(const DbConnection&) = delete;
    DbConnection& operator=(const DbConnection&) = delete;

    // Empty on a server.
    const QString& dataFolder() const { return folder_; }
    bool isServer() const { return engine_->isServer(); }
    // The folder, or the server's database, host and user (never a password).
    QString where() const { return engine_->where(); }

    // Makes the table reachable by its name in statements. An
    // encrypted table is opened with its own password from the table
    // definitions, or with `password` when one is given; a wrong one fails
    // with a clear error. Nothing to do on a server.
    void attachTable(const TableDef& table, const std::optional<QString>& password = std::nullopt) {
        engine_->attachTable(table, password);
    }
    bool isAttached(const TableDef& table) const { return engine_->isAttached(table); }
    // Attaches the tables a statement names that are not attached yet (the
    // encrypted one), so a query that reads "Developers" needs no password.
    void attachTablesNamedIn(const QString& sql) { engine_->attachTablesNamedIn(sql); }

    // Runs one statement that returns no rows, binding `params` in order to
    // its parameters, in a transaction of its own unless one is open.
    // Returns the changed row count.
    int execute(const QString& sql, const QVariantList& params = {});

    // Raises a DataError with the engine's message and the file involved; a
    // DataBusyError when another copy held the lock for the whole wait; a
    // ConnectionLostError when the link to the server broke.
    [[noreturn]] void fail(const QString& what, const QString& file = {}) const {
        engine_->fail(what, file);
    }

    // Write transaction. The outermost one takes the write lock at once (so two
    // copies of the program queue instead of deadlocking);
    // inner ones are savepoints. Rolled back unless commit() was called.
    // With RowLocks, the outermost one on a server holds off only the writers
    // of the rows it reads for update (DbTable::setReadForUpdate) and the
    // writers that lock everything; on the folder it takes the write lock too.
    class Transaction {
    public:
        enum Locking { WholeData, RowLocks };
        explicit Transaction(DbConnection& conn, Locking locking = WholeData);
        ~Transaction();
        void commit();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;

    private:
        DbConnection& conn_;
        int level_;
        bool done_ = false;
    };
    bool inTransaction() const { return txDepth_ > 0; }

    // The engine's change counter of every table file on the connection, the
    // main one first, then the attached ones in the order they were attached.
    // A file's counter moves when another connection commits to it; our own
    // commits leave it alone. Never waits for a lock: returns false while a
    // writer holds a file for its commit (or a file cannot be read) and
    // inside our own write transaction, so the caller asks again shortly.
    // On a server the counters count the server's notifications of other
    // connections' commits (see changeNoticeSocket()).
    bool readChangeCounters(std::vector<qint64>& counters);
    // The table files on the connection, in the same order (none on a server).
    QStringList tableFiles() const { return engine_->tableFiles(); }
    // On a server: a socket that becomes readable when another connection
    // commits (the server's notifications), and the call that takes them in
    // for readChangeCounters(). -1 on the folder, where the counters are asked
    // for on a timer.
    int changeNoticeSocket() { return engine_->changeNoticeSocket(); }
    void readChangeNotices() { engine_->readChangeNotices(); }

    // Connects again to the server after the connection was lost (a
    // ConnectionLostError); false when the server cannot be reached yet. Nothing to do
    // on the folder. Not inside a transaction.
    bool reconnect();

    // Waiting on another copy's lock: see BusyWait.h for how long and what
    // happens meanwhile. On a server the same wait is the session's
    // lock_timeout; a lock not granted in time raises a DataBusyError too.

private:
    explicit DbConnection(std::unique_ptr<IDbEngine> engine);
    // The engine stays inside the data layer.
    friend class DbStatement;
    friend class DbTable;
    friend class DbQuery;
    friend void CreateAllTables(DbConnection& conn);
    // Tests that must break the connection on purpose define this.
    friend struct DbConnectionTestAccess;
    sqlite3* handle() const {
        return isServer() ? nullptr : static_cast<sqlite3*>(engine_->nativeHandle());
    }
    IDbEngine& engine() const { return *engine_; }

    QString folder_;
    std::unique_ptr<IDbEngine> engine_;
    int txDepth_ = 0;
};
