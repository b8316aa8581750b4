/*
 * Puts BusyWait's waiting and finished reports on screen. The first waiting report sets the wait
 * cursor and an application-wide event filter, and a report at kNoteAfterMs or later adds the note
 * window once. finished undoes all three. install registers one function-static instance, whose
 * destructor calls finished so a wait still open at exit is undone.
 */
#include "widgets/BusyWaitNote.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>

BusyWaitNote::BusyWaitNote() = default;

BusyWaitNote::~BusyWaitNote() {
    finished();
}

void BusyWaitNote::install() {
    static BusyWaitNote note;
    BusyWait::setObserver(&note);
}

void BusyWaitNote::waiting(int elapsedMs) {
    // Without a widget application there is no cursor or window to use, so reports are ignored.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    if (!waiting_) {
        waiting_ = true;
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        qApp->installEventFilter(this);
    }
    // E.g. reports at 300 and 1200 ms: the first sets the cursor, the second shows the note; a
    // third at 1500 ms finds note_ set and adds none.
    if (elapsedMs >= kNoteAfterMs && !note_)
        showNote();
}

void BusyWaitNote::finished() {
    if (!waiting_)
        return;
    waiting_ = false;
    qApp->removeEventFilter(this);
    QGuiApplication::restoreOverrideCursor();
    // note_ is a QPointer, so a note already deleted elsewhere leaves it null and this delete does
    // nothing.
    delete note_;
}

void BusyWaitNote::showNote() {
    QWidget* over = QApplication::activeWindow();
    // A tool window of the active one: it stays above it, takes no focus and
    // leaves the window's own controls as they are.
    auto* frame = new QFrame(over, Qt::Tool | Qt::FramelessWindowHint);
    frame->setObjectName(QStringLiteral("frmBusyWait"));
    frame->setAttribute(Qt::WA_ShowWithoutActivating);
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->setFrameShape(QFrame::Box);
    frame->setAccessibleName(noteText());
    auto* text = new QLabel(noteText(), frame);
    text->setObjectName(QStringLiteral("lblBusyWait"));
    auto* layout = new QHBoxLayout(frame);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->addWidget(text);
    frame->adjustSize();
    const QRect area = over ? over->frameGeometry()
                            : (QGuiApplication::primaryScreen()
                                   ? QGuiApplication::primaryScreen()->availableGeometry()
                                   : QRect(0, 0, 800, 600));
    frame->move(area.center() - frame->rect().center());
    frame->show();
    note_ = frame;
}

bool BusyWaitNote::eventFilter(QObject* watched, QEvent* event) {
    // The window manager's close button: the window stays until the wait is over.
    if (event->type() == QEvent::Close && event->spontaneous() && watched->isWidgetType()) {
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
