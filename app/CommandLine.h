#pragma once
// The program's few options, each given as "--name VALUE" or "--name=VALUE".
#include <QString>
#include <QStringList>

struct CommandOption {
    bool given = false;   // the option was there at all
    bool missing = false; // one of its occurrences lacked its value
    QString value;        // the last value given, as with most programs
};

// `option` ("--data") among `arguments`, the program's own name first.
CommandOption commandOption(const QStringList& arguments, const QString& option);

// "pelloran: <what> failed: <why>" on stderr as one line, whatever the
// message holds, so a job's log stays readable.
void sayCommandFailed(const QString& what, const QString& why);
