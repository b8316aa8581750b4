/*
 * Implements DbTable by building SQL from the table definition and reading rows a page of
 * `kPageRows` at a time, in the order of the active index key, then id. The next page starts
 * strictly after the current row's key and id, so `current_` is the paging position and `ahead_`
 * holds the rest of the page. A range or master link adds one WHERE condition, always bound first.
 * Edits keep the old row in `backup_` and per-field `modified_` flags. `post` writes only flagged
 * fields inside a transaction, then reloads the row by id.
 */
#include "data/DbTable.h"

#include "data/DbStatement.h"
#include "data/DbStorage.h"
#include "data/Errors.h"
#include "data/TextRules.h"

using DbStorage::cutCharacter;
using DbStorage::fromStorage;
using DbStorage::quoted;
using DbStorage::toStorage;

namespace {

// A page shorter than this means the range has no more rows, so `next()` reaches the end without
// another query.
constexpr int kPageRows = 128;

// Column i is converted by field i's kind; this matches because every SELECT here lists columns
// through `selectList()`, in definition order.
QVariantList readRow(const DbStatement& st, const TableDef& def) {
    QVariantList row;
    row.reserve(def.fields.size());
    for (int i = 0; i < def.fields.size(); ++i)
        row.append(fromStorage(def.fields[i].kind, st.column(i)));
    return row;
}

} // namespace

DbTable::DbTable(DbConnection& conn, const QString& tableName, QObject* parent)
    : DbDataset(conn, parent)
    , def_(findTableDef(tableName)) {
    // `def_` is checked before any member uses it; an unknown name raises before fields are built.
    if (!def_)
        throw DataError(QStringLiteral("Table ") + tableName + QStringLiteral(" does not exist"));
    qualified_ = conn.engine().qualifiedName(*def_);
    // One DbField per definition field, in order. `idIndex_` becomes the last AutoInc field found,
    // or stays 0 if there is none.
    for (int i = 0; i < def_->fields.size(); ++i) {
        const FieldDef& f = def_->fields[i];
        fields_.emplace_back(this, i, f.name, f.kind, f.width);
        if (f.kind == FieldKind::AutoInc)
            idIndex_ = i;
    }
    modified_.assign(fields_.size(), false);
}

QString DbTable::displayName() const {
    return def_->name;
}

// An empty tag goes back to id order. An open dataset restarts at its first row, since a position
// taken under the old order means nothing under the new one.
void DbTable::setIndexName(const QString& tag) {
    if (tag.isEmpty()) {
        index_ = nullptr;
        indexTag_.clear();
    } else {
        index_ = def_->index(tag);
        if (!index_)
            throw DataError(def_->name + QStringLiteral(": Index ") + tag +
                            QStringLiteral(" does not exist"));
        indexTag_ = index_->tag;
    }
    if (active()) {
        fetchPage(true);
        markScrolled();
    }
}

void DbTable::applyPassword(const QString& password) {
    // Only remembered while closed; `doOpen` attaches with it.
    password_ = password;
    if (active())
        conn_.attachTable(*def_, password_);
}

void DbTable::setRange(const QString& field, const QVariant& value) {
    if (!def_->field(field))
        throw FieldNotFoundError(def_->name + QStringLiteral(": Field '") + field +
                                 QStringLiteral("' not found"));
    // The definition's spelling of the field is kept for the quoted SQL, not the caller's.
    rangeField_ = def_->field(field)->name;
    rangeValue_ = value;
    hasRange_ = true;
    if (active()) {
        fetchPage(true);
        markScrolled();
    }
}

void DbTable::cancelRange() {
    hasRange_ = false;
    if (active()) {
        fetchPage(true);
        markScrolled();
    }
}

// Old connections are dropped first, so relinking never leaves two masters driving `followMaster`.
// A null master clears the range. `rangeValue_` is filled only on the next `followMaster` or
// `doOpen`.
void DbTable::setMasterLink(DbDataset* master, const QString& masterField, const QString& field) {
    QObject::disconnect(masterScroll_);
    QObject::disconnect(masterOpen_);
    master_ = master;
    masterField_ = masterField;
    rangeField_ = field;
    hasRange_ = master != nullptr;
    if (master) {
        masterScroll_ = connect(master, &DbDataset::afterScroll, this, [this] { followMaster(); });
        masterOpen_ = connect(master, &DbDataset::afterOpen, this, [this] { followMaster(); });
    }
}

void DbTable::followMaster() {
    if (!master_)
        return;
    // With no current master record or no such field, the value is invalid, and `rangeWhere` turns
    // that into a condition matching nothing.
    DbField* f = master_->hasCurrent() ? master_->findField(masterField_) : nullptr;
    rangeValue_ = f ? f->value() : QVariant();
    if (!f)
        rangeValue_ = QVariant(); // no master record: the range matches nothing
    if (active()) {
        fetchPage(true);
        markScrolled();
    }
}

QString DbTable::selectList() const {
    QString s;
    for (const FieldDef& f : def_->fields) {
        if (!s.isEmpty())
            s += u',';
        s += quoted(f.name);
    }
    return s;
}

// The id alone orders rows when no index is active or the index is on the id. Otherwise the key
// (upper-cased for an upper index) comes first, with nulls first, then the id as tie-breaker, so
// the order is total and paging can resume exactly. Example: ascending rows (B, id 5), (null, id
// 3), (A, id 7) come out as null/3, A/7, B/5.
QString DbTable::orderBy(bool descending) const {
    const QString id = quoted(def_->fields[idIndex_].name);
    const QString desc = descending ? QStringLiteral(" DESC") : QString();
    if (!index_ || index_->field == def_->fields[idIndex_].name)
        return id + desc;
    const QString key = index_->upper ? QStringLiteral("upper(") + quoted(index_->field) + u')'
                                      : quoted(index_->field);
    // Empty keys come first, as the paging below expects, on every engine.
    return key + desc + conn_.engine().nullsFirst(descending) + u',' + id + desc;
}

// No range gives no condition. A range without a value gives "1 = 0", which matches nothing and
// needs no bound parameter. Otherwise the condition has one placeholder.
QString DbTable::rangeWhere() const {
    if (!hasRange_)
        return {};
    if (!rangeValue_.isValid() || rangeValue_.isNull())
        return QStringLiteral("1 = 0");
    return quoted(rangeField_) + QStringLiteral(" = ?");
}

// Must mirror `rangeWhere`: it binds only when that emitted a '?', and advances `at` so later
// parameters take the following indexes.
void DbTable::bindRange(DbStatement& st, int& at) const {
    if (hasRange_ && rangeValue_.isValid() && !rangeValue_.isNull())
        st.bind(at++, rangeValue_);
}

// Gives a row's key in the form the ORDER BY compares: storage form, upper-cased when the index
// is. The value is invalid when ordering is by id alone. The field's position is its offset within
// `def_->fields`.
QVariant DbTable::sortKeyOf(const QVariantList& row) const {
    if (!index_ || index_->field == def_->fields[idIndex_].name)
        return {};
    const int i = int(def_->field(index_->field) - def_->fields.constData());
    QVariant v = toStorage(row.at(i));
    if (index_->upper && v.isValid() && !v.isNull()) {
        v = upperAsciiLetters(v.toString());
    }
    return v;
}

// Keyset paging. From the start, it reads the first page. Otherwise it resumes after the current
// row: in id order, id > lastId; with a key, key > k OR (key = k AND id > lastId). Example:
// current (B, id 5) lets (B, id 9) and (C, id 2) through but not (B, id 4).
bool DbTable::fetchPage(bool fromStart) {
    // Prefetched rows go first, so even an empty or failing fetch leaves no stale rows ahead.
    ahead_.clear();
    aheadComplete_ = false;
    QString where = rangeWhere();
    const bool keyed = index_ && index_->field != def_->fields[idIndex_].name;
    const QString idName = quoted(def_->fields[idIndex_].name);
    QVariant key;
    qint64 lastId = 0;
    if (!fromStart) {
        // Without a current row there is no position to resume from; `eof_` is left as it is.
        if (!hasCurrent())
            return false;
        key = sortKeyOf(current_);
        lastId = current_.at(idIndex_).toLongLong();
        QString after;
        if (!keyed) {
            after = idName + QStringLiteral(" > ?");
        } else {
            const QString k = index_->upper
                                  ? QStringLiteral("upper(") + quoted(index_->field) + u')'
                                  : quoted(index_->field);
            // Nulls sort first, so after a null key come the other nulls by id, then every key.
            after = key.isValid() && !key.isNull()
                        ? QStringLiteral("(") + k + QStringLiteral(" > ? OR (") + k +
                              QStringLiteral(" = ? AND ") + idName + QStringLiteral(" > ?))")
                        : QStringLiteral("((") + k + QStringLiteral(" IS NULL AND ") + idName +
                              QStringLiteral(" > ?) OR ") + k + QStringLiteral(" IS NOT NULL)");
        }
        where = where.isEmpty() ? after : where + QStringLiteral(" AND ") + after;
    }
    const QString sql = QStringLiteral("SELECT ") + selectList() + QStringLiteral(" FROM ") +
                        qualified_ +
                        (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where) +
                        QStringLiteral(" ORDER BY ") + orderBy() + QStringLiteral(" LIMIT ") +
                        QString::number(kPageRows);
    std::deque<QVariantList> rows;
    {
        DbStatement st(conn_, sql);
        int at = 1;
        bindRange(st, at);
        // Binding follows placeholder order: range, then the key twice (for > and =), then the id.
        // A null key has no key placeholders, so only the id is bound.
        if (!fromStart) {
            if (keyed && key.isValid() && !key.isNull()) {
                st.bind(at++, key);
                st.bind(at++, key);
            }
            st.bind(at++, lastId);
        }
        while (st.step())
            rows.push_back(readRow(st, *def_));
    }
    // An empty first page clears the current record. An empty follow-on page only sets `eof_`,
    // leaving `current_` as it was.
    if (rows.empty()) {
        if (fromStart)
            clearCurrent();
        else
            eof_ = true;
        aheadComplete_ = true;
        return false;
    }
    // A page of exactly `kPageRows` leaves this false even when nothing follows; the next `next()`
    // then costs one empty query.
    aheadComplete_ = rows.size() < size_t(kPageRows);
    setCurrent(std::move(rows.front()));
    rows.pop_front();
    ahead_ = std::move(rows);
    return true;
}

// The locking suffix comes from the engine, and only inside a transaction with `readForUpdate_`
// on.
QString DbTable::lockForUpdate() const {
    return readForUpdate_ && conn_.inTransaction() ? conn_.engine().forUpdate() : QString();
}

// Reads one row by id and replaces `current_`. Prefetched rows are dropped, since they followed
// the old position. It returns false with `current_` untouched when the row is gone.
bool DbTable::loadRowById(qint64 rowid) {
    const QString sql = QStringLiteral("SELECT ") + selectList() + QStringLiteral(" FROM ") +
                        qualified_ + QStringLiteral(" WHERE ") +
                        quoted(def_->fields[idIndex_].name) + QStringLiteral(" = ?") +
                        lockForUpdate();
    DbStatement st(conn_, sql);
    st.bind(1, rowid);
    if (!st.step())
        return false;
    setCurrent(readRow(st, *def_));
    ahead_.clear();
    aheadComplete_ = false;
    return true;
}

void DbTable::doOpen() {
    // The master's value is taken before the first page, so the range applies from the first row
    // shown.
    conn_.attachTable(*def_, password_);
    if (master_) {
        DbField* f = master_->hasCurrent() ? master_->findField(masterField_) : nullptr;
        rangeValue_ = f ? f->value() : QVariant();
    }
    fetchPage(true);
}

void DbTable::doClose() {
    ahead_.clear();
    aheadComplete_ = false;
    backup_.clear();
}

// Always queries again, so rows added by others since the last fetch are seen.
void DbTable::first() {
    if (!active())
        throw DataError(def_->name +
                        QStringLiteral(": Cannot perform this operation on a closed dataset"));
    fetchPage(true);
    markScrolled();
}

// Takes the next prefetched row without a query. A complete page ends at `eof_`. Otherwise it
// fetches the page after the current row.
void DbTable::next() {
    if (!active() || !hasCurrent()) {
        eof_ = true;
        return;
    }
    if (!ahead_.empty()) {
        setCurrent(std::move(ahead_.front()));
        ahead_.pop_front();
        markScrolled();
        return;
    }
    if (aheadComplete_) {
        eof_ = true;
        return;
    }
    const QVariantList last = current_;
    if (fetchPage(false)) {
        markScrolled();
    } else {
        current_ = last; // stay on the last record at the end
        eof_ = true;
    }
}

// Field names are separated by ';', one value each. The range and one condition per field are
// ANDed together, and the first match in the current order becomes current. Character values are
// cut to the field width, as stored. A null value uses IS NULL.
bool DbTable::locate(const QString& fieldNames, const QVariantList& values) {
    if (!active())
        throw DataError(def_->name +
                        QStringLiteral(": Cannot perform this operation on a closed dataset"));
    const QStringList names = fieldNames.split(u';', Qt::SkipEmptyParts);
    if (names.size() != values.size())
        throw DataError(def_->name + QStringLiteral(": Locate needs one value for each field"));
    QString where = rangeWhere();
    QVariantList binds;
    // Mirrors `bindRange`, since here the binds are collected in a list instead.
    if (hasRange_ && rangeValue_.isValid() && !rangeValue_.isNull())
        binds.append(rangeValue_);
    for (int i = 0; i < names.size(); ++i) {
        const QString name = names[i].trimmed();
        DbField& f = fieldByName(name);
        QVariant v = values[i];
        if (f.kind() == FieldKind::Character && v.isValid() && !v.isNull())
            v = cutCharacter(v.toString(), f.width());
        QString cond;
        bool viaUpperIndex = false;
        // Only a single-field lookup goes through an upper index. Example: a lookup with "ab" on
        // such a field matches a stored "AB".
        if (names.size() == 1)
            for (const IndexDef& ix : def_->indexes)
                if (ix.upper && ix.field.compare(f.name(), Qt::CaseInsensitive) == 0)
                    viaUpperIndex = true;
        if (!v.isValid() || v.isNull()) {
            cond = quoted(f.name()) + QStringLiteral(" IS NULL");
        } else if (viaUpperIndex) {
            // Lookups on a field that an upper-cased index covers go through that index.
            cond = QStringLiteral("upper(") + quoted(f.name()) + QStringLiteral(") = upper(?)");
            binds.append(v);
        } else {
            cond = quoted(f.name()) + QStringLiteral(" = ?");
            binds.append(v);
        }
        where = where.isEmpty() ? cond : where + QStringLiteral(" AND ") + cond;
    }
    const QString sql = QStringLiteral("SELECT ") + selectList() + QStringLiteral(" FROM ") +
                        qualified_ + QStringLiteral(" WHERE ") + where +
                        QStringLiteral(" ORDER BY ") + orderBy() + QStringLiteral(" LIMIT 1") +
                        lockForUpdate();
    QVariantList found;
    {
        DbStatement st(conn_, sql);
        for (int i = 0; i < binds.size(); ++i)
            st.bind(i + 1, binds[i]);
        // Returning here keeps the current record and prefetch as they were.
        if (!st.step())
            return false;
        found = readRow(st, *def_);
    }
    setCurrent(std::move(found));
    ahead_.clear();
    aheadComplete_ = false;
    markScrolled();
    return true;
}

// Counts with a query on every call, within the range, so the figure reflects other users' writes.
int DbTable::recordCount() {
    if (!active())
        return 0;
    const QString where = rangeWhere();
    DbStatement st(conn_, QStringLiteral("SELECT count(*) FROM ") + qualified_ +
                              (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where));
    int at = 1;
    bindRange(st, at);
    return st.step() ? int(st.columnInt64(0)) : 0;
}

// Pending edits are discarded, not posted. The current row is reloaded by id to keep the position;
// if there is none, or it is gone, it falls back to the first page.
void DbTable::refresh() {
    if (!active())
        return;
    if (state_ == State::Edit || state_ == State::Insert)
        cancel();
    if (!hasCurrent() || !loadRowById(current_.at(idIndex_).toLongLong()))
        fetchPage(true);
    markScrolled();
}

void DbTable::append() {
    if (!active())
        throw DataError(def_->name +
                        QStringLiteral(": Cannot perform this operation on a closed dataset"));
    // A pending edit is posted first, and a failure there leaves the dataset unchanged.
    if (state_ == State::Edit || state_ == State::Insert)
        post();
    // Kept so `cancel` returns to the record that was current before the insert.
    backup_ = current_;
    QVariantList blank;
    for (size_t i = 0; i < fields_.size(); ++i)
        blank.append(QVariant());
    current_ = std::move(blank);
    eof_ = false;
    // All flags start false, so `post` inserts only the fields set after this.
    modified_.assign(fields_.size(), false);
    state_ = State::Insert;
    emit newRecord(this);
}

void DbTable::edit() {
    if (!active())
        throw DataError(def_->name +
                        QStringLiteral(": Cannot perform this operation on a closed dataset"));
    // Calling `edit` again while editing keeps the changes made so far.
    if (state_ == State::Edit || state_ == State::Insert)
        return;
    if (!hasCurrent())
        throw DataError(def_->name + QStringLiteral(": There is no record to edit"));
    // Start from what is stored now, not from what was read a while ago.
    if (!loadRowById(current_.at(idIndex_).toLongLong()))
        throw DataError(def_->name + QStringLiteral(": The record was deleted by another user"));
    backup_ = current_;
    modified_.assign(fields_.size(), false);
    state_ = State::Edit;
}

// State, row and flags are copied before the transaction, so a failure anywhere restores them and
// rethrows. The transaction is committed only on the success path.
void DbTable::post() {
    if (state_ != State::Edit && state_ != State::Insert)
        return;
    const State was = state_;
    const QVariantList pending = current_;
    const std::vector<bool> pendingModified = modified_;
    DbConnection::Transaction tx(conn_);
    try {
        qint64 id = 0;
        if (was == State::Insert) {
            QString cols, marks;
            QVariantList binds;
            // An id set on the new record is stored as given, so a deleted
            // row can come back under its own id; otherwise the table numbers it.
            for (size_t i = 0; i < fields_.size(); ++i) {
                if (!modified_[i] || (int(i) == idIndex_ && current_.at(int(i)).isNull()))
                    continue;
                cols +=
                    (cols.isEmpty() ? QString() : QStringLiteral(",")) + quoted(fields_[i].name());
                marks += (marks.isEmpty() ? QStringLiteral("?") : QStringLiteral(",?"));
                binds.append(current_.at(int(i)));
            }
            QString sql = QStringLiteral("INSERT INTO ") + qualified_;
            sql += cols.isEmpty() ? QStringLiteral(" DEFAULT VALUES")
                                  : QString(QStringLiteral(" (") + cols +
                                            QStringLiteral(") VALUES (") + marks + u')');
            // The engine supplies either a clause returning the id or nothing. With nothing, the
            // id comes from `lastInsertId` after the step. With the clause, the id is the first
            // column, or 0 when no row came back, which the reload below then looks up.
            const QString returning =
                conn_.engine().returningId(quoted(fields_[size_t(idIndex_)].name()));
            DbStatement st(conn_, sql + returning);
            for (int i = 0; i < binds.size(); ++i)
                st.bind(i + 1, binds[i]);
            const bool row = st.step();
            id =
                returning.isEmpty() ? conn_.engine().lastInsertId() : (row ? st.columnInt64(0) : 0);
        } else {
            // Without modified fields no UPDATE runs, but the row is still reloaded below.
            id = current_.at(idIndex_).toLongLong();
            QString sets;
            QVariantList binds;
            // Only the fields this record changed are written, so another
            // user's change to a different field is not overwritten.
            for (size_t i = 0; i < fields_.size(); ++i) {
                if (!modified_[i] || int(i) == idIndex_)
                    continue;
                sets += (sets.isEmpty() ? QString() : QStringLiteral(",")) +
                        quoted(fields_[i].name()) + QStringLiteral(" = ?");
                binds.append(current_.at(int(i)));
            }
            if (!sets.isEmpty()) {
                DbStatement st(conn_,
                               QStringLiteral("UPDATE ") + qualified_ + QStringLiteral(" SET ") +
                                   sets + QStringLiteral(" WHERE ") +
                                   quoted(fields_[idIndex_].name()) + QStringLiteral(" = ?"));
                for (int i = 0; i < binds.size(); ++i)
                    st.bind(i + 1, binds[i]);
                st.bind(int(binds.size()) + 1, id);
                st.step();
                // No changed row means no row had this id any more.
                if (conn_.engine().changes() == 0)
                    throw DataError(def_->name +
                                    QStringLiteral(": The record was deleted by another user"));
            }
        }
        // The reload brings stored values such as the assigned id, and confirms the row exists.
        if (!loadRowById(id))
            throw DataError(def_->name +
                            QStringLiteral(": The record was deleted by another user"));
        // Browse is set before `afterPost`, so handlers see a posted record; if one throws, the
        // catch below restores the edit.
        state_ = State::Browse;
        modified_.assign(fields_.size(), false);
        // Handlers of after-post write within the same transaction: both or neither.
        emit afterPost(this);
        tx.commit();
    } catch (...) {
        state_ = was;
        current_ = pending;
        modified_ = pendingModified;
        eof_ = false;
        throw;
    }
}

void DbTable::cancel() {
    if (state_ != State::Edit && state_ != State::Insert)
        return;
    current_ = backup_;
    // After an append on an empty table the backup is empty, so the dataset is at the end again.
    eof_ = current_.isEmpty();
    modified_.assign(fields_.size(), false);
    state_ = State::Browse;
}

// An unposted insert is simply cancelled. Otherwise, pending edits are dropped and the row is
// deleted in its own committed transaction before moving.
void DbTable::deleteRecord() {
    if (!active() || !hasCurrent())
        throw DataError(def_->name + QStringLiteral(": There is no record to delete"));
    if (state_ == State::Insert) {
        cancel();
        return;
    }
    state_ = State::Browse;
    const QVariantList gone = current_;
    {
        DbConnection::Transaction tx(conn_);
        {
            DbStatement st(conn_, QStringLiteral("DELETE FROM ") + qualified_ +
                                      QStringLiteral(" WHERE ") + quoted(fields_[idIndex_].name()) +
                                      QStringLiteral(" = ?"));
            st.bind(1, gone.at(idIndex_));
            st.step();
        }
        tx.commit();
    }
    // Move to the record after the deleted one, or the last one before it.
    if (!fetchPage(false)) {
        const QString idName = quoted(fields_[idIndex_].name());
        const bool keyed = index_ && index_->field != def_->fields[idIndex_].name;
        QString where = rangeWhere();
        QString before;
        QVariant key = sortKeyOf(gone);
        const QString k =
            keyed ? (index_->upper ? QStringLiteral("upper(") + quoted(index_->field) + u')'
                                   : quoted(index_->field))
                  : QString();
        // Walks backwards. For a non-null key, null keys all come before it. For a null key, only
        // null keys with a lower id do.
        if (!keyed)
            before = idName + QStringLiteral(" < ?");
        else if (key.isValid() && !key.isNull())
            before = QStringLiteral("(") + k + QStringLiteral(" < ? OR ") + k +
                     QStringLiteral(" IS NULL OR (") + k + QStringLiteral(" = ? AND ") + idName +
                     QStringLiteral(" < ?))");
        else
            before = k + QStringLiteral(" IS NULL AND ") + idName + QStringLiteral(" < ?");
        where = where.isEmpty() ? before : where + QStringLiteral(" AND ") + before;
        // The descending order makes the first row returned the nearest one before the deleted
        // row.
        const QString desc = orderBy(true);
        DbStatement st(conn_, QStringLiteral("SELECT ") + selectList() + QStringLiteral(" FROM ") +
                                  qualified_ + QStringLiteral(" WHERE ") + where +
                                  QStringLiteral(" ORDER BY ") + desc + QStringLiteral(" LIMIT 1"));
        int at = 1;
        bindRange(st, at);
        if (keyed && key.isValid() && !key.isNull()) {
            st.bind(at++, key);
            st.bind(at++, key);
        }
        st.bind(at++, gone.at(idIndex_));
        if (st.step()) {
            setCurrent(readRow(st, *def_));
            ahead_.clear();
            aheadComplete_ = false;
        } else {
            // No row on either side leaves no current record.
            clearCurrent();
        }
    }
    markScrolled();
}
