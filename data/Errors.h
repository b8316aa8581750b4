#pragma once
// Errors of our own. Every error the program raises on purpose is a
// PelloranError, so the central handler can show its message as written.
#include <QCoreApplication>
#include <QString>
#include <stdexcept>

class PelloranError : public std::runtime_error {
public:
    explicit PelloranError(const QString& message)
        : std::runtime_error(message.toStdString())
        , message_(message) {}
    const QString& message() const noexcept { return message_; }

private:
    QString message_;
};

// A failure of the data engine or of a dataset operation. Carries the file
// involved where there is one, so a person knows which table is at fault.
class DataError : public PelloranError {
public:
    explicit DataError(const QString& message, const QString& file = {})
        : PelloranError(file.isEmpty() ? message : message + QStringLiteral(" (") + file + u')')
        , file_(file) {}
    const QString& file() const noexcept { return file_; }

protected:
    // For messages that already name the file in words of their own.
    struct FileNamedInMessage {};
    DataError(const QString& message, const QString& file, FileNamedInMessage)
        : PelloranError(message)
        , file_(file) {}

private:
    QString file_;
};

// The data folder itself is damaged: a table file that is not a database, cut
// short or empty, or missing beside tables that hold data. Not a fault of the
// program: start-up shows the message as it is and ends without changing
// anything, instead of asking for a problem report. `file()` is the path of
// the damaged or missing file.
class DamagedDataError : public DataError {
public:
    DamagedDataError(const QString& message, const QString& file)
        : DataError(message, file, FileNamedInMessage{}) {}
};

// fieldByName with a name the dataset does not have.
class FieldNotFoundError : public DataError {
public:
    using DataError::DataError;
};

// Another copy of the program held the data folder's write lock for longer
// than the program waits (see BusyWait.h). Nothing of the change was written.
// Not a fault of the program: the user is told to try again, the change is
// neither saved nor reported as a problem.
class DataBusyError : public DataError {
public:
    static QString text() {
        return QCoreApplication::translate(
            "DataBusyError", "The data folder is busy; your change was not saved. Try again.");
    }
    explicit DataBusyError(const QString& file = {})
        : DataError(text(), file, FileNamedInMessage{}) {}
};

// The link to the server broke (the server restarted, the network dropped,
// the session was ended). Nothing of the statement's change was kept. Not a
// fault of the program: the user is asked whether to connect again
// (DbConnection::reconnect()).
class ConnectionLostError : public DataError {
public:
    // `where`: the server's database, host and user (DbConnection::where()).
    explicit ConnectionLostError(const QString& where, const QString& file = {})
        : DataError(QStringLiteral("The connection to the server ") + where +
                        QStringLiteral(" was lost."),
                    file)
        , where_(where) {}
    const QString& where() const noexcept { return where_; }

private:
    QString where_;
};

// The server wants a password and none was at hand (none in the connection
// string, ~/.pgpass or PGPASSWORD). Start-up asks the user for one and
// connects again with it.
class ServerPasswordNeededError : public DataError {
public:
    // `where`: the server's database, host and user (DbConnection::where()).
    explicit ServerPasswordNeededError(const QString& where)
        : DataError(QStringLiteral("The server (") + where +
                    QStringLiteral(") asks for a password"))
        , where_(where) {}
    const QString& where() const noexcept { return where_; }

private:
    QString where_;
};
