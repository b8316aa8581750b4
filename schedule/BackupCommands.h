#pragma once
// File > Back Up Data... and File > Restore Data...: the window side of the
// backups in data/Backup.h. The dialogs ask and tell; the data layer does.
#include <QString>

class QWidget;

namespace BackupCommands {

// Asks where to write (proposing "Pelloran backup YYYY-MM-DD HHMM.zip" in
// the home folder), writes a checked backup with the busy cursor, and says
// where it went or why it could not.
void backUpData(QWidget* parent, const QString& dataFolder);

// Asks for the archive, checks it, asks to go ahead, and restores it, keeping
// the data as it was in "Pelloran before restore YYYY-MM-DD HHMM.zip" beside
// the chosen archive. This copy lets go of the data folder's lock for the
// restore and takes it again when the restore does not happen. Returns true
// when the data was restored: this copy's open tables are then the old
// files, so it must end at once without writing anything (the message it
// showed tells the user to start Pelloran again).
bool restoreData(QWidget* parent, const QString& dataFolder);

// Why both commands are off when the data is on a server: its backups are
// the server's own (pg_dump), not this program's.
QString serverBackupNote();

} // namespace BackupCommands
