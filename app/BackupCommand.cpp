/*
 * Turns the command line into a backup request and runs the backup of a data folder, reporting any
 * failure as one stderr line through the shared command helpers. backupRequest only parses.
 * runBackupCommand checks the folder, takes the folder lock, writes the archive, and releases the
 * lock on both the success and the exception path.
 */
#include "app/BackupCommand.h"

#include "app/CommandLine.h"
#include "data/Backup.h"
#include "data/FolderLock.h"

#include <QDir>
#include <QFileInfo>

namespace {
void sayFailed(const QString& why) {
    sayCommandFailed(QStringLiteral("backup"), why);
}
} // namespace

BackupRequest backupRequest(const QStringList& arguments) {
    BackupRequest request;
    const CommandOption backup = commandOption(arguments, QStringLiteral("--backup"));
    request.asked = backup.given;
    if (backup.missing)
        request.error = QStringLiteral("--backup needs the path of the backup file to write.");
    else if (backup.given)
        request.archive = QDir::cleanPath(QDir::current().absoluteFilePath(backup.value));
    return request;
}

int runBackupCommand(const QString& dataFolder, const QString& archive) {
    if (!QFileInfo(dataFolder).isDir()) {
        sayFailed(QStringLiteral("the data folder ") + dataFolder +
                  QStringLiteral(" does not exist."));
        return kBackupFailed;
    }
    try {
        // A restore must not replace the files while they are being copied.
        if (!FolderLock::holdForThisRun(dataFolder)) {
            sayFailed(QStringLiteral("a restore of the data folder ") + dataFolder +
                      QStringLiteral(" is under way."));
            return kBackupFailed;
        }
        Backup::makeBackup(dataFolder, archive);
        FolderLock::releaseForThisRun();
        return kBackupWritten;
    } catch (const std::exception& e) {
        FolderLock::releaseForThisRun();
        // The program's own errors keep their message; any other exception falls back to its
        // what() text, read in the local encoding.
        const auto* own = dynamic_cast<const PelloranError*>(&e);
        sayFailed(own ? own->message() : QString::fromLocal8Bit(e.what()));
        return kBackupFailed;
    }
}
