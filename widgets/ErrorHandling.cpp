#include "widgets/ErrorHandling.h"

#include "data/BusyWait.h"
#include "data/DataChangeWatcher.h"
#include "data/Errors.h"
#include "data/GlobalData.h"
#include "widgets/MessageBoxes.h"

#include <QApplication>

namespace ErrorHandling {
namespace {
Handler& installed() {
    static Handler h;
    return h;
}
} // namespace

QString messageOf(std::exception_ptr error) {
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const PelloranError& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QCoreApplication::translate("ErrorHandling", "Unknown error");
    }
    return {};
}

QString plainErrorText(const QString& message) {
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

void showPlainErrorBox(std::exception_ptr error) noexcept {
    try {
        Msg::plainError(QApplication::activeWindow(), plainErrorText(messageOf(error)));
    } catch (...) {
        // Nothing sensible is left to do when even the box fails.
    }
}

namespace {
// Another copy held the data folder too long: a plain message, no problem
// report. True when `error` was that.
bool toldBusy(std::exception_ptr error) noexcept {
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const DataBusyError&) {
        // Raised inside a wait for the lock, it comes from a re-read or a
        // paint (user input waits meanwhile), never from a change of the
        // user's: nothing to tell, and no box may open inside the wait.
        if (BusyWait::handlingEvents())
            return true;
        try {
            Msg::plainError(QApplication::activeWindow(), DataBusyError::text());
        } catch (...) {
        }
        return true;
    } catch (...) {
    }
    return false;
}

// Asks whether to connect to the server again and does so on Reconnect; then
// the windows re-read what others changed meanwhile.
void offerReconnect(const QString& where) {
    QWidget* parent = QApplication::activeWindow();
    const int chosen = Msg::choose(
        parent, QStringLiteral("Pelloran"),
        QCoreApplication::translate(
            "ErrorHandling",
            "The connection to the server %1 was lost. Your change was not saved. Reconnect now?")
            .arg(where),
        {QCoreApplication::translate("ErrorHandling", "Reconnect"),
         QCoreApplication::translate("ErrorHandling", "Close")},
        0);
    if (chosen != 0)
        return;
    bool connected = false;
    try {
        connected = dmGlobals->Connection().reconnect();
    } catch (const DataError&) {
        // Inside a write that is still unwinding: asked again next time.
    }
    if (!connected) {
        Msg::plainError(parent,
                        QCoreApplication::translate(
                            "ErrorHandling",
                            "Cannot connect to the server %1 again. Your change was not saved; try "
                            "again later.")
                            .arg(where));
        return;
    }
    if (dmGlobals->changeWatcher)
        dmGlobals->changeWatcher->reconnected();
}

// The link to the program's server broke: the user is asked whether to
// connect again instead of being sent to the problem report. The dialog the
// change came from stays open with its input, so nothing typed is lost. True
// when `error` was that.
bool offeredReconnect(std::exception_ptr error) noexcept {
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const ConnectionLostError& e) {
        // One question at a time: what fails while it is open (a timer's
        // re-read) is the same lost link. None inside a wait for a lock.
        static bool asking = false;
        if (asking || BusyWait::handlingEvents())
            return true;
        if (!dmGlobals || !dmGlobals->Connection().isServer() ||
            dmGlobals->Connection().where() != e.where()) {
            showPlainErrorBox(error); // another connection (a copy's target): nothing to offer
            return true;
        }
        asking = true;
        try {
            offerReconnect(e.where());
        } catch (...) {
        }
        asking = false;
        return true;
    } catch (...) {
    }
    return false;
}
} // namespace

void handleUnexpected(std::exception_ptr error) noexcept {
    if (toldBusy(error) || offeredReconnect(error))
        return;
    try {
        if (installed()) {
            installed()(error);
            return;
        }
    } catch (...) {
        showPlainErrorBox(std::current_exception());
        return;
    }
    showPlainErrorBox(error);
}

void setUnexpectedHandler(Handler handler) {
    installed() = std::move(handler);
}

} // namespace ErrorHandling
