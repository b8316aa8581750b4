/*
 * Dialog in which the signed-in user changes their own password, with three password boxes, OK and
 * Cancel. OK first checks that the two new entries match, then passes the old and new password to
 * changeOwnPassword for the current user on the global connection. The dialog closes as accepted
 * only when that call returns true. changeMyPassword runs the dialog modally and reports whether
 * the password was changed.
 */
#include "users/ChangePassword.h"

#include "data/EditRules.h"
#include "data/GlobalData.h"
#include "data/Passwords.h"
#include "widgets/DialogFlags.h"
#include "widgets/ErrorHandling.h"
#include "widgets/MessageBoxes.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
constexpr int kClientWidth = 295;
constexpr int kClientHeight = 114;
} // namespace

ChangePasswordDialog::ChangePasswordDialog(QWidget* parent)
    : QDialog(parent, kFixedDialogFlags) {
    setObjectName(QStringLiteral("dlgChangePassword"));
    setWindowTitle(tr("Change My Password"));
    setFixedSize(kClientWidth, kClientHeight);

    // label and box are references to the member pointers, so each call fills in the dialog's own
    // fields; the buddy lets the caption's & shortcut move focus to its box.
    const auto row = [this](QLabel*& label, QLineEdit*& box, const QString& caption, int y,
                            const char* name) {
        box = new QLineEdit(this);
        box->setObjectName(QString::fromLatin1(name));
        box->setEchoMode(QLineEdit::Password);
        // As in the user editor: typing stops at the field's width.
        box->setMaxLength(kPasswordWidth);
        box->setGeometry(124, y, 163, 21);
        label = new QLabel(caption, this);
        label->setGeometry(8, y + 3, 112, 17);
        label->setBuddy(box);
    };
    row(labOldPassword, txtOldPassword, tr("&Old password:"), 8, "txtOldPassword");
    row(labNewPassword, txtNewPassword, tr("&New password:"), 35, "txtNewPassword");
    row(labConfirmPassword, txtConfirmPassword, tr("&Confirm new password:"), 62,
        "txtConfirmPassword");

    btnOK = new QPushButton(tr("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setGeometry(131, 87, 75, 25);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(tr("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Not auto-default, so Enter in any box still presses OK.
    btnCancel->setAutoDefault(false);
    btnCancel->setGeometry(212, 87, 75, 25);

    connect(btnOK, &QPushButton::clicked, this,
            [this] { ErrorHandling::guarded([this] { okClicked(); }); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    txtOldPassword->setFocus();
}

ChangePasswordDialog::~ChangePasswordDialog() = default;

void ChangePasswordDialog::okClicked() {
    // On a mismatch both new boxes are cleared and the old password is left as typed, so only the
    // new one has to be entered again.
    if (txtNewPassword->text() != txtConfirmPassword->text()) {
        Msg::error(this, tr("The passwords do not match. Please reenter the password "
                            "and confirm."));
        txtNewPassword->clear();
        txtConfirmPassword->clear();
        txtNewPassword->setFocus();
        return;
    }
    // A false result is taken to mean a wrong old password: the dialog stays open with only that
    // box cleared.
    if (!changeOwnPassword(dmGlobals->Connection(), dmGlobals->CurrentUserID,
                           txtOldPassword->text(), txtNewPassword->text())) {
        Msg::information(this, tr("The old password is not correct."));
        txtOldPassword->clear();
        txtOldPassword->setFocus();
        return;
    }
    accept();
}

bool changeMyPassword(QWidget* parent) {
    ChangePasswordDialog dialog(parent);
    return dialog.exec() == QDialog::Accepted;
}
