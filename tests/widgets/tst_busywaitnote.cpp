// What the user sees while the program waits for another copy's lock, and
// how a wait that ran out is told.
#include "data/Errors.h"
#include "widgets/BusyWaitNote.h"
#include "widgets/ErrorHandling.h"
#include "widgets/MessageBoxes.h"

#include <QApplication>
#include <QLabel>
#include <QWidget>
#include <QtTest>

class TestBusyWaitNote : public QObject {
    Q_OBJECT
private slots:
    // The busy cursor at once, the note only after a second, both gone at
    // the end; the note names the wait.
    void cursorAtOnceNoteAfterASecond() {
        QWidget window;
        window.resize(400, 300);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        BusyWaitNote note;
        note.waiting(0);
        QVERIFY(QGuiApplication::overrideCursor());
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        QVERIFY(!note.note());
        note.waiting(BusyWaitNote::kNoteAfterMs - 20);
        QVERIFY(!note.note());
        note.waiting(BusyWaitNote::kNoteAfterMs + 20);
        QVERIFY(note.note());
        QVERIFY(note.note()->isVisible());
        const auto* text = note.note()->findChild<QLabel*>(QStringLiteral("lblBusyWait"));
        QVERIFY(text);
        QCOMPARE(text->text(),
                 QStringLiteral("Waiting for another copy of Pelloran to finish saving\u2026"));
        note.waiting(BusyWaitNote::kNoteAfterMs + 40); // one note, one cursor
        note.finished();
        QVERIFY(!note.note());
        QVERIFY(!QGuiApplication::overrideCursor());
        note.finished(); // told twice: nothing more to undo
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    // A wait that ran out is no fault of the program: a plain message, not
    // the problem report; every other error still goes to the report.
    void busyErrorIsToldPlainly() {
        QStringList reported;
        ErrorHandling::setUnexpectedHandler(
            [&](std::exception_ptr e) { reported << ErrorHandling::messageOf(e); });
        Msg::pushAnswer(Msg::Answer::Ok);
        ErrorHandling::handleUnexpected(std::make_exception_ptr(DataBusyError()));
        const QList<Msg::Shown> shown = Msg::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].kind, Msg::Kind::PlainError);
        QCOMPARE(shown[0].text,
                 QStringLiteral("The data folder is busy; your change was not saved. Try again."));
        QVERIFY(reported.isEmpty());
        ErrorHandling::handleUnexpected(std::make_exception_ptr(DataError(QStringLiteral("x"))));
        QCOMPARE(reported, QStringList{QStringLiteral("x")});
        ErrorHandling::setUnexpectedHandler({});
    }
};

QTEST_MAIN(TestBusyWaitNote)
#include "tst_busywaitnote.moc"
