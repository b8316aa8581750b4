#pragma once
#include <QString>
#include <QVariant>

class DbConnection;
class IDbCursor;
struct QueryRows;

// A prepared statement lent out by the engine's cache; reset and returned
// when the lease ends, so no read lock outlives the call that took it.
class DbStatement {
public:
    DbStatement(DbConnection& conn, const QString& sql);
    ~DbStatement();
    DbStatement(const DbStatement&) = delete;
    DbStatement& operator=(const DbStatement&) = delete;

    void bind(int index, const QVariant& value);           // 1-based
    void bind(const QString& name, const QVariant& value); // ":Name"
    int parameterCount() const;
    QString parameterName(int index) const; // 1-based, with its ':' prefix
    // Steps once; true while a row is available.
    bool step();
    void reset();
    int columnCount() const;
    QString columnName(int i) const;
    QVariant column(int i) const;
    qint64 columnInt64(int i) const;
    // Runs the statement and reads all its rows at once (see DbQuery).
    void readAll(QueryRows& out);

private:
    DbConnection& conn_;
    QString sql_;
    IDbCursor* cursor_ = nullptr;
    bool cached_ = false;
};
