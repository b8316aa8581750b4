#pragma once
// Backups of the data folder: one archive file (zip) with a copy of each of
// the five table files and a manifest (program version, time, each table's
// row count, size and checksum).
//
// A backup is taken while other copies keep working: the five copies are
// made page by page through the engine's online backup, all inside one read
// transaction over the five files, so they agree with each other exactly as
// a reader saw them at one moment. The users table stays encrypted inside the
// archive. The archive is written under a temporary name beside the target,
// checked, and only then renamed over it.
//
// A restore checks the archive first (manifest, checksums, every file opens
// as a database and passes the engine's integrity check, row counts), needs
// the data folder to itself (see FolderLock), keeps the files as they are now
// in an archive of their own, and puts each restored file in place by rename.
#include "data/Errors.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

// A backup that cannot be written, or an archive that cannot be restored.
class BackupError : public PelloranError {
public:
    using PelloranError::PelloranError;
};

// A restore refused because another copy of the program uses the data folder.
class FolderInUseError : public BackupError {
public:
    using BackupError::BackupError;
};

namespace Backup {

struct TableCopy {
    QString table; // "Developers"
    QString file;  // "Developers.db"
    qint64 rows = 0;
    qint64 bytes = 0;
    QByteArray sha256; // hex
};

struct Manifest {
    QString programVersion;
    QDateTime taken; // UTC
    QList<TableCopy> tables;
    qint64 rows(const QString& table) const;
};

// The archive's name inside it for the manifest.
inline const QString kManifestName = QStringLiteral("manifest.json");
// The archive's extension, without the dot.
inline const QString kSuffix = QStringLiteral("zip");
// For the file dialogs: "Pelloran Backups (*.zip);;All Files (*)".
QString fileFilter();
// "Pelloran backup 2026-05-04 1730.zip" for a backup the user asks for,
// "Pelloran before restore 2026-05-04 1730.zip" for the files a restore keeps.
QString defaultFileName(const QDateTime& when);
QString beforeRestoreFileName(const QDateTime& when);
// `path` when no file has that name, otherwise the first free one of
// "name (2).zip", "name (3).zip"...: a kept archive never replaces another.
QString freeFileName(const QString& path);

// Writes a verified backup of the data folder to `archivePath`, replacing a
// file of that name only on success. Waits for other copies' writes as any
// reader does. Raises a BackupError (or a DataError) on any failure; then no
// file is left behind and an existing one is untouched.
Manifest makeBackup(const QString& dataFolder, const QString& archivePath);

// Checks an archive as a restore would, changing nothing. Returns its
// manifest; raises a BackupError saying what is wrong.
Manifest verifyBackup(const QString& archivePath);

struct RestoreResult {
    Manifest restored;
    QString keptArchive; // the files as they were before
    // False when the files as they were could not be read as a consistent
    // backup (a damaged data folder): the kept archive then holds their bytes
    // as found, and cannot itself be restored by the program.
    bool keptComplete = true;
};

// Replaces the data folder's tables with the archive's. Refuses with a
// FolderInUseError while any other process holds the folder's lock (this
// process must have let go of its own, see FolderLock::releaseForThisRun),
// and with a BackupError when the archive does not pass verifyBackup or the
// current files cannot be kept at `keepArchivePath`; in every such case
// nothing in the data folder has changed. Any table file that was there is
// replaced; a leftover journal of an old file goes into the kept archive.
// The kept archive takes the first free name after `keepArchivePath` (see
// freeFileName); the result says which.
RestoreResult restoreBackup(const QString& archivePath, const QString& dataFolder,
                            const QString& keepArchivePath);

// ---- the archive itself, as name → bytes ----
// Used by the backup and by tests that damage an archive on purpose.
struct ArchiveEntry {
    QString name;
    QByteArray bytes;   // used when sourceFile is empty
    QString sourceFile; // streamed from this file when set
};
// Writes a zip archive to `path` directly (no temporary name).
void writeArchive(const QString& path, const QList<ArchiveEntry>& entries);
// Reads every entry of a zip archive into memory.
QList<ArchiveEntry> readArchive(const QString& path);

} // namespace Backup
