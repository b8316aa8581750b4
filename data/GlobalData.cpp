/*
 * Builds the global data module around one connection. The public constructors all chain into the
 * private one, which registers the object in dmGlobals and then calls DataModuleCreate.
 * DataModuleCreate either takes over a server connection or prepares a data folder and opens a
 * connection on it. After that it makes the change watcher and opens the users table. If creation
 * throws, the watcher, the users table and the connection are released and dmGlobals is cleared
 * before the error goes on.
 */
#include "data/GlobalData.h"

#include "data/DataChangeWatcher.h"

#include <QCoreApplication>
#include <QDir>

// Set before creation starts, so it is already non-null while DataModuleCreate runs.
TdmGlobals* dmGlobals = nullptr;

// Example: "/opt/app" gives the data folder "/opt/app/Data".
TdmGlobals::TdmGlobals(const QString& programFolder, QObject* parent)
    : TdmGlobals(programFolder, dataFolderFor(programFolder), parent) {}

TdmGlobals::TdmGlobals(const QString& programFolder, const QString& dataFolder, QObject* parent)
    : TdmGlobals(programFolder, dataFolder, nullptr, parent) {}

// The data folder stays empty here, because DataModuleCreate sets dataFolder_ only when no server
// is given.
TdmGlobals::TdmGlobals(const QString& programFolder, std::unique_ptr<DbConnection> server,
                       QObject* parent)
    : TdmGlobals(programFolder, QString(), std::move(server), parent) {}

TdmGlobals::TdmGlobals(const QString& programFolder, const QString& dataFolder,
                       std::unique_ptr<DbConnection> server, QObject* parent)
    : QObject(parent) {
    setObjectName(QStringLiteral("dmGlobals"));
    dmGlobals = this;
    try {
        DataModuleCreate(programFolder, dataFolder, std::move(server));
    } catch (...) {
        // A module that failed to come up is not left behind half-made.
        delete changeWatcher;
        changeWatcher = nullptr;
        delete dbUsers;
        dbUsers = nullptr;
        connection_.reset();
        dmGlobals = nullptr;
        throw;
    }
}

TdmGlobals::~TdmGlobals() {
    // Datasets and the watcher go before the connection they work on.
    delete changeWatcher;
    changeWatcher = nullptr;
    delete dbUsers;
    dbUsers = nullptr;
    connection_.reset();
    // Cleared only while it still points here, so destroying an older instance leaves a newer one
    // registered.
    if (dmGlobals == this)
        dmGlobals = nullptr;
}

// "/opt/app" and "/opt/app/" both give "/opt/app/Data".
QString TdmGlobals::dataFolderFor(const QString& programFolder) {
    QString path = programFolder;
    if (!path.endsWith(u'/'))
        path += u'/';
    return path + QStringLiteral("Data");
}

void TdmGlobals::DataModuleCreate(const QString& programFolder, const QString& dataFolder,
                                  std::unique_ptr<DbConnection> server) {
    // Skipped when no QCoreApplication exists yet.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->setProperty(
            "helpFile", QDir(programFolder).filePath(QStringLiteral("Pelloran.hlp")));
    // On a server the connection is adopted first and the tables are created through it; in a
    // folder the tables are created on the path before the connection is opened there.
    if (server) {
        connection_ = std::move(server);
        CreateAllTables(*connection_);
    } else {
        // For example, "a/b/../Data/" becomes "a/Data".
        dataFolder_ = QDir::cleanPath(dataFolder);
        // A fresh installation has no data folder yet; when it cannot be made,
        // creating the first table fails and says so.
        makeDataFolder(dataFolder_);
        CreateAllTables(dataFolder_);
        connection_ = std::make_unique<DbConnection>(dataFolder_);
    }
    // Both branches have set connection_ by now; the destructor deletes these two explicitly,
    // ahead of the connection.
    changeWatcher = new DataChangeWatcher(*connection_, this);
    dbUsers = new DbTable(*connection_, QStringLiteral("Developers"), this);
    dbUsers->setObjectName(QStringLiteral("dbUsers"));
    dbUsers->setIndexName(QStringLiteral("LOGINNAME"));
    dbUsers->open();
}
