#pragma once
// The one-click actions of the main window on the focused task (add an hour,
// mark complete, assign to me, delete) and on the list (notes, the filter
// of the user's incomplete tasks). Field changes go through the project data
// module, so each leaves one line in the task's history.
#include <QObject>
#include <QPointer>

class QAction;
class QWidget;
class TdmGlobals;
class TdmProjects;
class TfraTaskList;
class TaskUndoStack;

class QuickActions : public QObject {
    Q_OBJECT
public:
    // owner: the window that owns the "Delete Task" question.
    QuickActions(TdmGlobals& globals, TdmProjects& projects, TfraTaskList& taskList,
                 QWidget* owner);

    // The View menu entry and the side panel item that follow the notes' state.
    void setNotesCommands(QAction* menuCommand, QAction* panelItem);
    // Where the task changes go so that Edit > Undo can take them back.
    void setUndoStack(TaskUndoStack* undoStack);

    void btnAddHourClick();
    void navMarkCompleteClick();
    void navAssignToMeClick();
    void btnDeleteTaskClick();
    void btnTaskNotesClick();
    void navViewMyTasksClick();

    static QString deleteTaskQuestion();

private:
    TdmGlobals& globals_;
    TdmProjects& projects_;
    TfraTaskList& taskList_;
    QPointer<QWidget> owner_;
    QPointer<QAction> btnTaskNotes_;
    QPointer<QAction> navToggleNotes_;
    QPointer<TaskUndoStack> undoStack_;
};
