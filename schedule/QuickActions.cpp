/*
 * The click handlers for the one-click task actions. Each task change goes through
 * TdmProjects::ChangeTask or DeleteTask, and the change it returns is handed to the undo stack
 * with a caption, but only when setUndoStack has given one. The notes toggle and the my-tasks
 * filter act on the task list alone. Both setters are optional: each use checks its pointer first.
 */
#include "schedule/QuickActions.h"

#include "data/GlobalData.h"
#include "data/ProjectData.h"
#include "schedule/TaskListFrame.h"
#include "schedule/TaskUndoStack.h"
#include "widgets/MessageBoxes.h"

#include <QAction>

QuickActions::QuickActions(TdmGlobals& globals, TdmProjects& projects, TfraTaskList& taskList,
                           QWidget* owner)
    : QObject(owner)
    , globals_(globals)
    , projects_(projects)
    , taskList_(taskList)
    , owner_(owner) {}

void QuickActions::setNotesCommands(QAction* menuCommand, QAction* panelItem) {
    btnTaskNotes_ = menuCommand;
    navToggleNotes_ = panelItem;
}

void QuickActions::setUndoStack(TaskUndoStack* undoStack) {
    undoStack_ = undoStack;
}

QString QuickActions::deleteTaskQuestion() {
    return QuickActions::tr("Are you sure you want to delete this task?");
}

void QuickActions::btnAddHourClick() {
    // ChangeTask itself does nothing without a focused task.
    if (!taskList_.hasFocusedTask() || !projects_.sqlSchedule->hasCurrent())
        return;
    // Adds one hour to the value the current schedule row shows, so 3.5 hours becomes 4.5.
    const double shown =
        projects_.sqlSchedule->fieldByName(QStringLiteral("Elapsed Time")).asFloat();
    const auto change = projects_.ChangeTask(QStringLiteral("Elapsed Time"), shown + 1.0);
    if (undoStack_)
        undoStack_->record(change, tr("Work 1 hour on this task"));
}

void QuickActions::navMarkCompleteClick() {
    const auto change = projects_.ChangeTask(QStringLiteral("Status"), QStringLiteral("Complete"));
    if (undoStack_)
        undoStack_->record(change, tr("Set this task as completed"));
}

void QuickActions::navAssignToMeClick() {
    const auto change =
        projects_.ChangeTask(QStringLiteral("Developer ID"), globals_.CurrentUserID);
    if (undoStack_)
        undoStack_->record(change, tr("Assign this task to me"));
}

void QuickActions::btnDeleteTaskClick() {
    if (!taskList_.hasFocusedTask() || !projects_.sqlSchedule->hasCurrent())
        return;
    // The ID is read before the question, so the task deleted is the one that was focused when it
    // was asked.
    const int taskID = projects_.sqlSchedule->fieldByName(QStringLiteral("Task ID")).asInteger();
    // No is passed as the preset answer, and any other reply than yes leaves the task as it is.
    if (!Msg::question(owner_, tr("Delete Task"), deleteTaskQuestion(), Msg::Answer::No))
        return;
    const auto change = projects_.DeleteTask(taskID);
    if (undoStack_)
        undoStack_->record(change, tr("Delete Task"));
}

void QuickActions::btnTaskNotesClick() {
    // The new state is the opposite of the current one, so each click flips it.
    const bool shown = !taskList_.notesVisible();
    taskList_.setNotesVisible(shown);
    if (btnTaskNotes_) {
        // Pressed while the notes are shown, a plain command otherwise.
        btnTaskNotes_->setCheckable(shown);
        btnTaskNotes_->setChecked(shown);
    }
    if (navToggleNotes_)
        navToggleNotes_->setText(shown ? tr("Hide task notes") : tr("View task notes"));
}

void QuickActions::navViewMyTasksClick() {
    // The filter is keyed by the current user's name rather than by their ID.
    taskList_.setMyIncompleteTasksFilter(globals_.CurrentUserName);
}
