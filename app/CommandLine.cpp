/*
 * Scans the argument list for one option in either spelling, and writes the single failure line
 * used by the commands that run without windows.
 */
#include "app/CommandLine.h"

#include <cstdio>

CommandOption commandOption(const QStringList& arguments, const QString& option) {
    CommandOption found;
    // Index 0 is the program's own name, so the scan starts at 1.
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == option) {
            found.given = true;
            // A later occurrence never clears missing, so "--data=" followed by "--data X" reports
            // missing together with value X.
            if (i + 1 >= arguments.size() || arguments[i + 1].isEmpty()) {
                found.missing = true;
                continue;
            }
            found.value = arguments[++i];
        } else if (a.startsWith(option + u'=')) {
            found.given = true;
            const QString value = a.mid(option.size() + 1);
            if (value.isEmpty())
                found.missing = true;
            else
                found.value = value;
        }
    }
    return found;
}

void sayCommandFailed(const QString& what, const QString& why) {
    const QString line = QStringLiteral("pelloran: ") + what + QStringLiteral(" failed: ") +
                         QString(why).replace(u'\n', u' ').simplified();
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
}
