#pragma once
// What undoing or redoing one of this user's own task changes writes. A
// change is kept plainly: the task and each field it wrote, with the value
// before and after; for a task added or deleted, its whole row. Undo writes
// the reverse and redo writes the change again, each as a change of its own
// with its own History row, so the history stays a log of what happened.
// Either is refused while the task no longer holds what the step expects
// (someone else changed a field since, or deleted the task): nothing of
// another person's work is overwritten.
#include "data/EditConflicts.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>
#include <vector>

class DbConnection;
class DbDataset;

// One field a change wrote, as stored before and after it (a null field as
// an invalid QVariant).
struct TaskFieldChange {
    TaskRowField field;
    QVariant before;
    QVariant after;
    bool operator==(const TaskFieldChange&) const = default;
};

struct TaskChange {
    enum class Kind { Modified, Added, Deleted };
    Kind kind = Kind::Modified;
    int taskID = 0;
    // Modified: the fields the change wrote, in editor order.
    std::vector<TaskFieldChange> fields;
    // Added: the row as stored by the add; Deleted: the row as it was just
    // before the delete. Every field but "Task ID", by field name.
    QVariantMap row;
};

// Every stored field but "Task ID" of the current record of a dataset over
// the Tasks table, by field name; a null field as an invalid QVariant.
QVariantMap storedTaskOf(DbDataset& tasks);
// The field name of the Tasks table that holds the field ("Developer ID").
QString taskColumnOf(TaskRowField field);

// The change from `before` to `after` (both from storedTaskOf): the fields
// in which they differ. A change that wrote no field stays a change; undoing
// it writes nothing.
TaskChange taskModification(int taskID, const QVariantMap& before, const QVariantMap& after);
TaskChange taskAddition(int taskID, const QVariantMap& row);
TaskChange taskDeletion(int taskID, const QVariantMap& row);

enum class UndoStep { Undo, Redo };

// Undoes or redoes the change in one write transaction, with its History row
// written by this user:
// - a modification sets each field back to its value before (redo: after),
//   recorded as "Modified by %s" with the lines the task editor writes (no
//   row when no watched field changes, as for an editor save);
// - removing a task (undo of an add, redo of a delete) deletes the row as the
//   delete command does, leaving its History rows and writing none;
// - bringing a task back (undo of a delete, redo of an add) stores the row
//   under its old "Task ID", so its History rows are its own again, and
//   writes "Task restored by %s".
// Returns nullopt when done, or the sentence saying why it was refused
// ("Cannot undo: Status is now "Testing" (changed by someone else).");
// a refused step writes nothing.
std::optional<QString> applyTaskChange(DbConnection& conn, const TaskChange& change, UndoStep step,
                                       int userID, const QString& userName);
