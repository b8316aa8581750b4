#pragma once
// Progress of long work done on the user-interface thread (exports, the
// print), with a way to cancel it.
//
// The work calls a ProgressCallback now and then with how far it is; a false
// answer asks it to stop and leave nothing behind. Work that writes a file
// reports done == total once more just before it puts the file in place, so
// a cancel up to that moment still leaves the old file as it was.
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>

class QProgressDialog;
class QWidget;
class WaitCursor;

using ProgressCallback = std::function<bool(qint64 done, qint64 total)>;

// The progress of one piece of work as the user sees it: a wait cursor at
// first, and once the work looks like taking longer than half a second a
// window-modal progress dialog with Cancel. While the dialog is up the
// window keeps painting (the dialog lets events through on each step).
class WorkProgress {
public:
    static constexpr int kMinimumDurationMs = 500;

    WorkProgress(QWidget* parent, const QString& label);
    ~WorkProgress();
    WorkProgress(const WorkProgress&) = delete;
    WorkProgress& operator=(const WorkProgress&) = delete;

    // False once the user pressed Cancel (or closed the dialog).
    bool step(qint64 done, qint64 total);
    // The callback to hand to the work; valid while this object lives.
    ProgressCallback callback();

    bool wasCancelled() const;
    // The dialog (shown or not yet), for tests.
    QProgressDialog* dialog() const { return dialog_.get(); }

private:
    std::unique_ptr<QProgressDialog> dialog_;
    std::unique_ptr<WaitCursor> wait_;
    bool started_ = false;
};
