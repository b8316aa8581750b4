/*
 * Adds or edits one row of the Tasks table: its feature, name, priority, estimates, elapsed time,
 * status, developer and notes. The dialog writes History rows and keeps the change as a TaskChange
 * for the caller. AddTask and EditTaskID build the dialog, call beginAdd or beginEdit, and run it.
 * Most controls write into the dbTasks edit buffer as soon as their value changes, while the name,
 * notes and feature are written only on OK. An add is posted through dbTasks, and its History row
 * is written in dbTasksAfterPost. An edit is saved by saveEdit on a separate cursor, which
 * re-reads the stored row, settles any conflicts with the user and writes only the fields that
 * changed.
 */
#include "editing/EditTask.h"

#include "data/Dataset.h"
#include "data/FeatureRules.h"
#include "data/GlobalData.h"
#include "data/ProjectData.h"
#include "editing/EditFeature.h"
#include "editing/EditingHelp.h"
#include "editing/TimeSpinBox.h"
#include "users/EditDeveloper.h"
#include "widgets/CrispPixmap.h"
#include "widgets/DialogFlags.h"
#include "widgets/ErrorHandling.h"
#include "widgets/LookupCombo.h"
#include "widgets/MessageBoxes.h"
#include "widgets/PriorityIcons.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

// The features of one project, sorted by name. setMasterSource ties the "Project ID" parameter to
// projects_.dbProjects, so the list follows the current project.
const char* const TfrmEditTask::kFeaturesSql = R"(select features."Feature ID",
       features."Name"
from features
where features."Project ID" = :"Project ID"
order by features."Name")";

// The caption is used untranslated, while the strings below it are marked for translation and
// passed through tr when shown.
const char* const TfrmEditTask::kConflictCaption = "Pelloran";
const char* const TfrmEditTask::kConflictIntro =
    QT_TRANSLATE_NOOP("TfrmEditTask", "Someone else changed this task while you were editing it");
const char* const TfrmEditTask::kSaveMine = QT_TRANSLATE_NOOP("TfrmEditTask", "Save mine");
const char* const TfrmEditTask::kKeepTheirs = QT_TRANSLATE_NOOP("TfrmEditTask", "Keep theirs");
const char* const TfrmEditTask::kBackToEditing =
    QT_TRANSLATE_NOOP("TfrmEditTask", "Back to editing");

const char* const TfrmEditTask::kDevelopersSql = R"(select "Developer ID", "Name"
from Developers
order by "Name")";

namespace {
// A task name and a feature name share one width because the feature box can create a feature
// under the typed name.
constexpr int kNameWidth = kFeatureNameWidth; // "Name" of Tasks and Features

const QString kTaskID = QStringLiteral("Task ID");
const QString kFeatureID = QStringLiteral("Feature ID");
const QString kProjectID = QStringLiteral("Project ID");
const QString kDeveloperID = QStringLiteral("Developer ID");
const QString kName = QStringLiteral("Name");
const QString kPriority = QStringLiteral("Priority");
const QString kOriginalEstimate = QStringLiteral("Original Estimate");
const QString kCurrentEstimate = QStringLiteral("Current Estimate");
const QString kElapsedTime = QStringLiteral("Elapsed Time");
const QString kStatus = QStringLiteral("Status");
const QString kNotes = QStringLiteral("Notes");

// Paints a 16 by 16 icon on a transparent background with PriorityIcons for a priority from 1 to
// 5.
QIcon priorityIcon(int priority) {
    QPixmap pm = crispPixmap(QSize(16, 16));
    pm.fill(Qt::transparent);
    QPainter painter(&pm);
    painter.setRenderHint(QPainter::Antialiasing);
    PriorityIcons::paint(&painter, logicalRect(pm), priority);
    painter.end();
    return QIcon(pm);
}
} // namespace

TfrmEditTask::TfrmEditTask(TdmGlobals& globals, TdmProjects& projects, QWidget* parent)
    : QDialog(parent, kFixedDialogFlags)
    , globals_(globals)
    , projects_(projects) {
    setObjectName(QStringLiteral("frmEditTask"));
    setWindowTitle(tr("Edit Task"));

    pcTask = new QTabWidget(this);
    pcTask->setObjectName(QStringLiteral("pcTask"));
    tsTask = new QWidget;
    tsTask->setObjectName(QStringLiteral("tsTask"));
    tsNotes = new QWidget;
    tsNotes->setObjectName(QStringLiteral("tsNotes"));
    pcTask->addTab(tsTask, tr("Task"));
    pcTask->addTab(tsNotes, tr("Notes"));

    // These helpers create their controls as children of the Task page.
    auto label = [this](const QString& caption, const char* name) {
        auto* l = new QLabel(caption, tsTask);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    auto smallButton = [this](const char* name) {
        auto* b = new QToolButton(tsTask);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(QStringLiteral("..."));
        // The small buttons take focus from Tab but not from a click.
        b->setFocusPolicy(Qt::TabFocus);
        return b;
    };
    auto timeBox = [this](const char* name) {
        auto* s = new TimeSpinBox(tsTask);
        s->setObjectName(QString::fromLatin1(name));
        return s;
    };

    labFeature = label(tr("&Feature:"), "labFeature");
    cmbFeature = new QComboBox(tsTask);
    cmbFeature->setObjectName(QStringLiteral("cmbFeature"));
    // Typed text is never added to the list. On OK, findOrAddFeature matches it to a feature or
    // offers to create one.
    cmbFeature->setEditable(true);
    cmbFeature->setInsertPolicy(QComboBox::NoInsert);
    // What is typed stays as typed; the list is there to pick from.
    cmbFeature->setCompleter(nullptr);
    cmbFeature->lineEdit()->setMaxLength(kNameWidth);
    labFeature->setBuddy(cmbFeature);
    btnAddFeature = smallButton("btnAddFeature");

    labTaskName = label(tr("&Task name:"), "labTaskName");
    txtTaskName = new QLineEdit(tsTask);
    txtTaskName->setObjectName(QStringLiteral("txtTaskName"));
    txtTaskName->setMaxLength(kNameWidth);
    labTaskName->setBuddy(txtTaskName);

    labPriority = label(tr("&Priority:"), "labPriority");
    cmbPriority = new QComboBox(tsTask);
    cmbPriority->setObjectName(QStringLiteral("cmbPriority"));
    const QStringList priorities{tr("Highest"), tr("High"), tr("Normal"), tr("Low"), tr("Lowest")};
    // Each item's data is the number the table stores. For example, "Normal" is index 2 with data
    // 3, which is the default dbTasksNewRecord sets.
    for (int p = 1; p <= 5; ++p)
        cmbPriority->addItem(priorityIcon(p), priorities[p - 1], p);
    labPriority->setBuddy(cmbPriority);

    labTimesNote = label(tr("(All times are in hours)"), "labTimesNote");
    labTimesNote->setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    labTimesNote->setForegroundRole(QPalette::PlaceholderText);

    labOriginalEstimate = label(tr("&Estimate: Original:"), "labOriginalEstimate");
    txtOriginalEstimate = timeBox("txtOriginalEstimate");
    labOriginalEstimate->setBuddy(txtOriginalEstimate);
    labCurrentEstimate = label(tr("&Current:"), "labCurrentEstimate");
    txtCurrentEstimate = timeBox("txtCurrentEstimate");
    labCurrentEstimate->setBuddy(txtCurrentEstimate);
    labElapsedTime = label(tr("El&apsed Time:"), "labElapsedTime");
    txtElapsedTime = timeBox("txtElapsedTime");
    labElapsedTime->setBuddy(txtElapsedTime);

    labStatus = label(tr("&Status:"), "labStatus");
    cmbStatus = new QComboBox(tsTask);
    cmbStatus->setObjectName(QStringLiteral("cmbStatus"));
    // The English status is what the table keeps; the list shows it translated.
    for (const char* status : {QT_TR_NOOP("Not Started"), QT_TR_NOOP("In Development"),
                               QT_TR_NOOP("Testing"), QT_TR_NOOP("Complete")})
        cmbStatus->addItem(tr(status), QString::fromLatin1(status));
    labStatus->setBuddy(cmbStatus);

    labDeveloper = label(tr("&Developer:"), "labDeveloper");
    cmbDeveloper = new LookupCombo(tsTask);
    cmbDeveloper->setObjectName(QStringLiteral("cmbDeveloper"));
    labDeveloper->setBuddy(cmbDeveloper);
    btnAddDeveloper = smallButton("btnAddDeveloper");

    auto* grid = new QGridLayout(tsTask);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setVerticalSpacing(5);
    grid->addWidget(labFeature, 0, 0);
    grid->addWidget(cmbFeature, 0, 1, 1, 3);
    grid->addWidget(btnAddFeature, 0, 4);
    grid->addWidget(labTaskName, 1, 0);
    grid->addWidget(txtTaskName, 1, 1, 1, 4);
    grid->addWidget(labPriority, 2, 0);
    grid->addWidget(cmbPriority, 2, 1);
    grid->addWidget(labTimesNote, 3, 0, 1, 5);
    grid->addWidget(labOriginalEstimate, 4, 0);
    grid->addWidget(txtOriginalEstimate, 4, 1);
    grid->addWidget(labCurrentEstimate, 4, 2, Qt::AlignRight);
    grid->addWidget(txtCurrentEstimate, 4, 3);
    grid->addWidget(labElapsedTime, 5, 0);
    grid->addWidget(txtElapsedTime, 5, 1);
    grid->addWidget(labStatus, 6, 0);
    grid->addWidget(cmbStatus, 6, 1, 1, 3);
    grid->addWidget(labDeveloper, 7, 0);
    grid->addWidget(cmbDeveloper, 7, 1, 1, 3);
    grid->addWidget(btnAddDeveloper, 7, 4);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(8, 1);

    memNotes = new QPlainTextEdit(tsNotes);
    memNotes->setObjectName(QStringLiteral("memNotes"));
    memNotes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memNotes->setTabChangesFocus(true);
    auto* notesLayout = new QVBoxLayout(tsNotes);
    notesLayout->setContentsMargins(4, 4, 4, 4);
    notesLayout->addWidget(memNotes);

    btnOK = new QPushButton(tr("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(tr("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    btnHelp = new QPushButton(tr("&Help"), this);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    btnHelp->setAutoDefault(false);
    auto* strip = new QHBoxLayout;
    strip->addStretch(1);
    strip->addWidget(btnOK);
    strip->addWidget(btnCancel);
    strip->addWidget(btnHelp);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 6);
    outer->addWidget(pcTask, 1);
    outer->addLayout(strip);
    const QSize hint = outer->sizeHint();
    // The dialog keeps a fixed size of at least kClientWidth by kClientHeight, widened or
    // heightened only to fit the layout's hint.
    setFixedSize(qMax(kClientWidth, hint.width()), qMax(kClientHeight, hint.height()));

    // Each button's action runs under ErrorHandling::guarded, so an exception does not leave the
    // Qt slot.
    connect(btnOK, &QPushButton::clicked, this,
            [this] { ErrorHandling::guarded([this] { btnOKClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, &TfrmEditTask::btnCancelClick);
    connect(btnHelp, &QPushButton::clicked, this, &TfrmEditTask::btnHelpClick);
    connect(btnAddFeature, &QToolButton::clicked, this,
            [this] { ErrorHandling::guarded([this] { btnAddFeatureClick(); }); });
    connect(btnAddDeveloper, &QToolButton::clicked, this,
            [this] { ErrorHandling::guarded([this] { btnAddDeveloperClick(); }); });

    // The boxes below write into the record as soon as their value changes.
    connect(txtOriginalEstimate, &QDoubleSpinBox::valueChanged, this,
            &TfrmEditTask::txtOriginalEstimateChange);
    connect(txtCurrentEstimate, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        // loading_ is raised while showRecord fills the controls, so showing a record never writes
        // it back.
        if (!loading_)
            dbTasks->fieldByName(kCurrentEstimate).setAsFloat(v);
    });
    connect(txtElapsedTime, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        if (!loading_)
            dbTasks->fieldByName(kElapsedTime).setAsFloat(v);
    });
    connect(cmbPriority, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Index -1 means the combo is empty or showRecord found no match, and then nothing is
        // written.
        if (!loading_ && index >= 0)
            dbTasks->fieldByName(kPriority).setAsInteger(cmbPriority->itemData(index).toInt());
    });
    connect(cmbStatus, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!loading_ && index >= 0)
            dbTasks->fieldByName(kStatus).setAsString(cmbStatus->itemData(index).toString());
    });
    connect(cmbDeveloper, &LookupCombo::keyChosen, this, [this](int key) {
        if (!loading_)
            dbTasks->fieldByName(kDeveloperID).setAsInteger(key);
    });

    cmbFeature->setFocus();
    FormCreate();
}

TfrmEditTask::~TfrmEditTask() {
    // The cursors go before the controls that show them.
    sqlFeatures.reset();
    // Releasing these members one by one in this order is otherwise the reverse of how they would
    // be destroyed after the destructor body.
    sqlDevelopers.reset();
    dbTasks.reset();
    dbFeatures.reset();
    dbHistory.reset();
}

// sqlFeatures gets its master source and its afterOpen handler before it opens, so the first open
// already fills the feature box for the current project.
void TfrmEditTask::FormCreate() {
    DbConnection& conn = globals_.Connection();
    dbTasks = std::make_unique<DbTable>(conn, QStringLiteral("Tasks"));
    dbTasks->setObjectName(QStringLiteral("dbTasks"));
    connect(dbTasks.get(), &DbDataset::newRecord, this, &TfrmEditTask::dbTasksNewRecord);
    // In this file dbTasks itself is posted only when adding, so this handler writes History only
    // for new tasks. saveEdit writes History for edits itself.
    connect(dbTasks.get(), &DbDataset::afterPost, this, &TfrmEditTask::dbTasksAfterPost);

    sqlFeatures = std::make_unique<DbQuery>(conn, QString::fromUtf8(kFeaturesSql));
    sqlFeatures->setObjectName(QStringLiteral("sqlFeatures"));
    sqlFeatures->setMasterSource(projects_.dbProjects);
    connect(sqlFeatures.get(), &DbDataset::afterOpen, this, &TfrmEditTask::sqlFeaturesAfterOpen);

    dbFeatures = std::make_unique<DbTable>(conn, QStringLiteral("Features"));
    dbFeatures->setObjectName(QStringLiteral("dbFeatures"));

    sqlDevelopers = std::make_unique<DbQuery>(conn, QString::fromUtf8(kDevelopersSql));
    sqlDevelopers->setObjectName(QStringLiteral("sqlDevelopers"));

    dbHistory = std::make_unique<DbTable>(conn, QStringLiteral("History"));
    dbHistory->setObjectName(QStringLiteral("dbHistory"));

    dbTasks->open();
    sqlFeatures->open();
    dbFeatures->open();
    dbHistory->open();
    sqlDevelopers->open();
    cmbDeveloper->loadFrom(*sqlDevelopers, kDeveloperID, kName);
}

// This is 0 while there is no current record, for example before an add is posted.
int TfrmEditTask::taskID() const {
    return dbTasks->hasCurrent() ? dbTasks->fieldByName(kTaskID).asInteger() : 0;
}

void TfrmEditTask::sqlFeaturesAfterOpen() {
    // The signals are blocked while the list is rebuilt. Clearing it and setting the index to -1
    // keeps whatever the user had typed, instead of selecting the first feature.
    const QSignalBlocker block(cmbFeature);
    const QString text = cmbFeature->currentText();
    cmbFeature->clear();
    for (sqlFeatures->first(); !sqlFeatures->eof(); sqlFeatures->next())
        cmbFeature->addItem(sqlFeatures->fieldByName(kName).asString());
    // Puts the query back on its first row after the loop ran it to the end.
    sqlFeatures->first();
    cmbFeature->setCurrentIndex(-1);
    cmbFeature->setEditText(text);
}

void TfrmEditTask::dbTasksNewRecord() {
    // A new task gets the current project's default developer, elapsed time 0, priority 3
    // ("Normal") and "Not Started".
    dbTasks->fieldByName(kDeveloperID)
        .setAsInteger(projects_.GetDefaultDeveloper(projects_.currentProjectID()));
    dbTasks->fieldByName(kElapsedTime).setAsFloat(0);
    dbTasks->fieldByName(kPriority).setAsInteger(3);
    dbTasks->fieldByName(kStatus).setAsString(QStringLiteral("Not Started"));
}

// OldTaskValues is the base for the History text of a save, and OpenedRow is the base for
// detecting other users' changes. beginAdd does not call this.
void TfrmEditTask::SetOldTaskValues() {
    OldTaskValues = TaskValues::of(*dbTasks);
    OpenedRow = TaskRow::of(*dbTasks);
}

void TfrmEditTask::beginAdd() {
    setWindowTitle(tr("Add Task"));
    IsNewTask = true;
    // While adding, the current estimate is not edited, because OK copies the original estimate
    // into it.
    txtCurrentEstimate->setEnabled(false);
    dbTasks->append();
    showRecord();
}

bool TfrmEditTask::beginEdit(int id) {
    IsNewTask = false;
    // Returns false when the id is missing, or when edit() fails because the row has just been
    // deleted. Any other data error is thrown again.
    if (!dbTasks->locate(kTaskID, id))
        return false;
    try {
        dbTasks->edit();
    } catch (const DataError&) {
        if (!taskStillStored())
            return false; // deleted by another user a moment ago
        throw;
    }
    // Taken from the edit buffer, which starts from the row as stored now.
    SetOldTaskValues();
    const DbField& original = dbTasks->fieldByName(kOriginalEstimate);
    // Only one estimate is editable. With no original estimate (null or 0), the original can be
    // set. Once it is set, for example to 8, only the current estimate can be changed.
    if (original.isNull() || original.asFloat() == 0)
        txtCurrentEstimate->setEnabled(false);
    else
        txtOriginalEstimate->setEnabled(false);
    // The feature name goes into the editable box with signals blocked. When the feature is not
    // found, the box keeps its text and OK must resolve it.
    if (dbFeatures->locate(kFeatureID, OldTaskValues.featureID)) {
        const QSignalBlocker block(cmbFeature);
        cmbFeature->setEditText(dbFeatures->fieldByName(kName).asString());
    }
    showRecord();
    return true;
}

void TfrmEditTask::showRecord() {
    loading_ = true;
    txtTaskName->setText(dbTasks->fieldByName(kName).asString());
    txtTaskName->setModified(false);
    // findData returns -1 when the stored value matches no item, which leaves the combo showing
    // nothing.
    cmbPriority->setCurrentIndex(
        cmbPriority->findData(dbTasks->fieldByName(kPriority).asInteger()));
    txtOriginalEstimate->setValue(dbTasks->fieldByName(kOriginalEstimate).asFloat());
    txtCurrentEstimate->setValue(dbTasks->fieldByName(kCurrentEstimate).asFloat());
    txtElapsedTime->setValue(dbTasks->fieldByName(kElapsedTime).asFloat());
    cmbStatus->setCurrentIndex(cmbStatus->findData(dbTasks->fieldByName(kStatus).asString(),
                                                   Qt::UserRole,
                                                   Qt::MatchExactly | Qt::MatchCaseSensitive));
    cmbDeveloper->setKeyValue(dbTasks->fieldByName(kDeveloperID).asInteger());
    memNotes->setPlainText(dbTasks->fieldByName(kNotes).asString());
    // Clearing the modified flags of the name and notes makes storeTaskName and storeNotes write
    // only what the user changes after this point.
    memNotes->document()->setModified(false);
    loading_ = false;
}

void TfrmEditTask::storeTaskName() {
    // Only what the user changed is written, so another user's change to a
    // field this dialog did not touch survives the save.
    if (IsNewTask || txtTaskName->isModified())
        dbTasks->fieldByName(kName).setAsString(txtTaskName->text());
}

void TfrmEditTask::storeNotes() {
    if (memNotes->document()->isModified())
        dbTasks->fieldByName(kNotes).setAsString(memNotes->toPlainText());
}

// Setting the original estimate also sets the current one, in the field and in its box. With the
// box's signals blocked, its own handler does not write the same value a second time. Typing 5
// therefore stores 5 in both.
void TfrmEditTask::txtOriginalEstimateChange(double value) {
    if (loading_)
        return;
    dbTasks->fieldByName(kOriginalEstimate).setAsFloat(value);
    // The current estimate follows the original one.
    dbTasks->fieldByName(kCurrentEstimate).setAsFloat(value);
    const QSignalBlocker block(txtCurrentEstimate);
    txtCurrentEstimate->setValue(value);
}

// Checks with a freshly opened cursor on Tasks whether the dialog's task id is still stored.
bool TfrmEditTask::taskStillStored() {
    DbTable tasks(globals_.Connection(), QStringLiteral("Tasks"));
    tasks.open();
    return tasks.locate(kTaskID, dbTasks->fieldByName(kTaskID).asInteger());
}

void TfrmEditTask::btnOKClick() {
    if (!IsNewTask && !taskStillStored()) {
        // Another copy of the program deleted the task meanwhile: there is
        // nothing left to save the changes into.
        taskGone_ = true;
        Msg::information(this, tr("This task has been deleted by another user."));
        reject();
        return;
    }
    const QString typed = cmbFeature->currentText();
    if (typed.trimmed().isEmpty()) {
        Msg::information(this, tr("You must specify a feature name."));
        cmbFeature->setFocus();
        return;
    }
    if (txtTaskName->text().trimmed().isEmpty()) {
        Msg::information(this, tr("You must specify a task name."));
        txtTaskName->setFocus();
        return;
    }

    // findOrAddFeature returns 0 when the typed feature does not exist and the user declines to
    // add it. The callback asks that question with the typed name.
    const int featureID = findOrAddFeature(
        globals_.Connection(), projects_.currentProjectID(), typed, [this](const QString& name) {
            return Msg::question(this, tr("Add new feature?"),
                                 QStringLiteral("This project does not have the feature \"") +
                                     name + QStringLiteral("\". Would you like to add it now?"));
        });
    if (featureID == 0)
        return; // the user would not add the feature

    storeTaskName();
    storeNotes();
    DbField& feature = dbTasks->fieldByName(kFeatureID);
    // The feature is written only when it differs, so an unchanged feature does not show up as a
    // changed field.
    if (feature.isNull() || feature.asInteger() != featureID)
        feature.setAsInteger(featureID);

    DbField& current = dbTasks->fieldByName(kCurrentEstimate);
    if (IsNewTask) {
        // For a new task the current estimate starts equal to the original one. On an edit it is
        // only raised to the elapsed time: current 4 with elapsed 6 becomes 6, and current 6 with
        // elapsed 4 stays 6.
        current.setAsFloat(dbTasks->fieldByName(kOriginalEstimate).asFloat());
    } else {
        const double elapsed = dbTasks->fieldByName(kElapsedTime).asFloat();
        if (elapsed > current.asFloat())
            current.setAsFloat(elapsed);
    }

    if (IsNewTask) {
        // The History row is written by dbTasksAfterPost inside the same
        // transaction: if it fails, the task is not stored either.
        dbTasks->post();
        // The addition keeps the row exactly as the post stored it, under its new id.
        savedChange_ = taskAddition(taskID(), storedTaskOf(*dbTasks));
        accept();
        return;
    }
    // The edit buffer is passed as the wanted row; dbTasks itself is never posted here.
    switch (saveEdit(TaskRow::of(*dbTasks))) {
    case SaveResult::Saved:
        // The edit buffer holds the user's input, not what was stored.
        dbTasks->cancel();
        accept();
        break;
    case SaveResult::Deleted:
        taskGone_ = true;
        Msg::information(this, tr("This task has been deleted by another user."));
        reject();
        break;
    case SaveResult::BackToEditing:
        break;
    }
}

// Gives the History text and the conflict message a way to turn feature and developer ids into
// names. An unknown developer gives nullopt.
TaskNames TfrmEditTask::taskNames() {
    TaskNames names;
    names.featureName = [this](int id) { return featureNameOf(globals_.Connection(), id); };
    // The developer is named as the dialog's developer list shows it.
    names.developerName = [this](int id) -> std::optional<QString> {
        if (!sqlDevelopers->locate(kDeveloperID, id))
            return std::nullopt;
        return sqlDevelopers->fieldByName(kName).asString();
    };
    return names;
}

// Each pass opens a transaction and re-reads the stored row, then compares it with OpenedRow and
// the wanted row. If fields conflict and this stored row is not the one the user last answered
// about, the transaction is dropped and the user is asked, and the loop runs again. If another
// user changed the row meanwhile, the user is asked again. Otherwise the merge follows the last
// answer, which is SaveMine when nothing conflicted.
TfrmEditTask::SaveResult TfrmEditTask::saveEdit(const TaskRow& wanted) {
    const int id = taskID();
    DbConnection& conn = globals_.Connection();
    // The stored row the user last answered about, and the answer.
    std::optional<TaskRow> answeredFor;
    ConflictChoice choice = ConflictChoice::SaveMine;
    for (;;) {
        std::optional<std::pair<TaskRow, EditComparison>> question;
        {
            // Reading the stored row and writing over it is one step: no
            // other copy can change it in between.
            DbConnection::Transaction tx(conn);
            DbTable tasks(conn, QStringLiteral("Tasks"));
            tasks.open();
            if (!tasks.locate(kTaskID, id))
                return SaveResult::Deleted;
            tasks.edit();
            const TaskRow stored = TaskRow::of(tasks);
            const QVariantMap storedFields = storedTaskOf(tasks);
            const EditComparison comparison = compareEdit(OpenedRow, stored, wanted);
            // For example, the user changed Status and someone else also changed Status since the
            // task was opened: the first pass asks. If the user chooses Keep theirs and the row is
            // unchanged on the next pass, the merge keeps the stored Status.
            if (!comparison.conflicts.empty() && answeredFor != stored) {
                // Asked outside the transaction, so the other copies are not
                // kept waiting while the user decides.
                tasks.cancel();
                question.emplace(stored, comparison);
            } else {
                const TaskRow saved = comparison.merged(stored, wanted, choice);
                // Only the fields that differ from the stored row are written.
                for (TaskRowField f : changedTaskRowFields(stored, saved))
                    setTaskRowField(tasks, f, saved);
                tasks.post();
                // The history describes this save against the row it changed,
                // so another person's change never appears under this name.
                recordTaskSave(*dbHistory, id, globals_.CurrentUserID, globals_.CurrentUserName,
                               false, stored.values, TaskValues::of(tasks), taskNames());
                const QVariantMap savedFields = storedTaskOf(tasks);
                tx.commit();
                // The modification holds the stored fields before and after this save, for undo
                // and redo.
                savedChange_ = taskModification(id, storedFields, savedFields);
                return SaveResult::Saved;
            }
        }
        // question is always set here, because every other way out of the block returns.
        const std::optional<ConflictChoice> answer =
            askAboutConflicts(question->first, wanted, question->second);
        if (!answer)
            return SaveResult::BackToEditing;
        choice = *answer;
        answeredFor = question->first;
    }
}

std::optional<ConflictChoice> TfrmEditTask::askAboutConflicts(const TaskRow& stored,
                                                              const TaskRow& wanted,
                                                              const EditComparison& comparison) {
    const TaskNames names = taskNames();
    // who is the user behind the task's latest History row, or nullopt when there is none.
    const std::optional<QString> who = lastChangedBy(globals_.Connection(), taskID());
    QString text = tr(kConflictIntro) + QStringLiteral(".\n");
    // Each conflicting field is listed with its caption, its stored value, who changed it when
    // that is known, and the user's value.
    for (TaskRowField f : comparison.conflicts) {
        text += QStringLiteral("\n") + taskRowFieldCaption(f) + u':' +
                tr("\n    now: %1").arg(taskRowFieldText(f, stored, names));
        if (who)
            text += tr(" (changed by %1)").arg(*who);
        text += tr("\n    yours: %1").arg(taskRowFieldText(f, wanted, names)) + u'\n';
    }
    const int chosen = Msg::choose(this, QString::fromUtf8(kConflictCaption), text,
                                   {tr(kSaveMine), tr(kKeepTheirs), tr(kBackToEditing)}, 2);
    // Choice 0 is Save mine, 1 is Keep theirs, and any other result is Back to editing (nullopt).
    if (chosen == 0)
        return ConflictChoice::SaveMine;
    if (chosen == 1)
        return ConflictChoice::KeepTheirs;
    return std::nullopt;
}

void TfrmEditTask::dbTasksAfterPost() {
    // For an add, OldTaskValues is whatever SetOldTaskValues last left, since beginAdd never sets
    // it. IsNewTask tells recordTaskSave that this is an addition.
    recordTaskSave(*dbHistory, taskID(), globals_.CurrentUserID, globals_.CurrentUserName,
                   IsNewTask, OldTaskValues, TaskValues::of(*dbTasks), taskNames());
}

void TfrmEditTask::btnCancelClick() {
    reject();
}

void TfrmEditTask::reject() {
    // Cancel, Escape and the close box all drop the pending add or edit.
    if (dbTasks)
        dbTasks->cancel();
    QDialog::reject();
}

void TfrmEditTask::btnHelpClick() {
    EditingHelp::showTopic(kHelpContext);
}

void TfrmEditTask::keyPressEvent(QKeyEvent* event) {
    // F1 with no modifier opens the help topic. Every other key, including Escape, gets the
    // dialog's usual handling.
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        btnHelpClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmEditTask::btnAddFeatureClick() {
    const int featureID = AddNewFeature(this);
    // Reopening the query fires sqlFeaturesAfterOpen, which refills the list and keeps the typed
    // text.
    sqlFeatures->close();
    sqlFeatures->open();
    if (featureID == 0) {
        cmbFeature->setFocus();
        return;
    }
    if (dbFeatures->locate(kFeatureID, featureID)) {
        const int index =
            cmbFeature->findText(dbFeatures->fieldByName(kName).asString(), Qt::MatchFixedString);
        if (index >= 0)
            cmbFeature->setCurrentIndex(index);
    }
    txtTaskName->setFocus();
}

void TfrmEditTask::btnAddDeveloperClick() {
    const int developerID = AddDeveloper(this);
    sqlDevelopers->close();
    sqlDevelopers->open();
    // The developer list is reloaded even after a cancel. A new developer is put both into the
    // record and into the combo.
    cmbDeveloper->loadFrom(*sqlDevelopers, kDeveloperID, kName);
    if (developerID != 0) {
        dbTasks->fieldByName(kDeveloperID).setAsInteger(developerID);
        cmbDeveloper->setKeyValue(developerID);
    }
    cmbDeveloper->setFocus();
}

std::optional<TaskChange> AddTask(QWidget* parent) {
    // Without any project there is nothing to add a task to, so no dialog is shown.
    if (dmProjects->GetProjectCount() == 0)
        return std::nullopt;
    TfrmEditTask dialog(*dmGlobals, *dmProjects, parent ? parent : EditingHelp::defaultParent());
    dialog.beginAdd();
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // The schedule is reopened on the new task before the addition is returned.
    dmProjects->reopenScheduleAt(dialog.taskID());
    return dialog.savedChange_;
}

std::optional<TaskChange> EditTaskID(int taskID, QWidget* parent) {
    TfrmEditTask dialog(*dmGlobals, *dmProjects, parent ? parent : EditingHelp::defaultParent());
    if (!dialog.beginEdit(taskID))
        return std::nullopt;
    const int result = dialog.exec();
    // A task deleted elsewhere leaves the schedule too.
    if (result == QDialog::Accepted || dialog.taskWasDeleted())
        dmProjects->reopenScheduleAt(taskID);
    // A cancelled dialog, or a save that wrote no field, returns nullopt, so the caller gets no
    // step to undo.
    if (result != QDialog::Accepted || !dialog.savedChange_ || dialog.savedChange_->fields.empty())
        return std::nullopt;
    return dialog.savedChange_;
}
