/*
 * Builds a connection on the folder's SQLite engine or on a PostgreSQL engine and runs writes
 * through it. txDepth_ counts open Transaction objects: the first becomes the outermost write
 * transaction, later ones savepoints, and while it is above zero change counters and reconnects
 * are refused. Transactions must end in reverse order of creation, since each keeps the depth it
 * began at as its level.
 */
#include "data/DbConnection.h"

#include "data/DbStatement.h"
#include "data/DbStorage.h"
#include "data/Errors.h"
#include "data/PgEngine.h"
#include "data/SqliteEngine.h"

using DbStorage::translateParameters;

DbConnection::DbConnection(const QString& dataFolder)
    : folder_(dataFolder)
    , engine_(std::make_unique<SqliteEngine>(dataFolder)) {}

DbConnection::DbConnection(std::unique_ptr<IDbEngine> engine)
    : engine_(std::move(engine)) {}

std::unique_ptr<DbConnection> DbConnection::openServer(const QString& uri,
                                                       const std::optional<QString>& password) {
    return std::unique_ptr<DbConnection>(
        new DbConnection(std::make_unique<PgEngine>(uri, password)));
}

DbConnection::~DbConnection() = default;

bool DbConnection::readChangeCounters(std::vector<qint64>& counters) {
    // Inside our own write the engine is not asked at all; false tells the caller to ask again
    // later.
    if (txDepth_ > 0)
        return false;
    return engine_->readChangeCounters(counters);
}

int DbConnection::execute(const QString& sql, const QVariantList& params) {
    QStringList names;
    const QString translated = translateParameters(sql, names);
    attachTablesNamedIn(translated); // before the transaction: no attaching inside one
    // Opened after attaching; when a transaction is already open this one is a savepoint, and a
    // throw from the statement rolls it back.
    Transaction tx(*this);
    int changes = 0;
    {
        DbStatement st(*this, translated);
        // Binds only up to the smaller count: extra values are ignored, and parameters beyond the
        // list stay unbound.
        for (int i = 0; i < params.size() && i < st.parameterCount(); ++i)
            st.bind(i + 1, params[i]);
        // Steps until the statement is done; any rows it yields are dropped.
        while (st.step()) {
        }
        changes = engine_->changes();
    }
    tx.commit();
    return changes;
}

bool DbConnection::reconnect() {
    if (txDepth_ > 0)
        throw DataError(QStringLiteral("Cannot connect again inside a transaction"));
    return engine_->reconnect();
}

DbConnection::Transaction::Transaction(DbConnection& conn, Locking locking)
    : conn_(conn)
    , level_(conn.txDepth_) {
    // The level is the depth before this one, so the first transaction is level 0 and the next 1;
    // if begin() throws, the depth is left as it was.
    conn_.engine_->begin(level_, locking == RowLocks);
    ++conn_.txDepth_;
}

DbConnection::Transaction::~Transaction() {
    if (done_)
        return;
    --conn_.txDepth_;
    conn_.engine_->rollback(level_);
}

void DbConnection::Transaction::commit() {
    if (done_)
        return;
    conn_.engine_->commit(level_);
    // done_ is set only once the engine's commit returns, so a failing commit still leaves the
    // destructor to roll back and lower the depth.
    done_ = true;
    --conn_.txDepth_;
}

void CreateAllTables(DbConnection& conn) {
    // Each table the engine could not create is reported by its name followed by ".adt".
    conn.engine().createMissingTables([](const TableDef& table) {
        showTableCreationMessage(QStringLiteral("Table ") + table.name +
                                 QStringLiteral(".adt Could Not Be Created"));
    });
}
