#pragma once
// Whether this copy works on a PostgreSQL server instead of a data folder.
// A team that outgrows a shared folder points every copy at one database:
// on the command line, in the environment, or once for everyone in the
// pelloran.ini beside a shared program.
#include <QString>
#include <QStringList>

#include <optional>

struct ServerChoice {
    enum class Source { None, CommandLine, Environment, ProgramIni };
    QString uri; // a libpq URI or key/value string; empty: the data folder
    Source source = Source::None;
    QString error; // set when the command line cannot be understood
};

// The environment variable that names the server.
inline constexpr char kServerVariable[] = "PELLORAN_SERVER";
// The key of pelloran.ini that names it.
inline constexpr char kServerIniKey[] = "server";

// In this order, the first that says anything counts: "--server URI" (or
// "--server=URI") or "--data DIR" among `arguments` (the program's own name
// first), both at once being an error; then PELLORAN_SERVER
// (`serverVariable`), then PELLORAN_DATA (`dataVariable`); then the
// server= line of pelloran.ini (`iniValue`). A folder named on the command
// line or in the environment thus wins over the ini's server, so one person
// can still work on a folder of their own. An empty value means no server.
ServerChoice chooseServer(const QStringList& arguments, const QString& serverVariable,
                          const QString& dataVariable, const std::optional<QString>& iniValue);

// The same for this run: the application's arguments, environment and the
// pelloran.ini beside the program.
ServerChoice chooseServerForThisRun();

// Where the choice came from, for messages ("--server", "PELLORAN_SERVER",
// "pelloran.ini").
QString serverChoiceOrigin(const ServerChoice& choice);
