/*
 * Wraps one prepared statement leased from the connection's engine: the constructor acquires a
 * cursor for the SQL text, and the destructor releases it along with the same text and the
 * `cached_` flag that acquire filled. Every other method forwards to that cursor. Bound values are
 * first converted with `toStorage`.
 */
#include "data/DbStatement.h"

#include "data/DbConnection.h"
#include "data/DbEngine.h"
#include "data/DbStorage.h"
#include "data/Errors.h"

using DbStorage::toStorage;

DbStatement::DbStatement(DbConnection& conn, const QString& sql)
    : conn_(conn)
    , sql_(sql) {
    // `acquire` sets `cached_`, and the destructor passes it back unchanged to `release`.
    cursor_ = conn_.engine().acquire(sql_, cached_);
}

DbStatement::~DbStatement() {
    conn_.engine().release(sql_, cursor_, cached_);
}

void DbStatement::bind(int index, const QVariant& value) {
    cursor_->bind(index, toStorage(value));
}

void DbStatement::bind(const QString& name, const QVariant& value) {
    // Parameter indexes are 1-based, so a result of 0 is the cursor's way of saying the name is
    // absent.
    const int index = cursor_->parameterIndex(name);
    if (index == 0)
        throw DataError(QStringLiteral("Parameter ") + name + QStringLiteral(" not found"));
    bind(index, value);
}

int DbStatement::parameterCount() const {
    return cursor_->parameterCount();
}

QString DbStatement::parameterName(int index) const {
    return cursor_->parameterName(index);
}

bool DbStatement::step() {
    return cursor_->step();
}

void DbStatement::reset() {
    cursor_->reset();
}

int DbStatement::columnCount() const {
    return cursor_->columnCount();
}

QString DbStatement::columnName(int i) const {
    return cursor_->columnName(i);
}

QVariant DbStatement::column(int i) const {
    return cursor_->column(i);
}

qint64 DbStatement::columnInt64(int i) const {
    return cursor_->columnInt64(i);
}

void DbStatement::readAll(QueryRows& out) {
    cursor_->readAll(out);
}
