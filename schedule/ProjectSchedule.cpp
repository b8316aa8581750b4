/*
 * Builds and runs the main schedule window. It creates every command as a QAction, places the
 * actions in menus, toolbars and a side panel, and routes each trigger through
 * ErrorHandling::guarded so a thrown error is reported instead of escaping the event loop. The
 * task list, quick actions and undo stack all work on the dmProjects and dmGlobals modules. The
 * project selector follows the shared projects table through its afterOpen and afterScroll signals
 * and through the callback handed to EditProject. Construction runs in order: actions, then
 * widgets and connections, then permissions, the default project and saved settings, and last the
 * change watcher; a close stores settings and the destructor detaches from the data modules.
 */
#include "schedule/ProjectSchedule.h"

#include "data/DataChangeWatcher.h"
#include "data/DbConnection.h"
#include "data/GlobalData.h"
#include "editing/EditTask.h"
#include "editing/FeatureListForm.h"
#include "schedule/BackupCommands.h"
#include "schedule/EditProject.h"
#include "schedule/ProjectSelector.h"
#include "schedule/QuickActions.h"
#include "schedule/RemainingWorkWindow.h"
#include "schedule/ScheduleClipboard.h"
#include "schedule/ScheduleExport.h"
#include "schedule/SchedulePrint.h"
#include "schedule/ServerCopyCommands.h"
#include "schedule/TaskListFrame.h"
#include "schedule/TaskUndoStack.h"
#include "schedule/UserSettings.h"
#include "schedule/WebPages.h"
#include "users/AboutForm.h"
#include "users/ChangePassword.h"
#include "users/Options.h"
#include "widgets/DataGrid.h"
#include "widgets/ErrorHandling.h"
#include "widgets/HelpRouter.h"
#include "widgets/LiveRefresh.h"
#include "widgets/MessageBoxes.h"
#include "widgets/SidePanel.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QScreen>
#include <QStyle>
#include <QToolBar>

#include <algorithm>

namespace {
// Runs a command handler of the window or of its quick actions.
template <class T> void runCommand(T* target, void (T::*handler)()) {
    // The handler is called through a member pointer, so one wrapper serves the handlers of this
    // window, QuickActions and TaskUndoStack alike.
    ErrorHandling::guarded([target, handler] { (target->*handler)(); });
}
} // namespace

TfrmProjectSchedule::TfrmProjectSchedule(QWidget* parent)
    : QMainWindow(parent) {
    setObjectName(QStringLiteral("frmProjectSchedule"));
    setWindowTitle(QStringLiteral("Pelloran"));
    resize(kDesignWidth, kDesignHeight);
    // createCommands must come before FormCreate, which places these actions in menus, toolbars
    // and the side panel and connects the frame to them.
    createCommands();
    FormCreate();
}

TfrmProjectSchedule::~TfrmProjectSchedule() {
    // Teardown is done here while the members are still valid, instead of being left to child
    // deletion.
    FormDestroy();
}

void TfrmProjectSchedule::createCommands() {
    // Captions and hints are marked with QT_TR_NOOP and translated here by tr, in this class's
    // context. A null hint leaves the status tip and tool tip unset.
    auto make = [this](const char* name, const char* caption, const char* hint,
                       QList<QKeySequence> keys = {}) {
        auto* a = new QAction(tr(caption), this);
        a->setObjectName(QLatin1String(name));
        if (hint) {
            a->setStatusTip(tr(hint));
            a->setToolTip(tr(hint));
        }
        a->setShortcuts(keys);
        return a;
    };
    btnExportExcel = make("btnExportExcel", QT_TR_NOOP("to E&xcel..."), QT_TR_NOOP("to Excel"));
    btnExportHTML = make("btnExportHTML", QT_TR_NOOP("to &HTML..."), QT_TR_NOOP("to HTML"));
    btnExportXML = make("btnExportXML", QT_TR_NOOP("to &XML..."), QT_TR_NOOP("to XML"));
    btnExportTextFile =
        make("btnExportTextFile", QT_TR_NOOP("to a &Text File..."), QT_TR_NOOP("to a Text File"));
    btnPrint = make("btnPrint", QT_TR_NOOP("&Print..."), QT_TR_NOOP("Print"),
                    {QKeySequence(Qt::CTRL | Qt::Key_P)});
    // ---- backup and restore ----
    btnBackupData =
        make("btnBackupData", QT_TR_NOOP("&Back Up Data..."), QT_TR_NOOP("Back Up Data"));
    btnRestoreData =
        make("btnRestoreData", QT_TR_NOOP("&Restore Data..."), QT_TR_NOOP("Restore Data"));
    // ----
    // ---- copy to a server ----
    btnCopyToServer = make("btnCopyToServer", QT_TR_NOOP("&Copy Data to Server..."),
                           QT_TR_NOOP("Copy Data to Server"));
    // ----
    btnExit = make("btnExit", QT_TR_NOOP("E&xit"), QT_TR_NOOP("Exit"));
    btnUndo = make("btnUndo", QT_TR_NOOP("&Undo"), QT_TR_NOOP("Undo"),
                   {QKeySequence(Qt::CTRL | Qt::Key_Z)});
    btnRedo =
        make("btnRedo", QT_TR_NOOP("&Redo"), QT_TR_NOOP("Redo"),
             {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    btnCopyToClipboard =
        make("btnCopyToClipboard", QT_TR_NOOP("&Copy Grid to Clipboard"),
             QT_TR_NOOP("Copy Grid to Clipboard"), {QKeySequence(Qt::CTRL | Qt::Key_C)});
    btnTaskNotes = make("btnTaskNotes", QT_TR_NOOP("Task &Notes"), QT_TR_NOOP("Task Notes"));
    btnGrouping = make("btnGrouping", QT_TR_NOOP("&Group By Box"), QT_TR_NOOP("Group By Box"));
    btnCustomizeColumns =
        make("btnCustomizeColumns", QT_TR_NOOP("&Field Chooser..."), QT_TR_NOOP("Field Chooser"));
    btnRefresh = make("btnRefresh", QT_TR_NOOP("R&efresh"), QT_TR_NOOP("Refresh"),
                      {QKeySequence(Qt::Key_F5)});
    btnRemainingWork =
        make("btnRemainingWork", QT_TR_NOOP("&Remaining Work..."), QT_TR_NOOP("Remaining Work"));
    btnAddTask = make("btnAddTask", QT_TR_NOOP("&Add Task..."), QT_TR_NOOP("Add Task"),
                      {QKeySequence(Qt::Key_Insert)});
    // Enter opens the editor only while the task list has the focus; the
    // keypad key comes first so the menu names it "Enter".
    btnEditTask = make("btnEditTask", QT_TR_NOOP("&Edit Task..."), QT_TR_NOOP("Edit Task"),
                       {QKeySequence(Qt::Key_Enter), QKeySequence(Qt::Key_Return)});
    // With WidgetWithChildrenShortcut the keys work only inside a widget the action was added to;
    // FormCreate adds it to the task list frame.
    btnEditTask->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    btnAddHour =
        make("btnAddHour", QT_TR_NOOP("Add one &hour to elapsed time"),
             QT_TR_NOOP("Add one hour to elapsed time"), {QKeySequence(Qt::CTRL | Qt::Key_H)});
    btnDeleteTask = make("btnDeleteTask", QT_TR_NOOP("&Delete Task"), QT_TR_NOOP("Delete Task"),
                         {QKeySequence(Qt::Key_Delete)});
    btnAddProject = make("btnAddProject", QT_TR_NOOP("&Add Project..."), QT_TR_NOOP("Add Project"));
    btnEditProject =
        make("btnEditProject", QT_TR_NOOP("&Edit Project..."), QT_TR_NOOP("Edit Project"));
    btnFeaturesList =
        make("btnFeaturesList", QT_TR_NOOP("&Manage Features..."), QT_TR_NOOP("Manage Features"));
    btnDeleteProject =
        make("btnDeleteProject", QT_TR_NOOP("&Delete Project"), QT_TR_NOOP("Delete Project"));
    btnOptions = make("btnOptions", QT_TR_NOOP("&Options..."), QT_TR_NOOP("Options"));
    btnChangePassword = make("btnChangePassword", QT_TR_NOOP("Change My &Password..."),
                             QT_TR_NOOP("Change My Password"));
    btnContents = make("btnContents", QT_TR_NOOP("&Help Contents"), QT_TR_NOOP("Help Contents"),
                       {QKeySequence(Qt::Key_F1)});
    btnCheckForUpdate = make("btnCheckForUpdate", QT_TR_NOOP("&Check for Update..."),
                             QT_TR_NOOP("Check for Update"));
    btnZevWebsite =
        make("btnZevWebsite", QT_TR_NOOP("Trevolant &Web Site"), QT_TR_NOOP("Trevolant Web Site"));
    btnAbout = make("btnAbout", QT_TR_NOOP("&About..."), QT_TR_NOOP("About"));
    // Side panel items carry no hints.
    navAddTask = make("navAddTask", QT_TR_NOOP("Add task"), nullptr);
    navAddHour = make("navAddHour", QT_TR_NOOP("Work 1 hour on this task"), nullptr);
    navMarkComplete = make("navMarkComplete", QT_TR_NOOP("Set this task as completed"), nullptr);
    navToggleNotes = make("navToggleNotes", QT_TR_NOOP("View task notes"), nullptr);
    navAssignToMe = make("navAssignToMe", QT_TR_NOOP("Assign this task to me"), nullptr);
    // The count in this caption is only a starting text; setMyTasksItems replaces it.
    navViewMyTasks = make("navViewMyTasks", QT_TR_NOOP("My incomplete tasks: 0"), nullptr);

    const QStyle* s = style();
    auto icon = [s](const char* theme, QStyle::StandardPixmap fallback) {
        // Uses a themed icon where the platform has one, otherwise the style's standard pixmap.
        return QIcon::fromTheme(QLatin1String(theme), s->standardIcon(fallback));
    };
    btnAddTask->setIcon(icon("document-new", QStyle::SP_FileIcon));
    btnEditTask->setIcon(icon("document-properties", QStyle::SP_FileDialogDetailedView));
    btnDeleteTask->setIcon(icon("edit-delete", QStyle::SP_TrashIcon));
    btnPrint->setIcon(icon("document-print", QStyle::SP_DriveFDIcon));
    btnAddProject->setIcon(icon("folder-new", QStyle::SP_FileDialogNewFolder));
    btnEditProject->setIcon(icon("document-edit", QStyle::SP_FileDialogInfoView));
    btnContents->setIcon(icon("help-contents", QStyle::SP_DialogHelpButton));
    btnRefresh->setIcon(icon("view-refresh", QStyle::SP_BrowserReload));

    cmbProjectAction = new ProjectSelectorAction(this);
    cmbProjectAction->setObjectName(QStringLiteral("cmbProject"));

    auto on = [this](QAction* a, void (TfrmProjectSchedule::*handler)()) {
        // Every command connected this way runs its handler through runCommand, so an exception is
        // handled for that click alone.
        connect(a, &QAction::triggered, this, [this, handler] { runCommand(this, handler); });
    };
    on(btnExportExcel, &TfrmProjectSchedule::btnExportExcelClick);
    on(btnExportHTML, &TfrmProjectSchedule::btnExportHTMLClick);
    on(btnExportXML, &TfrmProjectSchedule::btnExportXMLClick);
    on(btnExportTextFile, &TfrmProjectSchedule::btnExportTextFileClick);
    on(btnPrint, &TfrmProjectSchedule::btnPrintClick);
    on(btnBackupData, &TfrmProjectSchedule::btnBackupDataClick);
    on(btnRestoreData, &TfrmProjectSchedule::btnRestoreDataClick);
    on(btnCopyToServer, &TfrmProjectSchedule::btnCopyToServerClick); // copy to a server
    on(btnExit, &TfrmProjectSchedule::btnExitClick);
    on(btnCopyToClipboard, &TfrmProjectSchedule::btnCopyToClipboardClick);
    on(btnGrouping, &TfrmProjectSchedule::btnGroupingClick);
    on(btnCustomizeColumns, &TfrmProjectSchedule::btnCustomizeColumnsClick);
    on(btnRefresh, &TfrmProjectSchedule::btnRefreshClick);
    on(btnRemainingWork, &TfrmProjectSchedule::btnRemainingWorkClick);
    on(btnAddTask, &TfrmProjectSchedule::btnAddTaskClick);
    on(navAddTask, &TfrmProjectSchedule::btnAddTaskClick);
    on(btnEditTask, &TfrmProjectSchedule::DoEditTask);
    on(btnAddProject, &TfrmProjectSchedule::btnAddProjectClick);
    on(btnEditProject, &TfrmProjectSchedule::btnEditProjectClick);
    on(btnFeaturesList, &TfrmProjectSchedule::btnFeaturesListClick);
    on(btnDeleteProject, &TfrmProjectSchedule::btnDeleteProjectClick);
    on(btnOptions, &TfrmProjectSchedule::btnOptionsClick);
    on(btnChangePassword, &TfrmProjectSchedule::btnChangePasswordClick);
    on(btnContents, &TfrmProjectSchedule::btnContentsClick);
    on(btnCheckForUpdate, &TfrmProjectSchedule::btnCheckForUpdateClick);
    on(btnZevWebsite, &TfrmProjectSchedule::btnZevWebsiteClick);
    on(btnAbout, &TfrmProjectSchedule::btnAboutClick);
    connect(cmbProjectAction, &ProjectSelectorAction::projectChosen, this, [this](int id) {
        // The schedule follows the projects table through its master link.
        ErrorHandling::guarded(
            [&] { dmProjects->dbProjects->locate(QStringLiteral("Project ID"), id); });
    });
}

void TfrmProjectSchedule::createMenusAndToolbars() {
    menuBar()->setObjectName(QStringLiteral("MainMenu"));
    menuBar()->setWindowTitle(tr("Main Menu"));
    QMenu* file = menuBar()->addMenu(tr("&File"));
    mnuExport = file->addMenu(tr("&Export"));
    mnuExport->addActions({btnExportExcel, btnExportHTML, btnExportXML, btnExportTextFile});
    file->addAction(btnPrint);
    file->addSeparator();
    file->addActions({btnBackupData, btnRestoreData}); // backup and restore
    file->addSeparator();
    file->addAction(btnExit);
    QMenu* edit = menuBar()->addMenu(tr("&Edit"));
    edit->addActions({btnUndo, btnRedo});
    edit->addSeparator();
    edit->addAction(btnCopyToClipboard);
    QMenu* view = menuBar()->addMenu(tr("&View"));
    view->addActions({btnTaskNotes, btnGrouping, btnCustomizeColumns, btnRemainingWork});
    view->addSeparator();
    view->addAction(btnRefresh);
    QMenu* task = menuBar()->addMenu(tr("T&ask"));
    task->addActions({btnAddTask, btnEditTask, btnAddHour});
    task->addSeparator();
    task->addAction(btnDeleteTask);
    QMenu* projects = menuBar()->addMenu(tr("&Projects"));
    // The same selector action appears both in this menu and in the Projects toolbar.
    projects->addActions({btnAddProject, btnEditProject, btnFeaturesList, cmbProjectAction});
    projects->addSeparator();
    projects->addAction(btnDeleteProject);
    QMenu* tools = menuBar()->addMenu(tr("&Tools"));
    tools->addActions({btnOptions, btnChangePassword});
    tools->addSeparator();
    tools->addAction(btnCopyToServer); // copy to a server
    QMenu* help = menuBar()->addMenu(tr("&Help"));
    help->addActions({btnContents, btnCheckForUpdate, btnZevWebsite});
    help->addSeparator();
    help->addAction(btnAbout);

    auto bar = [this](const char* name) {
        auto* tb = addToolBar(QLatin1String(name));
        tb->setObjectName(QLatin1String(name));
        tb->setMovable(false);
        tb->setFloatable(false);
        tb->setContextMenuPolicy(Qt::PreventContextMenu);
        // All toolbars use 16 by 16 icons, cannot be moved or floated, and offer no context menu
        // for hiding them.
        tb->setIconSize(QSize(16, 16));
        return tb;
    };
    tbTasks = bar("Tasks");
    tbTasks->addActions({btnAddTask, btnEditTask, btnDeleteTask});
    tbTasks->addSeparator();
    tbTasks->addAction(btnPrint);
    tbProjects = bar("Projects");
    tbProjects->addActions({cmbProjectAction, btnAddProject, btnEditProject});
    tbHelp = bar("Help");
    tbHelp->addAction(btnContents);
    // cmbProject is assigned only when the toolbar's widget for the selector holds a LookupCombo.
    // The chart, print and export commands read its text.
    if (QWidget* w = tbProjects->widgetForAction(cmbProjectAction))
        cmbProject = w->findChild<LookupCombo*>();
}

void TfrmProjectSchedule::createSideBar() {
    SideBar = new SidePanel(this);
    SideBar->setObjectName(QStringLiteral("SideBar"));
    SideBar->setFixedWidth(kSideBarWidth);
    TaskGroup = SideBar->addGroup(QStringLiteral("TaskGroup"), tr("Tasks"));
    // The five task items share the Tasks group; navViewMyTasks is alone under Statistics.
    for (QAction* a : {navAddTask, navAddHour, navMarkComplete, navToggleNotes, navAssignToMe})
        TaskGroup->addItem(a);
    Statistics = SideBar->addGroup(QStringLiteral("Statistics"), tr("Statistics"));
    Statistics->addItem(navViewMyTasks);
}

void TfrmProjectSchedule::FormCreate() {
    // Menus and side bar come first because the layout below adds SideBar.
    createMenusAndToolbars();
    createSideBar();
    auto* client = new QWidget(this);
    auto* lay = new QHBoxLayout(client);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(SideBar);
    setCentralWidget(client);

    // 1. The task list fills the rest of the window.
    fraTaskList = new TfraTaskList(*dmProjects, client);
    lay->addWidget(fraTaskList, 1);
    // Adding btnEditTask to the frame is what makes its widget-scoped Enter keys work inside the
    // task list.
    fraTaskList->addAction(btnEditTask);
    fraTaskList->setContextActions({btnAddTask, btnEditTask, btnAddHour, nullptr, btnDeleteTask});
    connect(fraTaskList, &TfraTaskList::editTaskRequested, this,
            [this] { ErrorHandling::guarded([this] { DoEditTask(); }); });
    // Both objects are parented to this window. quickActions receives the undo stack only after
    // both exist.
    quickActions = new QuickActions(*dmGlobals, *dmProjects, *fraTaskList, this);
    quickActions->setNotesCommands(btnTaskNotes, navToggleNotes);
    undoStack = new TaskUndoStack(*dmGlobals, *dmProjects, this);
    undoStack->setCommands(btnUndo, btnRedo);
    quickActions->setUndoStack(undoStack);
    // Undo and redo are connected here and not in createCommands because their handlers belong to
    // TaskUndoStack, which exists only from this point.
    connect(btnUndo, &QAction::triggered, this,
            [this] { runCommand(undoStack, &TaskUndoStack::undo); });
    connect(btnRedo, &QAction::triggered, this,
            [this] { runCommand(undoStack, &TaskUndoStack::redo); });
    auto quick = [this](QAction* a, void (QuickActions::*handler)()) {
        connect(a, &QAction::triggered, this,
                [this, handler] { runCommand(quickActions, handler); });
    };
    quick(btnAddHour, &QuickActions::btnAddHourClick);
    quick(navAddHour, &QuickActions::btnAddHourClick);
    quick(navMarkComplete, &QuickActions::navMarkCompleteClick);
    quick(navAssignToMe, &QuickActions::navAssignToMeClick);
    quick(btnDeleteTask, &QuickActions::btnDeleteTaskClick);
    quick(btnTaskNotes, &QuickActions::btnTaskNotesClick);
    quick(navToggleNotes, &QuickActions::btnTaskNotesClick);
    quick(navViewMyTasks, &QuickActions::navViewMyTasksClick);

    // The selector follows the current project, whoever moves it.
    connect(dmProjects->dbProjects, &DbDataset::afterOpen, this,
            [this] { ErrorHandling::guarded([this] { refreshProjectSelector(); }); });
    connect(dmProjects->dbProjects, &DbDataset::afterScroll, this,
            [this] { ErrorHandling::guarded([this] { followCurrentProject(); }); });
    // EditProject and deleteCurrentProject call this after a save or delete. The name they pass is
    // ignored, and the whole list is rebuilt from the database.
    setProjectSelectorText([this](const QString&) { refreshProjectSelector(); });

    // 2. The side panel's count and items, now that the window exists.
    dmProjects->setScheduleWindow(this);
    dmProjects->sqlScheduleAfterOpen();
    // 3. Only administrators delete projects.
    if (!dmGlobals->CurrentUserIsAdmin)
        btnDeleteProject->setEnabled(false);
    // Only administrators restore data; others do not see the command.
    btnRestoreData->setEnabled(dmGlobals->CurrentUserIsAdmin);
    btnRestoreData->setVisible(dmGlobals->CurrentUserIsAdmin);
    // ---- copy to a server: administrators, from a data folder ----
    const bool mayCopy = dmGlobals->CurrentUserIsAdmin && !dmGlobals->dataFolder().isEmpty();
    btnCopyToServer->setEnabled(mayCopy);
    btnCopyToServer->setVisible(mayCopy);
    // ----
    // A server's data is backed up by the server; the commands say so.
    if (dmGlobals->Connection().isServer()) {
        // On a server both backup commands are disabled and their hints replaced with the note;
        // for non-administrators Restore stays hidden as well.
        for (QAction* a : {btnBackupData, btnRestoreData}) {
            a->setEnabled(false);
            a->setStatusTip(BackupCommands::serverBackupNote());
            a->setToolTip(BackupCommands::serverBackupNote());
        }
    }
    // 4. The user's default project, when it still exists.
    dmProjects->dbProjects->locate(QStringLiteral("Project ID"),
                                   dmGlobals->CurrentUserDefaultProjectID);
    // Rebuilt once here, so the selector shows whichever project is current after the locate.
    refreshProjectSelector();
    // 5. The user's window settings.
    loadWindowSettings();

    // Other copies' changes show without a key press.
    liveRefresh = new LiveRefresh(this, *dmGlobals->changeWatcher, [this] { btnRefreshClick(); });
    dmGlobals->changeWatcher->start();
}

// ---- copy to a server ----
void TfrmProjectSchedule::btnCopyToServerClick() {
    // Repeats the rule that set the action's visibility, so the handler also refuses when it is
    // called directly.
    if (!dmGlobals->CurrentUserIsAdmin || dmGlobals->dataFolder().isEmpty())
        return;
    ServerCopyCommands::copyDataToServer(this, dmGlobals->dataFolder());
}
// ----

void TfrmProjectSchedule::FormDestroy() {
    // The null check covers shutdown when dmGlobals is already gone; otherwise the watcher is
    // stopped so no refresh reaches a window being torn down.
    if (dmGlobals)
        dmGlobals->changeWatcher->stop();
    // The registered callback captures this, so it is cleared before the window goes away.
    setProjectSelectorText({});
    // Unregisters only itself, leaving alone any other window that has since become the schedule
    // window.
    if (dmProjects && dmProjects->scheduleWindow() == this)
        dmProjects->setScheduleWindow(nullptr);
    // The frame goes before the data modules it listens to.
    delete fraTaskList;
    fraTaskList = nullptr;
}

void TfrmProjectSchedule::followCurrentProject() {
    // Moving between known projects needs no new list; a project the list
    // does not hold yet (added meanwhile) does.
    const int projectID = dmProjects->currentProjectID();
    const auto& items = cmbProjectAction->items();
    // Example: with items holding ids 3 and 7, moving to 7 only sets the key, while moving to 9
    // rebuilds the list. Id 0, meaning no current project, counts as known.
    const bool known =
        projectID == 0 || std::any_of(items.begin(), items.end(),
                                      [&](const auto& item) { return item.first == projectID; });
    if (known)
        cmbProjectAction->setKeyValue(projectID);
    else
        refreshProjectSelector();
}

void TfrmProjectSchedule::refreshProjectSelector() {
    QList<LookupCombo::Item> items;
    // A separate Projects table reads the list, so building it does not scroll the shared table.
    DbTable projects(dmGlobals->Connection(), QStringLiteral("Projects"));
    projects.open();
    for (; !projects.eof(); projects.next())
        items.append({projects.fieldByName(QStringLiteral("Project ID")).asInteger(),
                      projects.fieldByName(QStringLiteral("Name")).asString()});
    cmbProjectAction->setItems(items);
    // The key is set after the items so the current project is among them.
    cmbProjectAction->setKeyValue(dmProjects->currentProjectID());
}

void TfrmProjectSchedule::loadWindowSettings() {
    // Side panel, size and colour scheme from the user's "Other Settings".
    UserSettings::loadOtherSettings(*this, *SideBar, *fraTaskList->gridSchedule);
}

void TfrmProjectSchedule::loadGridSettings() {
    // The task list's column layout from the user's "Grid Settings"; a layout
    // that cannot be read leaves the designed one.
    UserSettings::loadGridSettings(*fraTaskList->gridSchedule);
}

void TfrmProjectSchedule::FormShow() {
    // Runs from the first showEvent, once construction is finished.
    loadGridSettings();
    // Centred on the screen it opens on, never larger than that screen.
    UserSettings::centreOnScreen(*this);
    // The keys of the task list (Enter, Ins, Del) work straight away.
    fraTaskList->gridSchedule->setFocus();
}

void TfrmProjectSchedule::FormClose() {
    // Any exception here reaches closeEvent, which handles it.
    UserSettings::storeSettings(*this, *SideBar, *fraTaskList->gridSchedule);
}

void TfrmProjectSchedule::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // shown_ makes FormShow run only on the first show, not each time the window is shown again.
    if (!shown_) {
        shown_ = true;
        ErrorHandling::guarded([this] { FormShow(); });
    }
}

void TfrmProjectSchedule::closeEvent(QCloseEvent* event) {
    // Settings that cannot be stored must not keep the program from ending:
    // the first failure is shown and keeps the window, the next close goes.
    if (settingsStoreFailed_ || dataRestored_) {
        event->accept();
        return;
    }
    try {
        FormClose();
        event->accept();
    } catch (...) {
        // The flag makes the next close skip FormClose, so a failing store never traps the user in
        // the window.
        settingsStoreFailed_ = true;
        event->ignore();
        ErrorHandling::handleUnexpected(std::current_exception());
    }
}

// ---------------------------------------------------------------- side panel and focus

void TfrmProjectSchedule::setMyTasksItems(const QString& caption, bool enabled) {
    navViewMyTasks->setText(caption);
    // These four items share one enabled state; navAddTask and navToggleNotes are not touched.
    for (QAction* a : {navViewMyTasks, navAddHour, navAssignToMe, navMarkComplete})
        a->setEnabled(enabled);
}

QString TfrmProjectSchedule::myTasksCaption() const {
    return navViewMyTasks->text();
}

bool TfrmProjectSchedule::hasFocusedTask() const {
    // These queries answer false, and the setter below does nothing, once FormDestroy has deleted
    // the frame.
    return fraTaskList && fraTaskList->hasFocusedTask();
}

bool TfrmProjectSchedule::focusedTaskExpanded() const {
    return fraTaskList && fraTaskList->focusedTaskExpanded();
}

void TfrmProjectSchedule::setFocusedTaskExpanded(bool expanded) {
    if (fraTaskList)
        fraTaskList->setFocusedTaskExpanded(expanded);
}

// ---------------------------------------------------------------- commands

void TfrmProjectSchedule::btnExitClick() {
    close();
}

void TfrmProjectSchedule::btnGroupingClick() {
    // Toggles the group-by panel from its current state, so the menu item works as an on/off
    // switch.
    fraTaskList->setGroupPanelVisible(!fraTaskList->groupPanelVisible());
}

void TfrmProjectSchedule::btnCustomizeColumnsClick() {
    fraTaskList->showColumnChooser();
}

void TfrmProjectSchedule::btnRefreshClick() {
    // Also the LiveRefresh callback. The selector is rebuilt because other copies may have added
    // or removed projects.
    dmProjects->rereadAll();
    refreshProjectSelector();
}

void TfrmProjectSchedule::btnRemainingWorkClick() {
    // The chart of the current project, with the rows the task list's filter lets through.
    if (const int projectID = dmProjects->currentProjectID())
        ShowRemainingWork(this, dmGlobals->Connection(), projectID, cmbProject->currentText(),
                          *fraTaskList->gridSchedule);
}

void TfrmProjectSchedule::btnAddTaskClick() {
    // Whatever AddTask returns is recorded under the caption "Add Task" so the undo stack can
    // offer it.
    undoStack->record(AddTask(this), tr("Add Task"));
}

void TfrmProjectSchedule::DoEditTask() {
    // With no task in the list there is nothing to edit.
    if (!fraTaskList->hasFocusedTask() || !dmProjects->sqlSchedule->hasCurrent())
        return;
    // The task to edit is the current row of the schedule query.
    undoStack->record(
        EditTaskID(dmProjects->sqlSchedule->fieldByName(QStringLiteral("Task ID")).asInteger(),
                   this),
        tr("Edit Task"));
}

void TfrmProjectSchedule::btnAddProjectClick() {
    AddProject(this);
}

void TfrmProjectSchedule::btnEditProjectClick() {
    if (const int projectID = dmProjects->currentProjectID())
        EditProject(projectID, this);
}

void TfrmProjectSchedule::btnFeaturesListClick() {
    ShowFeaturesList(0, this);
}

void TfrmProjectSchedule::btnDeleteProjectClick() {
    deleteCurrentProject(this);
}

void TfrmProjectSchedule::btnOptionsClick() {
    ShowOptions(*this, this);
}

void TfrmProjectSchedule::btnChangePasswordClick() {
    changeMyPassword(this);
}

bool TfrmProjectSchedule::sideBarVisible() const {
    // isHidden rather than isVisible, so the answer is the panel's own setting even while the
    // window itself is not shown.
    return !SideBar->isHidden();
}

void TfrmProjectSchedule::setSideBarVisible(bool visible) {
    SideBar->setVisible(visible);
}

QString TfrmProjectSchedule::styleSheetName() const {
    return fraTaskList->colorScheme().name;
}

void TfrmProjectSchedule::setStyleSheetName(const QString& name) {
    // A name with no matching sheet leaves the current colour scheme in place.
    if (const GridStyleSheet* sheet = UserSettings::styleSheetFor(name, dmGlobals->StyleRepository))
        fraTaskList->setColorScheme(*sheet);
}

void TfrmProjectSchedule::btnContentsClick() {
    HelpRouter::instance().showContents();
}

void TfrmProjectSchedule::btnCheckForUpdateClick() {
    WebPages::open(WebPages::updatePage());
}

void TfrmProjectSchedule::btnZevWebsiteClick() {
    WebPages::open(WebPages::homePage());
}

void TfrmProjectSchedule::btnAboutClick() {
    ShowAbout(this);
}

// The schedule leaves the program always as the grid shows it.
void TfrmProjectSchedule::exportAs(ScheduleExport::Format format) {
    // The selector's text, the current project's name, is passed along with the grid.
    ScheduleExport::exportGrid(this, *fraTaskList->gridSchedule, format, cmbProject->currentText());
}
void TfrmProjectSchedule::btnExportExcelClick() {
    exportAs(ScheduleExport::Format::Excel);
}
void TfrmProjectSchedule::btnExportHTMLClick() {
    exportAs(ScheduleExport::Format::Html);
}
void TfrmProjectSchedule::btnExportXMLClick() {
    exportAs(ScheduleExport::Format::Xml);
}
void TfrmProjectSchedule::btnExportTextFileClick() {
    exportAs(ScheduleExport::Format::Text);
}
void TfrmProjectSchedule::btnPrintClick() {
    SchedulePrint::printGrid(this, *fraTaskList->gridSchedule, cmbProject->currentText());
}
void TfrmProjectSchedule::btnCopyToClipboardClick() {
    ScheduleClipboard::copyGrid(*fraTaskList->gridSchedule);
}

// ---- backup and restore ----
void TfrmProjectSchedule::btnBackupDataClick() {
    // On a server the note is shown instead of writing a backup.
    if (dmGlobals->Connection().isServer()) {
        Msg::information(this, BackupCommands::serverBackupNote());
        return;
    }
    BackupCommands::backUpData(this, dmGlobals->dataFolder());
}

void TfrmProjectSchedule::btnRestoreDataClick() {
    // Non-administrators get no message, matching the hidden action.
    if (!dmGlobals->CurrentUserIsAdmin)
        return;
    if (dmGlobals->Connection().isServer()) {
        Msg::information(this, BackupCommands::serverBackupNote());
        return;
    }
    // Nothing re-reads the folder while it may be replaced.
    dmGlobals->changeWatcher->stop();
    if (BackupCommands::restoreData(this, dmGlobals->dataFolder())) {
        // dataRestored_ lets closeEvent accept at once without storing settings.
        dataRestored_ = true;
        close();
        return;
    }
    // When nothing was restored, the watcher resumes and the window stays open.
    dmGlobals->changeWatcher->start();
}
