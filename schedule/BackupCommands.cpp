/*
 * Runs the backup and restore commands on top of the Backup data layer. Each command asks for a
 * file through the message-box helpers, does the file work under a wait cursor, and turns a
 * PelloranError into an error message instead of letting it escape. Restore keeps a fixed order:
 * verify the archive to read its manifest, choose a name beside it for the current data, confirm
 * with the user, release this process's folder lock, restore, then report. When the restore
 * throws, the lock is taken again so the running copy keeps its hold on the folder.
 */
#include "schedule/BackupCommands.h"

#include "data/Backup.h"
#include "data/FolderLock.h"
#include "widgets/MessageBoxes.h"
#include "widgets/WaitCursor.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace BackupCommands {
namespace {

// Converts to local time first, whatever time spec the manifest stored, then uses the user's
// locale short date-time form.
QString when(const QDateTime& taken) {
    return QLocale().toString(taken.toLocalTime(), QLocale::ShortFormat);
}

} // namespace

void backUpData(QWidget* parent, const QString& dataFolder) {
    const QString proposed =
        QDir::home().filePath(Backup::defaultFileName(QDateTime::currentDateTime()));
    const QString path =
        Msg::saveFileName(parent, QCoreApplication::translate("BackupCommands", "Back Up Data"),
                          Backup::fileFilter(), Backup::kSuffix, proposed);
    // An empty path is taken as no choice made, and the command ends without a message.
    if (path.isEmpty())
        return;
    try {
        // The WaitCursor lives only for the try block, so the busy cursor is gone before any
        // message box appears.
        const WaitCursor wait;
        Backup::makeBackup(dataFolder, path);
    } catch (const PelloranError& e) {
        Msg::error(parent, QCoreApplication::translate(
                               "BackupCommands",
                               "The data could not be backed up. No backup file was written, "
                               "and a file of that name was left as it was.\n\n%1")
                               .arg(e.message()));
        return;
    }
    Msg::information(
        parent, QCoreApplication::translate("BackupCommands", "The data was backed up to \"%1\".")
                    .arg(path));
}

bool restoreData(QWidget* parent, const QString& dataFolder) {
    const QString path =
        Msg::openFileName(parent, QCoreApplication::translate("BackupCommands", "Restore Data"),
                          Backup::fileFilter());
    if (path.isEmpty())
        return false;
    // Declared outside the try so the manifest read during verification is still available for the
    // confirmation text.
    Backup::Manifest manifest;
    try {
        const WaitCursor wait;
        manifest = Backup::verifyBackup(path);
    } catch (const PelloranError& e) {
        Msg::error(parent,
                   QCoreApplication::translate("BackupCommands", "%1\n\nNothing was changed.")
                       .arg(e.message()));
        return false;
    }
    // The keep archive is named from the current time, placed in the chosen archive's folder, and
    // passed through Backup::freeFileName before the user sees the name.
    const QString keep = Backup::freeFileName(QFileInfo(path).dir().filePath(
        Backup::beforeRestoreFileName(QDateTime::currentDateTime())));
    if (!Msg::confirm(parent,
                      QCoreApplication::translate("BackupCommands",
                                                  "Replace all data with the backup taken on %1 "
                                                  "(Pelloran %2)?\n\nThe data as it is now will be "
                                                  "kept in \"%3\". Pelloran will close after the "
                                                  "restore.")
                          .arg(when(manifest.taken), manifest.programVersion, keep)))
        return false;

    // This copy uses the folder too: its own shared lock must go first.
    const QString heldBefore = FolderLock::heldForThisRun();
    // What heldForThisRun returned is remembered so a failed restore can take the same lock back;
    // an empty value means none was held and none is retaken.
    FolderLock::releaseForThisRun();
    Backup::RestoreResult result;
    try {
        const WaitCursor wait;
        result = Backup::restoreBackup(path, dataFolder, keep);
    } catch (const PelloranError& e) {
        if (!heldBefore.isEmpty())
            FolderLock::holdForThisRun(heldBefore, 0);
        Msg::error(parent,
                   QCoreApplication::translate("BackupCommands", "%1\n\nNothing was changed.")
                       .arg(e.message()));
        return false;
    }
    // Either way keptArchive names where the previous data went; keptComplete only picks which of
    // the two messages describes it.
    const QString kept =
        result.keptComplete
            ? QCoreApplication::translate("BackupCommands",
                                          "The data as it was before is kept in \"%1\".")
                  .arg(result.keptArchive)
            : QCoreApplication::translate(
                  "BackupCommands",
                  "The files as they were before could not be read as a whole; they "
                  "are kept as found in \"%1\".")
                  .arg(result.keptArchive);
    Msg::information(parent, QCoreApplication::translate(
                                 "BackupCommands", "The data was restored from the backup taken on "
                                                   "%1.\n\n%2\n\nPelloran will now close. Start it "
                                                   "again to work with the restored data.")
                                 .arg(when(result.restored.taken), kept));
    // On success the lock is not retaken, because the caller must close this copy while its open
    // tables still refer to the replaced files.
    return true;
}

// Used for both commands' disabled hints and for the click handlers' messages, so the reason reads
// the same everywhere.
QString serverBackupNote() {
    return QCoreApplication::translate("BackupCommands",
                                       "The data is on a server: back it up and restore it with "
                                       "the server's own tools (pg_dump).");
}

} // namespace BackupCommands
