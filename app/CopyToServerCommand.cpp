#include "app/CopyToServerCommand.h"

#include "data/Errors.h"
#include "data/FolderLock.h"
#include "data/ServerCopy.h"

#include <QFileInfo>

#include <cstdio>

namespace {
void sayFailed(const QString& why) {
    // One line, whatever the message holds, so a script's log stays readable.
    const QString line = QStringLiteral("pelloran: copy to the server failed: ") +
                         QString(why).replace(u'\n', u' ').simplified();
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
}
} // namespace

CopyToServerRequest copyToServerRequest(const QStringList& arguments) {
    CopyToServerRequest request;
    const QString option = QStringLiteral("--copy-to-server");
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        QString value;
        if (a == option) {
            value = i + 1 < arguments.size() ? arguments[++i] : QString();
        } else if (a.startsWith(option + u'=')) {
            value = a.mid(option.size() + 1);
        } else {
            continue;
        }
        request.asked = true;
        request.uri = value.trimmed();
        if (request.uri.isEmpty()) {
            request.error =
                QStringLiteral("--copy-to-server needs the server's connection URI, for example "
                               "postgresql://pelloran@db.example.org/pelloran?sslmode=verify-full");
            return request;
        }
    }
    return request;
}

int runCopyToServerCommand(const QString& dataFolder, const QString& uri) {
    if (!QFileInfo(dataFolder).isDir()) {
        sayFailed(QStringLiteral("the data folder ") + dataFolder +
                  QStringLiteral(" does not exist."));
        return kCopyToServerFailed;
    }
    try {
        // A restore must not replace the files while they are being read.
        if (!FolderLock::holdForThisRun(dataFolder)) {
            sayFailed(QStringLiteral("a restore of the data folder ") + dataFolder +
                      QStringLiteral(" is under way."));
            return kCopyToServerFailed;
        }
        const ServerCopy::Counts counts = ServerCopy::copyFolderToServer(dataFolder, uri);
        FolderLock::releaseForThisRun();
        std::printf("%s\n", counts.summary().toLocal8Bit().constData());
        std::fflush(stdout);
        return kCopyToServerDone;
    } catch (const std::exception& e) {
        FolderLock::releaseForThisRun();
        const auto* own = dynamic_cast<const PelloranError*>(&e);
        sayFailed(own ? own->message() : QString::fromLocal8Bit(e.what()));
        return kCopyToServerFailed;
    }
}
