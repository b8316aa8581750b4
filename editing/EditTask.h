#pragma once
// The task editor: adds a task to the current project or changes one task,
// and records every saved change as a History row of the task.
#include "data/EditConflicts.h"
#include "data/TaskHistory.h"
#include "data/TaskUndo.h"

#include <QDialog>
#include <memory>

class DbDataset;
class DbQuery;
class DbTable;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class LookupCombo;
class TimeSpinBox;
class TdmGlobals;
class TdmProjects;

class TfrmEditTask : public QDialog {
    Q_OBJECT
public:
    static constexpr int kHelpContext = 2000;
    static constexpr int kClientWidth = 315;
    static constexpr int kClientHeight = 256;

    // Opens the dialog's own cursors on the globals' connection; the current
    // project is that of `projects`. Errors propagate.
    TfrmEditTask(TdmGlobals& globals, TdmProjects& projects, QWidget* parent = nullptr);
    ~TfrmEditTask() override;

    int helpContext() const { return kHelpContext; }

    QTabWidget* pcTask = nullptr;
    QWidget* tsTask = nullptr;
    QWidget* tsNotes = nullptr;
    QLabel* labFeature = nullptr;
    QComboBox* cmbFeature = nullptr;
    QToolButton* btnAddFeature = nullptr;
    QLabel* labTaskName = nullptr;
    QLineEdit* txtTaskName = nullptr;
    QLabel* labPriority = nullptr;
    QComboBox* cmbPriority = nullptr;
    QLabel* labTimesNote = nullptr;
    QLabel* labOriginalEstimate = nullptr;
    TimeSpinBox* txtOriginalEstimate = nullptr;
    QLabel* labCurrentEstimate = nullptr;
    TimeSpinBox* txtCurrentEstimate = nullptr;
    QLabel* labElapsedTime = nullptr;
    TimeSpinBox* txtElapsedTime = nullptr;
    QLabel* labStatus = nullptr;
    QComboBox* cmbStatus = nullptr;
    QLabel* labDeveloper = nullptr;
    LookupCombo* cmbDeveloper = nullptr;
    QToolButton* btnAddDeveloper = nullptr;
    QPlainTextEdit* memNotes = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnHelp = nullptr;

    std::unique_ptr<DbTable> dbTasks;
    std::unique_ptr<DbQuery> sqlFeatures;
    std::unique_ptr<DbTable> dbFeatures;
    std::unique_ptr<DbQuery> sqlDevelopers;
    std::unique_ptr<DbTable> dbHistory;

    // True in add mode.
    bool IsNewTask = false;

    // The watched values as stored when the dialog opened for editing.
    TaskValues OldTaskValues;
    // Every field the dialog writes, as stored when it opened for editing. A
    // save compares the stored row with it to keep other people's changes;
    // the history then describes the save against the row as stored just
    // before it, not against these.
    TaskRow OpenedRow;
    void SetOldTaskValues();

    // The question shown when someone else changed a field this user changed
    // too, and its buttons in order.
    static const char* const kConflictCaption;
    static const char* const kConflictIntro;
    static const char* const kSaveMine;
    static const char* const kKeepTheirs;
    static const char* const kBackToEditing;

    // The task's id once stored (0 before).
    int taskID() const;
    // True when OK found that the task had been deleted by another user.
    bool taskWasDeleted() const { return taskGone_; }

    static const char* const kFeaturesSql;
    static const char* const kDevelopersSql;

public slots:
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend std::optional<TaskChange> AddTask(QWidget* parent);
    friend std::optional<TaskChange> EditTaskID(int taskID, QWidget* parent);

    void FormCreate();
    void beginAdd();
    bool beginEdit(int taskID);
    // Puts the record's values into the boxes, without writing anything back.
    void showRecord();
    // The text boxes write their value when they lose the focus or on OK.
    void storeTaskName();
    void storeNotes();

    void sqlFeaturesAfterOpen();
    void dbTasksNewRecord();
    void dbTasksAfterPost();
    void txtOriginalEstimateChange(double value);
    void btnOKClick();
    void btnCancelClick();
    void btnHelpClick();
    void btnAddFeatureClick();
    void btnAddDeveloperClick();

    bool taskStillStored();
    TaskNames taskNames();
    enum class SaveResult { Saved, BackToEditing, Deleted };
    // Stores the user's changes of an existing task over the row as stored
    // now, asking about fields someone else changed too.
    SaveResult saveEdit(const TaskRow& wanted);
    std::optional<ConflictChoice> askAboutConflicts(const TaskRow& stored, const TaskRow& wanted,
                                                    const EditComparison& comparison);

    TdmGlobals& globals_;
    TdmProjects& projects_;
    bool loading_ = false;
    bool taskGone_ = false;
    // What OK stored, for the undo of this user's changes.
    std::optional<TaskChange> savedChange_;
};

// Opens the task editor in add mode for the current project; nothing happens
// when there is no project. After OK the schedule is run again on the new task.
// Returns the task added; nullopt when nothing was added.
std::optional<TaskChange> AddTask(QWidget* parent = nullptr);
// Opens the task editor for the task; nothing happens when it does not exist.
// After OK the schedule is run again on the task. Returns the fields the save
// wrote; nullopt when it wrote none.
std::optional<TaskChange> EditTaskID(int taskID, QWidget* parent = nullptr);
