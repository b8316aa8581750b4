#pragma once
// Tools > Copy Data to Server...: the window side of data/ServerCopy.h, for
// administrators moving their team from the data folder to a server.
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace ServerCopyCommands {

// Asks for the server's connection URI, copies every row of the data folder
// into that server's empty database with the busy cursor, and shows how many
// rows of each table it copied, or why nothing was copied.
void copyDataToServer(QWidget* parent, const QString& dataFolder);

// Test seam: answers the URI question instead of the dialog (nullopt: the
// user cancelled). An empty function brings the dialog back.
using UriPrompt = std::function<std::optional<QString>(QWidget* parent)>;
void setUriPromptForTests(UriPrompt prompt);

} // namespace ServerCopyCommands
