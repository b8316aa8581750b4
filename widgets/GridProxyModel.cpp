/*
 * Sorting and filtering for grid views over any QAbstractItemModel, with columns addressed by
 * field name rather than index. The free functions resolve a field to a column, order two mixed
 * values (empties first, then numbers, date-times, dates, else collated text), test one condition,
 * and describe a filter as text. GridProxyModel keeps a filter and a list of sort keys and
 * re-resolves their columns on every reset, source change, or set. For top-level rows it sorts
 * from a per-key cache of precomputed values, which is dropped on every data or structure change
 * of the source.
 */
#include "widgets/GridProxyModel.h"

#include <QCoreApplication>

#include <QDateTime>
#include <QHash>

#include <algorithm>

// Header data under GridRole::FieldName wins, and a column without it falls back to its display
// header. The first match is returned, and -1 is returned for a null model or no match.
int gridFieldColumn(const QAbstractItemModel* model, const QString& field) {
    if (!model)
        return -1;
    for (int c = 0; c < model->columnCount(); ++c) {
        QVariant name = model->headerData(c, Qt::Horizontal, GridRole::FieldName);
        if (!name.isValid())
            name = model->headerData(c, Qt::Horizontal, Qt::DisplayRole);
        if (name.toString() == field)
            return c;
    }
    return -1;
}

namespace {
// Only these built-in types count as numbers; a number stored as a string is treated as text.
bool isNumber(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}
// Both an invalid QVariant and a null one of any type count as empty.
bool isEmptyValue(const QVariant& v) {
    return !v.isValid() || v.isNull();
}
} // namespace

// An empty value sorts before everything else, so an empty value against 5 gives -1. Values of
// different kinds, such as Int 10 against the string "9", fall through to text; under
// GridProxyModel's non-numeric collator that puts "10" before "9".
int gridCompareValues(const QVariant& a, const QVariant& b, const QCollator& collator) {
    const bool ea = isEmptyValue(a), eb = isEmptyValue(b);
    if (ea || eb)
        return ea && eb ? 0 : (ea ? -1 : 1);
    if (isNumber(a) && isNumber(b)) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    if (a.typeId() == QMetaType::QDateTime && b.typeId() == QMetaType::QDateTime) {
        const auto x = a.toDateTime(), y = b.toDateTime();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    if (a.typeId() == QMetaType::QDate && b.typeId() == QMetaType::QDate) {
        const auto x = a.toDate(), y = b.toDate();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    return collator.compare(a.toString(), b.toString());
}

bool gridConditionHolds(const GridCondition& c, const QVariant& value) {
    auto equals = [&] {
        // When the cell is numeric and the condition converts to double, both are compared as
        // doubles, so "2.50" equals 2.5. A condition text that fails conversion (ok false) is
        // simply unequal and is not retried as text.
        if (isNumber(value) && (isNumber(c.value) || c.value.canConvert<double>())) {
            bool ok = false;
            const double want = c.value.toDouble(&ok);
            return ok && value.toDouble() == want;
        }
        // An empty cell compares as empty text, so Equals with an empty value matches blanks.
        const QString text = isEmptyValue(value) ? QString() : value.toString();
        return text == c.value.toString();
    };
    switch (c.op) {
    case GridCondition::Op::Equals:
        return equals();
    case GridCondition::Op::NotEquals:
        return !equals();
    case GridCondition::Op::Contains:
        // The match is case-insensitive, so "ABC" contains "b". An empty condition text holds for
        // every row.
        return value.toString().contains(c.value.toString(), Qt::CaseInsensitive);
    }
    // Reached only for an Op value outside the three handled cases.
    return false;
}

QString gridDescribeFilter(const GridFilter& filter,
                           const std::function<QString(const QString&)>& captionOf) {
    QStringList parts;
    for (const auto& c : filter.conditions) {
        // Any op other than Equals and NotEquals is described as "contains".
        const char* verb = c.op == GridCondition::Op::Equals
                               ? QT_TRANSLATE_NOOP("GridProxyModel", "equals")
                           : c.op == GridCondition::Op::NotEquals
                               ? QT_TRANSLATE_NOOP("GridProxyModel", "does not equal")
                               : QT_TRANSLATE_NOOP("GridProxyModel", "contains");
        // Two conditions read like "Name equals 'Ann' and Qty does not equal '0'". Without
        // captionOf, the raw field name is shown.
        parts << QStringLiteral("%1 %2 '%3'")
                     .arg(captionOf ? captionOf(c.field) : c.field,
                          QCoreApplication::translate("GridProxyModel", verb), c.value.toString());
    }
    return parts.join(QCoreApplication::translate("GridProxyModel", " and "));
}

GridProxyModel::GridProxyModel(QObject* parent)
    : QSortFilterProxyModel(parent) {
    // Case-insensitive, non-numeric collation, so "item10" sorts before "item9".
    collator_.setCaseSensitivity(Qt::CaseInsensitive);
    collator_.setNumericMode(false);
    // The proxy re-sorts and re-filters by itself when the source changes.
    setDynamicSortFilter(true);
    // Field names move with the source's columns: look them up again.
    connect(this, &QAbstractItemModel::modelReset, this, [this] { resolveColumns(); });
    // Emitted inside the proxy's own reset, which filters and sorts afresh.
    connect(this, &QSortFilterProxyModel::sourceModelChanged, this, [this] { resolveColumns(); });
}

// Connections made for the previous source are dropped first, so the old model can no longer clear
// this cache.
void GridProxyModel::setSourceModel(QAbstractItemModel* model) {
    for (const auto& c : cacheConnections_)
        disconnect(c);
    cacheConnections_.clear();
    clearSortCache();
    if (model) {
        // Connected before the base class connects, so the cache is gone
        // before the base class sorts again.
        auto clear = [this] { clearSortCache(); };
        cacheConnections_ << connect(model, &QAbstractItemModel::modelAboutToBeReset, this, clear)
                          << connect(model, &QAbstractItemModel::modelReset, this, clear)
                          << connect(model, &QAbstractItemModel::dataChanged, this, clear)
                          << connect(model, &QAbstractItemModel::rowsInserted, this, clear)
                          << connect(model, &QAbstractItemModel::rowsRemoved, this, clear)
                          << connect(model, &QAbstractItemModel::rowsMoved, this, clear)
                          << connect(model, &QAbstractItemModel::layoutChanged, this, clear)
                          << connect(model, &QAbstractItemModel::columnsInserted, this, clear)
                          << connect(model, &QAbstractItemModel::columnsRemoved, this, clear)
                          << connect(model, &QAbstractItemModel::columnsMoved, this, clear);
    }
    QSortFilterProxyModel::setSourceModel(model);
}

void GridProxyModel::clearSortCache() {
    sortCache_.clear();
}

// Lazily builds one SortColumn per key index. The cache is resized, and thereby emptied, whenever
// its size differs from the key count. Each row gets a kind and a double: numbers as themselves,
// date-times as ms since epoch, dates as Julian days, and texts as their rank. Two rows of the
// same kind then compare with a single double comparison.
const GridProxyModel::SortColumn& GridProxyModel::sortValues(int key) const {
    if (sortCache_.size() != size_t(keys_.size()))
        sortCache_.assign(size_t(keys_.size()), std::nullopt);
    // Precondition: key is in [0, keys_.size()), and its column is valid; lessThan only calls this
    // for keys whose column was found.
    std::optional<SortColumn>& cached = sortCache_[size_t(key)];
    if (cached)
        return *cached;
    SortColumn& c = cached.emplace();
    const auto* m = sourceModel();
    // Covers only the top-level rows of the source.
    const int rows = m->rowCount();
    const int column = sortColumns_.at(key);
    c.rows.resize(size_t(rows));
    QHash<QString, int> textIds;
    QStringList texts;
    for (int r = 0; r < rows; ++r) {
        SortValue& s = c.rows[size_t(r)];
        const QVariant v = m->data(m->index(r, column));
        if (isEmptyValue(v)) {
            s.kind = SortValue::Empty;
        } else if (isNumber(v)) {
            s.kind = SortValue::Number;
            s.number = v.toDouble();
        } else if (v.typeId() == QMetaType::QDateTime) {
            s.kind = SortValue::DateTime;
            s.number = double(v.toDateTime().toMSecsSinceEpoch());
        } else if (v.typeId() == QMetaType::QDate) {
            s.kind = SortValue::Date;
            s.number = double(v.toDate().toJulianDay());
        } else {
            s.kind = SortValue::Text;
            const QString text = v.toString();
            // Each distinct string gets one id, so 1000 rows holding 3 distinct strings build only
            // 3 collator keys.
            auto it = textIds.constFind(text);
            if (it == textIds.constEnd()) {
                it = textIds.insert(text, int(texts.size()));
                texts.append(text);
            }
            s.text = *it;
        }
    }
    // Rank the distinct texts; texts the collator holds equal share a rank.
    c.texts.reserve(size_t(texts.size()));
    for (const QString& t : texts)
        c.texts.push_back(textSortKey(t));
    std::vector<int> order(c.texts.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    std::sort(order.begin(), order.end(),
              [&c](int a, int b) { return c.texts[size_t(a)].compare(c.texts[size_t(b)]) < 0; });
    std::vector<double> rank(order.size());
    // Equal keys share the rank of the first in their group, leaving gaps. For "b", "A" and "a",
    // the lower-cased keys give "A" and "a" rank 0 and "b" rank 2, whatever order std::sort leaves
    // the equal pair in.
    for (size_t i = 0; i < order.size(); ++i)
        rank[size_t(order[i])] =
            i > 0 && c.texts[size_t(order[i - 1])].compare(c.texts[size_t(order[i])]) == 0
                ? rank[size_t(order[i - 1])]
                : double(i);
    for (SortValue& s : c.rows)
        if (s.kind == SortValue::Text)
            s.number = rank[size_t(s.text)];
    return c;
}

QCollatorSortKey GridProxyModel::textSortKey(const QString& text) const {
    // Not every collator backend leaves case out of its sort keys (the C
    // locale's do not), while its compare does: keys are made of lower case.
    return collator_.sortKey(text.toLower());
}

// A Text row returns its shared key. Any other kind builds a key from its display text on first
// use and keeps it in asText. The returned reference lives in the cache and is valid until the
// cache is cleared.
const QCollatorSortKey& GridProxyModel::textKey(int key, int sourceRow) const {
    const SortColumn& c = sortValues(key);
    const SortValue& s = c.rows[size_t(sourceRow)];
    if (s.kind == SortValue::Text)
        return c.texts[size_t(s.text)];
    if (!s.asText) {
        const auto* m = sourceModel();
        s.asText = textSortKey(m->data(m->index(sourceRow, sortColumns_.at(key))).toString());
    }
    return *s.asText;
}

// The order of gridCompareValues, on the kept keys.
int GridProxyModel::compareRows(int key, int left, int right) const {
    const SortColumn& c = sortValues(key);
    const SortValue& a = c.rows[size_t(left)];
    const SortValue& b = c.rows[size_t(right)];
    const bool ea = a.kind == SortValue::Empty, eb = b.kind == SortValue::Empty;
    if (ea || eb)
        return ea && eb ? 0 : (ea ? -1 : 1);
    // Same kinds compare by their number: dates by Julian day, texts by rank. Any mismatch,
    // including a date against a date-time, falls through to text, as in gridCompareValues.
    if (a.kind == b.kind)
        return a.number < b.number ? -1 : (b.number < a.number ? 1 : 0);
    // A number against a text: as texts.
    const int r = textKey(key, left).compare(textKey(key, right));
    // Normalized to -1, 0 or 1.
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// The resolved columns line up by position with filter_.conditions and keys_, with -1 for a field
// the source lacks. The cache is cleared because the sort columns may have moved.
void GridProxyModel::resolveColumns() {
    clearSortCache();
    filterColumns_.clear();
    for (const auto& c : filter_.conditions)
        filterColumns_ << gridFieldColumn(sourceModel(), c.field);
    sortColumns_.clear();
    for (const auto& k : keys_)
        sortColumns_ << gridFieldColumn(sourceModel(), k.field);
}

// Columns are resolved before refiltering, so filterAcceptsRow reads columns that match the new
// conditions.
void GridProxyModel::setGridFilter(const GridFilter& filter) {
    filter_ = filter;
    resolveColumns();
    invalidateFilter();
}

// Setting the current state again triggers no refilter.
void GridProxyModel::setGridFilterEnabled(bool on) {
    if (filterEnabled_ == on)
        return;
    filterEnabled_ = on;
    invalidateFilter();
}

// With no keys, sort(-1) returns to source order.
void GridProxyModel::setSortKeys(const QList<GridSortKey>& keys) {
    keys_ = keys;
    resolveColumns();
    if (keys_.isEmpty()) {
        sort(-1);
        return;
    }
    // lessThan reads every key itself; the column only switches sorting on.
    if (sortColumn() != 0 || sortOrder() != Qt::AscendingOrder)
        sort(0, Qt::AscendingOrder);
    else
        invalidate();
}

// With filtering off, every row passes. Otherwise every condition must hold, and an empty
// condition list passes every row.
bool GridProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    if (!filterEnabled_)
        return true;
    const auto* m = sourceModel();
    for (int i = 0; i < filter_.conditions.size(); ++i) {
        const int col = i < filterColumns_.size() ? filterColumns_.at(i) : -1;
        // A condition on a field the model does not have cannot hold.
        if (col < 0)
            return false;
        if (!gridConditionHolds(filter_.conditions.at(i),
                                m->data(m->index(sourceRow, col, sourceParent))))
            return false;
    }
    return true;
}

// Keys are tried in order, and the first unequal one decides; a key whose field was not found is
// skipped. Top-level rows use the cache, while nested rows compare live values with
// gridCompareValues. A descending key flips the result.
bool GridProxyModel::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    const auto* m = sourceModel();
    const bool flat = !left.parent().isValid() && !right.parent().isValid();
    for (int i = 0; i < keys_.size(); ++i) {
        const int col = i < sortColumns_.size() ? sortColumns_.at(i) : -1;
        if (col < 0)
            continue;
        const int r = flat ? compareRows(i, left.row(), right.row())
                           : gridCompareValues(m->data(m->index(left.row(), col, left.parent())),
                                               m->data(m->index(right.row(), col, right.parent())),
                                               collator_);
        if (r != 0)
            return keys_.at(i).order == Qt::AscendingOrder ? r < 0 : r > 0;
    }
    // Equal on every key: keep the source order.
    return left.row() < right.row();
}
