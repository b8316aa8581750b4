#include "data/FolderLock.h"

#include "data/Errors.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
std::unique_ptr<FolderLock>& runLock() {
    static std::unique_ptr<FolderLock> lock;
    return lock;
}
} // namespace

std::unique_ptr<FolderLock> FolderLock::tryLock(const QString& dataFolder, Mode mode) {
    const QString path = QDir(dataFolder).filePath(fileName());
    // Never truncated or written: the file only carries the lock.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        throw DataError(QStringLiteral("Cannot open the lock file of the data folder: ") +
                            QString::fromLocal8Bit(std::strerror(errno)),
                        path);
    int rc;
    do
        rc = ::flock(fd, (mode == Mode::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK)
            return nullptr;
        throw DataError(QStringLiteral("Cannot lock the data folder: ") +
                            QString::fromLocal8Bit(std::strerror(err)),
                        path);
    }
    return std::unique_ptr<FolderLock>(new FolderLock(QDir::cleanPath(dataFolder), mode, fd));
}

FolderLock::~FolderLock() {
    if (fd_ >= 0)
        ::close(fd_); // closing the last descriptor drops the lock
}

bool FolderLock::holdForThisRun(const QString& dataFolder, int waitMs) {
    releaseForThisRun();
    const QDeadlineTimer deadline(waitMs);
    for (;;) {
        if ((runLock() = tryLock(dataFolder, Mode::Shared)))
            return true;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(100);
    }
}

void FolderLock::releaseForThisRun() {
    runLock().reset();
}

QString FolderLock::heldForThisRun() {
    return runLock() ? runLock()->dataFolder() : QString();
}

QString FolderLock::inUseMessage() {
    return QStringLiteral("Another copy of Pelloran is using the data folder. Ask everyone to "
                          "close Pelloran, then try again.");
}
