#include "app/ServerChoice.h"

#include "app/DataFolder.h"
#include "data/ProgramIni.h"

#include <QCoreApplication>

namespace {
// The value of `option` ("--server") given as "--server VALUE" or
// "--server=VALUE"; the last one counts. `given` tells whether it was there
// at all; `missing` whether one of them lacked its value.
QString optionValue(const QStringList& arguments, const QString& option, bool& given,
                    bool& missing) {
    QString value;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == option) {
            given = true;
            if (i + 1 >= arguments.size() || arguments[i + 1].isEmpty()) {
                missing = true;
                continue;
            }
            value = arguments[++i];
        } else if (a.startsWith(option + u'=')) {
            given = true;
            value = a.mid(option.size() + 1);
            if (value.isEmpty())
                missing = true;
        }
    }
    return value;
}
} // namespace

ServerChoice chooseServer(const QStringList& arguments, const QString& serverVariable,
                          const QString& dataVariable, const std::optional<QString>& iniValue) {
    ServerChoice choice;
    bool serverGiven = false, serverMissing = false, dataGiven = false, dataMissing = false;
    const QString uri =
        optionValue(arguments, QStringLiteral("--server"), serverGiven, serverMissing);
    optionValue(arguments, QStringLiteral("--data"), dataGiven, dataMissing);
    if (serverMissing) {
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
        choice.uri = uri;
        choice.source = ServerChoice::Source::CommandLine;
        return choice;
    }
    if (dataGiven)
        return choice; // the folder (app/DataFolder.h says which)
    if (!serverVariable.trimmed().isEmpty()) {
        choice.uri = serverVariable.trimmed();
        choice.source = ServerChoice::Source::Environment;
        return choice;
    }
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
    return {};
}
