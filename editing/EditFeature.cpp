/*
 * Adds a feature to a project or changes an existing one, through this dialog's own cursors over
 * the Features and Projects tables on the globals' connection. AddNewFeature and EditFeature build
 * the dialog, call beginAdd or beginEdit to put dbFeatures into insert or edit state and fill the
 * controls through showRecord, and then run it. The project combo writes its key into the record
 * as soon as it is chosen, while the name and description are written only on OK, by storeChanges.
 * On OK, an edit is first compared, inside a write transaction, with the snapshot taken when it
 * was opened. If another user changed the feature, the user chooses, outside the transaction,
 * whether to overwrite it, reload it or go back to editing.
 */
#include "editing/EditFeature.h"

#include "data/Dataset.h"
#include "data/GlobalData.h"
#include "data/ProjectData.h"
#include "editing/EditingHelp.h"
#include "widgets/DialogFlags.h"
#include "widgets/ErrorHandling.h"
#include "widgets/LookupCombo.h"
#include "widgets/MessageBoxes.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {
// The most characters the feature name box accepts.
constexpr int kNameWidth = 60;
// Field names of the Features and Projects tables as this file reads and writes them.
const QString kFeatureID = QStringLiteral("Feature ID");
const QString kProjectID = QStringLiteral("Project ID");
const QString kName = QStringLiteral("Name");
const QString kDescription = QStringLiteral("Description");
} // namespace

TfrmEditFeature::TfrmEditFeature(TdmGlobals& globals, TdmProjects& projects, QWidget* parent)
    : QDialog(parent, kFixedDialogFlags)
    , globals_(globals)
    , projects_(projects) {
    setObjectName(QStringLiteral("frmEditFeature"));
    setWindowTitle(tr("Edit Feature"));

    labProject = new QLabel(tr("Project:"), this);
    labProject->setObjectName(QStringLiteral("labProject"));
    cmbProject = new LookupCombo(this);
    cmbProject->setObjectName(QStringLiteral("cmbProject"));
    labProject->setBuddy(cmbProject);

    labFeatureName = new QLabel(tr("Feature name:"), this);
    labFeatureName->setObjectName(QStringLiteral("labFeatureName"));
    txtFeatureName = new QLineEdit(this);
    txtFeatureName->setObjectName(QStringLiteral("txtFeatureName"));
    txtFeatureName->setMaxLength(kNameWidth);
    labFeatureName->setBuddy(txtFeatureName);

    labDescription = new QLabel(tr("Description:"), this);
    labDescription->setObjectName(QStringLiteral("labDescription"));
    memDescription = new QPlainTextEdit(this);
    memDescription->setObjectName(QStringLiteral("memDescription"));
    memDescription->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memDescription->setTabChangesFocus(true);
    labDescription->setBuddy(memDescription);

    btnOK = new QPushButton(tr("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(tr("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);

    auto* form = new QFormLayout;
    form->addRow(labProject, cmbProject);
    form->addRow(labFeatureName, txtFeatureName);
    auto* strip = new QHBoxLayout;
    strip->addStretch(1);
    strip->addWidget(btnOK);
    strip->addWidget(btnCancel);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 6, 6, 6);
    outer->addLayout(form);
    outer->addWidget(labDescription);
    outer->addWidget(memDescription, 1);
    outer->addLayout(strip);
    const QSize hint = outer->sizeHint();
    // The dialog keeps a fixed size that is at least kClientWidth by kClientHeight and grows only
    // where the layout needs more. For example, a hint of 300 by 180 gives 300 by 191.
    setFixedSize(qMax(kClientWidth, hint.width()), qMax(kClientHeight, hint.height()));

    // Any exception from the save is passed to ErrorHandling instead of leaving the Qt slot.
    connect(btnOK, &QPushButton::clicked, this, [this] {
        try {
            btnOKClick();
        } catch (...) {
            ErrorHandling::handleUnexpected(std::current_exception());
        }
    });
    connect(btnCancel, &QPushButton::clicked, this, &TfrmEditFeature::btnCancelClick);
    // The project choice goes into the record at once.
    connect(cmbProject, &LookupCombo::keyChosen, this, [this](int key) {
        // showRecord raises loading_ while it fills the controls, so showing a record never writes
        // the project back into it.
        if (!loading_)
            dbFeatures->fieldByName(kProjectID).setAsInteger(key);
    });

    txtFeatureName->setFocus();
    FormCreate();
}

TfrmEditFeature::~TfrmEditFeature() {
    // Releases the feature cursor before the projects cursor, which is the reverse of the order in
    // which the members would otherwise be destroyed.
    dbFeatures.reset();
    dbProjects.reset();
}

void TfrmEditFeature::FormCreate() {
    DbConnection& conn = globals_.Connection();
    dbFeatures = std::make_unique<DbTable>(conn, QStringLiteral("Features"));
    dbFeatures->setObjectName(QStringLiteral("dbFeatures"));
    dbFeatures->setIndexName(QStringLiteral("PROJECT ID"));
    // The newRecord handler is connected before any append, so the record created by beginAdd
    // already gets the current project.
    connect(dbFeatures.get(), &DbDataset::newRecord, this, &TfrmEditFeature::dbFeaturesNewRecord);
    dbProjects = std::make_unique<DbTable>(conn, QStringLiteral("Projects"));
    dbProjects->setObjectName(QStringLiteral("dbProjects"));
    dbProjects->setIndexName(QStringLiteral("PROJECT ID"));
    dbFeatures->open();
    dbProjects->open();
    // The project combo lists the Projects rows keyed by "Project ID" and shows each row's "Name".
    cmbProject->loadFrom(*dbProjects, kProjectID, kName);
}

// This is 0 while dbFeatures has no current record. After an add accepted with OK, it is the id of
// the posted row.
int TfrmEditFeature::featureID() const {
    return dbFeatures->hasCurrent() ? dbFeatures->fieldByName(kFeatureID).asInteger() : 0;
}

void TfrmEditFeature::dbFeaturesNewRecord() {
    // The project is filled in only when a current project exists (a nonzero id). Otherwise
    // "Project ID" keeps whatever the new record starts with.
    if (const int projectID = projects_.currentProjectID())
        dbFeatures->fieldByName(kProjectID).setAsInteger(projectID);
}

void TfrmEditFeature::beginAdd() {
    setWindowTitle(tr("Add Feature"));
    dbFeatures->append();
    showRecord();
}

// These button captions are only marked for translation here. They are translated with tr when the
// question is shown.
const char* const TfrmEditFeature::kOverwrite = QT_TRANSLATE_NOOP("TfrmEditFeature", "Overwrite");
const char* const TfrmEditFeature::kReload = QT_TRANSLATE_NOOP("TfrmEditFeature", "Reload");
const char* const TfrmEditFeature::kBackToEditing =
    QT_TRANSLATE_NOOP("TfrmEditFeature", "Back to editing");

namespace {
// Captures the feature's id and its three editable fields as dbFeatures holds them now. changedIn
// later compares these against the stored row.
RowSnapshot featureSnapshot(DbTable& features) {
    return RowSnapshot::of(features, QStringLiteral("Features"), kFeatureID,
                           {kProjectID, kName, kDescription});
}
} // namespace

// Returns false when the id is not found, or when edit() fails because the row is gone. Any other
// data error is thrown again to the caller.
bool TfrmEditFeature::beginEdit(int id) {
    if (!dbFeatures->locate(kFeatureID, id))
        return false;
    try {
        dbFeatures->edit();
    } catch (const DataError&) {
        // A separate cursor, opened anew, is used to check whether the row still exists.
        DbTable check(globals_.Connection(), QStringLiteral("Features"));
        check.open();
        if (!check.locate(kFeatureID, id))
            return false; // deleted by another user a moment ago
        throw;
    }
    // The snapshot is taken after edit(), so it matches the row the edit starts from.
    opened_ = featureSnapshot(*dbFeatures);
    showRecord();
    return true;
}

bool TfrmEditFeature::overwriteOthersChanges() {
    const int chosen =
        Msg::choose(this, tr("Pelloran"), changedByOthersQuestion(QStringLiteral("This feature")),
                    {tr(kOverwrite), tr(kReload), tr(kBackToEditing)}, 2);
    // Choice 0 is Overwrite, 1 is Reload and 2 is Back to editing, in the order the captions are
    // passed.
    if (chosen == 0)
        return true;
    if (chosen == 1) {
        // Start again from what is stored now.
        dbFeatures->cancel();
        dbFeatures->edit();
        opened_ = featureSnapshot(*dbFeatures);
        showRecord();
    }
    return false;
}

void TfrmEditFeature::showRecord() {
    loading_ = true;
    cmbProject->setKeyValue(dbFeatures->fieldByName(kProjectID).asInteger());
    txtFeatureName->setText(dbFeatures->fieldByName(kName).asString());
    // Clearing the modified flags makes storeChanges write only what the user edits after this
    // point.
    txtFeatureName->setModified(false);
    memDescription->setPlainText(dbFeatures->fieldByName(kDescription).asString());
    memDescription->document()->setModified(false);
    loading_ = false;
}

void TfrmEditFeature::btnOKClick() {
    // The insert state means the dialog was opened by beginAdd.
    const bool adding = dbFeatures->state() == DbDataset::State::Insert;
    if (!adding) {
        DbTable check(globals_.Connection(), QStringLiteral("Features"));
        check.open();
        if (!check.locate(kFeatureID, dbFeatures->fieldByName(kFeatureID).asInteger())) {
            // Another copy of the program deleted it meanwhile.
            Msg::information(this, tr("This feature has been deleted by another user."));
            reject();
            return;
        }
    }
    if (txtFeatureName->text().trimmed().isEmpty()) {
        Msg::information(this, tr("You must enter a name for this feature."));
        txtFeatureName->setFocus();
        return;
    }
    DbConnection& conn = globals_.Connection();
    bool othersChanged = false;
    {
        // The check and the save in one write, so nobody changes the feature
        // in between.
        DbConnection::Transaction tx(conn);
        // An add is never compared. An edit that nobody else changed is stored and committed
        // inside this same transaction.
        othersChanged = !adding && opened_.changedIn(conn);
        if (!othersChanged) {
            storeChanges();
            tx.commit();
        }
    }
    // Asked with the lock released, so other copies do not wait on the user.
    if (othersChanged) {
        // Reload or Back to editing leaves the dialog open with nothing saved.
        if (!overwriteOthersChanges())
            return;
        // Overwrite stores the changes after the transaction has been closed.
        storeChanges();
    }
    // Re-runs everything that follows the current project: the schedule and
    // an open task editor's feature list.
    projects_.dbProjects->refresh();
    accept();
}

void TfrmEditFeature::storeChanges() {
    const bool adding = dbFeatures->state() == DbDataset::State::Insert;
    // Only what the user changed is written, so another user's change to a
    // field this dialog did not touch survives the save.
    if (adding || txtFeatureName->isModified())
        dbFeatures->fieldByName(kName).setAsString(txtFeatureName->text());
    if (memDescription->document()->isModified())
        dbFeatures->fieldByName(kDescription).setAsString(memDescription->toPlainText());
    // The project was already written when it was chosen, so post stores it together with the name
    // and description.
    dbFeatures->post();
}

void TfrmEditFeature::btnCancelClick() {
    reject();
}

void TfrmEditFeature::reject() {
    // dbFeatures is null until FormCreate creates it.
    if (dbFeatures)
        dbFeatures->cancel();
    QDialog::reject();
}

int AddNewFeature(QWidget* parent) {
    // With no parent given, the dialog uses EditingHelp::defaultParent.
    TfrmEditFeature dialog(*dmGlobals, *dmProjects, parent ? parent : EditingHelp::defaultParent());
    dialog.beginAdd();
    if (dialog.exec() != QDialog::Accepted)
        return 0;
    return dialog.featureID();
}

void EditFeature(int featureID, QWidget* parent) {
    TfrmEditFeature dialog(*dmGlobals, *dmProjects, parent ? parent : EditingHelp::defaultParent());
    // When beginEdit returns false, the feature is missing and no dialog is shown.
    if (dialog.beginEdit(featureID))
        dialog.exec();
}
