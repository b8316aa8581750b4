#include "widgets/WorkProgress.h"

#include "widgets/WaitCursor.h"

#include <QCoreApplication>
#include <QProgressDialog>

namespace {
// The bar's steps: fine enough to move smoothly, few enough that each step
// (one round of events) costs nothing next to the work.
constexpr int kSteps = 1000;
} // namespace

WorkProgress::WorkProgress(QWidget* parent, const QString& label)
    : dialog_(std::make_unique<QProgressDialog>(
          label, QCoreApplication::translate("WorkProgress", "Cancel"), 0, kSteps, parent))
    , wait_(std::make_unique<WaitCursor>()) {
    dialog_->setObjectName(QStringLiteral("dlgProgress"));
    dialog_->setWindowTitle(QCoreApplication::translate("WorkProgress", "Pelloran"));
    dialog_->setWindowModality(Qt::WindowModal);
    dialog_->setMinimumDuration(kMinimumDurationMs);
    dialog_->setAutoClose(false);
    dialog_->setAutoReset(false);
    // Not before the work starts: the dialog's own timer would show it while
    // the work has not begun.
    dialog_->reset();
}

WorkProgress::~WorkProgress() = default;

bool WorkProgress::step(qint64 done, qint64 total) {
    if (dialog_->wasCanceled())
        return false;
    const int value = total <= 0 ? 0 : int(qBound<qint64>(0, done, total) * kSteps / total);
    if (!started_) {
        started_ = true;
        dialog_->setValue(0); // starts the clock of the minimum duration
    }
    if (value > 0)
        dialog_->setValue(value);
    // The Cancel button shows the arrow, not the busy cursor.
    if (wait_ && dialog_->isVisible())
        wait_.reset();
    return !dialog_->wasCanceled();
}

ProgressCallback WorkProgress::callback() {
    return [this](qint64 done, qint64 total) { return step(done, total); };
}

bool WorkProgress::wasCancelled() const {
    return dialog_->wasCanceled();
}
