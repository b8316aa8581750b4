/*
 * Decides whether this run works on a PostgreSQL server, which connection string to use and where
 * it came from; an empty uri means the data folder. It reads the --data option only so that a
 * named folder can outrank a server from the environment or the ini. chooseServerForThisRun
 * supplies the real arguments, environment variables and ini value. serverChoiceOrigin turns the
 * recorded source into the name shown in messages.
 */
#include "app/ServerChoice.h"

#include "app/CommandLine.h"
#include "app/DataFolder.h"
#include "data/ProgramIni.h"

#include <QCoreApplication>

ServerChoice chooseServer(const QStringList& arguments, const QString& serverVariable,
                          const QString& dataVariable, const std::optional<QString>& iniValue) {
    ServerChoice choice;
    const CommandOption server = commandOption(arguments, QStringLiteral("--server"));
    const bool serverGiven = server.given;
    // Only whether --data was given matters here; a --data without its value yields no error from
    // this function and is left for the folder choice to report.
    const bool dataGiven = commandOption(arguments, QStringLiteral("--data")).given;
    if (server.missing) {
        choice.error = QCoreApplication::translate(
            "ServerChoice", "--server needs the connection URI of a PostgreSQL database.");
        return choice;
    }
    if (serverGiven && dataGiven) {
        choice.error = QCoreApplication::translate("ServerChoice",
                                                   "Give either --server or --data, not both.");
        return choice;
    }
    if (serverGiven) {
        choice.uri = server.value;
        choice.source = ServerChoice::Source::CommandLine;
        return choice;
    }
    if (dataGiven)
        return choice; // the folder (app/DataFolder.h says which)
    // The environment value is trimmed, so one of only spaces counts as unset; the command-line
    // and ini values are used exactly as given.
    if (!serverVariable.trimmed().isEmpty()) {
        choice.uri = serverVariable.trimmed();
        choice.source = ServerChoice::Source::Environment;
        return choice;
    }
    // A non-empty PELLORAN_DATA returns with no server even when the ini names one.
    if (!dataVariable.isEmpty())
        return choice;
    if (iniValue && !iniValue->isEmpty()) {
        choice.uri = *iniValue;
        choice.source = ServerChoice::Source::ProgramIni;
    }
    return choice;
}

ServerChoice chooseServerForThisRun() {
    return chooseServer(QCoreApplication::arguments(), qEnvironmentVariable(kServerVariable),
                        qEnvironmentVariable(kDataFolderVariable),
                        ProgramIni::inFolder().value(QString::fromLatin1(kServerIniKey)));
}

QString serverChoiceOrigin(const ServerChoice& choice) {
    switch (choice.source) {
    case ServerChoice::Source::CommandLine:
        return QStringLiteral("--server");
    case ServerChoice::Source::Environment:
        return QString::fromLatin1(kServerVariable);
    case ServerChoice::Source::ProgramIni:
        return QString::fromLatin1(ProgramIni::kFileName);
    case ServerChoice::Source::None:
        break;
    }
    // Source::None falls through to here and yields an empty origin.
    return {};
}
