// The user dialog and the user administration commands, driven through their
// own event loops: who may add, edit and delete users, what the dialog stores
// (passwords as hashes only), its two validation messages and the last user.
#include "users/EditDeveloper.h"
#include "users/UserAdmin.h"

#include "UsersFixture.h"
#include "widgets/LookupCombo.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>

namespace {
// The tests compare these with the exact text the dialogs show, so any change of wording in the
// application has to be made here too.
const QString kLoginMissing = QStringLiteral("You must specify a Login for this user.");
const QString kNameMissing = QStringLiteral("You must specify a Name for this user.");
const QString kOnlyUser = QStringLiteral("You cannot delete the only user.");
const QString kConfirmDelete = QStringLiteral("Are you sure you want to delete this user?");
const QString kLastAdminDemoted = QStringLiteral(
    "This user is the last administrator. Make another user an administrator before removing "
    "this one's administrator rights.");
const QString kLastAdminDeleted = QStringLiteral(
    "You cannot delete the last administrator. Make another user an administrator first.");
// The typed login is quoted as entered, e.g. "BOB", not the stored login it clashes with.
QString loginTaken(const QString& login) {
    return QStringLiteral("Another user already has the login name \"") + login +
           QStringLiteral("\". Please choose another login name.");
}

// A snapshot of one Developers row. found stays false when the id is not in the table; adminNull
// tells a null IsAdmin apart from a stored false.
struct StoredUser {
    bool found = false;
    QString login, name, passwordHash;
    int defaultProject = 0;
    bool adminNull = true;
    bool admin = false;
};
} // namespace

class TestEditDeveloper : public QObject {
    Q_OBJECT
private slots:
    // Set once for the whole run, before any case hashes a password.
    void initTestCase() { setFastPasswordHashingForTests(true); }
    void init();
    // Answers a case queued but never used are dropped so they cannot answer the next case's
    // message. The owner widget goes before the fixture.
    void cleanup() {
        drainMessageAnswers();
        owner.reset();
        data.reset();
    }

    void administration_data();
    void administration();
    void validation_data();
    void validation();
    void addStoresTypedValuesWithinFieldWidths();
    void cancelAddsNothing();
    void passwordOnEdit_data();
    void passwordOnEdit();
    void editUnknownUserShowsNothing();
    void deleteOnlyUser();
    void deleteAsksFirst_data();
    void deleteAsksFirst();
    void refusedSaves_data();
    void refusedSaves();
    void deleteLastAdministrator();
    void changedMeanwhile_data();
    void changedMeanwhile();

private:
    int addUser(const QString& login, const QString& name, const QString& password, bool admin);
    int projectNamed(const QString& name);
    StoredUser stored(int developerID);
    // init adds two users, so a count of 2 means a case stored no new user.
    int userCount() { return data->table(QStringLiteral("Developers"))->recordCount(); }
    // Writes the fixture's globals, which decide what UserAdmin and the user dialog allow, without
    // going through a login.
    void logIn(int id, bool admin) {
        data->globals->CurrentUserID = id;
        data->globals->CurrentUserIsAdmin = admin;
    }

    std::unique_ptr<UsersFixture> data;
    // Parent widget for the UserAdmin objects the cases create.
    std::unique_ptr<QWidget> owner;
    int adminID = 0;
    int bobID = 0;
    int projectID = 0;
};

// Appends through the shared dbUsers table and stores only hashPassword's result. It returns the
// id the table holds after post, which is the new row's id.
int TestEditDeveloper::addUser(const QString& login, const QString& name, const QString& password,
                               bool admin) {
    DbTable* users = data->globals->dbUsers;
    users->append();
    users->fieldByName(QStringLiteral("LoginName")).setAsString(login);
    users->fieldByName(QStringLiteral("Name")).setAsString(name);
    users->fieldByName(QStringLiteral("Password")).setAsString(hashPassword(password));
    users->fieldByName(QStringLiteral("IsAdmin")).setAsBoolean(admin);
    users->post();
    return users->fieldByName(QStringLiteral("Developer ID")).asInteger();
}

// Appends a project and returns its id after post; validation uses it as a default project.
int TestEditDeveloper::projectNamed(const QString& name) {
    auto projects = data->table(QStringLiteral("Projects"));
    projects->append();
    projects->fieldByName(QStringLiteral("Name")).setAsString(name);
    projects->post();
    return projects->fieldByName(QStringLiteral("Project ID")).asInteger();
}

// Uses a separate table from the fixture rather than the shared dbUsers list, so it shows what was
// stored without moving that list's current row.
StoredUser TestEditDeveloper::stored(int developerID) {
    StoredUser u;
    auto users = data->table(QStringLiteral("Developers"));
    if (!users->locate(QStringLiteral("Developer ID"), developerID))
        return u;
    u.found = true;
    u.login = users->fieldByName(QStringLiteral("LoginName")).asString();
    u.name = users->fieldByName(QStringLiteral("Name")).asString();
    u.passwordHash = users->fieldByName(QStringLiteral("Password")).asString();
    u.defaultProject = users->fieldByName(QStringLiteral("Default Project ID")).asInteger();
    u.adminNull = users->fieldByName(QStringLiteral("IsAdmin")).isNull();
    u.admin = users->fieldByName(QStringLiteral("IsAdmin")).asBoolean();
    return u;
}

// Every case starts from the same data: an administrator "admin", a plain user "bob", one project
// "Apollo", and the administrator logged in.
void TestEditDeveloper::init() {
    data = std::make_unique<UsersFixture>();
    owner = std::make_unique<QWidget>();
    adminID = addUser(QStringLiteral("admin"), QStringLiteral("Administrator"),
                      QStringLiteral("secret"), true);
    bobID =
        addUser(QStringLiteral("bob"), QStringLiteral("Bob Jones"), QStringLiteral("bobpw"), false);
    projectID = projectNamed(QStringLiteral("Apollo"));
    logIn(adminID, true);
}

void TestEditDeveloper::administration_data() {
    QTest::addColumn<bool>("isAdmin");
    QTest::addColumn<bool>("mayEditAndDelete");
    QTest::addColumn<bool>("adminBoxEnabled");
    QTest::addColumn<bool>("newUserIsAdmin"); // after ticking the box when it can be ticked

    // A plain user's click on the disabled box leaves the new user without the flag.
    QTest::newRow("administrator") << true << true << true << true;
    QTest::newRow("other user") << false << false << false << false;
}

// Anyone adds users; only administrators edit, delete, or hand out the flag.
void TestEditDeveloper::administration() {
    QFETCH(bool, isAdmin);
    QFETCH(bool, mayEditAndDelete);
    QFETCH(bool, adminBoxEnabled);
    QFETCH(bool, newUserIsAdmin);
    // Logs in as the administrator or as bob, to match the row.
    logIn(isAdmin ? adminID : bobID, isAdmin);

    UserAdmin admin(owner.get());
    // Adding is open to everyone; editing and deleting follow the admin flag.
    QVERIFY(admin.actAddUser->isEnabled());
    QCOMPARE(admin.actEditUser->isEnabled(), mayEditAndDelete);
    QCOMPARE(admin.actDeleteUser->isEnabled(), mayEditAndDelete);
    const QList<QAction*> menu = admin.popUsers->actions();
    QCOMPARE(menu.size(), 4);
    QCOMPARE(menu[0], admin.actAddUser);
    QCOMPARE(menu[1], admin.actEditUser);
    QVERIFY(menu[2]->isSeparator());
    QCOMPARE(menu[3], admin.actDeleteUser);

    QSignalSpy changed(&admin, &UserAdmin::usersChanged);
    // Starts opposite to the expected value, so the comparison after the dialog fails unless the
    // dialog lambda ran and read the box.
    bool boxEnabled = !adminBoxEnabled;
    // The first lambda opens the modal dialog through the command. The second works on that dialog
    // while it is open, and its result here is the new user's id.
    const int newID = driveModal<TfrmEditDeveloper, int>(
        [&] { return admin.btnAddUserClick(); },
        [&](TfrmEditDeveloper* dlg) {
            QCOMPARE(dlg->windowTitle(), QStringLiteral("Add User"));
            boxEnabled = dlg->cbAdministrator->isEnabled();
            // When the box is disabled for a plain user, the click leaves it unticked.
            QTest::mouseClick(dlg->cbAdministrator, Qt::LeftButton);
            QTest::keyClicks(dlg->txtLogin, QStringLiteral("carol"));
            QTest::keyClicks(dlg->txtName, QStringLiteral("Carol King"));
            QTest::keyClicks(dlg->txtPassword, QStringLiteral("carolpw"));
            QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
        });
    QCOMPARE(boxEnabled, adminBoxEnabled);
    QVERIFY(newID != 0);
    QCOMPARE(stored(newID).admin, newUserIsAdmin);
    // Adding a user emits usersChanged exactly once.
    QCOMPARE(changed.size(), 1);
    // The shared list sees the new row.
    QVERIFY(data->globals->dbUsers->locate(QStringLiteral("Developer ID"), newID));

    // Edit through the command (as the double-click does): only administrators get a dialog.
    QVERIFY(data->globals->dbUsers->locate(QStringLiteral("Developer ID"), bobID));
    bool opened = false;
    // A zero timer fires once an event loop runs. When a dialog opens, it fires inside the
    // dialog's modal loop; otherwise it fires during the qWait below and finds no modal widget.
    QTimer::singleShot(0, [&] {
        if (auto* dlg = qobject_cast<TfrmEditDeveloper*>(QApplication::activeModalWidget())) {
            opened = true;
            QCOMPARE(dlg->txtLogin->text(), QStringLiteral("bob"));
            dlg->reject();
        }
    });
    admin.actEditUser->trigger();
    QTest::qWait(20); // lets the check run when no dialog was opened
    QCOMPARE(opened, mayEditAndDelete);

    // Delete through the command: others cannot even be asked.
    Msg::pushAnswer(Msg::Answer::No);
    admin.actDeleteUser->trigger();
    const QList<Msg::Shown> shown = Msg::takeShown();
    QCOMPARE(shown.size(), mayEditAndDelete ? 1 : 0);
    drainMessageAnswers();
    // bob remains in both rows: the administrator answered No and a plain user was refused.
    QVERIFY(stored(bobID).found);
}

void TestEditDeveloper::validation_data() {
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("focusOnLogin");

    // A login of blanks counts as missing, and the login is checked before the name, so with both
    // empty only the login message appears.
    QTest::newRow("empty login") << QString() << QStringLiteral("Dan") << kLoginMissing << true;
    QTest::newRow("blank login") << QStringLiteral("   ") << QStringLiteral("Dan") << kLoginMissing
                                 << true;
    QTest::newRow("both empty") << QString() << QString() << kLoginMissing << true;
    QTest::newRow("empty name") << QStringLiteral("dan") << QString() << kNameMissing << false;
    QTest::newRow("blank name") << QStringLiteral("dan") << QStringLiteral("  ") << kNameMissing
                                << false;
}

void TestEditDeveloper::validation() {
    QFETCH(QString, login);
    QFETCH(QString, name);
    QFETCH(QString, message);
    QFETCH(bool, focusOnLogin);

    bool stayedOpen = false;
    bool focusRight = false;
    const int id = driveModal<TfrmEditDeveloper, int>(
        [] { return AddDeveloper(); },
        [&](TfrmEditDeveloper* dlg) {
            QTest::keyClicks(dlg->txtLogin, login);
            QTest::keyClicks(dlg->txtName, name);
            // Focus is moved elsewhere first, so the focus check proves the dialog put the cursor
            // back on the box at fault.
            dlg->txtPassword->setFocus();
            // Answers the information message, so the click returns while the dialog is still
            // open.
            Msg::pushAnswer(Msg::Answer::Ok);
            QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
            // Read inside the dialog lambda, while the refused dialog is still on screen.
            stayedOpen = dlg->isVisible();
            focusRight =
                QApplication::focusWidget() == (focusOnLogin ? dlg->txtLogin : dlg->txtName);
        });
    QVERIFY(stayedOpen);
    QVERIFY(focusRight);
    const QList<Msg::Shown> shown = Msg::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].kind, Msg::Kind::Information);
    QCOMPARE(shown[0].text, message);
    QCOMPARE(id, 0);
    QCOMPARE(userCount(), 2);
}

// Values are stored as typed (no trimming, no case change); typing stops at
// the field widths; the password is stored only as a hash.
void TestEditDeveloper::addStoresTypedValuesWithinFieldWidths() {
    // Ten characters longer than the stored name, which is cut at 50.
    const QString longName = QString(60, u'n');
    const int id = driveModal<TfrmEditDeveloper, int>(
        [] { return AddDeveloper(); },
        [&](TfrmEditDeveloper* dlg) {
            // The leading blank is kept as typed. Together with the 30 x typed later, the login
            // stops at 20 characters: 4 for " Bob", then 16 x.
            QTest::keyClicks(dlg->txtLogin, QStringLiteral(" Bob"));
            QTest::keyClicks(dlg->txtName, longName);
            // 35 characters typed, but only 30 reach the stored hash, as passwordMatches shows
            // below.
            QTest::keyClicks(dlg->txtPassword, QString(35, u'p'));
            QTest::keyClicks(dlg->txtLogin, QString(30, u'x'));
            dlg->cmbDefaultProject->setKeyValue(projectID);
            QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
        });
    QVERIFY(id != 0);
    const StoredUser u = stored(id);
    QCOMPARE(u.login, QStringLiteral(" Bob") + QString(16, u'x'));
    QCOMPARE(u.name, QString(50, u'n'));
    QCOMPARE(u.defaultProject, projectID);
    // The untouched box is stored as false, not as null.
    QVERIFY(!u.adminNull);
    QVERIFY(!u.admin);
    QVERIFY(u.passwordHash != QString(30, u'p'));
    QVERIFY(passwordMatches(u.passwordHash, QString(30, u'p')));
    QCOMPARE(userCount(), 3);
}

void TestEditDeveloper::cancelAddsNothing() {
    // Runs once with the Cancel button and once with Escape; neither stores the typed user.
    for (const bool byEscape : {false, true}) {
        const int id = driveModal<TfrmEditDeveloper, int>(
            [] { return AddDeveloper(); },
            [&](TfrmEditDeveloper* dlg) {
                QTest::keyClicks(dlg->txtLogin, QStringLiteral("erin"));
                QTest::keyClicks(dlg->txtName, QStringLiteral("Erin"));
                if (byEscape)
                    QTest::keyClick(dlg, Qt::Key_Escape);
                else
                    QTest::mouseClick(dlg->btnCancel, Qt::LeftButton);
            });
        QCOMPARE(id, 0);
        QCOMPARE(userCount(), 2);
    }
}

void TestEditDeveloper::passwordOnEdit_data() {
    QTest::addColumn<QString>("typed");
    QTest::newRow("left empty keeps the password") << QString();
    QTest::newRow("typed replaces it") << QStringLiteral("n3w pass");
}

void TestEditDeveloper::passwordOnEdit() {
    QFETCH(QString, typed);
    const StoredUser before = stored(bobID);

    bool boxStartedEmpty = false;
    driveModal<TfrmEditDeveloper, int>(
        [&] {
            // The edit command returns nothing, so the lambda supplies 0 for driveModal.
            EditDeveloper(bobID);
            return 0;
        },
        [&](TfrmEditDeveloper* dlg) {
            QCOMPARE(dlg->windowTitle(), QStringLiteral("Edit User"));
            QCOMPARE(dlg->txtName->text(), QStringLiteral("Bob Jones"));
            // The password box starts empty on edit: the stored hash is never put in it.
            boxStartedEmpty = dlg->txtPassword->text().isEmpty();
            dlg->txtName->clear();
            QTest::keyClicks(dlg->txtName, QStringLiteral("Robert Jones"));
            QTest::keyClicks(dlg->txtPassword, typed);
            QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
        });
    QVERIFY(boxStartedEmpty);
    const StoredUser after = stored(bobID);
    QCOMPARE(after.name, QStringLiteral("Robert Jones"));
    QCOMPARE(after.login, QStringLiteral("bob"));
    QVERIFY(!after.admin);
    // Empty input keeps the stored hash as it was. A typed password stores a new hash that matches
    // it and no longer matches bob's old password.
    if (typed.isEmpty()) {
        QCOMPARE(after.passwordHash, before.passwordHash);
    } else {
        QVERIFY(after.passwordHash != typed);
        QVERIFY(passwordMatches(after.passwordHash, typed));
        QVERIFY(!passwordMatches(after.passwordHash, QStringLiteral("bobpw")));
    }
}

void TestEditDeveloper::editUnknownUserShowsNothing() {
    bool opened = false;
    // Records whether any modal widget is up when the zero timer fires during the qWait.
    QTimer::singleShot(0, [&] { opened = QApplication::activeModalWidget() != nullptr; });
    // No developer has id 9999, so no dialog may open.
    EditDeveloper(9999);
    QTest::qWait(20);
    QVERIFY(!opened);
}

void TestEditDeveloper::deleteOnlyUser() {
    // Removes bob through the shared list, leaving the administrator as the only user; first()
    // moves the list back onto that remaining row.
    data->globals->dbUsers->locate(QStringLiteral("Developer ID"), bobID);
    data->globals->dbUsers->deleteRecord();
    QCOMPARE(userCount(), 1);
    data->globals->dbUsers->first();

    UserAdmin admin(owner.get());
    Msg::pushAnswer(Msg::Answer::Ok);
    // Returns false when the delete is refused; the queued Ok answers the refusal message.
    QVERIFY(!admin.btnDeleteUserClick());
    const QList<Msg::Shown> shown = Msg::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].kind, Msg::Kind::Information);
    QCOMPARE(shown[0].text, kOnlyUser);
    QCOMPARE(userCount(), 1);
}

void TestEditDeveloper::deleteAsksFirst_data() {
    QTest::addColumn<bool>("yes");
    QTest::newRow("Yes deletes") << true;
    QTest::newRow("No keeps") << false;
}

void TestEditDeveloper::deleteAsksFirst() {
    QFETCH(bool, yes);
    // The delete acts on the shared list's current row, so bob is located first.
    QVERIFY(data->globals->dbUsers->locate(QStringLiteral("Developer ID"), bobID));
    UserAdmin admin(owner.get());
    QSignalSpy changed(&admin, &UserAdmin::usersChanged);
    Msg::pushAnswer(yes ? Msg::Answer::Yes : Msg::Answer::No);
    // The return value reports whether a user was deleted, here matching the answer given.
    QCOMPARE(admin.btnDeleteUserClick(), yes);
    const QList<Msg::Shown> shown = Msg::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].kind, Msg::Kind::Confirm);
    QCOMPARE(shown[0].text, kConfirmDelete);
    QCOMPARE(stored(bobID).found, !yes);
    QVERIFY(stored(adminID).found);
    // usersChanged fires only when a user was really deleted.
    QCOMPARE(changed.size(), yes ? 1 : 0);
}

void TestEditDeveloper::refusedSaves_data() {
    QTest::addColumn<QString>("who"); // "new", "bob" or "admin"
    QTest::addColumn<QString>("login");
    QTest::addColumn<bool>("untickAdmin");
    QTest::addColumn<QString>("message"); // empty: saved
    // Logins clash regardless of case and trailing blanks: "BOB" and "bob " both match bob, while
    // the message quotes the login as typed after the trailing blank is dropped. Renaming bob to
    // his own login in another case is allowed, and the only administrator cannot untick his own
    // flag.
    QTest::newRow("new user: another's name, other case") << "new"
                                                          << "BOB" << false << loginTaken("BOB");
    QTest::newRow("new user: another's name, trailing blank")
        << "new"
        << "bob " << false << loginTaken("bob");
    QTest::newRow("rename onto another user") << "bob"
                                              << "Admin" << false << loginTaken("Admin");
    QTest::newRow("own name in other case") << "bob"
                                            << "BOB" << false << "";
    QTest::newRow("last administrator gives up the flag") << "admin"
                                                          << "admin" << true << kLastAdminDemoted;
}

// A refused save says why, keeps the dialog open on the box at fault and
// stores nothing.
void TestEditDeveloper::refusedSaves() {
    QFETCH(QString, who);
    QFETCH(QString, login);
    QFETCH(bool, untickAdmin);
    QFETCH(QString, message);
    // "new" maps to 0, which means the dialog adds a user rather than editing one.
    const int id = who == u"bob" ? bobID : who == u"admin" ? adminID : 0;
    const StoredUser before = stored(id);
    bool stayedOpen = false;
    QWidget* focused = nullptr;
    QWidget* expectedFocus = nullptr;
    driveModal<TfrmEditDeveloper, int>(
        [&] {
            // Adds a user when id is 0, otherwise edits the existing one.
            if (id == 0)
                return AddDeveloper();
            EditDeveloper(id);
            return 0;
        },
        [&](TfrmEditDeveloper* dlg) {
            dlg->txtLogin->clear();
            QTest::keyClicks(dlg->txtLogin, login);
            // A new user also gets a name, so the login check is the only thing that can refuse
            // the save.
            if (id == 0)
                QTest::keyClicks(dlg->txtName, QStringLiteral("Someone"));
            if (untickAdmin)
                dlg->cbAdministrator->setChecked(false);
            // Answers a refusal message; when the save succeeds nothing uses it and it is drained
            // below.
            Msg::pushAnswer(Msg::Answer::Ok);
            QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
            stayedOpen = dlg->isVisible();
            focused = QApplication::focusWidget();
            // A refused demotion puts focus on the administrator box; a login clash puts it on the
            // login box.
            expectedFocus = untickAdmin ? static_cast<QWidget*>(dlg->cbAdministrator)
                                        : static_cast<QWidget*>(dlg->txtLogin);
        });
    const QList<Msg::Shown> shown = Msg::takeShown();
    drainMessageAnswers(); // the answer a saved dialog did not need
    if (message.isEmpty()) {
        QVERIFY(shown.isEmpty());
        QVERIFY(!stayedOpen);
        // The save keeps the login as typed, e.g. "BOB" for bob himself.
        QCOMPARE(stored(id).login, login);
        return;
    }
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].kind, Msg::Kind::Information);
    QCOMPARE(shown[0].text, message);
    QVERIFY(stayedOpen);
    QCOMPARE(focused, expectedFocus);
    QCOMPARE(userCount(), 2);
    // Only edits have a stored row to compare: its login and flag must be unchanged.
    if (id != 0) {
        QCOMPARE(stored(id).login, before.login);
        QCOMPARE(stored(id).admin, before.admin);
    }
}

void TestEditDeveloper::deleteLastAdministrator() {
    QVERIFY(data->globals->dbUsers->locate(QStringLiteral("Developer ID"), adminID));
    UserAdmin admin(owner.get());
    Msg::pushAnswer(Msg::Answer::Ok);
    // Refused with only the information message, before any confirmation is asked.
    QVERIFY(!admin.btnDeleteUserClick());
    const QList<Msg::Shown> shown = Msg::takeShown();
    QCOMPARE(shown.size(), 1); // refused before anything is asked
    QCOMPARE(shown[0].kind, Msg::Kind::Information);
    QCOMPARE(shown[0].text, kLastAdminDeleted);
    QVERIFY(stored(adminID).found);
    // With a second administrator the first may go.
    QVERIFY(data->globals->dbUsers->locate(QStringLiteral("Developer ID"), bobID));
    // bob is made an administrator through the shared list, so admin is no longer the last one.
    data->globals->dbUsers->edit();
    data->globals->dbUsers->fieldByName(QStringLiteral("IsAdmin")).setAsBoolean(true);
    data->globals->dbUsers->post();
    // The shared list's current row is moved back to admin, the user to delete.
    QVERIFY(data->globals->dbUsers->locate(QStringLiteral("Developer ID"), adminID));
    Msg::pushAnswer(Msg::Answer::Yes);
    QVERIFY(admin.btnDeleteUserClick());
    // This time the one message shown is the delete confirmation.
    QCOMPARE(Msg::takeShown().size(), 1);
    QVERIFY(!stored(adminID).found);
}

// Someone else changes the user while the dialog holds it open: the save
// asks first, and overwriting goes through the same checks as any save.
void TestEditDeveloper::changedMeanwhile_data() {
    // The index of the button chosen in the question: 0 overwrites, 1 reloads, 2 goes back to
    // editing.
    QTest::addColumn<int>("choice");
    QTest::addColumn<bool>("open");         // the dialog still open after OK
    QTest::addColumn<QString>("shownName"); // in the name box after OK
    QTest::addColumn<QString>("storedName");
    QTest::addColumn<QString>("storedLogin");
    QTest::newRow("overwrite: all of mine") << 0 << false << "Robert Jones"
                                            << "Robert Jones"
                                            << "bob";
    QTest::newRow("reload: theirs shown") << 1 << true << "Bobby Other"
                                          << "Bobby Other"
                                          << "bobby";
    QTest::newRow("back to editing: my input kept") << 2 << true << "Robert Jones"
                                                    << "Bobby Other"
                                                    << "bobby";
}

void TestEditDeveloper::changedMeanwhile() {
    QFETCH(int, choice);
    QFETCH(bool, open);
    QFETCH(QString, shownName);
    QFETCH(QString, storedName);
    QFETCH(QString, storedLogin);
    bool stillOpen = false;
    QString shown;
    driveModal<TfrmEditDeveloper, int>(
        [&] {
            EditDeveloper(bobID);
            return 0;
        },
        [&](TfrmEditDeveloper* dlg) {
            dlg->txtName->clear();
            QTest::keyClicks(dlg->txtName, QStringLiteral("Robert Jones"));
            // Changes bob's name and login through the global connection while the dialog still
            // holds the old values.
            data->globals->Connection().execute(
                QStringLiteral(R"(update developers set "Name" = 'Bobby Other',
"LoginName" = 'bobby' where "Developer ID" = ?)"),
                {bobID});
            // Queues the button to choose in the question the save asks.
            Msg::pushChoice(choice);
            QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
            stillOpen = dlg->isVisible();
            shown = dlg->txtName->text();
        });
    QCOMPARE(stillOpen, open);
    QCOMPARE(shown, shownName);
    const QList<Msg::Shown> asked = Msg::takeShown();
    QCOMPARE(asked.size(), 1);
    // The question is asked exactly once in each row.
    QCOMPARE(asked[0].text, QStringLiteral("This user was changed by someone else since you "
                                           "opened it. Overwrite their changes, or reload?"));
    const StoredUser after = stored(bobID);
    // Overwriting stores all of the dialog's values, including bob's old login. Reloading shows
    // and keeps the other change, and going back to editing stores nothing.
    QCOMPARE(after.name, storedName);
    QCOMPARE(after.login, storedLogin);
}

// Uses QTEST_MAIN's own application setup, where the first file writes its main by hand.
QTEST_MAIN(TestEditDeveloper)
#include "tst_editdeveloper.moc"
