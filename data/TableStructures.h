#pragma once
// The five tables: their fields, widths and index tags, and the routines that
// create a missing table in the data folder. This is the one place where the
// tables are defined; the dataset layer reads its field kinds from here.
#include <QList>
#include <QString>

enum class FieldKind { AutoInc, Integer, Float, Character, Memo, DateTime, Boolean };

struct FieldDef {
    QString name;
    FieldKind kind;
    int width = 0; // characters, for Character fields
};

struct IndexDef {
    QString tag;        // the name datasets choose their order by, e.g. "LOGINNAME"
    QString field;      // the field the key is made of
    bool upper = false; // key is the upper-cased field value
    bool unique = false;
};

struct TableDef {
    QString name; // "Developers", "Projects", "Features", "Tasks", "History"
    QList<FieldDef> fields;
    QList<IndexDef> indexes;
    bool encrypted = false;

    QString fileName() const { return name + QStringLiteral(".db"); }
    QString schema() const { return name.toLower(); }
    const FieldDef* field(const QString& fieldName) const;
    const IndexDef* index(const QString& tag) const;
};

// The password of the encrypted users table.
inline const QString kTablePassword = QStringLiteral("velvetquarry");

// The table a name refers to, ignoring case and a legacy file suffix that
// older names carry; null when unknown.
const TableDef* findTableDef(const QString& tableName);
// All five, in the order they are created.
const QList<TableDef>& allTableDefs();

// True when the folder holds the table's database file (name matched without regard to case).
bool tablePresent(const QString& folder, const TableDef& table);

// Creates every table the folder lacks: Developers, Features, History,
// Projects, Tasks, in that order. A failure shows the table's "could not be
// created" message and is raised again, stopping there.
//
// Several copies of the program may start on one folder at once: creation
// happens under the creation lock (kCreationLockName in the folder, made
// exclusively, naming its host and process), and under it each copy looks
// again which tables are missing, so the tables are made once. A table is
// built under a name of its own and renamed into place (no hard links, which
// many shared file systems lack). Files made in a group-writable folder are
// group-writable.
void CreateAllTables(const QString& dataFolder);
// The same for the server a connection works on: creates the tables its
// database lacks, with the same messages on failure; refuses, naming the
// server, a database that holds another program's tables or one of ours
// with other columns. Nothing to do on a folder connection, whose tables
// exist before it opens.
class DbConnection;
void CreateAllTables(DbConnection& conn);
void CreateTableDevelopers(const QString& dataFolder);
void CreateTableFeatures(const QString& dataFolder);
void CreateTableHistory(const QString& dataFolder);
void CreateTableProjects(const QString& dataFolder);
void CreateTableTasks(const QString& dataFolder);

// Makes the data folder (and its parents) when it does not exist; a folder
// made in a group-writable one is group-writable too. False when it cannot
// be made.
bool makeDataFolder(const QString& folder);

inline constexpr const char* kCreationLockName = "Pelloran-create.lock";
// A creation lock unchanged while watched this long was left by a copy that
// died: it is taken over (at once when it names a gone process of this host).
inline constexpr int kCreationLockStaleMs = 30000;
// How often a copy waiting for the lock looks again.
inline constexpr int kCreationLockPollMs = 50;

// Test seams: a shorter stale time (0 restores), and the step that moves a
// finished table into place (rename by default; null restores).
void setCreationLockStaleMsForTests(int ms);
using MoveIntoPlaceFn = int (*)(const char* from, const char* to);
void setMoveIntoPlaceForTests(MoveIntoPlaceFn fn);

// Shows the "could not be created" message; replaced by tests and by the UI
// layer (the data layer itself never opens a window). Default: prints to stderr.
using TableMessageFn = void (*)(const QString& message);
void setTableMessageHandler(TableMessageFn fn);
// Shows a message through that handler.
void showTableCreationMessage(const QString& message);
