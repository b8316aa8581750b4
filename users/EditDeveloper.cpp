/*
 * Dialog for adding or editing one row of the Developers table. FormCreate, called from the
 * constructor, opens the Projects and Developers tables on the global connection and fills the
 * default-project list. AddDeveloper appends a row and EditDeveloper locates one through
 * beginEdit; either way loadRecord copies the row into the controls before exec(). OK goes to
 * save, which checks the input and then, inside one transaction, checks for changes made elsewhere
 * and for a refused login or administrator change, and only then copies the controls back with
 * storeControls and posts. Cancel and Esc cancel the pending row.
 */
#include "users/EditDeveloper.h"

#include "data/Dataset.h"
#include "data/EditRules.h"
#include "data/GlobalData.h"
#include "data/Passwords.h"
#include "widgets/DialogFlags.h"
#include "widgets/ErrorHandling.h"
#include "widgets/HelpRouter.h"
#include "widgets/LookupCombo.h"
#include "widgets/MessageBoxes.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
constexpr int kClientWidth = 295;
constexpr int kClientHeight = 164;

const QString kLoginField = QStringLiteral("LoginName");
const QString kNameField = QStringLiteral("Name");
const QString kPasswordField = QStringLiteral("Password");
const QString kDefaultProjectField = QStringLiteral("Default Project ID");
const QString kIsAdminField = QStringLiteral("IsAdmin");
const QString kIdField = QStringLiteral("Developer ID");
} // namespace

TfrmEditDeveloper::TfrmEditDeveloper(QWidget* parent)
    : QDialog(parent, kFixedDialogFlags) {
    setObjectName(QStringLiteral("frmEditDeveloper"));
    setWindowTitle(tr("Edit User"));
    setFixedSize(kClientWidth, kClientHeight);

    // Puts the caption at the left and its box at x = 104, the caption 3 pixels lower to line up
    // with the 21-pixel box; the buddy lets the caption's & shortcut focus the box.
    const auto row = [this](QLabel*& label, const QString& caption, QWidget* box, int y,
                            const char* name) {
        label = new QLabel(caption, this);
        label->setGeometry(8, y + 3, 92, 17);
        label->setBuddy(box);
        box->setObjectName(QString::fromLatin1(name));
        box->setGeometry(104, y, 183, 21);
    };

    txtLogin = new QLineEdit(this);
    txtLogin->setMaxLength(kLoginWidth);
    row(labLogin, tr("&Login:"), txtLogin, 8, "txtLogin");

    txtName = new QLineEdit(this);
    txtName->setMaxLength(kNameWidth);
    row(labName, tr("&Name:"), txtName, 35, "txtName");

    txtPassword = new QLineEdit(this);
    txtPassword->setMaxLength(kPasswordWidth);
    txtPassword->setEchoMode(QLineEdit::Password);
    row(labPassword, tr("&Password:"), txtPassword, 62, "txtPassword");

    cmbDefaultProject = new LookupCombo(this);
    row(labDefaultProject, tr("&Default Project:"), cmbDefaultProject, 89, "cmbDefaultProject");

    cbAdministrator = new QCheckBox(tr("&Administrator"), this);
    cbAdministrator->setObjectName(QStringLiteral("cbAdministrator"));
    cbAdministrator->setGeometry(104, 114, 183, 17);

    btnOK = new QPushButton(tr("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setGeometry(131, 135, 75, 25);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(tr("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    btnCancel->setGeometry(212, 135, 75, 25);

    connect(btnOK, &QPushButton::clicked, this, &TfrmEditDeveloper::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmEditDeveloper::btnCancelClick);
    HelpRouter::attach(this, kHelpContext);

    txtLogin->setFocus();
    FormCreate();
}

TfrmEditDeveloper::~TfrmEditDeveloper() = default;

void TfrmEditDeveloper::FormCreate() {
    dbProjects = std::make_unique<DbTable>(dmGlobals->Connection(), QStringLiteral("Projects"));
    dbProjects->open();
    dbDevelopers = std::make_unique<DbTable>(dmGlobals->Connection(), QStringLiteral("Developers"));
    dbDevelopers->open();

    // The empty first row lets a user have no default project.
    QList<LookupCombo::Item> projects{{0, QString()}};
    for (dbProjects->first(); !dbProjects->eof(); dbProjects->next())
        projects.append({dbProjects->fieldByName(QStringLiteral("Project ID")).asInteger(),
                         dbProjects->fieldByName(kNameField).asString()});
    cmbDefaultProject->setItems(projects);

    // Only an administrator may hand out the administrator flag.
    cbAdministrator->setEnabled(dmGlobals->CurrentUserIsAdmin);
}

void TfrmEditDeveloper::loadRecord() {
    txtLogin->setText(dbDevelopers->fieldByName(kLoginField).asString());
    txtName->setText(dbDevelopers->fieldByName(kNameField).asString());
    // The stored hash is no password to show: the box starts empty.
    txtPassword->clear();
    // Only an existing row gets the hint; for a new user storeControls always hashes the box, even
    // when it is empty.
    if (dbDevelopers->state() == DbDataset::State::Edit)
        txtPassword->setPlaceholderText(tr("(unchanged)"));
    cmbDefaultProject->setKeyValue(dbDevelopers->fieldByName(kDefaultProjectField).asInteger());
    // Kept so that save and storeControls can tell whether the checkbox was changed.
    loadedAdmin_ = dbDevelopers->fieldByName(kIsAdminField).asBoolean();
    cbAdministrator->setChecked(loadedAdmin_);
}

void TfrmEditDeveloper::storeControls() {
    const bool adding = dbDevelopers->state() == DbDataset::State::Insert;
    dbDevelopers->fieldByName(kLoginField).setAsString(txtLogin->text());
    dbDevelopers->fieldByName(kNameField).setAsString(txtName->text());
    // An empty box while editing keeps the stored password.
    if (adding || !txtPassword->text().isEmpty())
        dbDevelopers->fieldByName(kPasswordField).setAsString(hashPassword(txtPassword->text()));
    DbField& project = dbDevelopers->fieldByName(kDefaultProjectField);
    // Key 0 is the empty first item and stores null; a field that is already null is left as it
    // is.
    if (const int key = cmbDefaultProject->keyValue(); key != 0)
        project.setAsInteger(key);
    else if (!project.isNull())
        project.clear();
    // Only an administrator changes the flag; untouched, it stays as stored
    // (an empty value stays empty).
    const bool admin = cbAdministrator->isChecked();
    DbField& isAdmin = dbDevelopers->fieldByName(kIsAdminField);
    // When adding, the field is always written: false unless an administrator ticked the box.
    if (adding)
        isAdmin.setAsBoolean(admin && dmGlobals->CurrentUserIsAdmin);
    else if (dmGlobals->CurrentUserIsAdmin && admin != loadedAdmin_)
        isAdmin.setAsBoolean(admin);
}

void TfrmEditDeveloper::btnOKClick() {
    save(false);
}

void TfrmEditDeveloper::save(bool overwrite) {
    if (txtLogin->text().trimmed().isEmpty()) {
        Msg::information(this, tr("You must specify a Login for this user."));
        txtLogin->setFocus();
        return;
    }
    if (txtName->text().trimmed().isEmpty()) {
        Msg::information(this, tr("You must specify a Name for this user."));
        txtName->setFocus();
        return;
    }
    const bool adding = dbDevelopers->state() == DbDataset::State::Insert;
    const int developerID = adding ? 0 : dbDevelopers->fieldByName(kIdField).asInteger();
    // The flag as it will be stored: only an administrator changes it.
    const bool admin = dmGlobals->CurrentUserIsAdmin ? cbAdministrator->isChecked()
                       : adding                      ? false
                                                     : loadedAdmin_;
    DbConnection& conn = dbDevelopers->connection();
    QString refusal;
    QWidget* refused = nullptr;
    bool othersChanged = false;
    try {
        // The checks and the save in one write, so another copy of the program
        // cannot take the login name or the last administrator, or change the
        // user, in between.
        DbConnection::Transaction tx(conn);
        // Skipped when adding, as there is no earlier copy to compare, and when overwrite is true
        // because the user already chose to overwrite.
        othersChanged = !adding && !overwrite && opened_.changedIn(conn);
        if (!othersChanged) {
            refusal = refuseLoginName(conn, developerID, txtLogin->text());
            // The login check comes first, and the administrator check runs only when the login
            // passes, so at most one refusal is shown.
            if (!refusal.isEmpty()) {
                refused = txtLogin;
            } else {
                refusal = refuseAdministratorChange(conn, developerID, admin);
                if (!refusal.isEmpty())
                    refused = cbAdministrator;
            }
            // On a refusal tx leaves its scope without commit(), and the row stays pending for
            // another try.
            if (!refused) {
                storeControls();
                dbDevelopers->post();
                tx.commit();
            }
        }
    } catch (...) {
        // A failed save (a row locked elsewhere) keeps the dialog open on the pending row.
        ErrorHandling::handleUnexpected(std::current_exception());
        return;
    }
    if (othersChanged) {
        // Asked with the lock released, so other copies do not wait on the user.
        if (overwriteOthersChanges())
            save(true);
        return;
    }
    // Focus goes to the control whose value was refused: the login box or the administrator
    // checkbox.
    if (refused) {
        Msg::information(this, refusal);
        refused->setFocus();
        return;
    }
    accept();
}

namespace {
// Records the row's ID and its five edited fields as they stand now; opened_.changedIn later
// compares the stored row against this.
RowSnapshot developerSnapshot(DbTable& developers) {
    return RowSnapshot::of(
        developers, QStringLiteral("Developers"), kIdField,
        {kLoginField, kNameField, kPasswordField, kDefaultProjectField, kIsAdminField});
}
} // namespace

bool TfrmEditDeveloper::beginEdit(int developerID) {
    // An unknown ID leaves the table out of edit state, and the dialog is never shown.
    if (!dbDevelopers->locate(kIdField, developerID))
        return false;
    dbDevelopers->edit();
    opened_ = developerSnapshot(*dbDevelopers);
    loadRecord();
    return true;
}

bool TfrmEditDeveloper::overwriteOthersChanges() {
    // Any result but 0 or 1, including 2 for Back to editing, keeps the user's input and saves
    // nothing.
    const int chosen =
        Msg::choose(this, QStringLiteral("Pelloran"), changedByOthersQuestion(tr("This user")),
                    {tr("Overwrite"), tr("Reload"), tr("Back to editing")}, 2);
    if (chosen == 0)
        return true;
    if (chosen == 1) {
        // Start again from what is stored now.
        dbDevelopers->cancel();
        dbDevelopers->edit();
        opened_ = developerSnapshot(*dbDevelopers);
        loadRecord();
    }
    return false;
}

void TfrmEditDeveloper::btnCancelClick() {
    reject();
}

void TfrmEditDeveloper::reject() {
    // dbDevelopers is set only in FormCreate, hence the check. Esc also ends here, so every close
    // other than a successful save discards the pending row.
    if (dbDevelopers)
        dbDevelopers->cancel();
    QDialog::reject();
}

int AddDeveloper(QWidget* parent) {
    TfrmEditDeveloper dialog(parent);
    dialog.setWindowTitle(TfrmEditDeveloper::tr("Add User"));
    // append puts the table in insert state before loadRecord, so the password box gets no
    // (unchanged) hint.
    dialog.dbDevelopers->append();
    dialog.loadRecord();
    if (dialog.exec() != QDialog::Accepted)
        return 0;
    // Read after post, so this is the new row's ID; a cancelled dialog returns 0 above.
    return dialog.dbDevelopers->fieldByName(kIdField).asInteger();
}

void EditDeveloper(int developerID, QWidget* parent) {
    TfrmEditDeveloper dialog(parent);
    if (dialog.beginEdit(developerID))
        dialog.exec();
}
