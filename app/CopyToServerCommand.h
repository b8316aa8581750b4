#pragma once
// "pelloran --copy-to-server URI": moves a team's data folder to a server's
// empty database without any window. Exit code 0 with the rows copied of each
// table on stdout; otherwise one line on stderr and the server left as it was.
#include <QString>
#include <QStringList>

struct CopyToServerRequest {
    bool asked = false; // --copy-to-server was given
    QString uri;        // a libpq connection URI or key/value string
    QString error;      // set when the option lacks its URI
};

// "--copy-to-server URI" or "--copy-to-server=URI" among `arguments` (the
// program's own name first).
CopyToServerRequest copyToServerRequest(const QStringList& arguments);

// Exit codes of the command.
inline constexpr int kCopyToServerDone = 0;
inline constexpr int kCopyToServerFailed = 1;
inline constexpr int kCopyToServerUsage = 2;

// Copies every row of `dataFolder` to the server `uri` names and returns the
// exit code; prints "Developers: 3, Projects: 2, ..." on success.
int runCopyToServerCommand(const QString& dataFolder, const QString& uri);
