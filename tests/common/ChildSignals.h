#pragma once
// Signals between a test and the child copies it starts: empty files in a
// folder both can see, raised by creating them and awaited by polling.
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>
#include <QtGlobal>

inline QString signalFile(const QString& folder, const char* name) {
    return QDir(folder).filePath(QString::fromLatin1(name));
}

inline void raiseSignal(const QString& folder, const char* name) {
    QFile f(signalFile(folder, name));
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write the signal file %s", name);
}

inline bool signalRaised(const QString& folder, const char* name) {
    return QFile::exists(signalFile(folder, name));
}

// False when `ms` passed without the signal.
inline bool waitForSignal(const QString& folder, const char* name, int ms) {
    QDeadlineTimer deadline(ms);
    while (!signalRaised(folder, name)) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(5);
    }
    return true;
}
