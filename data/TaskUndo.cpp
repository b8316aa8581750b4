/*
 * Records task changes so they can be undone or redone, and replays them against the stored Tasks
 * table. taskModification keeps only the columns that differ, each with its before and after
 * value; taskAddition and taskDeletion keep the whole row from storedTaskOf. applyTaskChange opens
 * one transaction and dispatches: a modification sets its fields to their before values on undo
 * and their after values on redo, an addition is removed on undo and restored on redo, and a
 * deletion works the other way round. Each step first checks that the stored task still matches
 * what the change expects and otherwise returns a translated refusal; field sets and restores
 * write a History row, removals none.
 */
#include "data/TaskUndo.h"

#include <QCoreApplication>

#include "data/Dataset.h"
#include "data/FeatureRules.h"
#include "data/TaskHistory.h"

namespace {

const QString kTasks = QStringLiteral("Tasks");
const QString kTaskID = QStringLiteral("Task ID");

// The lambdas hold conn by reference, so these names must not be used once the connection is gone;
// each developer lookup opens its own Developers table.
TaskNames namesOn(DbConnection& conn) {
    TaskNames names;
    names.featureName = [&conn](int id) { return featureNameOf(conn, id); };
    names.developerName = [&conn](int id) -> std::optional<QString> {
        DbTable developers(conn, QStringLiteral("Developers"));
        developers.open();
        if (!developers.locate(QStringLiteral("Developer ID"), id))
            return std::nullopt;
        return developers.fieldByName(QStringLiteral("Name")).asString();
    };
    return names;
}

QString refusal(UndoStep step, const QString& why) {
    return (step == UndoStep::Undo ? QCoreApplication::translate("TaskUndo", "Cannot undo: %1")
                                   : QCoreApplication::translate("TaskUndo", "Cannot redo: %1"))
        .arg(why);
}

// "Status is now "Testing" (changed by someone else)." for the stored task.
QString changedBySomeoneElse(DbConnection& conn, UndoStep step, TaskRowField field,
                             DbDataset& tasks) {
    // Read from the stored task, not from the change. An id of 0 in Feature or Developer counts as
    // empty, like a null, so no name is looked up for it.
    const QVariant value = tasks.fieldByName(taskColumnOf(field)).value();
    const bool empty = !value.isValid() || value.isNull() ||
                       ((field == TaskRowField::Feature || field == TaskRowField::Developer) &&
                        value.toInt() == 0);
    const QString text =
        empty ? QString() : taskRowFieldText(field, TaskRow::of(tasks), namesOn(conn));
    const QString caption = taskRowFieldCaption(field);
    // A field text that comes back empty also gives the "is now empty" message.
    return refusal(
        step,
        text.isEmpty()
            ? QCoreApplication::translate("TaskUndo", "%1 is now empty (changed by someone else).")
                  .arg(caption)
            : QCoreApplication::translate("TaskUndo", "%1 is now \"%2\" (changed by someone else).")
                  .arg(caption, text));
}

QString featureGone(UndoStep step) {
    return refusal(step,
                   QCoreApplication::translate("TaskUndo", "the task's feature has been deleted."));
}

QString taskGone(UndoStep step) {
    return refusal(step, QCoreApplication::translate("TaskUndo",
                                                     "the task has been deleted by someone else."));
}

// The task's fields as `expected` holds them; the refusal for the first one
// that differs.
std::optional<QString> differsFrom(DbConnection& conn, UndoStep step, DbDataset& tasks,
                                   const std::vector<TaskFieldChange>& expected, bool before) {
    // Compares in the order of expected, so the refusal names the first differing field; before
    // picks which side of each change is expected.
    for (const TaskFieldChange& f : expected) {
        if (tasks.fieldByName(taskColumnOf(f.field)).value() != (before ? f.before : f.after))
            return changedBySomeoneElse(conn, step, f.field, tasks);
    }
    return std::nullopt;
}

// Before and after hold the same value, so differsFrom checks every row field whichever side it
// reads.
std::vector<TaskFieldChange> wholeRow(const QVariantMap& row) {
    std::vector<TaskFieldChange> fields;
    for (TaskRowField f : kTaskRowFields) {
        const QVariant v = row.value(taskColumnOf(f));
        fields.push_back({f, v, v});
    }
    return fields;
}

std::optional<QString> setFields(DbConnection& conn, DbTable& tasks, const TaskChange& change,
                                 UndoStep step, int userID, const QString& userName) {
    const bool undo = step == UndoStep::Undo;
    // Nothing is edited until the task is found; a gone task is refused at once.
    if (!tasks.locate(kTaskID, change.taskID))
        return taskGone(step);
    tasks.edit();
    // What the task holds must be what this change left behind (undo) or
    // found (redo); otherwise someone else's value would be overwritten.
    if (auto refused = differsFrom(conn, step, tasks, change.fields, !undo)) {
        tasks.cancel();
        return refused;
    }
    // Only a change that touches Feature checks the target feature: undoing a move from feature 3
    // to feature 5 is refused when feature 3 has been deleted.
    for (const TaskFieldChange& f : change.fields) {
        // A task put back into a feature that is gone would vanish from
        // every schedule.
        if (f.field == TaskRowField::Feature &&
            !featureNameOf(conn, (undo ? f.before : f.after).toInt())) {
            tasks.cancel();
            return featureGone(step);
        }
    }
    // Taken before the new values go in, so the History line compares the stored values with the
    // restored ones.
    const TaskValues was = TaskValues::of(tasks);
    for (const TaskFieldChange& f : change.fields)
        tasks.fieldByName(taskColumnOf(f.field)).setValue(undo ? f.before : f.after);
    tasks.post();
    DbTable history(conn, QStringLiteral("History"));
    history.open();
    // Passed as no new task, so a row is written only when a watched field changed: undoing an
    // edit of Notes alone leaves no History row.
    recordTaskSave(history, change.taskID, userID, userName, false, was, TaskValues::of(tasks),
                   namesOn(conn));
    return std::nullopt;
}

std::optional<QString> removeTask(DbConnection& conn, DbTable& tasks, const TaskChange& change,
                                  UndoStep step) {
    if (!tasks.locate(kTaskID, change.taskID))
        return taskGone(step);
    // Only the row as this user left it goes: a task someone else changed
    // since holds their work.
    if (auto refused = differsFrom(conn, step, tasks, wholeRow(change.row), true))
        return refused;
    // A removal writes no History row.
    tasks.deleteRecord();
    return std::nullopt;
}

std::optional<QString> restoreTask(DbConnection& conn, DbTable& tasks, const TaskChange& change,
                                   UndoStep step, int userID, const QString& userName) {
    // The id must be free: a stored task that already has it refuses the restore rather than being
    // overwritten.
    if (tasks.locate(kTaskID, change.taskID))
        return refusal(step,
                       QCoreApplication::translate("TaskUndo", "the task is stored already."));
    const int featureID = change.row.value(taskColumnOf(TaskRowField::Feature)).toInt();
    if (!featureNameOf(conn, featureID))
        return featureGone(step);
    tasks.append();
    // Under its old id, which the table never hands out again.
    tasks.fieldByName(kTaskID).setAsInteger(change.taskID);
    // taskColumnOf names no Task ID column, so this loop cannot overwrite the old id set above.
    for (TaskRowField f : kTaskRowFields) {
        const QString column = taskColumnOf(f);
        tasks.fieldByName(column).setValue(change.row.value(column));
    }
    tasks.post();
    DbTable history(conn, QStringLiteral("History"));
    history.open();
    writeHistoryRow(history, change.taskID, userID, userName, HistoryAction::Restored);
    return std::nullopt;
}
} // namespace

// Maps each row field to its Tasks column; a value outside the enumerators gives the empty name.
QString taskColumnOf(TaskRowField field) {
    switch (field) {
    case TaskRowField::Feature:
        return QStringLiteral("Feature ID");
    case TaskRowField::Name:
        return QStringLiteral("Name");
    case TaskRowField::Priority:
        return QStringLiteral("Priority");
    case TaskRowField::OriginalEstimate:
        return QStringLiteral("Original Estimate");
    case TaskRowField::CurrentEstimate:
        return QStringLiteral("Current Estimate");
    case TaskRowField::ElapsedTime:
        return QStringLiteral("Elapsed Time");
    case TaskRowField::Status:
        return QStringLiteral("Status");
    case TaskRowField::Developer:
        return QStringLiteral("Developer ID");
    case TaskRowField::Notes:
        return QStringLiteral("Notes");
    }
    return {};
}

// Snapshots every row field of the current record, keyed by column name; taskModification compares
// these maps, and additions and deletions keep them.
QVariantMap storedTaskOf(DbDataset& tasks) {
    QVariantMap row;
    for (TaskRowField f : kTaskRowFields) {
        const QString column = taskColumnOf(f);
        row.insert(column, tasks.fieldByName(column).value());
    }
    return row;
}

// Keeps only the differing columns: priority 2 to 3 with everything else equal gives one field,
// Priority, with before 2 and after 3.
TaskChange taskModification(int taskID, const QVariantMap& before, const QVariantMap& after) {
    TaskChange c;
    c.kind = TaskChange::Kind::Modified;
    c.taskID = taskID;
    for (TaskRowField f : kTaskRowFields) {
        const QString column = taskColumnOf(f);
        const QVariant was = before.value(column);
        const QVariant now = after.value(column);
        // A null that became a value (or back) is a change even where both
        // read as 0 or "".
        if (was != now || was.isNull() != now.isNull())
            c.fields.push_back({f, was, now});
    }
    return c;
}

TaskChange taskAddition(int taskID, const QVariantMap& row) {
    TaskChange c;
    c.kind = TaskChange::Kind::Added;
    c.taskID = taskID;
    c.row = row;
    return c;
}

// Same shape as an addition; only kind differs, and that reverses what undo and redo do.
TaskChange taskDeletion(int taskID, const QVariantMap& row) {
    TaskChange c;
    c.kind = TaskChange::Kind::Deleted;
    c.taskID = taskID;
    c.row = row;
    return c;
}

std::optional<QString> applyTaskChange(DbConnection& conn, const TaskChange& change, UndoStep step,
                                       int userID, const QString& userName) {
    // The check and the write happen under one write lock: no other copy can
    // change the task between them.
    DbConnection::Transaction tx(conn);
    DbTable tasks(conn, kTasks);
    tasks.open();
    std::optional<QString> refused;
    const bool undo = step == UndoStep::Undo;
    switch (change.kind) {
    case TaskChange::Kind::Modified:
        refused = setFields(conn, tasks, change, step, userID, userName);
        break;
    case TaskChange::Kind::Added:
        refused = undo ? removeTask(conn, tasks, change, step)
                       : restoreTask(conn, tasks, change, step, userID, userName);
        break;
    case TaskChange::Kind::Deleted:
        refused = undo ? restoreTask(conn, tasks, change, step, userID, userName)
                       : removeTask(conn, tasks, change, step);
        break;
    }
    // A refusal, or an exception from any step, skips the commit.
    if (!refused)
        tx.commit();
    return refused;
}
