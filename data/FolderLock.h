#pragma once
// Who is using a data folder. Every running copy of the program holds a shared
// lock on the file "Pelloran-in-use.lock" in its data folder for its whole run;
// a restore, which replaces the table files under everyone's feet, needs the
// lock alone. The lock is the file system's whole-file lock (flock), which the
// kernel drops when a process ends, however it ends, so a crashed copy never
// leaves the folder locked.
//
// So that a refused restore can say whom to ask, a copy that holds the lock
// for its run also keeps a small file "Pelloran-users/<host>-<pid>" in the
// data folder naming its system user and machine, locked by that copy alone.
// A file nobody holds locked is left over from a copy that crashed; it is
// removed when the names are read.
#include <QString>
#include <QStringList>

#include <memory>

class FolderLock {
public:
    enum class Mode { Shared, Exclusive };

    // The lock file's name in the data folder.
    static QString fileName() { return QStringLiteral("Pelloran-in-use.lock"); }

    // Takes the lock without waiting. Returns null when another holder is in
    // the way (a restore for a shared lock, any other copy for an exclusive
    // one). Raises a DataError when the lock file cannot be made or opened.
    static std::unique_ptr<FolderLock> tryLock(const QString& dataFolder, Mode mode);

    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    Mode mode() const { return mode_; }
    const QString& dataFolder() const { return folder_; }

    // The shared lock this process holds on the data folder it works on (the
    // start-up takes it once the data folder is chosen). Waits up to
    // `waitMs` while a restore holds the folder; false when it still does.
    static bool holdForThisRun(const QString& dataFolder, int waitMs = 15000);
    // Lets go of it (a restore from within the program, the end of the run).
    static void releaseForThisRun();
    // The folder this process holds its shared lock on; empty when none.
    static QString heldForThisRun();

    // The folder of the holders' name files, inside the data folder.
    static QString holdersFolderName() { return QStringLiteral("Pelloran-users"); }
    // "ann on host-a since 09:12" for every other running copy that named
    // itself; left-over files of crashed copies are removed on the way.
    static QStringList otherHolders(const QString& dataFolder);

    // The message when a restore finds the folder in use, naming the holders
    // when they are known.
    static QString inUseMessage(const QStringList& holders = {});

private:
    void nameHolder();
    FolderLock(QString folder, Mode mode, int fd)
        : folder_(std::move(folder))
        , mode_(mode)
        , fd_(fd) {}
    QString folder_;
    Mode mode_;
    int fd_ = -1;
    int holderFd_ = -1;
    QString holderFile_;
};
