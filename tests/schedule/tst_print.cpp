// The printed schedule, printed straight to PDF files and read back with
// poppler's tools where they are installed; and the print command's dialog.
#include "ExportFixture.h"
#include "schedule/SchedulePrint.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace ExportFixture;

namespace {

// The fixture's awkward rows and then plain ones, enough to fill pages.
QList<QVariantList> manyRows(int count) {
    // The fixture's awkward rows come first, then plain rows fill the rest. Ten tasks share a
    // feature, so row 37 becomes "Feature 03" and "Task 0037" with estimate 1 + 37 % 5 = 3. `mid`
    // trims the list when `count` is smaller than the number of awkward rows.
    QList<QVariantList> rows = awkwardRows();
    for (int i = rows.size(); i < count; ++i)
        rows << row(i + 1, QStringLiteral("Feature %1").arg(i / 10, 2, 10, QLatin1Char('0')),
                    QStringLiteral("Task %1").arg(i, 4, 10, QLatin1Char('0')), 1 + i % 5, 3, 1, 2,
                    QStringLiteral("Testing"), QStringLiteral("Dev"));
    return rows.mid(0, count);
}

QString pdfText(const QString& file, int page) {
    // The text of one page is extracted with its layout kept and written to standard output, which
    // `run` returns.
    return QString::fromUtf8(
        run(QStringLiteral("pdftotext"),
            {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(page),
             QStringLiteral("-l"), QString::number(page), file, QStringLiteral("-")}));
}

// Reads a "Key: value" line from the PDF's info output; for example "Pages:   3" gives "3". A
// missing key gives an empty string.
QString pdfInfo(const QString& file, const QString& key) {
    const QString info = QString::fromUtf8(run(QStringLiteral("pdfinfo"), {file}));
    const auto m = QRegularExpression(QStringLiteral("^%1:\\s*(.*)$").arg(key),
                                      QRegularExpression::MultilineOption)
                       .match(info);
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

// Pages of a PDF counted from its page objects, for machines without poppler.
int rawPageCount(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    return int(QString::fromLatin1(f.readAll())
                   .count(QRegularExpression(QStringLiteral("/Type\\s*/Page(?!s)"))));
}

} // namespace

class TestPrint : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { useCLocale(); }
    void printsToPdf_data();
    void printsToPdf();
    void printDialogWithPreview();
    void cancelledPrintToFile_data();
    void cancelledPrintToFile();
};

void TestPrint::printsToPdf_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("project");
    QTest::addColumn<bool>("grouped");
    // Four rows fit on one page and 150 rows run over several, which matches the rule checked
    // below that the report has more than one page exactly when there are more than 100 rows.
    QTest::newRow("one page, awkward texts") << 4 << QStringLiteral("Alpha & <Co> Ünï") << false;
    QTest::newRow("empty project name") << 4 << QString() << false;
    QTest::newRow("several pages") << 150 << QStringLiteral("Big") << false;
    QTest::newRow("several pages, grouped") << 150 << QStringLiteral("Big") << true;
}

void TestPrint::printsToPdf() {
    QFETCH(int, rows);
    QFETCH(QString, project);
    QFETCH(bool, grouped);
    QTemporaryDir dir;
    Grid f(manyRows(rows));
    if (grouped) {
        f.grid.setGroupFields({QStringLiteral("Feature")});
        f.grid.expandAllGroups();
    }
    const QString title = ScheduleExport::titleFor(project);
    const QString file = dir.filePath(QStringLiteral("report.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    SchedulePrint::setupPrinter(printer, title);
    // `printReport` returns the number of pages it printed, and the count taken from the file must
    // equal it.
    const int pages = SchedulePrint::printReport(printer, ScheduleExport::snapshot(f.grid), title);

    QCOMPARE(rawPageCount(file), pages);
    QCOMPARE(pages > 1, rows > 100);

    bool poppler = false;
    run(QStringLiteral("pdfinfo"), {file}, &poppler);
    // Without poppler only the raw page count has been checked; the text checks need its tools.
    if (!poppler)
        QSKIP("poppler-utils are not installed: the page texts are not checked");
    QCOMPARE(pdfInfo(file, QStringLiteral("Pages")).toInt(), pages);
    QCOMPARE(pdfInfo(file, QStringLiteral("Title")), title.trimmed());
    // 792 by 612 points is an 11 by 8.5 inch Letter sheet in landscape.
    QVERIFY2(pdfInfo(file, QStringLiteral("Page size")).startsWith(QStringLiteral("792 x 612")),
             "Letter, landscape");

    // Every shown row on exactly one page, the headers and the page number on
    // every page, the title first and the sums last.
    QHash<QString, int> seen;
    const QRegularExpression taskName(QStringLiteral("Task \\d{4}"));
    for (int p = 1; p <= pages; ++p) {
        const QString text = pdfText(file, p);
        QVERIFY2(text.contains(QStringLiteral("Cur Est")) &&
                     text.contains(QStringLiteral("Orig Est")),
                 "column headers on every page");
        QVERIFY(text.contains(SchedulePrint::pageNumberText(p, pages)));
        QVERIFY(text.contains(title.trimmed()));
        // Each plain task name found on a page is counted, so the check below finds any row that
        // was printed twice or left out.
        for (auto it = taskName.globalMatch(text); it.hasNext();)
            ++seen[it.next().captured()];
        if (p == 1) {
            const QStringList lines = text.split(u'\n');
            // The page header and the report title both carry it.
            QCOMPARE(int(lines.filter(title.trimmed()).size()) >= 2, true);
            QVERIFY(text.contains(QStringLiteral("Zoë Ñúñez")));
            QVERIFY(text.contains(QStringLiteral("Bob & Co <x>")));
            QVERIFY(text.contains(QStringLiteral("-2.5")));
        }
        const QString sum =
            f.grid.displayText(QStringLiteral("Current Estimate"),
                               f.grid.footerSum(QStringLiteral("Current Estimate")));
        // The footer sum must stand alone between whitespace or line ends, so a sum of 15 does not
        // match inside "150". It may appear only on the last page.
        QCOMPARE(text.contains(QRegularExpression(
                     QStringLiteral("(^|\\s)%1(\\s|$)").arg(QRegularExpression::escape(sum)))),
                 p == pages);
    }
    // The awkward rows don't use the "Task NNNN" form, so every plain row must be found exactly
    // once.
    QCOMPARE(seen.size(), rows - 4);
    for (auto it = seen.cbegin(); it != seen.cend(); ++it)
        QVERIFY2(it.value() == 1, qPrintable(it.key()));
}

void TestPrint::printDialogWithPreview() {
    Grid f(manyRows(150));
    int previewPages = -1;
    bool sawPrintDialog = false;
    // The dialog opens; its preview button shows the report; both are closed.
    QTimer::singleShot(0, this, [&] {
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        sawPrintDialog = true;
        auto* preview = dialog->findChild<QPushButton*>(QStringLiteral("btnPrintPreview"));
        if (!preview) {
            dialog->reject();
            return;
        }
        QTimer::singleShot(0, dialog, [&, dialog] {
            auto* previewDialog =
                qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
            if (previewDialog) {
                if (auto* widget = previewDialog->findChild<QPrintPreviewWidget*>())
                    previewPages = widget->pageCount();
                previewDialog->reject();
            }
            // The print dialog is rejected on a later pass, after the preview dialog's own loop
            // has ended.
            QTimer::singleShot(0, dialog, &QDialog::reject);
        });
        preview->click();
    });
    // With a null parent the print dialog opens; rejecting it makes `printGrid` return false.
    QVERIFY(!SchedulePrint::printGrid(nullptr, f.grid, QStringLiteral("Big")));
    QVERIFY(sawPrintDialog);
    QVERIFY2(previewPages > 1, "the preview shows the paginated report");
}

void TestPrint::cancelledPrintToFile_data() {
    // `stopAtPage` counts progress calls from 1, so 0 never stops the print.
    QTest::addColumn<int>("stopAtPage"); // 0: not cancelled
    QTest::addColumn<bool>("existing");
    for (const bool existing : {true, false}) {
        const char* file = existing ? "over an existing file" : "to a new file";
        QTest::addRow("cancelled at the first page, %s", file) << 1 << existing;
        QTest::addRow("cancelled at a later page, %s", file) << 3 << existing;
        QTest::addRow("not cancelled, %s", file) << 0 << existing;
    }
}

void TestPrint::cancelledPrintToFile() {
    QFETCH(int, stopAtPage);
    QFETCH(bool, existing);
    QTemporaryDir dir;
    Grid f(manyRows(200));
    const QString title = ScheduleExport::titleFor(QStringLiteral("Big"));
    const QString file = dir.filePath(QStringLiteral("report.pdf"));
    const QByteArray old("an older report");
    if (existing) {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(old);
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    SchedulePrint::setupPrinter(printer, title);
    const auto snap = ScheduleExport::snapshot(f.grid);
    int calls = 0;
    // The inner lambda is there because QVERIFY returns from the function it sits in, and the
    // callback itself must return a bool. On the call whose number equals `stopAtPage`, the
    // callback returns false to cancel.
    const ProgressCallback progress = [&](qint64 done, qint64 total) {
        [&] { QVERIFY(done >= 0 && done < total); }();
        return ++calls != stopAtPage;
    };

    int pages = -1;
    bool cancelled = false;
    try {
        // The report is printed through `printSafely`. After a cancel the directory must hold
        // either the untouched old file or nothing at all, and `Hidden` in the listing catches any
        // temporary file left behind.
        pages = SchedulePrint::printSafely(printer, [&](QPrinter& target) {
            return SchedulePrint::printReport(target, snap, title, progress);
        });
    } catch (const ExportCancelled&) {
        cancelled = true;
    }

    QCOMPARE(cancelled, stopAtPage > 0);
    QCOMPARE(printer.outputFileName(), file); // the printer names the user's file again
    const QStringList files =
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    if (cancelled) {
        // Cancelling stops the print at the very progress call that returned false.
        QCOMPARE(calls, stopAtPage);
        QCOMPARE(files, existing ? QStringList{QStringLiteral("report.pdf")} : QStringList{});
        if (existing) {
            QFile in(file);
            QVERIFY(in.open(QIODevice::ReadOnly));
            QCOMPARE(in.readAll(), old);
        }
    } else {
        QVERIFY(pages > 3);
        // Progress is called once for each page, and `done` stays below `total` on every call.
        QCOMPARE(calls, pages);
        QCOMPARE(files, QStringList{QStringLiteral("report.pdf")});
        QCOMPARE(rawPageCount(file), pages);
        // Readable by others as a file printed straight there would be.
        QVERIFY(QFileInfo(file).permissions() & QFileDevice::ReadOwner);
        // A new file must also be readable by others; for a file written over an existing one,
        // only the owner's read permission is checked.
        if (!existing)
            QVERIFY(QFileInfo(file).permissions() & QFileDevice::ReadOther);
    }
}

QTEST_MAIN(TestPrint)
#include "tst_print.moc"
