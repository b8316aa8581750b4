/*
 * Implements a three-way check of a task save. TaskRow holds the editable values of one Tasks
 * record, and compareEdit compares the opened, stored and wanted rows field by field, sorting each
 * field into the user's own changes or into conflicts. EditComparison::merged then builds the row
 * to store, starting from the stored one. setTaskRowField writes single fields back into a
 * dataset, and the caption and text functions render fields for the user. RowSnapshot gives other
 * dialogs a coarser check: it records named values when the dialog opens, then re-reads the stored
 * row to see whether any of them changed.
 */
#include "data/EditConflicts.h"

#include "data/Dataset.h"

#include <QCoreApplication>

// TaskValues::of supplies the fields TaskValues carries; Original Estimate and Notes live outside
// it and are read here by column name from the current record.
TaskRow TaskRow::of(DbDataset& tasks) {
    TaskRow row;
    row.values = TaskValues::of(tasks);
    row.originalEstimate = tasks.fieldByName(QStringLiteral("Original Estimate")).asFloat();
    row.notes = tasks.fieldByName(QStringLiteral("Notes")).asString();
    return row;
}

// Fields held in `values` are delegated to TaskValues::differsIn. The two kept outside are
// compared directly, so Original Estimate uses exact double inequality and Notes uses exact,
// case-sensitive string inequality.
bool TaskRow::differsIn(TaskRowField field, const TaskRow& other) const {
    switch (field) {
    case TaskRowField::Feature:
        return values.differsIn(TaskField::Feature, other.values);
    case TaskRowField::Name:
        return values.differsIn(TaskField::Name, other.values);
    case TaskRowField::Priority:
        return values.differsIn(TaskField::Priority, other.values);
    case TaskRowField::OriginalEstimate:
        return originalEstimate != other.originalEstimate;
    case TaskRowField::CurrentEstimate:
        return values.differsIn(TaskField::CurrentEstimate, other.values);
    case TaskRowField::ElapsedTime:
        return values.differsIn(TaskField::ElapsedTime, other.values);
    case TaskRowField::Status:
        return values.differsIn(TaskField::Status, other.values);
    case TaskRowField::Developer:
        return values.differsIn(TaskField::Developer, other.values);
    case TaskRowField::Notes:
        return notes != other.notes;
    }
    // Reached only for a value outside the enum, which counts as no difference.
    return false;
}

// Copies exactly one member and leaves every other field as it was; merged relies on this to
// assemble a row one field at a time.
void TaskRow::take(TaskRowField field, const TaskRow& from) {
    switch (field) {
    case TaskRowField::Feature:
        values.featureID = from.values.featureID;
        break;
    case TaskRowField::Name:
        values.name = from.values.name;
        break;
    case TaskRowField::Priority:
        values.priority = from.values.priority;
        break;
    case TaskRowField::OriginalEstimate:
        originalEstimate = from.originalEstimate;
        break;
    case TaskRowField::CurrentEstimate:
        values.currentEstimate = from.values.currentEstimate;
        break;
    case TaskRowField::ElapsedTime:
        values.elapsedTime = from.values.elapsedTime;
        break;
    case TaskRowField::Status:
        values.status = from.values.status;
        break;
    case TaskRowField::Developer:
        values.developerID = from.values.developerID;
        break;
    case TaskRowField::Notes:
        notes = from.notes;
        break;
    }
}

// Iterating kTaskRowFields keeps the result in editor order; equal rows give an empty vector.
std::vector<TaskRowField> changedTaskRowFields(const TaskRow& a, const TaskRow& b) {
    std::vector<TaskRowField> fields;
    for (TaskRowField f : kTaskRowFields) {
        if (a.differsIn(f, b))
            fields.push_back(f);
    }
    return fields;
}

// Starting from `stored` keeps every field only the other person changed. Fields in `mine` are
// always applied; conflicts are applied only for SaveMine. Example: Priority opened 2, stored 3,
// wanted 4 is a conflict, so SaveMine stores 4 and KeepTheirs stores 3.
TaskRow EditComparison::merged(const TaskRow& stored, const TaskRow& wanted,
                               ConflictChoice choice) const {
    TaskRow row = stored;
    for (TaskRowField f : mine)
        row.take(f, wanted);
    if (choice == ConflictChoice::SaveMine) {
        for (TaskRowField f : conflicts)
            row.take(f, wanted);
    }
    return row;
}

// Each field passes at most three tests. Example with Name: opened "A", stored "A", wanted "B"
// goes to mine. Opened "A", stored "C", wanted "B" is a conflict. Wanted "C" is skipped, because
// the stored value already matches.
EditComparison compareEdit(const TaskRow& opened, const TaskRow& stored, const TaskRow& wanted) {
    EditComparison c;
    for (TaskRowField f : kTaskRowFields) {
        if (!wanted.differsIn(f, opened))
            continue; // not mine: whatever is stored stays
        if (!wanted.differsIn(f, stored))
            continue; // stored already holds my value: nothing to write
        // Here the user changed the field and stored differs from wanted; if stored also moved
        // away from opened, both sides changed it.
        if (stored.differsIn(f, opened))
            c.conflicts.push_back(f);
        else
            c.mine.push_back(f);
    }
    return c;
}

QString taskRowFieldCaption(TaskRowField field) {
    switch (field) {
    case TaskRowField::Feature:
        return QCoreApplication::translate("EditConflicts", "Feature");
    case TaskRowField::Name:
        return QCoreApplication::translate("EditConflicts", "Task name");
    case TaskRowField::Priority:
        return QCoreApplication::translate("EditConflicts", "Priority");
    case TaskRowField::OriginalEstimate:
        return QCoreApplication::translate("EditConflicts", "Original Estimate");
    case TaskRowField::CurrentEstimate:
        return QCoreApplication::translate("EditConflicts", "Current Estimate");
    case TaskRowField::ElapsedTime:
        return QCoreApplication::translate("EditConflicts", "Elapsed Time");
    case TaskRowField::Status:
        return QCoreApplication::translate("EditConflicts", "Status");
    case TaskRowField::Developer:
        return QCoreApplication::translate("EditConflicts", "Developer");
    case TaskRowField::Notes:
        return QCoreApplication::translate("EditConflicts", "Notes");
    }
    // Fallback for a value outside the enum: an empty caption.
    return {};
}

QString taskRowFieldText(TaskRowField field, const TaskRow& row, const TaskNames& names) {
    // An empty std::function and a lookup that returns nullopt for an unknown id both end as the
    // translated "Unknown".
    auto named = [](const std::function<std::optional<QString>(int)>& lookUp, int id) {
        const std::optional<QString> name = lookUp ? lookUp(id) : std::nullopt;
        return name.value_or(QCoreApplication::translate("EditConflicts", "Unknown"));
    };
    switch (field) {
    case TaskRowField::Feature:
        return named(names.featureName, row.values.featureID);
    case TaskRowField::Name:
        return row.values.name;
    case TaskRowField::Priority:
        return QString::number(row.values.priority);
    case TaskRowField::OriginalEstimate:
        // The three estimate and time fields are formatted through DbField::textOf as Float, the
        // same path for each of them.
        return DbField::textOf(FieldKind::Float, row.originalEstimate);
    case TaskRowField::CurrentEstimate:
        return DbField::textOf(FieldKind::Float, row.values.currentEstimate);
    case TaskRowField::ElapsedTime:
        return DbField::textOf(FieldKind::Float, row.values.elapsedTime);
    case TaskRowField::Status:
        return row.values.status;
    case TaskRowField::Developer:
        return named(names.developerName, row.values.developerID);
    case TaskRowField::Notes:
        return row.notes;
    }
    return {};
}

// The inner join drops history rows whose User ID has no Developers row before ordering, so the
// result is the user of the highest Task History ID among rows that still have a user.
std::optional<QString> lastChangedBy(DbConnection& conn, int taskID) {
    DbQuery q(conn, QStringLiteral(R"(select d."Name"
from history h join developers d on d."Developer ID" = h."User ID"
where h."Task ID" = :TaskID
order by h."Task History ID" desc
limit 1)"));
    q.paramByName(QStringLiteral("TaskID")).setValue(taskID);
    q.open();
    // No matching history row at all.
    if (!q.hasCurrent())
        return std::nullopt;
    return q.field(0).asString();
}

// Each case sets only its own column, so merged fields can be applied one by one without touching
// the others.
void setTaskRowField(DbDataset& tasks, TaskRowField field, const TaskRow& row) {
    auto f = [&tasks](const char* name) -> DbField& {
        return tasks.fieldByName(QString::fromLatin1(name));
    };
    switch (field) {
    case TaskRowField::Feature:
        f("Feature ID").setAsInteger(row.values.featureID);
        break;
    case TaskRowField::Name:
        f("Name").setAsString(row.values.name);
        break;
    case TaskRowField::Priority:
        f("Priority").setAsInteger(row.values.priority);
        break;
    case TaskRowField::OriginalEstimate:
        f("Original Estimate").setAsFloat(row.originalEstimate);
        break;
    case TaskRowField::CurrentEstimate:
        f("Current Estimate").setAsFloat(row.values.currentEstimate);
        break;
    case TaskRowField::ElapsedTime:
        f("Elapsed Time").setAsFloat(row.values.elapsedTime);
        break;
    case TaskRowField::Status:
        f("Status").setAsString(row.values.status);
        break;
    case TaskRowField::Developer:
        f("Developer ID").setAsInteger(row.values.developerID);
        break;
    case TaskRowField::Notes:
        f("Notes").setAsString(row.notes);
        break;
    }
}

namespace {
// Values come out in the order of `fields`, so two lists built from the same names compare element
// by element.
QVariantList valuesOf(DbDataset& ds, const QStringList& fields) {
    QVariantList values;
    for (const QString& name : fields) {
        values << ds.fieldByName(name).value();
    }
    return values;
}
} // namespace

// The id is read as an integer from idField; the values are those of the record at the moment the
// snapshot is taken.
RowSnapshot RowSnapshot::of(DbDataset& editing, const QString& table, const QString& idField,
                            const QStringList& fields) {
    RowSnapshot s;
    s.table = table;
    s.idField = idField;
    s.id = editing.fieldByName(idField).asInteger();
    s.fields = fields;
    s.values = valuesOf(editing, fields);
    return s;
}

// Opens the table and locates the row by id. A missing row returns true, so a deleted row also
// leads to the question. Otherwise the current values are compared QVariant by QVariant against
// the snapshot.
bool RowSnapshot::changedIn(DbConnection& conn) const {
    DbTable stored(conn, table);
    stored.open();
    if (!stored.locate(idField, id))
        return true;
    return valuesOf(stored, fields) != values;
}

// %1 is replaced by `thing` after translation, so translators keep the placeholder.
QString changedByOthersQuestion(const QString& thing) {
    return QCoreApplication::translate("EditConflicts",
                                       "%1 was changed by someone else since you opened it. "
                                       "Overwrite their changes, or reload?")
        .arg(thing);
}
