// Exports of the schedule grid, each read back independently of the writer:
// the workbook unzipped and its sheet parsed, the HTML and XML parsed, the
// text checked for aligned columns. Also the save command and its failures.
#include "ExportFixture.h"
#include "schedule/ScheduleClipboard.h"
#include "schedule/ScheduleExport.h"
#include "widgets/MessageBoxes.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <clocale>
#include <csignal>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif
#include <cstdio>
#include <sys/resource.h>

using namespace ExportFixture;
using ScheduleExport::Format;

namespace {

// This must equal the feature name of the fixture's rows, because groups are expanded by it and
// cells are compared with it. Its quotes, ampersand and markup check that each format escapes
// text.
const QString kAlpha = QStringLiteral("Alpha \"quoted\" & <b>bold</b>");
// The project name passed to every export. HTML and XML use it in a title of the form "Project: "
// followed by this name.
const QString kProject = QStringLiteral("Alpha & <Co> \"Ünï\"");

// Returns an empty array when the file cannot be opened, so a missing file differs from any
// expected contents.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// QVERIFY in a void helper returns only from the helper when it fails. The calling test records
// the failure and ends at its next check.
void writeAll(const QString& path, const QByteArray& data) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// ---- a minimal reader of the workbook, independent of the writer ----
struct XlsxCell {
    // Taken from the cell's t attribute, with "n" assumed when the attribute is absent, as the
    // sheet format does.
    QString type; // "s" shared string, "n" number, "b" boolean
    QString value;
    int style = 0;
};

struct Xlsx {
    QHash<QString, XlsxCell> cells; // "B3" -> cell
    // Index 0 is column A, and columns without a col element keep width 0.
    QList<double> colWidths;        // by column
    // Indexed by the cell's s attribute: the n-th xf under cellXfs, mapped through its fontId to
    // whether that font has a b element.
    QList<bool> boldByStyle;        // cell style -> bold font
    // The highest row number seen in any cell reference.
    int lastRow = 0;
};

// unzip -p writes the named archive entry to standard output without extracting any files.
QByteArray unzipEntry(const QString& file, const QString& entry) {
    return run(QStringLiteral("unzip"), {QStringLiteral("-p"), file, entry});
}

// Reads three parts of the workbook in order. The shared strings come first, because sheet cells
// of type "s" refer to them by index, then the styles, and finally the first sheet.
Xlsx readXlsx(const QString& file) {
    Xlsx x;
    QStringList shared;
    QXmlStreamReader ss(unzipEntry(file, QStringLiteral("xl/sharedStrings.xml")));
    while (!ss.atEnd()) {
        if (ss.readNext() != QXmlStreamReader::StartElement)
            continue;
        // Each si element starts a new shared string, and every t inside it is appended, so a
        // string split into formatted runs reads back whole.
        if (ss.name() == u"si")
            shared << QString();
        else if (ss.name() == u"t")
            shared.last() += ss.readElementText();
    }
    // Fonts in document order, so the position in the list is the fontId that xf elements point
    // at.
    QList<bool> boldFonts;
    QXmlStreamReader st(unzipEntry(file, QStringLiteral("xl/styles.xml")));
    bool inXfs = false;
    while (!st.atEnd()) {
        const auto token = st.readNext();
        // Leaving cellXfs stops the counting, so xf elements elsewhere in styles.xml (such as
        // under cellStyleXfs) do not shift the indexes that cells' s attributes use.
        if (token == QXmlStreamReader::EndElement && st.name() == u"cellXfs")
            inXfs = false;
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (st.name() == u"font")
            boldFonts << false;
        else if (st.name() == u"b" && !boldFonts.isEmpty())
            boldFonts.last() = true;
        else if (st.name() == u"cellXfs")
            inXfs = true;
        else if (inXfs && st.name() == u"xf")
            x.boldByStyle << boldFonts.value(
                st.attributes().value(QStringLiteral("fontId")).toInt());
    }
    QXmlStreamReader sh(unzipEntry(file, QStringLiteral("xl/worksheets/sheet1.xml")));
    while (!sh.atEnd()) {
        if (sh.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto a = sh.attributes();
        if (sh.name() == u"col") {
            // A col element covers columns min to max, counting from 1, and the list is padded
            // with zeros up to it. For example, min 2, max 3, width 20 on an empty list gives [0,
            // 20, 20].
            for (int c = a.value(QStringLiteral("min")).toInt();
                 c <= a.value(QStringLiteral("max")).toInt(); ++c) {
                while (x.colWidths.size() < c)
                    x.colWidths << 0;
                x.colWidths[c - 1] = a.value(QStringLiteral("width")).toDouble();
            }
        } else if (sh.name() == u"c") {
            const QString ref = a.value(QStringLiteral("r")).toString();
            XlsxCell cell;
            cell.type = a.hasAttribute(QStringLiteral("t"))
                            ? a.value(QStringLiteral("t")).toString()
                            : QStringLiteral("n");
            cell.style = a.value(QStringLiteral("s")).toInt();
            // Reads the cell's children up to its end tag, keeping the v value and skipping
            // anything else, so the sheet reader stays on the next element.
            while (sh.readNextStartElement()) {
                if (sh.name() == u"v")
                    cell.value = sh.readElementText();
                else
                    sh.skipCurrentElement();
            }
            // For a shared-string cell, v holds an index into the shared list, which is replaced
            // by the text itself.
            if (cell.type == u"s")
                cell.value = shared.value(cell.value.toInt());
            x.cells.insert(ref, cell);
            // Takes everything after the first character as the row, so "B3" gives 3. This holds
            // because the nine columns stay within A to I.
            x.lastRow = qMax(x.lastRow, ref.mid(1).toInt());
        }
    }
    return x;
}

// ---- terminal columns, reckoned independently of the exporter ----
QList<QString> terminalCells(const QString& line) {
    QList<QString> cells;
    for (const char32_t u : line.toUcs4()) {
        const QString s = QString::fromUcs4(&u, 1);
        if (QChar::category(u) == QChar::Mark_NonSpacing && !cells.isEmpty())
            cells.last() += s;
        else if ((u >= 0x2E80 && u <= 0x9FFF) || (u >= 0xFF00 && u <= 0xFF60))
            cells << s << QString();
        else
            cells << s;
    }
    return cells;
}

// Joins the columns from `from` up to but not including `to`, stopping at the end of the line, so
// a short line gives a short or empty slice.
QString slice(const QList<QString>& cells, int from, int to) {
    QString s;
    for (int i = from; i < to && i < cells.size(); ++i)
        s += cells.at(i);
    return s;
}

// Lowers the process's soft file-size limit for its lifetime and restores the old limit and
// SIGXFSZ handler on destruction. Copying is deleted because two copies would each restore the
// settings.
struct LimitFileSize {
    rlimit old{};
    void (*oldHandler)(int) = nullptr;
    explicit LimitFileSize(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old);
        // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
        // process.
        oldHandler = std::signal(SIGXFSZ, SIG_IGN); // a failed write, not a killed process
        rlimit limit = old;
        // Only the soft limit changes. The hard limit stays as it was, so the destructor can raise
        // the soft limit back.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~LimitFileSize() {
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
    }
    LimitFileSize(const LimitFileSize&) = delete;
    LimitFileSize& operator=(const LimitFileSize&) = delete;
};

// Numbers of the C library with a decimal comma (German), built with
// localedef into `folder` when the system has no such locale. True when
// printf now writes 2.5 as "2,5".
bool useDecimalCommaInCLibrary(const QString& folder) {
#if defined(__SANITIZE_ADDRESS__)
    // glibc keeps a copy of LOCPATH for good once it has loaded a locale from there.
    const __lsan::ScopedDisabler glibcKeepsTheLocalePath;
#endif
    // An installed locale is used when there is one. Only otherwise is one compiled into the
    // folder.
    const char* const name = "de_DE.UTF-8";
    if (!std::setlocale(LC_NUMERIC, name)) {
        const QString localedef = QStandardPaths::findExecutable(QStringLiteral("localedef"));
        if (localedef.isEmpty())
            return false;
        QProcess p;
        p.start(localedef, {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"),
                            QStringLiteral("UTF-8"), folder + u'/' + QLatin1String(name)});
        // Waits up to two minutes for localedef. Its outcome is not checked here, because the
        // setlocale call that follows shows whether a usable locale was built.
        p.waitForFinished(120000);
        // glibc looks for locales under LOCPATH, so the one just built in the folder can be loaded
        // by name.
        qputenv("LOCPATH", QFile::encodeName(folder));
        const bool loaded = std::setlocale(LC_NUMERIC, name) != nullptr;
        // Loaded now; left set, every later newlocale would read it again.
        qunsetenv("LOCPATH");
        if (!loaded)
            return false;
    }
    char text[16];
    // The check is made through the C library's own formatting: under a decimal comma, 2.5 prints
    // as "2,5".
    std::snprintf(text, sizeof text, "%.1f", 2.5);
    return QByteArray(text) == "2,5";
}

} // namespace

// Registers Format so that it can be a column type in QTest data tables.
Q_DECLARE_METATYPE(ScheduleExport::Format)

class TestExport : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { useCLocale(); }
    // Throws away messages left over from earlier tests, so each test's takeShown sees only its
    // own.
    void init() { Msg::takeShown(); }
    void saveCommand_data();
    void saveCommand();
    void cancelledDialogWritesNothing();
    void excelReadBack();
    void excelOpensInLibreOffice();
    void htmlParsedBack();
    void xmlParsedBack();
    void textAligned_data();
    void textAligned();
    void failedExport_data();
    void failedExport();
    void numbersUnderUserLocale_data();
    void numbersUnderUserLocale();
    void cancelledExport_data();
    void cancelledExport();
    void portableFileName_data();
    void portableFileName();
};

// typed is the name the save dialog returns, written is the file that must appear, and start is
// the opening bytes each format's file must begin with.
void TestExport::saveCommand_data() {
    QTest::addColumn<Format>("format");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QByteArray>("start");
    QTest::newRow("excel, extension added") << Format::Excel << "schedule"
                                            << "schedule.xlsx" << QByteArray("PK\x03\x04");
    QTest::newRow("html, extension added") << Format::Html << "schedule"
                                           << "schedule.html" << QByteArray("<!DOCTYPE html>");
    QTest::newRow("html, own extension kept") << Format::Html << "schedule.htm"
                                              << "schedule.htm" << QByteArray("<!DOCTYPE html>");
    QTest::newRow("xml, extension added") << Format::Xml << "schedule"
                                          << "schedule.xml" << QByteArray("<?xml version=\"1.0\"");
    QTest::newRow("text, extension added") << Format::Text << "schedule"
                                           << "schedule.txt" << QByteArray("Feature ");
}

void TestExport::saveCommand() {
    QFETCH(Format, format);
    QFETCH(QString, typed);
    QFETCH(QString, written);
    QFETCH(QByteArray, start);
    QTemporaryDir dir;
    Grid f;
    // An older file of that name is replaced without a question.
    writeAll(dir.filePath(written), "old contents");
    Msg::pushFileName(dir.filePath(typed));
    // No message may be shown on success, and the folder must then hold only the written file: no
    // temporary file, and no file under the typed name when an extension was added.
    QVERIFY(ScheduleExport::exportGrid(nullptr, f.grid, format, kProject));
    QVERIFY(Msg::takeShown().isEmpty());
    QVERIFY(readAll(dir.filePath(written)).startsWith(start));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{written});
}

void TestExport::cancelledDialogWritesNothing() {
    QTemporaryDir dir;
    Grid f;
    // An empty file name stands for a cancelled save dialog. The export returns false, shows
    // nothing and writes nothing.
    Msg::pushFileName(QString());
    QVERIFY(!ScheduleExport::exportGrid(nullptr, f.grid, Format::Text, kProject));
    QVERIFY(Msg::takeShown().isEmpty());
    QVERIFY(QDir(dir.path()).isEmpty());
}

void TestExport::excelReadBack() {
    if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty())
        QSKIP("unzip is not installed");
    QTemporaryDir dir;
    Grid f;
    // Grouped by Feature with only the Alpha group expanded, so Beta appears as a single collapsed
    // group row and none of its task rows are exported.
    f.grid.setGroupFields({QStringLiteral("Feature")});
    f.grid.setGroupExpanded({kAlpha}, true);
    const QString path = dir.filePath(QStringLiteral("s.xlsx"));
    ScheduleExport::writeFile(f.grid, Format::Excel, path, kProject);
    const Xlsx x = readXlsx(path);

    // Header, Alpha group with its two rows, the collapsed Beta group, sums.
    QCOMPARE(x.lastRow, 6);
    const QStringList captions{"Feature", "Task",     "!",      "Cur Est",  "Elapsed",
                               "Remain",  "Orig Est", "Status", "Developer"};
    for (int c = 0; c < captions.size(); ++c) {
        const XlsxCell cell = x.cells.value(QChar(u'A' + c) + QStringLiteral("1"));
        QCOMPARE(cell.type, QStringLiteral("s"));
        QCOMPARE(cell.value, captions.at(c));
        QVERIFY2(x.boldByStyle.value(cell.style), "header cells are bold");
    }
    struct Expect {
        const char* ref;
        const char* type;
        QString value;
    };
    // Remain is Cur Est minus Elapsed: 5 - 7.5 = -2.5 in F3. The sums in row 6 also count Beta's
    // hidden rows, and 16.25 - 10.5 gives the 5.75 in F6.
    const QList<Expect> expected{
        {"A2", "s", QStringLiteral("Feature: ") + kAlpha + QStringLiteral(" (2)")},
        {"A3", "s", kAlpha},
        {"B3", "s", QStringLiteral("Tab\there")},
        {"C3", "n", QStringLiteral("1")},
        {"D3", "n", QStringLiteral("5")},
        {"E3", "n", QStringLiteral("7.5")},
        {"F3", "n", QStringLiteral("-2.5")},
        {"H3", "s", QStringLiteral("In Development")},
        {"I3", "s", QStringLiteral("Zoë Ñúñez")},
        {"B4", "s", QStringLiteral("Ünïcödé 日本語 'single'")},
        {"I4", "s", QStringLiteral("Bob & Co <x>")},
        {"A5", "s", QStringLiteral("Feature: Beta (2)")},
        {"D6", "n", QStringLiteral("16.25")},
        {"F6", "n", QStringLiteral("5.75")},
        {"G6", "n", QStringLiteral("15")},
    };
    for (const Expect& e : expected) {
        const XlsxCell cell = x.cells.value(QLatin1String(e.ref));
        QVERIFY2(x.cells.contains(QLatin1String(e.ref)), e.ref);
        QCOMPARE(cell.type, QLatin1String(e.type));
        if (cell.type == u"n")
            QCOMPARE(cell.value.toDouble(), e.value.toDouble());
        else
            QCOMPARE(cell.value, e.value);
    }
    // G4 is the second task's Orig Est, which must be written even though the row only partly
    // matches the expectations above.
    QVERIFY2(!x.cells.value(QStringLiteral("G4")).value.isEmpty(), "every number is written");
    // Status is a text column, so the sums row leaves it empty.
    QVERIFY2(x.cells.value(QStringLiteral("H6")).value.isEmpty(), "no sum under text columns");
    // Widths follow the grid: Task (128 px) > Feature (101) > Cur Est (62).
    QCOMPARE(x.colWidths.size(), captions.size());
    QVERIFY(x.colWidths.at(1) > x.colWidths.at(0));
    QVERIFY(x.colWidths.at(0) > x.colWidths.at(3));
}

void TestExport::excelOpensInLibreOffice() {
    const QString office = QStandardPaths::findExecutable(QStringLiteral("libreoffice"));
    if (office.isEmpty())
        QSKIP("LibreOffice is not installed");
    QTemporaryDir dir;
    Grid f;
    const QString path = dir.filePath(QStringLiteral("s.xlsx"));
    ScheduleExport::writeFile(f.grid, Format::Excel, path, kProject);
    // A user installation inside the temporary folder keeps the headless conversion apart from any
    // existing LibreOffice profile.
    run(QStringLiteral("libreoffice"),
        {QStringLiteral("--headless"), QStringLiteral("-env:UserInstallation=file://") + dir.path(),
         QStringLiteral("--convert-to"), QStringLiteral("csv"), QStringLiteral("--outdir"),
         dir.path(), path});
    const QString csv = QString::fromUtf8(readAll(dir.filePath(QStringLiteral("s.csv"))));
    // A real spreadsheet reader must see the caption row and the negative remaining time.
    QVERIFY2(csv.startsWith(QStringLiteral("Feature,Task,!,Cur Est")), qPrintable(csv));
    QVERIFY(csv.contains(QStringLiteral("-2.5")));
}

void TestExport::htmlParsedBack() {
    QTemporaryDir dir;
    Grid f;
    f.grid.setGroupFields({QStringLiteral("Feature")});
    // The same grouping as the spreadsheet test: Alpha expanded and Beta collapsed.
    f.grid.setGroupExpanded({kAlpha}, true);
    const QString path = dir.filePath(QStringLiteral("s.html"));
    ScheduleExport::writeFile(f.grid, Format::Html, path, kProject);
    const QByteArray html = readAll(path);
    QVERIFY(html.startsWith("<!DOCTYPE html>\n"));

    QString title, style, charset;
    QList<QStringList> head, body, foot;
    QStringList rowClasses;
    // Points at the list that the current table section's rows go into. Rows before any thead,
    // tbody or tfoot are not collected.
    QList<QStringList>* section = nullptr;
    QXmlStreamReader xml(html);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto n = xml.name();
        if (n == u"meta")
            charset = xml.attributes().value(QStringLiteral("charset")).toString();
        else if (n == u"title")
            title = xml.readElementText();
        else if (n == u"style")
            style = xml.readElementText();
        else if (n == u"thead")
            section = &head;
        else if (n == u"tbody")
            section = &body;
        else if (n == u"tfoot")
            section = &foot;
        else if (n == u"tr" && section) {
            section->append(QStringList());
            rowClasses << xml.attributes().value(QStringLiteral("class")).toString();
        } else if ((n == u"td" || n == u"th") && section)
            section->last() << xml.readElementText();
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QCOMPARE(charset.toLower(), QStringLiteral("utf-8"));
    QCOMPARE(title, QStringLiteral("Project: ") + kProject);
    // The scheme's colours for the header, the row bands and the group rows.
    const GridStyleSheet& scheme = f.grid.colorScheme();
    // For each selector there must be a rule in the style text setting the scheme's background
    // colour. QColor::name gives the colour as #rrggbb.
    for (auto [selector, element] : {std::pair{"thead th", GridElement::Header},
                                     {"tr.even td", GridElement::ContentEven},
                                     {"tr.odd td", GridElement::ContentOdd},
                                     {"tr.group td", GridElement::Group}}) {
        const QRegularExpression rule(QLatin1String(selector) +
                                      QStringLiteral(" \\{[^}]*background-color: ") +
                                      scheme.style(element).background.name());
        QVERIFY2(rule.match(style).hasMatch(), selector);
    }

    QCOMPARE(head.size(), 1);
    QCOMPARE(head.first().first(), QStringLiteral("Feature"));
    QCOMPARE(head.first().size(), 9);
    // Within the body: the Alpha group row, its two tasks, and the collapsed Beta group row.
    QCOMPARE(body.size(), 4); // group, two rows, collapsed group
    QCOMPARE(body.at(0),
             QStringList{QStringLiteral("Feature: ") + kAlpha + QStringLiteral(" (2)")});
    // The "!" column has no text, because the priority is shown as an icon. The Orig Est of 4 is
    // read here.
    QCOMPARE(body.at(1),
             (QStringList{kAlpha, QStringLiteral("Tab\there"), QString(), QStringLiteral("5"),
                          QStringLiteral("7.5"), QStringLiteral("-2.5"), QStringLiteral("4"),
                          QStringLiteral("In Development"), QStringLiteral("Zoë Ñúñez")}));
    QCOMPARE(body.at(2).at(1), QStringLiteral("Ünïcödé 日本語 'single'"));
    QCOMPARE(body.at(2).at(8), QStringLiteral("Bob & Co <x>"));
    QCOMPARE(body.at(3), QStringList{QStringLiteral("Feature: Beta (2)")});
    QCOMPARE(foot.size(), 1);
    // The footer sums only the four number columns: Cur Est, Elapsed, Remain and Orig Est.
    QCOMPARE(foot.first(), (QStringList{QString(), QString(), QString(), QStringLiteral("16.25"),
                                        QStringLiteral("10.5"), QStringLiteral("5.75"),
                                        QStringLiteral("15"), QString(), QString()}));
}

void TestExport::xmlParsedBack() {
    QTemporaryDir dir;
    Grid f;
    f.grid.setGroupFields({QStringLiteral("Feature")});
    // Every group is expanded, so all four tasks are written inside their groups.
    f.grid.expandAllGroups();
    const QString path = dir.filePath(QStringLiteral("s.xml"));
    ScheduleExport::writeFile(f.grid, Format::Xml, path, kProject);

    struct Cell {
        QString type, text;
    };
    QStringList columns, captions, kinds, groups;
    QList<QHash<QString, Cell>> rows;
    QList<QString> rowGroup; // the group each row sits in
    QStringList keys;
    QHash<QString, double> sums;
    QStringList groupStack;
    QString title;
    QXmlStreamReader xml(readAll(path));
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        // The end tag of a group is handled before the start-tag filter, so each row is attributed
        // to the innermost group still open.
        if (token == QXmlStreamReader::EndElement && xml.name() == u"group")
            groupStack.removeLast();
        if (token != QXmlStreamReader::StartElement)
            continue;
        const auto a = xml.attributes();
        const auto n = xml.name();
        if (n == u"schedule")
            title = a.value(QStringLiteral("title")).toString();
        else if (n == u"column") {
            columns << a.value(QStringLiteral("field")).toString();
            captions << a.value(QStringLiteral("caption")).toString();
            kinds << a.value(QStringLiteral("type")).toString();
        } else if (n == u"group") {
            groups << a.value(QStringLiteral("text")).toString();
            groupStack << groups.last();
        } else if (n == u"row") {
            rows.append(QHash<QString, Cell>());
            // value(-1) gives an empty string, so a row outside any group records no group.
            rowGroup << groupStack.value(groupStack.size() - 1);
            keys << a.value(QStringLiteral("key")).toString();
        } else if (n == u"cell") {
            const QString field = a.value(QStringLiteral("field")).toString();
            const QString type = a.value(QStringLiteral("type")).toString();
            rows.last().insert(field, {type, xml.readElementText()});
        } else if (n == u"sum") {
            const QString field = a.value(QStringLiteral("field")).toString();
            sums.insert(field, xml.readElementText().toDouble());
        }
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QCOMPARE(title, QStringLiteral("Project: ") + kProject);
    QCOMPARE(columns.size(), 9);
    QCOMPARE(columns.at(3), QStringLiteral("Current Estimate"));
    QCOMPARE(captions.at(3), QStringLiteral("Cur Est"));
    QCOMPARE(kinds.at(2), QStringLiteral("icon"));
    QCOMPARE(groups, (QStringList{QStringLiteral("Feature: ") + kAlpha + QStringLiteral(" (2)"),
                                  QStringLiteral("Feature: Beta (2)")}));
    // Each row's key is its task ID, in display order.
    QCOMPARE(keys, (QStringList{"1", "2", "3", "4"}));
    QCOMPARE(rowGroup, (QStringList{groups.at(0), groups.at(0), groups.at(1), groups.at(1)}));
    for (const auto& r : rows)
        QCOMPARE(r.size(), 9);

    QCOMPARE(rows.at(0).value(QStringLiteral("Task")).text, QStringLiteral("Tab\there"));
    QCOMPARE(rows.at(0).value(QStringLiteral("Task")).type, QStringLiteral("string"));
    QCOMPARE(rows.at(0).value(QStringLiteral("Feature")).text, kAlpha);
    QCOMPARE(rows.at(0).value(QStringLiteral("Time Remaining")).type, QStringLiteral("number"));
    QCOMPARE(rows.at(0).value(QStringLiteral("Time Remaining")).text.toDouble(), -2.5);
    QCOMPARE(rows.at(0).value(QStringLiteral("Priority")).text.toInt(), 1);
    QCOMPARE(rows.at(1).value(QStringLiteral("Developer")).text, QStringLiteral("Bob & Co <x>"));
    QCOMPARE(rows.at(1).value(QStringLiteral("Task")).text,
             QStringLiteral("Ünïcödé 日本語 'single'"));
    // A bell character cannot travel in XML and is dropped; the line break stays.
    QCOMPARE(rows.at(2).value(QStringLiteral("Task")).text, QStringLiteral("Line\nbreakbell"));
    // A missing developer is typed "empty", not written as an empty string.
    QCOMPARE(rows.at(2).value(QStringLiteral("Developer")).type, QStringLiteral("empty"));
    // Each XML sum must equal the grid's own footer sum. The default of -999 makes a missing sum
    // fail the comparison.
    for (const QString& field :
         {QStringLiteral("Current Estimate"), QStringLiteral("Elapsed Time"),
          QStringLiteral("Time Remaining"), QStringLiteral("Original Estimate")})
        QCOMPARE(sums.value(field, -999), f.grid.footerSum(field));
    // Only the four number columns get a sum.
    QCOMPARE(sums.size(), 4);
}

void TestExport::textAligned_data() {
    QTest::addColumn<bool>("grouped");
    QTest::newRow("flat") << false;
    QTest::newRow("grouped") << true;
}

void TestExport::textAligned() {
    QFETCH(bool, grouped);
    QTemporaryDir dir;
    Grid f;
    if (grouped) {
        f.grid.setGroupFields({QStringLiteral("Feature")});
        f.grid.expandAllGroups();
    }
    const QString path = dir.filePath(QStringLiteral("s.txt"));
    ScheduleExport::writeFile(f.grid, Format::Text, path, kProject);
    QStringList lines = QString::fromUtf8(readAll(path)).split(u'\n');
    // The text ends with a line break, so splitting leaves an empty last element, which is removed
    // here.
    QCOMPARE(lines.takeLast(), QString()); // ends with a line break

    // The rule under the header marks where each column lies.
    const QList<QString> rule = terminalCells(lines.at(1));
    QList<std::pair<int, int>> spans;
    // Every run of dashes in the rule line is one column's span, from its first column up to but
    // not including its end. Setting i to end, and then the loop's ++i, skips the blank column
    // after the run.
    for (int i = 0; i < rule.size(); ++i) {
        if (rule.at(i) != u"-")
            continue;
        int end = i;
        while (end < rule.size() && rule.at(end) == u"-")
            ++end;
        spans.append({i, end});
        i = end;
    }
    QCOMPARE(spans.size(), 9);
    const QList<bool> numeric{false, false, false, true, true, true, true, false, false};
    // The text inside each span, trimmed, must equal the expected cell. A number must end without
    // a blank, so it is right-aligned. The gap between two spans must be blank, so nothing spills
    // into the next column.
    auto checkLine = [&](const QString& line, const QStringList& texts) {
        const QList<QString> cells = terminalCells(line);
        for (int c = 0; c < spans.size(); ++c) {
            const QString cell = slice(cells, spans[c].first, spans[c].second);
            QCOMPARE(cell.trimmed(), texts.at(c));
            if (numeric.at(c) && !texts.at(c).isEmpty())
                QVERIFY2(!cell.endsWith(u' '), "numbers are right-aligned");
            // Two blanks between columns: nothing of a cell spills over.
            if (c + 1 < spans.size())
                QVERIFY(slice(cells, spans[c].second, spans[c + 1].first).trimmed().isEmpty());
        }
    };
    checkLine(lines.at(0), {"Feature", "Task", "!", "Cur Est", "Elapsed", "Remain", "Orig Est",
                            "Status", "Developer"});
    int next = 2;
    for (const GridShownRow& r : f.grid.shownRows()) {
        const QString line = lines.value(next++);
        if (r.isGroup) {
            // Group lines are not laid out in columns: each is indented by two blanks per group
            // level and followed by its text.
            QCOMPARE(line, QString(r.level * 2, u' ') + r.groupText);
            continue;
        }
        QStringList texts;
        // Tabs and line breaks become blanks and bells are removed, because the text writer keeps
        // each row on a single line.
        for (QString t : r.texts)
            texts << t.replace(u'\t', u' ').replace(u'\n', u' ').remove(u'\a');
        checkLine(line, texts);
    }
    // The rule is repeated above the sums line, the sums follow, and nothing comes after them.
    QCOMPARE(lines.value(next++), lines.at(1));
    checkLine(lines.value(next++), {"", "", "", "16.25", "10.5", "5.75", "15", "", ""});
    QCOMPARE(next, lines.size());
}

void TestExport::failedExport_data() {
    QTest::addColumn<Format>("format");
    QTest::addColumn<QString>("how");
    const QList<std::pair<Format, const char*>> formats{{Format::Excel, "excel"},
                                                        {Format::Html, "html"},
                                                        {Format::Xml, "xml"},
                                                        {Format::Text, "text"}};
    // Twelve rows: each of the four formats with each of the three ways to fail.
    for (const auto& [format, name] : formats) {
        for (const char* how : {"missing folder", "under a regular file", "disk full"})
            QTest::addRow("%s, %s", name, how) << format << QString::fromLatin1(how);
    }
}

void TestExport::failedExport() {
    QFETCH(Format, format);
    QFETCH(QString, how);
    QTemporaryDir dir;
    Grid f;
    const QString suffix = ScheduleExport::formatInfo(format).suffix;
    // A good file that must survive whatever happens.
    const QString good = dir.filePath(QStringLiteral("good.") + suffix);
    writeAll(good, "the good file");
    QString target = good;
    if (how == u"missing folder")
        target = dir.filePath(QStringLiteral("missing/schedule.") + suffix);
    else if (how == u"under a regular file")
        target = good + QStringLiteral("/schedule.") + suffix;
    // Listed before the export, so the check at the end shows that no temporary or partial file
    // was left behind.
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    Msg::pushFileName(target);
    Msg::pushAnswer(Msg::Answer::Ok);
    bool written = true;
    if (how == u"disk full") {
        // The 40-byte limit applies only inside this block. The guard's destructor restores it
        // before the checks run.
        const LimitFileSize limit(40); // the new contents cannot be written out
        written = ScheduleExport::exportGrid(nullptr, f.grid, format, kProject);
    } else {
        written = ScheduleExport::exportGrid(nullptr, f.grid, format, kProject);
    }
    QVERIFY(!written);
    const auto shown = Msg::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().kind, Msg::Kind::Error);
    QCOMPARE(shown.first().title, QStringLiteral("Error"));
    // Filling the message's placeholder with nothing gives the fixed opening of the error text.
    // The message shown must be longer than that, so it carries a reason after it.
    const QString prefix = ScheduleExport::formatInfo(format).errorMessage.arg(QString());
    QVERIFY2(shown.first().text.startsWith(prefix) && shown.first().text.size() > prefix.size(),
             qPrintable(shown.first().text));
    QCOMPARE(readAll(good), QByteArray("the good file"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
}

void TestExport::numbersUnderUserLocale_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("shown"); // Cur Est, Elapsed, Remain, Orig Est of row 1
    QTest::addColumn<QStringList>("sums");
    // Shown as the history lines and the editor write them: the user's decimal
    // separator, never a digit grouping.
    QTest::newRow("en_US groups digits") << "en_US" << QStringList{"1250.5", "2.5", "1248", "1250"}
                                         << QStringList{"2250.5", "2.75", "2247.75", "2249.5"};
    QTest::newRow("de_DE decimal comma") << "de_DE" << QStringList{"1250,5", "2,5", "1248", "1250"}
                                         << QStringList{"2250,5", "2,75", "2247,75", "2249,5"};
}

void TestExport::numbersUnderUserLocale() {
    QFETCH(QString, locale);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, sums);
    QTemporaryDir dir;
    // Sets Qt's default locale, which the grid's own number texts follow.
    QLocale::setDefault(QLocale(locale));
    // The C library follows the desktop too once the application has started
    // (setlocale(LC_ALL, "")); the spreadsheet writer prints through it.
    if (locale.startsWith(u"de") && !useDecimalCommaInCLibrary(dir.path()))
        qInfo("no decimal-comma locale for the C library: the spreadsheet runs under C");
    // Restores the C locale for both Qt and the C library even when a failed QCOMPARE leaves the
    // test early.
    const auto restore = qScopeGuard([] {
        useCLocale();
        std::setlocale(LC_NUMERIC, "C");
    });
    Grid f({row(1, QStringLiteral("Alpha"), QStringLiteral("Big"), 3, 1250.5, 2.5, 1250,
                QStringLiteral("Testing"), QStringLiteral("Ann")),
            row(2, QStringLiteral("Alpha"), QStringLiteral("Small"), 3, 1000, 0.25, 999.5,
                QStringLiteral("Testing"), QStringLiteral("Ann"))});
    // Columns 3 to 6: Cur Est, Elapsed, Remain and Orig Est.
    auto numberCells = [](const QStringList& cells) { return cells.mid(3, 4); };

    // The screen, and with it the print and the clipboard.
    QCOMPARE(numberCells(f.grid.shownRows().first().texts), shown);
    const QStringList copied =
        ScheduleClipboard::gridText(f.grid).split(QStringLiteral("\r\n")).at(1).split(u'\t');
    QCOMPARE(numberCells(copied), shown);

    // HTML and text: as on screen.
    const QString html = dir.filePath(QStringLiteral("s.html"));
    ScheduleExport::writeFile(f.grid, Format::Html, html, kProject);
    QList<QStringList> cells;
    QXmlStreamReader hx(readAll(html));
    while (!hx.atEnd()) {
        if (hx.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (hx.name() == u"tr")
            cells.append(QStringList());
        else if ((hx.name() == u"td" || hx.name() == u"th") && !cells.isEmpty())
            cells.last() << hx.readElementText();
    }
    QVERIFY2(!hx.hasError(), qPrintable(hx.errorString()));
    // The grid is not grouped, so there are no group rows: only the caption row, two tasks and the
    // sums.
    QCOMPARE(cells.size(), 4); // header, two rows, sums
    QCOMPARE(numberCells(cells.at(1)), shown);
    QCOMPARE(numberCells(cells.at(3)), sums);
    const QString text = dir.filePath(QStringLiteral("s.txt"));
    ScheduleExport::writeFile(f.grid, Format::Text, text, kProject);
    const QStringList lines = QString::fromUtf8(readAll(text)).split(u'\n');
    // Feature, Task, then the numbers: the "!" column shows no text.
    QCOMPARE(lines.at(2).split(u' ', Qt::SkipEmptyParts).mid(2, 4), shown);
    QCOMPARE(lines.at(5).split(u' ', Qt::SkipEmptyParts), sums);

    // The typed XML and the spreadsheet hold numbers every reader parses alike.
    const QString xml = dir.filePath(QStringLiteral("s.xml"));
    ScheduleExport::writeFile(f.grid, Format::Xml, xml, kProject);
    QStringList xmlNumbers, xmlSums;
    QXmlStreamReader xx(readAll(xml));
    while (!xx.atEnd()) {
        if (xx.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto a = xx.attributes();
        // Only the first five number cells are taken, all from row 1: its priority followed by its
        // four numbers.
        if (xx.name() == u"cell" && a.value(QStringLiteral("type")) == u"number" &&
            xmlNumbers.size() < 5)
            xmlNumbers << xx.readElementText();
        else if (xx.name() == u"sum")
            xmlSums << xx.readElementText();
    }
    QVERIFY2(!xx.hasError(), qPrintable(xx.errorString()));
    // The priority (the value behind the icon) comes first.
    QCOMPARE(xmlNumbers, (QStringList{"3", "1250.5", "2.5", "1248", "1250"}));
    QCOMPARE(xmlSums, (QStringList{"2250.5", "2.75", "2247.75", "2249.5"}));

    if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty()) {
        qInfo("unzip is not installed: the spreadsheet is not read back");
        return;
    }
    const QString xlsx = dir.filePath(QStringLiteral("s.xlsx"));
    ScheduleExport::writeFile(f.grid, Format::Excel, xlsx, kProject);
    const Xlsx x = readXlsx(xlsx);
    QStringList sheet;
    // In the sheet, row 2 holds the first task and row 4 the sums, after the caption in row 1.
    // Each cell must hold a plain dot-decimal number.
    for (const char* ref : {"D2", "E2", "F2", "G2", "D4", "E4", "F4", "G4"}) {
        const XlsxCell cell = x.cells.value(QLatin1String(ref));
        QCOMPARE(cell.type, QStringLiteral("n"));
        sheet << cell.value;
    }
    QCOMPARE(sheet,
             (QStringList{"1250.5", "2.5", "1248", "1250", "2250.5", "2.75", "2247.75", "2249.5"}));
}

void TestExport::cancelledExport_data() {
    QTest::addColumn<Format>("format");
    // first stops at the first call, halfway once half the total is done, file complete at the
    // last call, and never lets the export finish.
    QTest::addColumn<QString>("when"); // the progress call that answers "stop"
    const QList<std::pair<Format, const char*>> formats{{Format::Excel, "excel"},
                                                        {Format::Html, "html"},
                                                        {Format::Xml, "xml"},
                                                        {Format::Text, "text"}};
    for (const auto& [format, name] : formats) {
        for (const char* when : {"first", "halfway", "file complete", "never"})
            QTest::addRow("%s, %s", name, when) << format << QString::fromLatin1(when);
    }
}

void TestExport::cancelledExport() {
    QFETCH(Format, format);
    QFETCH(QString, when);
    QList<QVariantList> rows = awkwardRows();
    // Fifty-six more rows, so the exporter makes many progress calls and "halfway" falls in the
    // middle of writing.
    for (int i = 5; i <= 60; ++i)
        rows << row(i, QStringLiteral("Gamma"), QStringLiteral("Task %1").arg(i), 3, 2, 1, 2,
                    QStringLiteral("Testing"), QStringLiteral("Dev"));
    Grid f(rows);
    QTemporaryDir dir;
    const QString path =
        dir.filePath(QStringLiteral("schedule.") + ScheduleExport::formatInfo(format).suffix);
    // The old contents must still be there after any cancelled export.
    const QByteArray old("the old file\n\x01\xff");
    writeAll(path, old);

    // The calls the exporter makes, and the answer "stop" at the one asked for.
    QList<std::pair<qint64, qint64>> calls;
    // The tests on total > 2 keep a call with a tiny total, such as 0 of 0, from counting as
    // halfway or as complete.
    const auto stopAt = [&](qint64 done, qint64 total) {
        if (when == u"first")
            return calls.size() == 1;
        if (when == u"halfway")
            return total > 2 && done >= total / 2;
        if (when == u"file complete")
            return total > 2 && done == total;
        return false;
    };
    // Records every call and returns false at the one chosen to stop, which tells the exporter to
    // give up.
    const ProgressCallback progress = [&](qint64 done, qint64 total) {
        calls.append({done, total});
        return !stopAt(done, total);
    };
    const bool written = ScheduleExport::writeFile(f.grid, format, path, kProject, progress);

    // Only "never" writes the file. Stopping even at the last call leaves the old file in place.
    QCOMPARE(written, when == u"never");
    const QStringList files =
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // Hidden entries are listed too, so a leftover temporary file would show up.
    QCOMPARE(files, QStringList{QFileInfo(path).fileName()});
    if (written) {
        QVERIFY(readAll(path) != old && !readAll(path).isEmpty());
        // The progress only goes forward, and reaches its end before the file is put in place.
        QVERIFY(calls.size() > rows.size());
        // While the total stays the same, done never goes down. A call with a new total may start
        // again from a lower value, but done must always lie between 0 and the total.
        for (qsizetype i = 1; i < calls.size(); ++i) {
            const auto [done, total] = calls.at(i);
            if (calls.at(i - 1).second == total)
                QVERIFY(done >= calls.at(i - 1).first);
            QVERIFY(done >= 0 && done <= total);
        }
        QCOMPARE(calls.last().first, calls.last().second);
    } else {
        QCOMPARE(readAll(path), old);
        // The last call the exporter made must be the one that answered stop, so it stopped at
        // once.
        QVERIFY(stopAt(calls.last().first, calls.last().second));
    }
}

void TestExport::portableFileName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("file");
    QTest::newRow("plain") << "Apollo"
                           << "Apollo";
    QTest::newRow("colon") << "Project: Apollo"
                           << "Project- Apollo";
    QTest::newRow("every reserved character") << "a\\b/c:d*e?f\"g<h>i|j"
                                              << "a-b-c-d-e-f-g-h-i-j";
    QTest::newRow("control characters") << "tab\there\nnew\x7f"
                                        << "tab-here-new-";
    QTest::newRow("letters of any script kept") << "Zoë 日本 ✓"
                                                << "Zoë 日本 ✓";
    QTest::newRow("dots inside kept") << "Release 2.0.1"
                                      << "Release 2.0.1";
    QTest::newRow("trailing dots and blanks") << "  Apollo .. "
                                              << "Apollo";
    QTest::newRow("empty") << ""
                           << "Schedule";
    QTest::newRow("only blanks") << "   "
                                 << "Schedule";
    QTest::newRow("only dots") << ".."
                               << "Schedule";
    // Device names are suffixed with an underscore, before any extension, in any letter case. A
    // word that only starts with one is left alone.
    QTest::newRow("device name") << "con"
                                 << "con_";
    QTest::newRow("device name with extension") << "LPT1.txt"
                                                << "LPT1_.txt";
    QTest::newRow("device name inside a word") << "Console"
                                               << "Console";
    // 150 é take 300 bytes, so cutting at 200 bytes leaves 100 of them.
    const QString longName = QString(150, QChar(u'é')); // 300 bytes in UTF-8
    QTest::newRow("long name cut at 200 bytes") << longName << QString(100, QChar(u'é'));
    QString emoji;
    // Sixty of these make 240 bytes. A cut at 200 bytes keeps 50 whole, which is 100 UTF-16 units,
    // so no pair is split.
    for (int i = 0; i < 60; ++i)
        emoji += QString::fromUtf8("\xF0\x9F\x9A\x80"); // 4 bytes, two UTF-16 units each
    QTest::newRow("surrogate pairs not cut in two") << emoji << emoji.left(100);
}

void TestExport::portableFileName() {
    QFETCH(QString, name);
    QFETCH(QString, file);
    QCOMPARE(ScheduleExport::portableFileName(name), file);
}

QTEST_MAIN(TestExport)
#include "tst_export.moc"
