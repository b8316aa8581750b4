#pragma once
// What the user sees while the program waits for another copy of itself to
// finish saving: the busy cursor at once and, after a second, a small note
// over the active window. Closing a window is held back meanwhile, since its
// close handler would write to the data folder from inside the wait.
#include "data/BusyWait.h"

#include <QObject>
#include <QPointer>

class QWidget;

class BusyWaitNote : public QObject, public BusyWait::Observer {
    Q_OBJECT
public:
    static constexpr int kNoteAfterMs = 1000;
    static QString noteText() {
        return tr("Waiting for another copy of Pelloran to finish saving…");
    }

    BusyWaitNote();
    ~BusyWaitNote() override;
    BusyWaitNote(const BusyWaitNote&) = delete;
    BusyWaitNote& operator=(const BusyWaitNote&) = delete;

    // Installs one note for the program's whole run.
    static void install();

    void waiting(int elapsedMs) override;
    void finished() override;

    // The note while it is shown, else null (for tests).
    QWidget* note() const { return note_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showNote();

    bool waiting_ = false;
    QPointer<QWidget> note_;
};
