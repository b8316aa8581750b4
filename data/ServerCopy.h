#pragma once
// Moving a team from its data folder to a server: every row of the five
// tables copied into an empty server database with its own id, in one
// transaction there, the id sequences set past every id the folder ever gave.
#include <QList>
#include <QPair>
#include <QString>

class DbConnection;

namespace ServerCopy {

// The rows copied, table by table: Developers, Projects, Features, Tasks, History.
struct Counts {
    QList<QPair<QString, int>> tables;
    int rows(const QString& table) const;
    // "Developers: 3, Projects: 2, Features: 7, Tasks: 120, History: 860"
    QString summary() const;
};

// Copies every row of the folder's tables into the server's database. Makes
// the server's missing tables first (CreateAllTables). Refuses, with a
// DataError naming the server and nothing changed there, a database where
// any of the five tables holds a row. The folder is read under its write
// lock, so the copy is one consistent state of it; the server gets every row
// or none. Any failure is a DataError naming the table it was copying.
Counts copyFolderToServer(DbConnection& folder, DbConnection& server);

// The same from a data folder's path to a server's libpq URI.
Counts copyFolderToServer(const QString& dataFolder, const QString& serverUri);

} // namespace ServerCopy
