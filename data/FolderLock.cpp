/*
 * Implements the data folder lock with flock. tryLock opens or creates the lock file and takes a
 * shared or exclusive lock without waiting; it returns null when another holder is in the way. One
 * process-wide FolderLock, kept by runLock, is this run's shared lock. holdForThisRun retries it
 * until a deadline, then writes a name file that other copies can list. otherHolders reads those
 * files and removes any that no process still locks. The destructor removes this copy's name file
 * and closes the descriptors, which releases both locks.
 */
#include "data/FolderLock.h"

#include "data/Errors.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QThread>
#include <QTime>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// A function-local static, created on first use and destroyed at program exit, which releases the
// run's lock.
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
        throw DataError(QCoreApplication::translate(
                            "FolderLock", "Cannot open the lock file of the data folder: %1")
                            .arg(QString::fromLocal8Bit(std::strerror(errno))),
                        path);
    int rc;
    // Retries only when a signal interrupted the call.
    do
        rc = ::flock(fd, (mode == Mode::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int err = errno;
        ::close(fd);
        // EWOULDBLOCK means an incompatible lock is held. The descriptor is already closed, so
        // nothing is left open when null is returned.
        if (err == EWOULDBLOCK)
            return nullptr;
        throw DataError(QCoreApplication::translate("FolderLock", "Cannot lock the data folder: %1")
                            .arg(QString::fromLocal8Bit(std::strerror(err))),
                        path);
    }
    // The folder is stored cleaned, so "/data/x/" is reported as "/data/x".
    return std::unique_ptr<FolderLock>(new FolderLock(QDir::cleanPath(dataFolder), mode, fd));
}

FolderLock::~FolderLock() {
    // The name file is removed while its lock is still held, then the descriptor is closed.
    if (holderFd_ >= 0) {
        QFile::remove(holderFile_);
        ::close(holderFd_);
    }
    if (fd_ >= 0)
        ::close(fd_); // closing the last descriptor drops the lock
}

// Any earlier run lock is dropped first, so a second call replaces it. The deadline is checked
// only after an attempt, so waitMs 0 still tries once; with the default 15000 ms and 100 ms
// pauses, that is about 150 attempts. A DataError from tryLock propagates.
bool FolderLock::holdForThisRun(const QString& dataFolder, int waitMs) {
    releaseForThisRun();
    const QDeadlineTimer deadline(waitMs);
    for (;;) {
        if ((runLock() = tryLock(dataFolder, Mode::Shared))) {
            runLock()->nameHolder();
            return true;
        }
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

void FolderLock::nameHolder() {
    // Only a help for the message of a refused restore: any failure here
    // leaves this copy unnamed, nothing more.
    const QDir folder(QDir(folder_).filePath(holdersFolderName()));
    if (!folder.exists()) {
        if (!QDir().mkpath(folder.path()))
            return;
        // Everyone who shares the data folder names themselves here, and
        // clears what a crashed copy of anyone left.
        ::chmod(QFile::encodeName(folder.path()).constData(), 0777);
    }
    const QString host = QSysInfo::machineHostName();
    // Host plus process id keeps the name distinct for each running process on a machine.
    const QString path = folder.filePath(host + u'-' + QString::number(::getpid()));
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return;
    // The exclusive lock marks the file as belonging to a live copy; otherHolders removes files it
    // can lock itself.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return;
    }
    const passwd* pw = ::getpwuid(::getuid());
    const QString user = pw ? QString::fromLocal8Bit(pw->pw_name) : QStringLiteral("someone");
    const QByteArray text = (user + QStringLiteral(" on ") + host + QStringLiteral(" since ") +
                             QTime::currentTime().toString(QStringLiteral("HH:mm")) + u'\n')
                                .toUtf8();
    // A short write removes the file, so a partial name is never listed.
    if (::write(fd, text.constData(), size_t(text.size())) != text.size()) {
        QFile::remove(path);
        ::close(fd);
        return;
    }
    holderFd_ = fd;
    holderFile_ = path;
}

QStringList FolderLock::otherHolders(const QString& dataFolder) {
    QStringList names;
    const QDir folder(QDir(dataFolder).filePath(holdersFolderName()));
    for (const QString& entry : folder.entryList(QDir::Files, QDir::Name)) {
        const QString path = folder.filePath(entry);
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        // A lock that succeeds means no live process holds the file.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // Nobody holds it: its copy ended without removing it.
            QFile::remove(path);
        } else {
            char buf[256];
            // Reads at most 256 bytes, so longer text is cut; an empty file or a read error adds
            // no name.
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n > 0)
                names << QString::fromUtf8(buf, int(n)).trimmed();
        }
        ::close(fd);
    }
    return names;
}

// An empty list gives the message without names; otherwise the holders are joined with "; ".
QString FolderLock::inUseMessage(const QStringList& holders) {
    if (holders.isEmpty())
        return QCoreApplication::translate("FolderLock",
                                           "Another copy of Pelloran is using the data folder. "
                                           "Ask everyone to close Pelloran, then try again.");
    // Each holder is "user on host since HH:mm" as that copy wrote it.
    return QCoreApplication::translate(
               "FolderLock", "Another copy of Pelloran is using the data folder (%1). Ask everyone "
                             "to close Pelloran, then try again.")
        .arg(holders.join(QStringLiteral("; ")));
}
