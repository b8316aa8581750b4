#include "schedule/TaskUndoStack.h"

#include "data/GlobalData.h"
#include "data/ProjectData.h"
#include "widgets/MessageBoxes.h"

#include <QAction>
#include <QUndoCommand>
#include <QUndoStack>
#include <QWidget>

namespace {
// One change on the stack. The stack only keeps the place: TaskUndoStack
// writes the change before it moves the place, so a step that the data layer
// refuses leaves the stack exactly as it was (a command cannot refuse from
// inside undo()). Pushing does nothing either: the change is already stored.
class TaskUndoCommand : public QUndoCommand {
public:
    TaskUndoCommand(TaskChange change, const QString& caption)
        : QUndoCommand(caption)
        , change_(std::move(change)) {}
    const TaskChange& change() const { return change_; }
    void undo() override {}
    void redo() override {}

private:
    TaskChange change_;
};

QString withoutMnemonic(QString caption) {
    caption.remove(u'&');
    return caption;
}
} // namespace

TaskUndoStack::TaskUndoStack(TdmGlobals& globals, TdmProjects& projects, QWidget* owner)
    : QObject(owner)
    , globals_(globals)
    , projects_(projects)
    , owner_(owner)
    , stack_(new QUndoStack(this)) {
    connect(stack_, &QUndoStack::indexChanged, this, &TaskUndoStack::updateCommands);
}

TaskUndoStack::~TaskUndoStack() = default;

void TaskUndoStack::setCommands(QAction* undoCommand, QAction* redoCommand) {
    undoCommand_ = undoCommand;
    redoCommand_ = redoCommand;
    updateCommands();
}

void TaskUndoStack::updateCommands() {
    auto show = [](QAction* command, const QString& verb, bool enabled, const QString& what) {
        if (!command)
            return;
        // An ampersand in the caption would turn into a mnemonic.
        QString caption = what;
        caption.replace(u'&', QStringLiteral("&&"));
        command->setText(enabled ? verb + u' ' + caption : verb);
        command->setEnabled(enabled);
    };
    show(undoCommand_, tr("&Undo"), stack_->canUndo(), stack_->undoText());
    show(redoCommand_, tr("&Redo"), stack_->canRedo(), stack_->redoText());
}

void TaskUndoStack::record(const TaskChange& change, const QString& caption) {
    stack_->push(new TaskUndoCommand(change, withoutMnemonic(caption)));
}

void TaskUndoStack::undo() {
    step(UndoStep::Undo);
}

void TaskUndoStack::redo() {
    step(UndoStep::Redo);
}

void TaskUndoStack::step(UndoStep step) {
    const bool undo = step == UndoStep::Undo;
    if (undo ? !stack_->canUndo() : !stack_->canRedo())
        return;
    const int at = undo ? stack_->index() - 1 : stack_->index();
    const auto* command = static_cast<const TaskUndoCommand*>(stack_->command(at));
    const TaskChange& change = command->change();
    const int taskID = change.taskID;
    IScheduleWindow* window = projects_.scheduleWindow();
    auto focusedOnTask = [this, window, taskID] {
        DbQuery* schedule = projects_.sqlSchedule;
        return window && window->hasFocusedTask() && schedule->hasCurrent() &&
               schedule->fieldByName(QStringLiteral("Task ID")).asInteger() == taskID;
    };
    const bool expanded = focusedOnTask() && window->focusedTaskExpanded();

    const std::optional<QString> refused = applyTaskChange(
        globals_.Connection(), change, step, globals_.CurrentUserID, globals_.CurrentUserName);
    if (refused) {
        Msg::information(owner_, *refused);
        return;
    }
    if (undo)
        stack_->undo();
    else
        stack_->redo();
    // As after a quick action: the schedule read again, on the task (a task
    // that is gone leaves the schedule on the row that took its place).
    projects_.reopenScheduleAt(taskID);
    if (expanded && focusedOnTask()) {
        try {
            window->setFocusedTaskExpanded(true);
        } catch (...) {
            // Keeping the row expanded is a courtesy; the step itself is saved.
        }
    }
}
