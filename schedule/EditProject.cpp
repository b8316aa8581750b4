/*
 * Adds, edits and deletes projects. TfrmEditProject opens its own Projects and Developers tables
 * and fills the developer list with an empty first choice. AddProject drives it by appending a
 * row; EditProject locates the row, enters edit and takes a RowSnapshot of the stored name and
 * developer. On OK the snapshot is checked against the database inside a transaction; a row
 * changed by someone else makes the user choose overwrite, reload or back, otherwise the row is
 * stored and posted. The shared projects table then moves to the saved project and the selector is
 * updated through a callback the main window registers.
 */
#include "schedule/EditProject.h"

#include "data/Dataset.h"
#include "data/GlobalData.h"
#include "data/ProjectData.h"
#include "widgets/DialogFlags.h"
#include "widgets/ErrorHandling.h"
#include "widgets/HelpRouter.h"
#include "widgets/LookupCombo.h"
#include "widgets/MessageBoxes.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
constexpr int kClientWidth = 307;
constexpr int kClientHeight = 96;

const QString kIdField = QStringLiteral("Project ID");
const QString kNameField = QStringLiteral("Name");
const QString kDeveloperField = QStringLiteral("Default Developer ID");

// The function-local static is the one callback that setProjectSelectorText and showInSelector
// share; it stays empty until a callback is set.
ProjectSelectorText& selectorText() {
    static ProjectSelectorText show;
    return show;
}

// Does nothing while no callback is set, for example after the main window cleared it in
// FormDestroy.
void showInSelector(const QString& name) {
    if (selectorText())
        selectorText()(name);
}
} // namespace

void setProjectSelectorText(ProjectSelectorText show) {
    selectorText() = std::move(show);
}

TfrmEditProject::TfrmEditProject(QWidget* parent)
    : QDialog(parent, kFixedDialogFlags) {
    setObjectName(QStringLiteral("frmEditProject"));
    setWindowTitle(tr("Edit Project"));
    setFixedSize(kClientWidth, kClientHeight);

    lblProjectName = new QLabel(tr("Project &Name:"), this);
    lblProjectName->setObjectName(QStringLiteral("lblProjectName"));
    lblProjectName->setGeometry(8, 11, 96, 17);
    txtProjectName = new QLineEdit(this);
    txtProjectName->setObjectName(QStringLiteral("txtProjectName"));
    txtProjectName->setGeometry(108, 8, 191, 21);
    txtProjectName->setMaxLength(kNameWidth);
    lblProjectName->setBuddy(txtProjectName);

    lblDefaultDeveloper = new QLabel(tr("&Default Developer:"), this);
    lblDefaultDeveloper->setObjectName(QStringLiteral("lblDefaultDeveloper"));
    lblDefaultDeveloper->setGeometry(8, 38, 96, 17);
    cmbDefaultDeveloper = new LookupCombo(this);
    cmbDefaultDeveloper->setObjectName(QStringLiteral("cmbDefaultDeveloper"));
    cmbDefaultDeveloper->setGeometry(108, 35, 191, 21);
    lblDefaultDeveloper->setBuddy(cmbDefaultDeveloper);

    btnOK = new QPushButton(tr("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setGeometry(143, 66, 75, 25);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(tr("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    btnCancel->setGeometry(224, 66, 75, 25);

    connect(btnOK, &QPushButton::clicked, this, &TfrmEditProject::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmEditProject::btnCancelClick);
    HelpRouter::attach(this, kHelpContext);

    txtProjectName->setFocus();
    // FormCreate runs last because it fills cmbDefaultDeveloper, which must already exist.
    FormCreate();
}

TfrmEditProject::~TfrmEditProject() = default;

void TfrmEditProject::FormCreate() {
    // These tables belong to this dialog and are separate from dmProjects->dbProjects, so locating
    // and editing here does not move the shared table; only btnOKClick moves it, after the save.
    dbProjects = std::make_unique<DbTable>(dmGlobals->Connection(), QStringLiteral("Projects"));
    dbProjects->setIndexName(QStringLiteral("PROJECT ID"));
    dbProjects->open();
    dbDevelopers = std::make_unique<DbTable>(dmGlobals->Connection(), QStringLiteral("Developers"));
    dbDevelopers->setIndexName(QStringLiteral("LOGINNAME"));
    dbDevelopers->open();

    // The empty first row lets a project have no default developer.
    QList<LookupCombo::Item> developers{{0, QString()}};
    // Each developer becomes an item keyed by Developer ID and shown by Name, in the order of the
    // LOGINNAME index set above.
    for (dbDevelopers->first(); !dbDevelopers->eof(); dbDevelopers->next())
        developers.append({dbDevelopers->fieldByName(QStringLiteral("Developer ID")).asInteger(),
                           dbDevelopers->fieldByName(kNameField).asString()});
    cmbDefaultDeveloper->setItems(developers);
}

void TfrmEditProject::loadRecord() {
    txtProjectName->setText(dbProjects->fieldByName(kNameField).asString());
    // A key of 0 selects the empty first item.
    cmbDefaultDeveloper->setKeyValue(dbProjects->fieldByName(kDeveloperField).asInteger());
}

void TfrmEditProject::btnOKClick() {
    // Names of only spaces are refused, but the text is stored untrimmed.
    if (txtProjectName->text().trimmed().isEmpty()) {
        Msg::information(this, tr("You must specify a name for this project."));
        txtProjectName->setFocus();
        return;
    }
    int projectID = 0;
    try {
        DbConnection& conn = dbProjects->connection();
        // Only an edited row is checked for other changes; an appended row has no stored version
        // to compare against.
        const bool editing = dbProjects->state() == DbDataset::State::Edit;
        bool othersChanged = false;
        {
            // The check and the save in one write, so nobody changes the
            // project in between.
            DbConnection::Transaction tx(conn);
            // opened_ holds the name and developer as they were read when editing began, and
            // changedIn compares them with the stored row through conn.
            othersChanged = editing && opened_.changedIn(conn);
            if (!othersChanged) {
                storeAndPost();
                tx.commit();
            }
        }
        // Asked with the lock released, so other copies do not wait on the user.
        if (othersChanged) {
            // Reload and Back to editing both end here, with the dialog still open and the row
            // still in edit.
            if (!overwriteOthersChanges())
                return;
            storeAndPost();
        }
        // Read after posting, so it is the id of the row that was just saved.
        projectID = dbProjects->fieldByName(kIdField).asInteger();
    } catch (...) {
        // A failed save (a row locked elsewhere) keeps the dialog open on the pending row.
        ErrorHandling::handleUnexpected(std::current_exception());
        return;
    }
    // The dialog is accepted before the shared table moves, so a failure in the next step is
    // reported but does not undo the save or reopen the dialog.
    accept();

    // The saved project becomes the current one; the schedule follows it.
    try {
        if (dmProjects) {
            DbTable* shared = dmProjects->dbProjects;
            // Refreshed first so that a newly added project can be located.
            shared->refresh();
            if (shared->locate(kIdField, projectID))
                showInSelector(shared->fieldByName(kNameField).asString());
        }
    } catch (...) {
        ErrorHandling::handleUnexpected(std::current_exception());
    }
}

void TfrmEditProject::storeAndPost() {
    dbProjects->fieldByName(kNameField).setAsString(txtProjectName->text());
    DbField& developer = dbProjects->fieldByName(kDeveloperField);
    // Key 0 is the empty first item. The field is then cleared rather than set to 0, and only when
    // it is not already null.
    if (const int key = cmbDefaultDeveloper->keyValue(); key != 0)
        developer.setAsInteger(key);
    else if (!developer.isNull())
        developer.clear();
    dbProjects->post();
}

namespace {
// Captures the row's key and the two fields this dialog edits.
RowSnapshot projectSnapshot(DbTable& projects) {
    return RowSnapshot::of(projects, QStringLiteral("Projects"), kIdField,
                           {kNameField, kDeveloperField});
}
} // namespace

bool TfrmEditProject::beginEdit(int projectID) {
    // Returns false when the id is no longer in the table, and EditProject then opens nothing.
    if (!dbProjects->locate(kIdField, projectID))
        return false;
    dbProjects->edit();
    // Taken right after entering edit and before any typing, so it is the baseline for the check
    // in btnOKClick.
    opened_ = projectSnapshot(*dbProjects);
    loadRecord();
    return true;
}

bool TfrmEditProject::overwriteOthersChanges() {
    const int chosen =
        Msg::choose(this, QStringLiteral("Pelloran"), changedByOthersQuestion(tr("This project")),
                    {tr("Overwrite"), tr("Reload"), tr("Back to editing")}, 2);
    // Chosen indexes the three captions in order; any value other than 0 or 1 leaves the dialog as
    // it is.
    if (chosen == 0)
        return true;
    if (chosen == 1) {
        // Start again from what is stored now.
        dbProjects->cancel();
        // Cancelling and editing again throws away the typed values, and the new snapshot makes
        // the next OK compare against this stored version.
        dbProjects->edit();
        opened_ = projectSnapshot(*dbProjects);
        loadRecord();
    }
    return false;
}

void TfrmEditProject::btnCancelClick() {
    reject();
}

void TfrmEditProject::reject() {
    // A pending append or edit is abandoned, so nothing half-entered is posted.
    if (dbProjects)
        dbProjects->cancel();
    QDialog::reject();
}

int AddProject(QWidget* parent) {
    TfrmEditProject dialog(parent);
    dialog.setWindowTitle(TfrmEditProject::tr("Add Project"));
    // Appended before exec, so OK posts a new row; loadRecord then shows its empty values.
    dialog.dbProjects->append();
    dialog.loadRecord();
    if (dialog.exec() != QDialog::Accepted)
        return 0;
    // Returns 0 when cancelled, otherwise the saved row's Project ID.
    return dialog.dbProjects->fieldByName(kIdField).asInteger();
}

void EditProject(int projectID, QWidget* parent) {
    TfrmEditProject dialog(parent);
    if (dialog.beginEdit(projectID))
        dialog.exec();
}

void deleteProjectCascade(DbConnection& connection, int projectID) {
    // The bound :ProjectID stands where the statements take the project's id.
    static const QString kStatements[] = {
        QStringLiteral(
            R"sql(delete from History where "Task ID" in (select "Task ID" from Tasks where "Feature ID" in (select "Feature ID" from Features where "Project ID" = :ProjectID)))sql"),
        QStringLiteral(
            R"sql(delete from Tasks where "Feature ID" in (select "Feature ID" from Features where "Project ID" = :ProjectID))sql"),
        QStringLiteral(R"sql(delete from Features where "Project ID" = :ProjectID)sql"),
        QStringLiteral(R"sql(delete from Projects where "Project ID" = :ProjectID)sql"),
    };
    // Children first, all or nothing: a failure part-way must not leave a
    // project whose tasks are gone but whose features remain.
    DbConnection::Transaction tx(connection);
    // Each statement binds the id as its only value. History rows are found only through Tasks and
    // Features, so they must be deleted before those rows are gone.
    for (const QString& sql : kStatements)
        connection.execute(sql, {projectID});
    tx.commit();
}

bool deleteCurrentProject(QWidget* parent) {
    DbTable* projects = dmProjects->dbProjects;
    // Returns false with no current row, for example when no project exists.
    if (!projects->hasCurrent())
        return false;
    const QString name = projects->fieldByName(kNameField).asString();
    if (!Msg::confirm(parent, TfrmEditProject::tr("Are you sure you want to delete the %1 project and "
                                 "all associated features, tasks and history?")
                                  .arg(name)))
        return false;

    // The delete goes through the global connection and not through the shared table, which is why
    // that table is refreshed next.
    deleteProjectCascade(dmGlobals->Connection(), projects->fieldByName(kIdField).asInteger());

    projects->refresh();
    // The current row moves to the first remaining project; when none is left, the selector
    // callback gets an empty name.
    projects->first();
    showInSelector(projects->hasCurrent() ? projects->fieldByName(kNameField).asString()
                                          : QString());
    return true;
}
