/*
 * Runs one statement and keeps its whole result in memory as compact cells: numbers inline, texts
 * in one byte array, texts that repeat held once. setSql() translates the parameters; doOpen(),
 * refresh() and followMaster() all call run() and then adopt(), and then pick the current row with
 * setRecNo(), which turns that row into values. With a master source, each parameter without a
 * value of its own takes the master's current field of the same name, and the query runs again
 * whenever the master scrolls or opens.
 */
#include "data/DbQuery.h"

#include "data/DbStatement.h"
#include "data/DbStorage.h"
#include "data/Errors.h"
#include "data/TableStructures.h"

#include <algorithm>
#include <cstring>

using DbStorage::translateParameters;

namespace {

// Values compare equal the way locate means it: numbers by value, text exactly.
bool sameValue(const QVariant& a, const QVariant& b) {
    // A null or invalid value equals only another null: null against 0 or "" is false.
    const bool an = !a.isValid() || a.isNull(), bn = !b.isValid() || b.isNull();
    if (an || bn)
        return an && bn;
    const auto numeric = [](const QVariant& v) {
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Double:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::Bool:
            return true;
        default:
            return false;
        }
    };
    if (numeric(a) && numeric(b))
        return a.toDouble() == b.toDouble();
    // One number, one text: the text is parsed, so "3" and "3.0" equal 3, while "abc" never equals
    // any number.
    if (numeric(a) != numeric(b)) {
        bool ok = false;
        const double d = (numeric(a) ? b : a).toString().toDouble(&ok);
        return ok && d == (numeric(a) ? a : b).toDouble();
    }
    // Two texts compare exactly, case included.
    return a.toString() == b.toString();
}

} // namespace

struct DbQuery::Result {
    QueryRows rows;
    std::vector<DbField> fields;
    int columns = 0;
};

DbQuery::DbQuery(DbConnection& conn, QObject* parent)
    : DbDataset(conn, parent) {}

DbQuery::DbQuery(DbConnection& conn, const QString& sql, QObject* parent)
    : DbDataset(conn, parent) {
    setSql(sql);
}

DbQuery::~DbQuery() = default;

QString DbQuery::displayName() const {
    return objectName().isEmpty() ? QStringLiteral("Query") : objectName();
}

void DbQuery::setSql(const QString& sql) {
    close();
    sql_ = sql;
    translate();
}

void DbQuery::translate() {
    QStringList names;
    translated_ = translateParameters(sql_, names);
    QList<DbParam> params;
    for (const QString& n : names) {
        DbParam p(n);
        // A name still present after translation keeps its earlier parameter and value, matched
        // without regard to case; a new name starts without a value.
        for (const DbParam& old : params_)
            if (old.name().compare(n, Qt::CaseInsensitive) == 0)
                p = old;
        params.append(p);
    }
    params_ = params;
}

DbParam& DbQuery::paramByName(const QString& name) {
    for (DbParam& p : params_)
        if (p.name().compare(name, Qt::CaseInsensitive) == 0)
            return p;
    throw DataError(displayName() + QStringLiteral(": Parameter '") + name +
                    QStringLiteral("' not found"));
}

void DbQuery::setMasterSource(DbDataset* master) {
    // The old master's connections go first, so it no longer drives this query; a null master only
    // clears them.
    QObject::disconnect(masterScroll_);
    QObject::disconnect(masterOpen_);
    master_ = master;
    if (!master)
        return;
    masterScroll_ = connect(master, &DbDataset::afterScroll, this, &DbQuery::followMaster);
    masterOpen_ = connect(master, &DbDataset::afterOpen, this, &DbQuery::followMaster);
}

void DbQuery::followMaster() {
    if (!active())
        return;
    // run() binds fresh master values into the parameters, so their values are taken beforehand to
    // tell whether the master record changed.
    QVariantList before;
    for (const DbParam& p : params_)
        before.append(p.value());
    Result result = run();
    bool same = true;
    for (int i = 0; i < params_.size() && same; ++i)
        same = sameValue(before.at(i), params_.at(i).value());
    // Another master record: a new result, from its first row. The same one
    // read again (its row refreshed): the current row stays where it was.
    const int at = same ? recNo_ : 0;
    adopt(std::move(result));
    // Clamped into the new result: a current row 7 in a result of 5 rows becomes 4; an empty
    // result gives -1, no current row.
    setRecNo(std::min(std::max(at, 0), rowCount() - 1));
    emit afterOpen(this);
}

DbQuery::Result DbQuery::run() {
    // A table the statement reads is attached first, with its password if it has one.
    conn_.attachTablesNamedIn(translated_);
    DbStatement st(conn_, translated_);
    for (int i = 0; i < params_.size(); ++i) {
        DbParam& p = params_[i];
        QVariant v = p.value();
        // Only a parameter with no value of its own follows the master; a master with no current
        // row gives null.
        if (!p.hasValue() && master_) {
            DbField* f = master_->hasCurrent() ? master_->findField(p.name()) : nullptr;
            v = f ? f->value() : QVariant();
            // Kept so that followMaster() can compare it with the next run's value; doClose()
            // clears it.
            p.bound_ = v;
        }
        st.bind(i + 1, v);
    }
    Result out;
    // The engine runs the row loop itself: no call through its seam per value.
    st.readAll(out.rows);
    const int n = int(out.rows.columns.size());
    out.columns = n;
    out.fields.reserve(size_t(n));
    for (int c = 0; c < n; ++c) {
        const QueryColumn& col = out.rows.columns[size_t(c)];
        // One field per column, at that column's index, with the name, kind and width the engine
        // reported.
        out.fields.emplace_back(this, c, col.name, col.kind, col.width);
    }
    return out;
}

void DbQuery::adopt(Result&& result) {
    cells_ = std::move(result.rows.cells);
    texts_ = std::move(result.rows.texts);
    shared_ = std::move(result.rows.shared);
    others_ = std::move(result.rows.others);
    fields_ = std::move(result.fields);
    columns_ = result.columns;
    // The modified flags are reset and no row is current; every caller then chooses one with
    // setRecNo().
    modified_.assign(fields_.size(), false);
    recNo_ = -1;
}

void DbQuery::doOpen() {
    adopt(run());
    setRecNo(rowCount() > 0 ? 0 : -1);
}

void DbQuery::doClose() {
    cells_.clear();
    texts_.clear();
    shared_.clear();
    others_.clear();
    recNo_ = -1;
    for (DbParam& p : params_)
        p.bound_ = QVariant();
}

QVariant DbQuery::valueAt(int row, int column) const {
    // Cells are stored row after row: with 3 columns, row 2 column 1 is cell 7. No bounds are
    // checked here.
    const Cell& cell = cells_[size_t(row) * size_t(columns_) + size_t(column)];
    switch (cell.kind) {
    case Cell::Null:
        return {};
    case Cell::Integer:
        return QVariant(int(cell.integer));
    case Cell::Boolean:
        return QVariant(cell.integer != 0);
    case Cell::Float:
        return QVariant(cell.number);
    case Cell::Bytes:
        return QVariant(QString::fromUtf8(texts_.constData() + cell.offset, qsizetype(cell.size)));
    case Cell::Shared: {
        // For a shared text, size holds its index into shared_; it is decoded once and that string
        // is reused by every later row sharing it.
        const SharedText& s = shared_[cell.size];
        if (!s.made) {
            s.text = QString::fromUtf8(texts_.constData() + s.offset, qsizetype(s.size));
            s.made = true;
        }
        return QVariant(s.text);
    }
    case Cell::Other:
        return others_.at(qsizetype(cell.size));
    }
    return {};
}

bool DbQuery::isNullAt(int row, int column) const {
    const Cell& cell = cells_[size_t(row) * size_t(columns_) + size_t(column)];
    return cell.kind == Cell::Null || (cell.kind == Cell::Other && others_.at(cell.size).isNull());
}

void DbQuery::setRecNo(int row) {
    // Out of range, including any row in an empty result, clears the current row.
    if (row < 0 || row >= rowCount()) {
        recNo_ = -1;
        clearCurrent();
        return;
    }
    recNo_ = row;
    QVariantList values;
    values.reserve(columns_);
    for (int c = 0; c < columns_; ++c)
        values.append(valueAt(row, c));
    setCurrent(std::move(values));
}

void DbQuery::first() {
    setRecNo(rowCount() > 0 ? 0 : -1);
    markScrolled();
}

void DbQuery::next() {
    // At the last row, or with no current row, only eof_ is set: the position stays and no scroll
    // is signalled.
    if (recNo_ < 0 || recNo_ + 1 >= rowCount()) {
        eof_ = true;
        return;
    }
    setRecNo(recNo_ + 1);
    markScrolled();
}

bool DbQuery::locate(const QString& fieldNames, const QVariantList& values) {
    // Names are separated by ';', with empty parts skipped and each trimmed: "Name; Status" needs
    // two values.
    const QStringList names = fieldNames.split(u';', Qt::SkipEmptyParts);
    if (names.size() != values.size())
        throw DataError(displayName() + QStringLiteral(": Locate needs one value for each field"));
    std::vector<int> cols;
    for (const QString& name : names)
        cols.push_back(fieldByName(name.trimmed()).index());
    // Scans from the first row and stops at the first match; with none the current row stays as it
    // was.
    for (int r = 0; r < rowCount(); ++r) {
        bool all = true;
        for (size_t i = 0; i < cols.size() && all; ++i)
            all = sameValue(valueAt(r, cols[i]), values[int(i)]);
        if (all) {
            setRecNo(r);
            markScrolled();
            return true;
        }
    }
    return false;
}

void DbQuery::refresh() {
    if (!active())
        return;
    // Unlike followMaster(), a refresh always tries to keep the current row, clamped into the new
    // result.
    const int at = recNo_;
    Result result = run();
    adopt(std::move(result));
    setRecNo(std::min(std::max(at, 0), rowCount() - 1));
    emit afterOpen(this);
}
