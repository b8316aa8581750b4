/*
 * Parses the copy-to-server option and runs the copy of a data folder's rows to a server database.
 * The run follows the backup command: check the folder, take the folder lock for the read, copy,
 * release the lock, then print the per-table counts on stdout. Any exception releases the lock and
 * becomes one stderr line with exit code 1.
 */
#include "app/CopyToServerCommand.h"

#include "app/CommandLine.h"
#include "data/Errors.h"
#include "data/FolderLock.h"
#include "data/ServerCopy.h"

#include <QFileInfo>

#include <cstdio>

namespace {
void sayFailed(const QString& why) {
    sayCommandFailed(QStringLiteral("copy to the server"), why);
}
} // namespace

CopyToServerRequest copyToServerRequest(const QStringList& arguments) {
    CopyToServerRequest request;
    const CommandOption copy = commandOption(arguments, QStringLiteral("--copy-to-server"));
    request.asked = copy.given;
    // Trimmed, so a value of only spaces counts as absent and the check below turns it into the
    // usage error.
    request.uri = copy.value.trimmed();
    if (copy.given && (copy.missing || request.uri.isEmpty()))
        request.error =
            QStringLiteral("--copy-to-server needs the server's connection URI, for example "
                           "postgresql://pelloran@db.example.org/pelloran?sslmode=verify-full");
    return request;
}

int runCopyToServerCommand(const QString& dataFolder, const QString& uri) {
    if (!QFileInfo(dataFolder).isDir()) {
        sayFailed(QStringLiteral("the data folder ") + dataFolder +
                  QStringLiteral(" does not exist."));
        return kCopyToServerFailed;
    }
    try {
        // A restore must not replace the files while they are being read.
        if (!FolderLock::holdForThisRun(dataFolder)) {
            sayFailed(QStringLiteral("a restore of the data folder ") + dataFolder +
                      QStringLiteral(" is under way."));
            return kCopyToServerFailed;
        }
        const ServerCopy::Counts counts = ServerCopy::copyFolderToServer(dataFolder, uri);
        // Released before printing, so the folder is free again as soon as the copy has returned.
        FolderLock::releaseForThisRun();
        std::printf("%s\n", counts.summary().toLocal8Bit().constData());
        // Flushed at once so the summary line is written out even when stdout is a buffered pipe
        // to a job's log.
        std::fflush(stdout);
        return kCopyToServerDone;
    } catch (const std::exception& e) {
        FolderLock::releaseForThisRun();
        const auto* own = dynamic_cast<const PelloranError*>(&e);
        sayFailed(own ? own->message() : QString::fromLocal8Bit(e.what()));
        return kCopyToServerFailed;
    }
}
