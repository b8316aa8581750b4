#pragma once
// "pelloran --backup FILE": a backup of the data folder without any window,
// for a nightly job. Exit code 0 only when the archive was written and read
// back as a restore would read it; otherwise one line on stderr.
#include <QString>
#include <QStringList>

struct BackupRequest {
    bool asked = false; // --backup was given
    QString archive;    // absolute
    QString error;      // set when the option lacks its file
};

// "--backup FILE" or "--backup=FILE" among `arguments` (the program's own
// name first); a relative file is taken from the current folder.
BackupRequest backupRequest(const QStringList& arguments);

// Exit codes of the command.
inline constexpr int kBackupWritten = 0;
inline constexpr int kBackupFailed = 1;
inline constexpr int kBackupUsage = 2;

// Runs the backup of `dataFolder` to `archive` and returns the exit code;
// writes nothing on success, one line on stderr on failure.
int runBackupCommand(const QString& dataFolder, const QString& archive);
