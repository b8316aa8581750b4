#pragma once
// Edit > Undo and Redo for this user's own task changes since the program
// started: the quick actions, task editor saves, adding and deleting tasks.
// Each change is one command on the stack, captioned as the command that
// made it. What an undo or redo writes is decided in data/TaskUndo; a step
// refused there (someone else changed the task since) is explained in a
// message box and leaves the stack where it was.
#include "data/TaskUndo.h"

#include <QObject>
#include <QPointer>

class QAction;
class QUndoStack;
class QWidget;
class TdmGlobals;
class TdmProjects;
class IScheduleWindow;

class TaskUndoStack : public QObject {
    Q_OBJECT
public:
    // owner: the window the refusals are shown over.
    TaskUndoStack(TdmGlobals& globals, TdmProjects& projects, QWidget* owner);
    ~TaskUndoStack() override;

    // The Edit menu's commands: captioned "&Undo <what>" and "&Redo <what>",
    // enabled while there is something to undo or redo.
    void setCommands(QAction* undoCommand, QAction* redoCommand);

    // A change this user just made, captioned as the command that made it.
    void record(const TaskChange& change, const QString& caption);
    void record(const std::optional<TaskChange>& change, const QString& caption) {
        if (change)
            record(*change, caption);
    }

    void undo();
    void redo();

    QUndoStack* stack() const { return stack_; }

private:
    void step(UndoStep step);
    void updateCommands();

    TdmGlobals& globals_;
    TdmProjects& projects_;
    QPointer<QWidget> owner_;
    QUndoStack* stack_;
    QPointer<QAction> undoCommand_;
    QPointer<QAction> redoCommand_;
};
