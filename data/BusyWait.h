#pragma once
// Waiting for another copy of the program that holds the data folder's write
// lock. The engine calls the handler here instead of sleeping for the whole
// timeout: it waits in short steps and, on the user-interface thread, lets
// the windows paint and the timers run between them (never user input), so
// the program does not look frozen. What the user sees meanwhile (a busy
// cursor, a note) is the business of whoever installs an observer; the data
// layer opens no window. When the time is up the statement fails and the
// data layer raises a DataBusyError.
#include <QtGlobal>

namespace BusyWait {

// Told on the user-interface thread while a statement waits.
class Observer {
public:
    virtual ~Observer() = default;
    // Each step of a wait, with the time waited so far.
    virtual void waiting(int elapsedMs) = 0;
    // The wait is over, whether the lock came free or the time ran out.
    virtual void finished() = 0;
};

// Installs the observer (null removes it). Not owned.
void setObserver(Observer* observer);

// How long a statement waits for another copy's lock before it gives up.
int timeoutMs();
// Test seam: a shorter wait; 0 restores the normal one.
void setTimeoutMsForTests(int ms);

// True while events are being handled inside a wait. Nothing may use the
// data folder then: the waiting statement holds the connection, and the
// engine does not allow its connection to be used from inside the wait.
bool handlingEvents();

// The engine's busy handler: `state` is the connection's WaitState.
struct WaitState {
    qint64 startedMs = 0; // of this wait, on a monotonic clock
    bool active = false;  // a wait has begun and its end was not told yet
};
int handler(void* state, int count);
// Ends the wait recorded in `state`, if any, and tells the observer. Called
// after every engine call that may have waited.
void finish(WaitState& state);

} // namespace BusyWait
