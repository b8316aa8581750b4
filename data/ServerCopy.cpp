#include "data/ServerCopy.h"

#include "data/Dataset.h"
#include "data/DbStorage.h"
#include "data/Errors.h"
#include "data/TableStructures.h"

#include <QStringList>

#include <algorithm>
#include <memory>
#include <vector>

using DbStorage::quoted;

namespace {

// The order the counts are told in: who, then what, then the work and its history.
const QStringList& reportOrder() {
    static const QStringList order{QStringLiteral("Developers"), QStringLiteral("Projects"),
                                   QStringLiteral("Features"), QStringLiteral("Tasks"),
                                   QStringLiteral("History")};
    return order;
}

// Statements of a few hundred rows each: few round trips to a distant server,
// and well inside the server's limit on parameters.
constexpr int kParametersPerStatement = 5000;

struct TableRows {
    const TableDef* table = nullptr;
    std::vector<QVariantList> rows; // the stored values, in field order
    // The highest id the folder ever gave, deleted rows included: a new row
    // on the server must not take the id of a deleted task whose history is
    // still there, nor one an undo may bring back.
    qint64 highestId = 0;
};

QString fieldList(const TableDef& t) {
    QStringList names;
    for (const FieldDef& f : t.fields)
        names.append(quoted(f.name));
    return names.join(QStringLiteral(", "));
}

// The folder's own record of the highest id its table gave.
qint64 folderSequence(DbConnection& folder, const TableDef& t) {
    // The tasks file is the connection's main database; the others are
    // attached under their lower-case names, each with its own sequence table.
    const QString schema =
        t.schema() == QLatin1String("tasks") ? QStringLiteral("main") : quoted(t.schema());
    DbStatement st(folder, QStringLiteral("SELECT seq FROM ") + schema +
                               QStringLiteral(".sqlite_sequence WHERE name = ?1"));
    st.bind(1, t.name);
    return st.step() ? st.columnInt64(0) : 0;
}

std::vector<TableRows> readFolder(DbConnection& folder) {
    for (const TableDef& t : allTableDefs())
        folder.attachTable(t); // before the transaction: no attaching inside one
    std::vector<TableRows> out;
    // Under the folder's write lock: no other copy changes a table between
    // the reads, so the copy is one state of the data.
    DbConnection::Transaction lock(folder);
    for (const TableDef& t : allTableDefs()) {
        TableRows rows;
        rows.table = &t;
        try {
            DbStatement st(folder, QStringLiteral("SELECT ") + fieldList(t) +
                                       QStringLiteral(" FROM ") + quoted(t.name) +
                                       QStringLiteral(" ORDER BY ") + quoted(t.fields.at(0).name));
            const int n = int(t.fields.size());
            while (st.step()) {
                QVariantList row;
                row.reserve(n);
                for (int c = 0; c < n; ++c)
                    row.append(st.column(c));
                rows.highestId = std::max(rows.highestId, st.columnInt64(0));
                rows.rows.push_back(std::move(row));
            }
            rows.highestId = std::max(rows.highestId, folderSequence(folder, t));
        } catch (const DataError& e) {
            throw DataError(QStringLiteral("Cannot read the table ") + t.name +
                            QStringLiteral(" of the data folder: ") + e.message());
        }
        out.push_back(std::move(rows));
    }
    return out; // the lock is given back unused: nothing was written
}

// Our tables on the server that already hold a row, by their names.
QStringList tablesWithRows(DbConnection& server) {
    QStringList present;
    {
        DbStatement st(server, QStringLiteral("SELECT CAST(table_name AS varchar) FROM "
                                              "information_schema.tables WHERE table_schema = "
                                              "current_schema()"));
        while (st.step())
            present.append(st.column(0).toString());
    }
    QStringList withRows;
    for (const QString& name : reportOrder()) {
        const TableDef* t = findTableDef(name);
        if (!present.contains(t->schema()))
            continue;
        DbStatement st(server,
                       QStringLiteral("SELECT 1 FROM ") + t->schema() + QStringLiteral(" LIMIT 1"));
        if (st.step())
            withRows.append(t->name);
    }
    return withRows;
}

void refuseUnlessEmpty(DbConnection& server) {
    const QStringList full = tablesWithRows(server);
    if (!full.isEmpty())
        throw DataError(QStringLiteral("The server's database (") + server.where() +
                        QStringLiteral(") already holds data (") + full.join(QStringLiteral(", ")) +
                        QStringLiteral("); copy only into an empty database. Nothing was copied."));
}

void insertRows(DbConnection& server, const TableRows& rows) {
    const TableDef& t = *rows.table;
    const int n = int(t.fields.size());
    const int perStatement = std::max(1, kParametersPerStatement / n);
    QString oneRow = QStringLiteral("(");
    for (int c = 0; c < n; ++c)
        oneRow += c ? QStringLiteral(", ?") : QStringLiteral("?");
    oneRow += u')';
    const QString head = QStringLiteral("INSERT INTO ") + quoted(t.name) + QStringLiteral(" (") +
                         fieldList(t) + QStringLiteral(") VALUES ");
    for (size_t first = 0; first < rows.rows.size(); first += size_t(perStatement)) {
        const size_t count = std::min(rows.rows.size() - first, size_t(perStatement));
        QString sql = head;
        for (size_t r = 0; r < count; ++r)
            sql += (r ? QStringLiteral(", ") : QString()) + oneRow;
        DbStatement st(server, sql);
        int index = 1;
        for (size_t r = first; r < first + count; ++r)
            for (const QVariant& v : rows.rows[r])
                st.bind(index++, v);
        st.step();
    }
    if (rows.highestId > 0) {
        // Identity columns hand out ids from their sequence, which knows
        // nothing of the ids given explicitly.
        DbStatement st(server,
                       QStringLiteral("SELECT setval(pg_get_serial_sequence('") + t.schema() +
                           QStringLiteral("', '") +
                           QString(t.fields.at(0).name).replace(u'\'', QStringLiteral("''")) +
                           QStringLiteral("'), ?)"));
        st.bind(1, rows.highestId);
        st.step();
    }
}

} // namespace

namespace ServerCopy {

int Counts::rows(const QString& table) const {
    for (const auto& [name, count] : tables)
        if (name == table)
            return count;
    return 0;
}

QString Counts::summary() const {
    QStringList parts;
    for (const auto& [name, count] : tables)
        parts.append(name + QStringLiteral(": ") + QString::number(count));
    return parts.join(QStringLiteral(", "));
}

Counts copyFolderToServer(DbConnection& folder, DbConnection& server) {
    if (folder.isServer() || !server.isServer())
        throw DataError(QStringLiteral("Copying to a server needs a data folder and a server"));
    // Before anything is made there, so a refused database is left as it was.
    refuseUnlessEmpty(server);
    const std::vector<TableRows> data = readFolder(folder);
    CreateAllTables(server);

    DbConnection::Transaction tx(server);
    // Again under the server's write lock: another copy may have been quicker.
    refuseUnlessEmpty(server);
    Counts counts;
    for (const QString& name : reportOrder()) {
        const auto it = std::find_if(data.begin(), data.end(),
                                     [&name](const TableRows& r) { return r.table->name == name; });
        try {
            insertRows(server, *it);
        } catch (const DataError& e) {
            throw DataError(QStringLiteral("Cannot copy the table ") + name +
                            QStringLiteral(" to the server; nothing was copied: ") + e.message());
        }
        counts.tables.append({name, int(it->rows.size())});
    }
    tx.commit();
    return counts;
}

Counts copyFolderToServer(const QString& dataFolder, const QString& serverUri) {
    // Opening a folder without its tables would leave an empty table file there.
    QStringList missing;
    for (const TableDef& t : allTableDefs())
        if (!tablePresent(dataFolder, t))
            missing.append(t.name);
    if (!missing.isEmpty())
        throw DataError(QStringLiteral("The data folder ") + dataFolder +
                        QStringLiteral(" lacks the tables ") + missing.join(QStringLiteral(", ")) +
                        QStringLiteral("; nothing was copied."));
    DbConnection folder(dataFolder);
    const std::unique_ptr<DbConnection> server = DbConnection::openServer(serverUri);
    return copyFolderToServer(folder, *server);
}

} // namespace ServerCopy
