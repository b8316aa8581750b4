#include "data/BusyWait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>

namespace BusyWait {
namespace {

// Long enough that the engine's lock checks cost nothing, short enough that a
// freed lock is taken at once and the window paints smoothly.
constexpr int kStepMs = 20;
constexpr int kDefaultTimeoutMs = 15000;

Observer* g_observer = nullptr;
int g_timeoutForTests = 0;
int g_handlingEvents = 0;

qint64 nowMs() {
    static const QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

bool onUserInterfaceThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// One step of a wait: 1 to have the engine try again, 0 to give up.
int waitStep(WaitState& state, int count) {
    // The engine counts the calls of one wait from 0.
    if (count == 0 || !state.active) {
        state.startedMs = nowMs();
        state.active = true;
    }
    const qint64 elapsed = nowMs() - state.startedMs;
    if (elapsed >= timeoutMs())
        return 0;
    const QDeadlineTimer step(qMin<qint64>(kStepMs, timeoutMs() - elapsed));
    // Only the user-interface thread has windows to keep alive; a wait begun
    // while another one handles events must not nest event loops.
    if (onUserInterfaceThread() && g_handlingEvents == 0) {
        struct Handling {
            Handling() { ++g_handlingEvents; }
            ~Handling() { --g_handlingEvents; }
        } handling;
        if (g_observer)
            g_observer->waiting(int(elapsed));
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, kStepMs);
    }
    const qint64 rest = step.remainingTime();
    if (rest > 0)
        QThread::msleep(quint64(rest));
    return 1;
}

} // namespace

void setObserver(Observer* observer) {
    g_observer = observer;
}

int timeoutMs() {
    return g_timeoutForTests > 0 ? g_timeoutForTests : kDefaultTimeoutMs;
}

void setTimeoutMsForTests(int ms) {
    g_timeoutForTests = ms > 0 ? ms : 0;
}

bool handlingEvents() {
    return g_handlingEvents > 0;
}

int handler(void* state, int count) {
    // Called from inside the engine: nothing may be thrown through it.
    try {
        return waitStep(*static_cast<WaitState*>(state), count);
    } catch (...) {
        return 0;
    }
}

void finish(WaitState& state) {
    if (!state.active)
        return;
    state.active = false;
    if (g_observer && onUserInterfaceThread() && g_handlingEvents == 0)
        g_observer->finished();
}

} // namespace BusyWait
