// The progress of long work: quick work shows no dialog, slow work shows one
// after half a second, and Cancel there tells the work to stop.
#include "widgets/WorkProgress.h"

#include <QProgressDialog>
#include <QThread>
#include <QtTest>

class TestWorkProgress : public QObject {
    Q_OBJECT
private slots:
    void quickWorkShowsNothing();
    void slowWorkShowsTheDialog();
    void cancelStopsTheWork();
};

void TestWorkProgress::quickWorkShowsNothing() {
    QWidget window;
    window.show();
    WorkProgress progress(&window, QStringLiteral("Exporting..."));
    const ProgressCallback step = progress.callback();
    for (int i = 0; i <= 100; ++i)
        QVERIFY(step(i, 100));
    QVERIFY(!progress.dialog()->isVisible());
    QVERIFY(!progress.wasCancelled());
}

void TestWorkProgress::slowWorkShowsTheDialog() {
    QWidget window;
    window.show();
    WorkProgress progress(&window, QStringLiteral("Exporting..."));
    QVERIFY(progress.step(0, 10));
    QVERIFY(!progress.dialog()->isVisible());
    QThread::msleep(WorkProgress::kMinimumDurationMs + 150);
    QVERIFY(progress.step(1, 10));
    QVERIFY(progress.dialog()->isVisible());
    QCOMPARE(progress.dialog()->windowModality(), Qt::WindowModal);
    QCOMPARE(progress.dialog()->labelText(), QStringLiteral("Exporting..."));
    QCOMPARE(progress.dialog()->value(), progress.dialog()->maximum() / 10);
    // No busy cursor over the dialog's Cancel button.
    QVERIFY(!QGuiApplication::overrideCursor());
}

void TestWorkProgress::cancelStopsTheWork() {
    QWidget window;
    window.show();
    WorkProgress progress(&window, QStringLiteral("Printing..."));
    QVERIFY(progress.step(0, 5));
    QVERIFY(QGuiApplication::overrideCursor()); // busy until the dialog shows
    progress.dialog()->cancel();                // what the Cancel button does
    QVERIFY(!progress.step(1, 5));
    QVERIFY(progress.wasCancelled());
}

QTEST_MAIN(TestWorkProgress)
#include "tst_workprogress.moc"
