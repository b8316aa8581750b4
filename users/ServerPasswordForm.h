#pragma once
// The password prompt for a server that asks for one when neither the
// connection string, ~/.pgpass nor PGPASSWORD gave it. Shown during start-up,
// before anyone has logged in to Pelloran itself.
#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

class TfrmServerPassword : public QDialog {
    Q_OBJECT
public:
    // `where`: the server's database, host and user (DbConnection::where()).
    explicit TfrmServerPassword(const QString& where, QWidget* parent = nullptr);
    ~TfrmServerPassword() override;

    QString password() const;

    QLabel* lblPrompt = nullptr;
    QLabel* lblServer = nullptr;
    QLabel* lblPassword = nullptr;
    QLineEdit* txtPassword = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
};

// Asks for the server's password; nullopt when the user cancelled.
std::optional<QString> askServerPassword(const QString& where, QWidget* parent = nullptr);
