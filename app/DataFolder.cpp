/*
 * Picks the data folder for this run and always returns an absolute, cleaned path. The order is
 * the --data option, then the environment value, then a folder beside the program, then a "Data"
 * folder in the user's own application data location. chooseDataFolderForThisRun only feeds the
 * real arguments, environment variable and program folder into chooseDataFolder, which takes all
 * three as parameters.
 */
#include "app/DataFolder.h"

#include "app/CommandLine.h"

#include "data/GlobalData.h"
#include "data/TableStructures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
QString absolute(const QString& folder) {
    // The path is resolved against the current folder and cleaned, so "../d" given from "/a/b"
    // becomes "/a/d".
    return QDir::cleanPath(QDir::current().absoluteFilePath(folder));
}
} // namespace

DataFolderChoice chooseDataFolder(const QStringList& arguments, const QString& environmentValue,
                                  const QString& programFolder) {
    DataFolderChoice choice;
    const CommandOption data = commandOption(arguments, QStringLiteral("--data"));
    // Checked before given, since commandOption can report both at once; a missing value is an
    // error even when another occurrence supplied one.
    if (data.missing) {
        choice.error =
            QCoreApplication::translate("DataFolder", "--data needs the path of a data folder.");
        return choice;
    }
    if (data.given) {
        choice.folder = absolute(data.value);
        choice.source = DataFolderChoice::Source::CommandLine;
        return choice;
    }

    if (!environmentValue.isEmpty()) {
        choice.folder = absolute(environmentValue);
        choice.source = DataFolderChoice::Source::Environment;
        return choice;
    }

    // Beside the program whenever it is there already, whatever the rights:
    // a team's shared folder must never be passed over for a private one.
    const QString beside = absolute(TdmGlobals::dataFolderFor(programFolder));
    if (QFileInfo::exists(beside) || makeDataFolder(beside)) {
        choice.folder = beside;
        choice.source = DataFolderChoice::Source::BesideProgram;
        return choice;
    }

    // Reached only when the folder beside the program neither exists nor could be made; this
    // per-user folder is not created here.
    const QString own = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    choice.folder = absolute(QDir(own).filePath(QStringLiteral("Data")));
    choice.source = DataFolderChoice::Source::UserData;
    return choice;
}

DataFolderChoice chooseDataFolderForThisRun() {
    return chooseDataFolder(QCoreApplication::arguments(),
                            qEnvironmentVariable(kDataFolderVariable),
                            QCoreApplication::applicationDirPath());
}
