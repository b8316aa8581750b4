/*
 * Asks the user for a server connection URI and copies the data folder's rows to that server. The
 * answer comes from the test prompt when one is installed, otherwise from an input dialog. A
 * cancelled prompt ends the command silently, and a blank answer is reported as an error. A copy
 * that throws the data layer's error type shows that error's message, and a successful copy shows
 * the summary of the row counts.
 */
#include "schedule/ServerCopyCommands.h"

#include "data/Errors.h"
#include "data/ServerCopy.h"
#include "widgets/MessageBoxes.h"
#include "widgets/WaitCursor.h"

#include <QCoreApplication>
#include <QInputDialog>
#include <QLineEdit>

namespace ServerCopyCommands {
namespace {

// Function-local static: it starts as an empty function, which means the real dialog is used until
// a test installs a prompt.
UriPrompt& testPrompt() {
    static UriPrompt prompt;
    return prompt;
}

// Returns nullopt only when the user cancels; pressing OK on an empty field gives an empty string,
// which the caller rejects.
std::optional<QString> askForUri(QWidget* parent) {
    if (testPrompt())
        return testPrompt()(parent);
    bool ok = false;
    const QString uri = QInputDialog::getText(
        parent, QCoreApplication::translate("ServerCopyCommands", "Copy Data to Server"),
        QCoreApplication::translate(
            "ServerCopyCommands",
            "The connection URI of the server's empty database, for example\n"
            "postgresql://pelloran@db.example.org/pelloran?sslmode=verify-full"),
        QLineEdit::Normal, QString(), &ok);
    if (!ok)
        return std::nullopt;
    return uri;
}

} // namespace

void setUriPromptForTests(UriPrompt prompt) {
    // Assigning an empty function sends askForUri back to the input dialog.
    testPrompt() = std::move(prompt);
}

void copyDataToServer(QWidget* parent, const QString& dataFolder) {
    const std::optional<QString> answer = askForUri(parent);
    if (!answer)
        return;
    // Surrounding whitespace is dropped, so an answer of only spaces counts as empty.
    const QString uri = answer->trimmed();
    if (uri.isEmpty()) {
        Msg::error(parent, QCoreApplication::translate(
                               "ServerCopyCommands",
                               "Enter the connection URI of the server to copy the data to."));
        return;
    }
    ServerCopy::Counts counts;
    try {
        // The wait cursor lives only inside the try block, so it is gone before either message box
        // appears.
        const WaitCursor wait;
        counts = ServerCopy::copyFolderToServer(dataFolder, uri);
    } catch (const PelloranError& e) {
        // Only the data layer's error type is caught here; the message says no rows were copied
        // and appends the error's own text.
        Msg::error(parent, QCoreApplication::translate(
                               "ServerCopyCommands",
                               "The data could not be copied to the server. No rows were "
                               "copied.\n\n%1")
                               .arg(e.message()));
        return;
    }
    Msg::information(parent,
                     QCoreApplication::translate(
                         "ServerCopyCommands",
                         "The data was copied to the server. Rows copied: %1.\n\n"
                         "Point every copy of Pelloran at the server to work there from now on.")
                         .arg(counts.summary()));
}

} // namespace ServerCopyCommands
