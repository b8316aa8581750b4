/*
 * Builds a fixed-size password prompt that names the server on one line and takes the password in
 * a masked field. askServerPassword runs the prompt modally and hands back the typed text. OK is
 * the default button, so Enter accepts. Cancel and the dialog's usual escape and close paths
 * reject.
 */
#include "users/ServerPasswordForm.h"

#include "widgets/DialogFlags.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace {
constexpr int kClientWidth = 380;
constexpr int kClientHeight = 112;
} // namespace

TfrmServerPassword::TfrmServerPassword(const QString& where, QWidget* parent)
    : QDialog(parent, kFixedDialogFlags) {
    setObjectName(QStringLiteral("frmServerPassword"));
    setWindowTitle(tr("Server Password"));
    setFixedSize(kClientWidth, kClientHeight);

    lblPrompt = new QLabel(tr("The server that holds Pelloran's data asks for a password:"), this);
    lblPrompt->setObjectName(QStringLiteral("lblPrompt"));
    lblPrompt->setGeometry(8, 8, kClientWidth - 16, 17);
    // The server as the connection names it, never with a password.
    lblServer = new QLabel(this);
    lblServer->setObjectName(QStringLiteral("lblServer"));
    lblServer->setTextFormat(Qt::PlainText);
    lblServer->setGeometry(20, 28, kClientWidth - 28, 17);
    lblServer->setToolTip(where);
    // The label is 352 pixels wide (380 − 28), so a longer server text is cut in its middle to
    // fit, while the tooltip keeps the whole text.
    lblServer->setText(
        lblServer->fontMetrics().elidedText(where, Qt::ElideMiddle, lblServer->width()));

    lblPassword = new QLabel(tr("&Password:"), this);
    lblPassword->setObjectName(QStringLiteral("lblPassword"));
    lblPassword->setGeometry(8, 54, 70, 21);
    txtPassword = new QLineEdit(this);
    txtPassword->setObjectName(QStringLiteral("txtPassword"));
    txtPassword->setEchoMode(QLineEdit::Password);
    txtPassword->setGeometry(80, 54, kClientWidth - 88, 21);
    lblPassword->setBuddy(txtPassword);

    btnOK = new QPushButton(tr("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setGeometry(kClientWidth - 166, 82, 75, 25);
    // The default button, so Enter in the password field presses OK; Cancel is kept from becoming
    // the default when it takes focus.
    btnOK->setDefault(true);
    btnCancel = new QPushButton(tr("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    btnCancel->setGeometry(kClientWidth - 83, 82, 75, 25);

    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // No main window yet: the middle of the screen, as the login dialog.
    if (!parent) {
        // The fixed 380×112 rectangle is centred on the primary screen's available area; without a
        // primary screen Qt's default placement stays.
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect r(QPoint(), size());
            r.moveCenter(screen->availableGeometry().center());
            move(r.topLeft());
        }
    }
    txtPassword->setFocus();
}

TfrmServerPassword::~TfrmServerPassword() = default;

QString TfrmServerPassword::password() const {
    return txtPassword->text();
}

std::optional<QString> askServerPassword(const QString& where, QWidget* parent) {
    TfrmServerPassword dialog(where, parent);
    // Anything but Accepted, Cancel included, gives nullopt; an accepted empty field gives an
    // empty string, which is not nullopt.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.password();
}
