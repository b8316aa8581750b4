#include "widgets/ErrorHandling.h"

#include "data/BusyWait.h"
#include "data/Errors.h"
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
} // namespace

void handleUnexpected(std::exception_ptr error) noexcept {
    if (toldBusy(error))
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
