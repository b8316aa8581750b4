/*
 * Turns a task save into History rows. TaskValues::of snapshots the seven watched columns of a
 * Tasks record, changedTaskFields compares two snapshots in the fixed TaskField order, and
 * taskChangeLines turns each difference into an English line, naming features and developers
 * through the TaskNames callbacks. changeDescriptionOf joins those lines into the stored text,
 * writeHistoryRow appends and posts one row, and recordTaskSave chains these steps for one save.
 * Nothing here keeps state between calls; the caller supplies the open History table and the
 * transaction around it.
 */
#include "data/TaskHistory.h"

#include "data/Dataset.h"

#include <QCoreApplication>
#include <QDateTime>

namespace {
// Both estimate lines go through here, so a number reads as the dataset layer writes a Float
// field's text.
QString numberText(double v) {
    return DbField::textOf(FieldKind::Float, v);
}

// An unset callback counts as a missing row, so the caller's value_or fallback is used.
std::optional<QString> lookUp(const std::function<std::optional<QString>(int)>& names, int id) {
    return names ? names(id) : std::nullopt;
}

QString changedFrom(const QString& what, const QString& from, const QString& to) {
    // Joined rather than formatted, so a name holding "%1" stays as it is.
    return what + QStringLiteral(" changed from ") + from + QStringLiteral(" to ") + to;
}

// Builds the line for one changed field. Moving a task from feature 3 named Login to feature 5
// named Reports gives "Feature changed from Login to Reports"; a gone old feature reads "Unknown",
// a gone new one is left blank. Priority 2 to 4 gives "Priority changed from 2 to 4".
QString changeLine(TaskField field, const TaskValues& before, const TaskValues& after,
                   const TaskNames& names) {
    switch (field) {
    case TaskField::Feature:
        return changedFrom(
            QStringLiteral("Feature"),
            lookUp(names.featureName, before.featureID).value_or(QStringLiteral("Unknown")),
            lookUp(names.featureName, after.featureID).value_or(QString()));
    case TaskField::Name:
        return changedFrom(QStringLiteral("Task name"), before.name, after.name);
    case TaskField::Priority:
        return changedFrom(QStringLiteral("Priority"), QString::number(before.priority),
                           QString::number(after.priority));
    case TaskField::CurrentEstimate:
        return changedFrom(QStringLiteral("Current Estimate"), numberText(before.currentEstimate),
                           numberText(after.currentEstimate));
    case TaskField::ElapsedTime:
        return changedFrom(QStringLiteral("Elapsed Time"), numberText(before.elapsedTime),
                           numberText(after.elapsedTime));
    case TaskField::Status:
        return changedFrom(QStringLiteral("Status"), before.status, after.status);
    case TaskField::Developer:
        // Only the developer now assigned is named.
        return QStringLiteral("Task assigned to ") +
               lookUp(names.developerName, after.developerID).value_or(QString());
    }
    // Reached only for a value outside the enumerators, giving an empty line.
    return {};
}
} // namespace

// Reads the watched columns by their Tasks names; a column renamed in the table definition must be
// renamed here and in taskColumnOf alike.
TaskValues TaskValues::of(DbDataset& tasks) {
    TaskValues v;
    v.featureID = tasks.fieldByName(QStringLiteral("Feature ID")).asInteger();
    v.name = tasks.fieldByName(QStringLiteral("Name")).asString();
    v.priority = tasks.fieldByName(QStringLiteral("Priority")).asInteger();
    v.currentEstimate = tasks.fieldByName(QStringLiteral("Current Estimate")).asFloat();
    v.elapsedTime = tasks.fieldByName(QStringLiteral("Elapsed Time")).asFloat();
    v.status = tasks.fieldByName(QStringLiteral("Status")).asString();
    v.developerID = tasks.fieldByName(QStringLiteral("Developer ID")).asInteger();
    return v;
}

// Plain != on each field, so estimates computed as 0.1 + 0.2 and a stored 0.3 count as different,
// and "done" differs from "Done". A value outside the enumerators differs in nothing.
bool TaskValues::differsIn(TaskField field, const TaskValues& other) const {
    switch (field) {
    case TaskField::Feature:
        return featureID != other.featureID;
    case TaskField::Name:
        return name != other.name;
    case TaskField::Priority:
        return priority != other.priority;
    case TaskField::CurrentEstimate:
        return currentEstimate != other.currentEstimate;
    case TaskField::ElapsedTime:
        return elapsedTime != other.elapsedTime;
    case TaskField::Status:
        return status != other.status;
    case TaskField::Developer:
        return developerID != other.developerID;
    }
    return false;
}

// This list fixes the line order: when Status and Name both change, the result is {Name, Status}.
std::vector<TaskField> changedTaskFields(const TaskValues& a, const TaskValues& b) {
    std::vector<TaskField> fields;
    for (TaskField f :
         {TaskField::Feature, TaskField::Name, TaskField::Priority, TaskField::CurrentEstimate,
          TaskField::ElapsedTime, TaskField::Status, TaskField::Developer}) {
        if (a.differsIn(f, b))
            fields.push_back(f);
    }
    return fields;
}

// An empty result means no watched field changed; recordTaskSave then writes no row.
QStringList taskChangeLines(const TaskValues& before, const TaskValues& after,
                            const TaskNames& names) {
    QStringList lines;
    for (TaskField f : changedTaskFields(before, after))
        lines << changeLine(f, before, after, names);
    return lines;
}

// Every line gets CR LF, the last one too: lines "A" and "B" give "A\r\nB\r\n", and no lines give
// the empty text.
QString changeDescriptionOf(const QStringList& lines) {
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

// History rows keep their texts in English whatever the user's language: they are
// stored data, shared by every user and read back (RemainingWork).
QString modifiedByText(const QString& userName) {
    return QStringLiteral("Modified by %1").arg(userName);
}

QString taskAddedByText(const QString& userName) {
    return QStringLiteral("Task added by %1").arg(userName);
}

QString taskRestoredByText(const QString& userName) {
    return QStringLiteral("Task restored by %1").arg(userName);
}

// Fills the row by action: an added task gets only the action text, a restore adds the local
// datestamp, and a modification adds the change description and the datestamp. changeDescription
// is read only for Modified.
void writeHistoryRow(DbTable& history, int taskID, int userID, const QString& userName,
                     HistoryAction action, const QString& changeDescription) {
    // From here the table holds a pending new record, which every failure below must cancel.
    history.append();
    try {
        history.fieldByName(QStringLiteral("Task ID")).setAsInteger(taskID);
        history.fieldByName(QStringLiteral("User ID")).setAsInteger(userID);
        DbField& actionText = history.fieldByName(QStringLiteral("Action Description"));
        if (action == HistoryAction::TaskAdded) {
            actionText.setAsString(taskAddedByText(userName));
        } else if (action == HistoryAction::Restored) {
            actionText.setAsString(taskRestoredByText(userName));
            history.fieldByName(QStringLiteral("Modified Datestamp"))
                .setAsDateTime(QDateTime::currentDateTime());
        } else {
            actionText.setAsString(modifiedByText(userName));
            history.fieldByName(QStringLiteral("Change Description"))
                .setAsString(changeDescription);
            history.fieldByName(QStringLiteral("Modified Datestamp"))
                .setAsDateTime(QDateTime::currentDateTime());
        }
        // Inside the try, so a failing post also cancels the pending row.
        history.post();
    } catch (...) {
        // No half-filled row stays pending in the caller's cursor.
        history.cancel();
        // Raised again so the caller's transaction can drop the task change along with the row.
        throw;
    }
}

// A new task always gets the add row; before and after are then ignored.
bool recordTaskSave(DbTable& history, int taskID, int userID, const QString& userName,
                    bool isNewTask, const TaskValues& before, const TaskValues& after,
                    const TaskNames& names) {
    if (isNewTask) {
        writeHistoryRow(history, taskID, userID, userName, HistoryAction::TaskAdded);
        return true;
    }
    const QStringList lines = taskChangeLines(before, after, names);
    // When only Notes or Original Estimate changed, or nothing did, no row is written and false
    // tells the caller so.
    if (lines.isEmpty())
        return false;
    writeHistoryRow(history, taskID, userID, userName, HistoryAction::Modified,
                    changeDescriptionOf(lines));
    return true;
}
