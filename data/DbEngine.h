#pragma once
// The seam between the dataset classes and the engine that keeps the tables:
// SQLCipher files in the data folder (SqliteEngine) or a PostgreSQL server
// (PgEngine). The dataset classes write one form of SQL; whatever an engine
// needs in another form (numbered parameters, table names, transactions and
// locks, the id of a new row) lives behind this seam. For the classes in this
// folder only; callers reach the data through data/Dataset.h.
#include "data/TableStructures.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstring>
#include <functional>
#include <optional>
#include <vector>

// The rows of a query as read at its open: numbers as numbers, texts as their
// stored bytes, made into strings only when a row is shown or used.
struct QueryCell {
    enum Kind : quint8 { Null, Integer, Boolean, Float, Bytes, Shared, Other };
    Kind kind = Null;
    quint32 size = 0; // Bytes: length; Shared and Other: index
    union {
        qint64 integer = 0;
        double number;
        qint64 offset; // Bytes: where they start
    };
};
struct QuerySharedText {
    qint64 offset = 0;
    quint32 size = 0;
    mutable QString text; // made when first used
    mutable bool made = false;
};
struct QueryColumn {
    QString name;
    FieldKind kind = FieldKind::Character;
    int width = 0;
};
struct QueryRows {
    std::vector<QueryCell> cells;
    QByteArray texts;
    std::vector<QuerySharedText> shared;
    QVariantList others;
    std::vector<QueryColumn> columns;
};

// A prepared statement of an engine. Parameters are numbered from 1; values
// come in their stored form (DbStorage::toStorage).
class IDbCursor {
public:
    virtual ~IDbCursor() = default;
    virtual void bind(int index, const QVariant& value) = 0;
    // The number of a named parameter (":Name"); 0 when the statement has none of that name.
    virtual int parameterIndex(const QString& name) const = 0;
    virtual int parameterCount() const = 0;
    virtual QString parameterName(int index) const = 0;
    // Runs the statement on the first call; true while a row is available.
    virtual bool step() = 0;
    virtual void reset() = 0;
    virtual int columnCount() const = 0;
    virtual QString columnName(int i) const = 0;
    virtual QVariant column(int i) const = 0;
    virtual qint64 columnInt64(int i) const = 0;
    // Runs the statement and reads every row into `out`, the row loop kept
    // inside the engine so that reading a large result costs no call per value.
    virtual void readAll(QueryRows& out) = 0;
};

class IDbEngine {
public:
    virtual ~IDbEngine() = default;
    virtual bool isServer() const = 0;
    // Where the data is, for messages and the About box: the folder, or the
    // server's database, host and user (never a password).
    virtual QString where() const = 0;

    // Statements borrow from the engine's cache and give them back.
    virtual IDbCursor* acquire(const QString& sql, bool& cached) = 0;
    virtual void release(const QString& sql, IDbCursor* cursor, bool cached) = 0;

    // Level 0 is the outermost write transaction; inner ones are savepoints.
    // `rowLocks`: the transaction locks the rows it reads for update (see
    // forUpdate()) instead of holding every other writer off; an engine
    // without row locks takes its whole write lock either way.
    virtual void begin(int level, bool rowLocks) = 0;
    virtual void commit(int level) = 0;
    virtual void rollback(int level) noexcept = 0;

    // What the last write left: the rows it changed, the id it gave.
    virtual int changes() const = 0;
    virtual qint64 lastInsertId() const = 0;
    // Appended to an INSERT so that it returns the new row's id as its one
    // column; empty where lastInsertId() tells it.
    virtual QString returningId(const QString& quotedIdField) const = 0;
    // Added after a sort key so that empty (null) keys come first, ascending,
    // and last, descending, as they do on the folder's engine.
    virtual QString nullsFirst(bool descending) const = 0;
    // Added to a SELECT that reads rows to change them in the running write
    // transaction, so that no other writer changes them before it commits;
    // empty where the write transaction already holds every other writer off.
    virtual QString forUpdate() const { return {}; }
    // A table's name as statements of the dataset classes write it.
    virtual QString qualifiedName(const TableDef& table) const = 0;

    // Makes a table reachable (the folder's engine attaches its file).
    virtual void attachTable(const TableDef& table, const std::optional<QString>& password) = 0;
    virtual bool isAttached(const TableDef& table) const = 0;
    virtual void attachTablesNamedIn(const QString& sql) = 0;

    virtual bool readChangeCounters(std::vector<qint64>& counters) = 0;
    // A socket that becomes readable when another connection commits, so a
    // watcher need not ask on a timer; -1 where it must (the folder).
    virtual int changeNoticeSocket() { return -1; }
    // Takes in what arrived on that socket; readChangeCounters() then tells it.
    virtual void readChangeNotices() {}
    virtual QStringList tableFiles() const = 0;

    // Creates the tables the engine lacks (see CreateAllTables(DbConnection&)).
    virtual void createMissingTables(const std::function<void(const TableDef&)>& failed) = 0;

    // Connects again after the link was lost; false when that fails too.
    virtual bool reconnect() { return true; }

    [[noreturn]] virtual void fail(const QString& what, const QString& file) const = 0;
    // The engine's own handle, for tests that break a connection on purpose.
    virtual void* nativeHandle() const = 0;
};

namespace DbRows {

// The kind of a stored value as an engine reports it.
enum class Stored { Null, Integer, Float, Text, Blob };

// Reads every row an engine's reader yields into `out`. Texts that repeat down
// a column (feature, status, developer) are held once; a column whose texts
// do not repeat (task names, notes) stops looking once its first rows show
// that. `known[c]` tells whether column c's kind came from its declaration;
// an expression column takes the kind of its first value.
//
// A Reader has: bool next(); Stored type(int c); qint64 integer(int c);
// double real(int c); const char* text(int c, int& size); QVariant variant(int c).
template <class Reader>
void fill(Reader& reader, QueryRows& out, std::vector<bool> known,
          QVariant (*fromStorage)(FieldKind, QVariant)) {
    const int n = int(out.columns.size());
    constexpr size_t kSharedTexts = 32;
    constexpr int kTrialRows = 64;
    struct Repeats {
        std::vector<quint32> entries; // indexes into out.shared
        int last = -1;                // the entry the column's last text matched
        int looks = 0, hits = 0;
        bool worthIt() const { return looks < kTrialRows || hits * 2 >= looks; }
    };
    std::vector<Repeats> repeats(static_cast<size_t>(n));
    const auto sameBytes = [&out](const QuerySharedText& e, const char* t, int size) {
        return e.size == quint32(size) &&
               std::memcmp(out.texts.constData() + e.offset, t, size_t(size)) == 0;
    };
    while (reader.next()) {
        for (int c = 0; c < n; ++c) {
            const Stored type = reader.type(c);
            QueryCell cell;
            if (type == Stored::Null) {
                out.cells.push_back(cell);
                continue;
            }
            FieldKind& k = out.columns[size_t(c)].kind;
            if (!known[size_t(c)]) {
                k = type == Stored::Float     ? FieldKind::Float
                    : type == Stored::Integer ? FieldKind::Integer
                    : type == Stored::Blob    ? FieldKind::Memo
                                              : FieldKind::Character;
                known[size_t(c)] = true;
            }
            if ((k == FieldKind::Integer || k == FieldKind::AutoInc || k == FieldKind::Boolean) &&
                type == Stored::Integer) {
                cell.kind = k == FieldKind::Boolean ? QueryCell::Boolean : QueryCell::Integer;
                cell.integer = reader.integer(c);
            } else if (k == FieldKind::Float &&
                       (type == Stored::Integer || type == Stored::Float)) {
                cell.kind = QueryCell::Float;
                cell.number = reader.real(c);
            } else if ((k == FieldKind::Character || k == FieldKind::Memo ||
                        k == FieldKind::DateTime) &&
                       type == Stored::Text) {
                int size = 0;
                const char* t = reader.text(c, size);
                Repeats& r = repeats[size_t(c)];
                int hit = -1;
                if (r.worthIt()) {
                    ++r.looks;
                    if (r.last >= 0 && sameBytes(out.shared[size_t(r.last)], t, size))
                        hit = r.last;
                    for (size_t e = 0; hit < 0 && e < r.entries.size(); ++e)
                        if (sameBytes(out.shared[r.entries[e]], t, size))
                            hit = int(r.entries[e]);
                    if (hit >= 0)
                        ++r.hits;
                }
                if (hit < 0) {
                    cell.kind = QueryCell::Bytes;
                    cell.offset = out.texts.size();
                    cell.size = quint32(size);
                    out.texts.append(t, size);
                    if (r.worthIt() && r.entries.size() < kSharedTexts) {
                        hit = int(out.shared.size());
                        out.shared.push_back({cell.offset, cell.size, {}, false});
                        r.entries.push_back(quint32(hit));
                    }
                }
                if (hit >= 0) {
                    cell.kind = QueryCell::Shared;
                    cell.size = quint32(hit);
                    r.last = hit;
                }
            } else {
                // A value stored in a type other than its column's.
                cell.kind = QueryCell::Other;
                cell.size = quint32(out.others.size());
                out.others.append(fromStorage(k, reader.variant(c)));
            }
            out.cells.push_back(cell);
        }
    }
}

} // namespace DbRows
