/*
 * Turns the rows and columns a DataGrid currently shows into an Excel workbook, an HTML page, an
 * XML document or aligned plain text, and saves the resulting bytes to a file. snapshot copies the
 * shown columns, their sums, the rows and the colour scheme once, so each format function reads
 * only that Snapshot and never the live grid. Every format function reports progress through a
 * Ticker whose total is the row count plus one; the last step is saveBytes putting the finished
 * file in place. A cancel travels as ExportCancelled and becomes a false return in writeFile,
 * while failures travel as ExportError up to exportGrid, which asked for the path and shows the
 * message.
 */
#include "schedule/ScheduleExport.h"

#include "widgets/DataGrid.h"
#include "widgets/MessageBoxes.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QXmlStreamWriter>

#include <xlsxwriter.h>

#include <cerrno>
#include <locale.h> // newlocale, uselocale
#include <memory>

namespace ScheduleExport {

namespace {

// True for the integer and floating-point types, which are written as numbers; Bool is left out so
// callers can handle it separately, and char types fall through to text.
bool isNumeric(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// Empty means invalid, null, or a string with no characters; such cells are skipped in Excel and
// tagged "empty" in XML.
bool isEmptyValue(const QVariant& v) {
    return !v.isValid() || v.isNull() ||
           (v.typeId() == QMetaType::QString && v.toString().isEmpty());
}

// Numbers in a form every reader parses the same way, whatever the locale.
QString plainNumber(double d) {
    // 'g' with the shortest precision gives the fewest digits that read back to the same double,
    // e.g. 2.5 becomes "2.5"; QString::number ignores the locale, so the separator is a dot.
    return QString::number(d, 'g', QLocale::FloatingPointShortest);
}

// A cell's value for the typed formats: its type name and its invariant text.
std::pair<QString, QString> typedValue(const QVariant& v) {
    // Emptiness is tested before the type, so an empty string is "empty", not "string"; numbers
    // are tested before the switch because they span many type ids.
    if (isEmptyValue(v))
        return {QStringLiteral("empty"), {}};
    if (isNumeric(v))
        return {QStringLiteral("number"), plainNumber(v.toDouble())};
    switch (v.typeId()) {
    case QMetaType::Bool:
        return {QStringLiteral("boolean"),
                v.toBool() ? QStringLiteral("true") : QStringLiteral("false")};
    // ISO text instead of a locale form, so a reader parses it without guessing the order of day
    // and month.
    case QMetaType::QDateTime:
        return {QStringLiteral("datetime"), v.toDateTime().toString(Qt::ISODate)};
    case QMetaType::QDate:
        return {QStringLiteral("date"), v.toDate().toString(Qt::ISODate)};
    default:
        // Anything else, char types included, is written as its string conversion, filtered by
        // printable.
        return {QStringLiteral("string"), printable(v.toString())};
    }
}

// Maps the column kind to the XML column's type attribute; Text, and any value outside the named
// kinds, gives "text".
QString kindName(GridDisplayKind kind) {
    switch (kind) {
    case GridDisplayKind::Number:
        return QStringLiteral("number");
    case GridDisplayKind::Icon:
        return QStringLiteral("icon");
    case GridDisplayKind::Text:
        break;
    }
    return QStringLiteral("text");
}

// Tells the progress how many rows are done, and stops the writer (with
// ExportCancelled) when the user cancelled.
class Ticker {
public:
    // Holds the callback by reference, so a Ticker must not outlive the ProgressCallback it was
    // built from; total is passed unchanged on every call.
    Ticker(const ProgressCallback& progress, qint64 total)
        : progress_(progress)
        , total_(total) {}
    // Reports done of total; a null callback never cancels, and a callback returning false aborts
    // the export by throwing ExportCancelled, which writeFile turns into a false result.
    void operator()(qint64 done) const {
        if (progress_ && !progress_(done, total_))
            throw ExportCancelled();
    }

private:
    const ProgressCallback& progress_;
    qint64 total_;
};

// ---------------------------------------------------------------- files

void saveBytes(const QString& path, const QByteArray& data, const Ticker& tick, qint64 total) {
    // Native separators are used only in messages; QSaveFile still receives path as given.
    const QString where = QDir::toNativeSeparators(path);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed or
    // cancelled export leaves any existing file at path as it was.
    QSaveFile file(path);
    // Unbuffered, so a short write (a full disk) shows here instead of being
    // lost in a later flush that reports success.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw ExportError(QStringLiteral("%1: %2").arg(where, file.errorString()));
    // Cleared first, so an errno left over from earlier calls is not reported as the cause of a
    // short write.
    errno = 0;
    if (file.write(data) != data.size()) {
        const int err = errno;
        // The reason is chosen in order: the device's own error, else the C library error number,
        // else a generic message when neither says why.
        const QString why =
            file.error() != QFileDevice::NoError ? file.errorString()
            : err != 0                           ? qt_error_string(err)
                                                 : QCoreApplication::translate("ScheduleExport",
                                                                               "the file was not written completely");
        // Discards the temporary file so the incomplete data is never committed.
        file.cancelWriting();
        throw ExportError(QStringLiteral("%1: %2").arg(where, why));
    }
    // The last moment to cancel: the new file is complete but not yet in place.
    // Not committed, the temporary file goes with `file`.
    tick(total);
    // Commit puts the file at path; if that fails, the message carries QSaveFile's own reason.
    if (!file.commit())
        throw ExportError(QStringLiteral("%1: %2").arg(where, file.errorString()));
}

// ---------------------------------------------------------------- xlsx

// A workbook given up (an error, a cancel) is freed without being written.
struct WorkbookFree {
    // Null is ignored; a workbook handed to workbook_close is released from the unique_ptr first,
    // so this deleter runs only for workbooks never closed.
    void operator()(lxw_workbook* wb) const {
        if (wb)
            lxw_workbook_free(wb);
    }
};

// The workbook writer prints its numbers (cell values, column widths) with the
// C library, which follows the process's numeric locale: on a desktop with a
// decimal comma it would write "2,5", which no spreadsheet reads as a number.
// While a workbook is made, this thread uses the C conventions for numbers.
class CNumericLocale {
public:
    // Copies the thread's current locale (uselocale with a null argument only queries it) and
    // derives one whose numeric category is C; newlocale takes over base on success, so base is
    // freed here only when newlocale fails.
    CNumericLocale() {
        if (locale_t base = duplocale(uselocale(locale_t(nullptr)))) {
            c_ = newlocale(LC_NUMERIC_MASK, "C", base);
            if (!c_)
                freelocale(base);
        }
        // If either step failed, the thread keeps its locale and the destructor does nothing.
        if (c_)
            previous_ = uselocale(c_);
    }
    // Restores the thread's previous locale before freeing the derived one, since a locale still
    // in use by the thread must not be freed.
    ~CNumericLocale() {
        if (c_) {
            uselocale(previous_);
            freelocale(c_);
        }
    }
    CNumericLocale(const CNumericLocale&) = delete;
    CNumericLocale& operator=(const CNumericLocale&) = delete;

private:
    // Null until a C numeric locale is installed; previous_ has meaning only when c_ is set.
    locale_t c_ = locale_t(nullptr);
    locale_t previous_ = locale_t(nullptr);
};

// Turns a library error code into an ExportError with the library's own description, so each call
// below is checked in one line.
void check(lxw_error err) {
    if (err != LXW_NO_ERROR)
        throw ExportError(QString::fromUtf8(lxw_strerror(err)));
}

// Excel's longest cell text.
constexpr qsizetype kMaxCellText = 32767;

// Filters the text, cuts it to the cell limit counted in UTF-16 units, and encodes it as UTF-8 for
// the C library.
QByteArray cellText(const QString& text) {
    return printable(text).left(kMaxCellText).toUtf8();
}

// Column widths are given in characters of the default font, 7 pixels each
// plus 5 pixels of padding.
double excelWidth(int pixels) {
    // Example: an 82-pixel column gives (82 - 5) / 7 = 11 characters; widths of 5 pixels or less
    // become 0, never negative.
    return pixels <= 5 ? 0.0 : (pixels - 5) / 7.0;
}

// Each call adds a new format owned by the workbook, so header, group and footer each get their
// own. The mask drops QRgb's alpha byte, leaving the 0xRRGGBB value the library takes; invalid
// colours keep the library defaults.
lxw_format* makeFormat(lxw_workbook* wb, const GridStyle& style, bool bold) {
    lxw_format* f = workbook_add_format(wb);
    if (bold)
        format_set_bold(f);
    if (style.background.isValid()) {
        format_set_pattern(f, LXW_PATTERN_SOLID);
        format_set_bg_color(f, lxw_color_t(style.background.rgb() & 0xFFFFFF));
    }
    if (style.text.isValid())
        format_set_font_color(f, lxw_color_t(style.text.rgb() & 0xFFFFFF));
    return f;
}

void writeXlsxValue(lxw_worksheet* ws, lxw_row_t row, lxw_col_t col, const QVariant& v,
                    lxw_format* dateTimeFormat, lxw_format* dateFormat) {
    // Nothing is written for empty values, so the cell stays blank.
    if (isEmptyValue(v))
        return;
    if (isNumeric(v)) {
        // Every numeric type goes through double, the one numeric type a worksheet cell holds.
        check(worksheet_write_number(ws, row, col, v.toDouble(), nullptr));
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Bool:
        check(worksheet_write_boolean(ws, row, col, v.toBool() ? 1 : 0, nullptr));
        return;
    // A QDate converts to a QDateTime at midnight, so both share one conversion; the format passed
    // to the write decides whether the time is shown, and without it the value would display as a
    // bare serial number.
    case QMetaType::QDateTime:
    case QMetaType::QDate: {
        const QDateTime dt = v.toDateTime();
        lxw_datetime d{dt.date().year(), dt.date().month(),  dt.date().day(),
                       dt.time().hour(), dt.time().minute(), double(dt.time().second())};
        check(worksheet_write_datetime(
            ws, row, col, &d, v.typeId() == QMetaType::QDate ? dateFormat : dateTimeFormat));
        return;
    }
    default:
        // Strings, and any type not handled above, are written as text, filtered and capped by
        // cellText.
        check(worksheet_write_string(ws, row, col, cellText(v.toString()).constData(), nullptr));
    }
}

// ---------------------------------------------------------------- html

QString esc(const QString& text) {
    // Filters the text, then escapes it so cell contents are shown as text and never read as
    // markup.
    return printable(text).toHtmlEscaped();
}

// Each piece starts with a blank so it slots into the "{%1 }" rules of toHtml; QColor::name gives
// #rrggbb, and unset colours add nothing.
QString cssColors(const GridStyle& style) {
    QString css;
    if (style.background.isValid())
        css += QStringLiteral(" background-color: %1;").arg(style.background.name());
    if (style.text.isValid())
        css += QStringLiteral(" color: %1;").arg(style.text.name());
    return css;
}

QString cssFont(const GridStyle& style) {
    QString css;
    QString family = style.fontFamily;
    // Only letters, digits, blanks, underscores and hyphens are kept, so a family name cannot end
    // the quoted string or the CSS rule it sits in.
    family.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9 _-]")));
    if (!family.isEmpty())
        css += QStringLiteral(" font-family: \"%1\", sans-serif;").arg(family);
    // Zero or less means no size was set, and the browser default applies.
    if (style.fontPixelSize > 0)
        css += QStringLiteral(" font-size: %1px;").arg(style.fontPixelSize);
    return css;
}

// Right wins over centre when both bits are set; the classes match the .r and .c rules in the
// page's style sheet, and left needs none since th and td default to it.
QString alignClass(Qt::Alignment a) {
    if (a & Qt::AlignRight)
        return QStringLiteral(" class=\"r\"");
    if (a & Qt::AlignHCenter)
        return QStringLiteral(" class=\"c\"");
    return {};
}

// ---------------------------------------------------------------- text

// One cell of the text export: on one line, whatever it holds.
QString oneLine(const QString& text) {
    // Filtering first, then blanking tabs and line breaks, keeps each cell on one line so the
    // columns stay aligned.
    QString t = printable(text);
    for (QChar& c : t)
        if (c == u'\t' || c == u'\n' || c == u'\r')
            c = u' ';
    return t;
}

QString pad(const QString& text, int width, bool right) {
    // Width counts terminal columns, not characters, so double-width text gets less padding; text
    // wider than width is not cut, and the fill is then empty.
    const QString fill(qMax(0, width - terminalWidth(text)), u' ');
    return right ? fill + text : text + fill;
}

// Code points in these ranges take two terminal columns; anything else terminalWidth does not skip
// takes one.
bool isWide(char32_t u) {
    return (u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0xA4CF && u != 0x303F) ||
           (u >= 0xAC00 && u <= 0xD7A3) || (u >= 0xF900 && u <= 0xFAFF) ||
           (u >= 0xFE30 && u <= 0xFE4F) || (u >= 0xFF00 && u <= 0xFF60) ||
           (u >= 0xFFE0 && u <= 0xFFE6) || (u >= 0x1F300 && u <= 0x1F64F) ||
           (u >= 0x1F900 && u <= 0x1F9FF) || (u >= 0x20000 && u <= 0x3FFFD);
}

} // namespace

// ---------------------------------------------------------------- shared

QString printable(const QString& text) {
    // Keeps tab, line feed and carriage return, drops the other control characters below 0x20, the
    // code units 0xFFFE and 0xFFFF, and any surrogate that is not part of a high-low pair; valid
    // pairs are copied whole.
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        // A pair is copied in one step and i skips its low half, so the check below only meets
        // unpaired surrogates.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
            continue;
        }
        if (c.isSurrogate() || u == 0xFFFE || u == 0xFFFF)
            continue;
        if (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r')
            continue;
        out += c;
    }
    return out;
}

int terminalWidth(const QString& text) {
    int width = 0;
    // Works on code points, so a surrogate pair counts once; non-spacing and enclosing marks,
    // format characters and 0x200B add no width. Example: two wide code points then one ordinary
    // one give 2 + 2 + 1 = 5.
    for (const char32_t u : text.toUcs4()) {
        const auto cat = QChar::category(u);
        if (cat == QChar::Mark_NonSpacing || cat == QChar::Mark_Enclosing ||
            cat == QChar::Other_Format || u == 0x200B)
            continue;
        width += isWide(u) ? 2 : 1;
    }
    return width;
}

QString titleFor(const QString& projectName) {
    // The workbook's title property, the HTML title and heading, and the XML title attribute all
    // use this; the text export has no title.
    return QCoreApplication::translate("ScheduleExport", "Project: ") + projectName;
}

QString portableFileName(const QString& name) {
    // Characters Windows forbids in names, control characters and DEL each become a hyphen, e.g.
    // "A/B: x" becomes "A-B- x".
    static const QString kForbidden = QStringLiteral("\\/:*?\"<>|");
    QString out;
    out.reserve(name.size());
    for (const QChar c : name)
        out += kForbidden.contains(c) || c.unicode() < 0x20 || c.unicode() == 0x7F ? u'-' : c;
    // Windows drops trailing dots and blanks, so a name ending in them would
    // not be the name written.
    out = out.trimmed();
    while (out.endsWith(u'.') || out.endsWith(u' '))
        out.chop(1);
    // Names shorter than every file system's limit (255 bytes), with room
    // left for the extension; a character is not cut in two.
    constexpr qsizetype kMaxBytes = 200;
    // Cuts from the end until the UTF-8 form fits; a trailing low surrogate is removed together
    // with its high half.
    while (out.toUtf8().size() > kMaxBytes)
        out.chop(out.size() >= 2 && out.at(out.size() - 1).isLowSurrogate() ? 2 : 1);
    out = out.trimmed();
    // An empty name, or one made only of dots, gives no usable file name, so the default stem is
    // used.
    if (out.isEmpty() || out.count(u'.') == out.size())
        return QStringLiteral("Schedule");
    // Device names, with any extension, name no file on Windows file systems.
    static const QRegularExpression kDevice(QStringLiteral("^(CON|PRN|AUX|NUL|COM[0-9]|LPT[0-9])$"),
                                            QRegularExpression::CaseInsensitiveOption);
    // Only the part before the first dot is tested, so "aux.plan" becomes "aux_.plan" and "com1"
    // becomes "com1_".
    const QString stem = out.section(u'.', 0, 0).trimmed();
    if (kDevice.match(stem).hasMatch())
        out.insert(stem.size(), u'_');
    return out;
}

// Gives the dialog filter, default suffix and error template for a format; Text and any unlisted
// value get the text entry. exportGrid fills the template's %1.
FormatInfo formatInfo(Format format) {
    switch (format) {
    case Format::Excel:
        return {
            QCoreApplication::translate("ScheduleExport", "Excel Files (*.xlsx);;All Files (*)"),
            QStringLiteral("xlsx"),
            QCoreApplication::translate("ScheduleExport", "Error saving to Excel: %1")};
    case Format::Html:
        return {QCoreApplication::translate("ScheduleExport",
                                            "HTML Files (*.htm *.html);;All Files (*)"),
                QStringLiteral("html"),
                QCoreApplication::translate("ScheduleExport", "Error saving to HTML: %1")};
    case Format::Xml:
        return {QCoreApplication::translate("ScheduleExport", "XML Files (*.xml);;All Files (*)"),
                QStringLiteral("xml"),
                QCoreApplication::translate("ScheduleExport", "Error saving to XML: %1")};
    case Format::Text:
        break;
    }
    return {QCoreApplication::translate("ScheduleExport", "Text Files (*.txt);;All Files (*)"),
            QStringLiteral("txt"),
            QCoreApplication::translate("ScheduleExport", "Error saving to Text: %1")};
}

// True when at least one column has a footer sum; each format writes its footer only then.
bool Snapshot::hasSums() const {
    for (const auto& c : columns)
        if (c.sum)
            return true;
    return false;
}

// Copies what the export needs so the format functions never query the widget while writing.
Snapshot snapshot(const DataGrid& grid) {
    Snapshot s;
    const QList<GridColumn> all = grid.columns();
    // Columns come in display order; the full definition is looked up by field with the first
    // match used, and a shown column without a match keeps the Column defaults and no sum.
    for (const GridShownColumn& shown : grid.shownColumns()) {
        Snapshot::Column c;
        c.field = shown.field;
        c.caption = shown.caption;
        for (const GridColumn& g : all) {
            if (g.field != shown.field)
                continue;
            c.width = g.width;
            c.kind = g.kind;
            c.alignment = g.alignment;
            c.headerAlignment = g.headerAlignment;
            c.iconPainter = g.iconPainter;
            if (g.footerSum) {
                // The sum and its display text are taken together: HTML and text show the grid's
                // own formatting, while Excel and XML write the number.
                c.sum = grid.footerSum(g.field);
                c.sumText = grid.displayText(g.field, *c.sum);
            }
            break;
        }
        s.columns << c;
    }
    s.rows = grid.shownRows();
    s.scheme = grid.colorScheme();
    return s;
}

// ---------------------------------------------------------------- formats

qint64 workOf(const Snapshot& grid) {
    // Every row, and putting the file in place.
    return grid.rows.size() + 1;
}

QByteArray toXlsx(const Snapshot& grid, const QString& title, const ProgressCallback& progress) {
    // Rows report progress 0 to N-1 below; saveBytes later reports N+1 of N+1 once the file is in
    // place.
    const Ticker tick(progress, workOf(grid));
    const CNumericLocale cNumbers; // outlives the workbook, which writes when closed
    // The writer works on files; it writes into a private folder first and the
    // finished workbook is then saved beside the target like every format.
    QTemporaryDir dir;
    if (!dir.isValid())
        throw ExportError(dir.errorString());
    // encodeName gives the C library the paths in the file system's encoding.
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("schedule.xlsx")));
    const QByteArray tmp = QFile::encodeName(dir.path());
    lxw_workbook_options options{};
    // The library's scratch files also go into the private folder and are removed with it when dir
    // is destroyed.
    options.tmpdir = const_cast<char*>(tmp.constData());
    // From here a throw frees the unwritten workbook through WorkbookFree, and dir removes the
    // folder.
    std::unique_ptr<lxw_workbook, WorkbookFree> wb(workbook_new_opt(path.constData(), &options));
    if (!wb)
        throw ExportError(
            QCoreApplication::translate("ScheduleExport", "The workbook could not be created."));

    // The title is filtered and capped like cell text before it becomes the document's title
    // property.
    const QByteArray titleUtf8 = cellText(title);
    lxw_doc_properties props{};
    props.title = const_cast<char*>(titleUtf8.constData());
    check(workbook_set_properties(wb.get(), &props));

    // One worksheet: captions on row 0, shown rows from row 1, then the footer row.
    lxw_worksheet* ws = workbook_add_worksheet(wb.get(), "Schedule");
    if (!ws)
        throw ExportError(
            QCoreApplication::translate("ScheduleExport", "The worksheet could not be created."));
    lxw_format* header = makeFormat(wb.get(), grid.scheme.style(GridElement::Header), true);
    lxw_format* group = makeFormat(wb.get(), grid.scheme.style(GridElement::Group), true);
    lxw_format* footer = makeFormat(wb.get(), grid.scheme.style(GridElement::Footer), true);
    lxw_format* dateTime = workbook_add_format(wb.get());
    // Dates get a number format so they display as dates; a QDate uses the one without a time.
    format_set_num_format(dateTime, "yyyy-mm-dd hh:mm");
    lxw_format* date = workbook_add_format(wb.get());
    format_set_num_format(date, "yyyy-mm-dd");

    // The column index c is also the index into each row's values.
    const auto cols = lxw_col_t(grid.columns.size());
    for (lxw_col_t c = 0; c < cols; ++c) {
        const auto& col = grid.columns.at(c);
        check(worksheet_set_column(ws, c, c, excelWidth(col.width), nullptr));
        check(worksheet_write_string(ws, 0, c, cellText(col.caption).constData(), header));
    }
    // Freezes the first row so the captions stay visible while scrolling.
    worksheet_freeze_panes(ws, 1, 0);

    lxw_row_t row = 1;
    for (const GridShownRow& r : grid.rows) {
        // row starts at 1, so progress reports 0 for the first row up to N-1 for the last.
        tick(row - 1);
        // Outline levels let the reader fold the groups as the grid does.
        lxw_row_col_options outline{};
        // Excel allows outline levels 0 to 7, so deeper groups are clamped, e.g. level 9 becomes
        // 7, and a negative level becomes 0.
        outline.level = uint8_t(qBound(0, r.level, 7));
        check(worksheet_set_row_opt(ws, row, LXW_DEF_ROW_HEIGHT, nullptr, &outline));
        // A group row puts its text in column 0 and group-formatted blanks across the rest, so the
        // whole row carries the group colours.
        if (r.isGroup) {
            check(worksheet_write_string(ws, row, 0, cellText(r.groupText).constData(), group));
            for (lxw_col_t c = 1; c < cols; ++c)
                check(worksheet_write_blank(ws, row, c, group));
        } else {
            // Rows with fewer values than columns leave the missing cells blank; extra values are
            // ignored.
            for (lxw_col_t c = 0; c < cols && qsizetype(c) < r.values.size(); ++c)
                writeXlsxValue(ws, row, c, r.values.at(c), dateTime, date);
        }
        ++row;
    }
    // The footer goes on the row after the last shown row; columns without a sum still get the
    // footer format.
    if (grid.hasSums()) {
        for (lxw_col_t c = 0; c < cols; ++c) {
            const auto& sum = grid.columns.at(c).sum;
            if (sum)
                check(worksheet_write_number(ws, row, c, *sum, footer));
            else
                check(worksheet_write_blank(ws, row, c, footer));
        }
    }
    // release hands ownership to workbook_close, which writes the file and frees the workbook even
    // when it fails, so WorkbookFree must not free it again.
    check(workbook_close(wb.release()));

    // The finished workbook is read back whole; dir and the file are removed when the function
    // returns.
    QFile file(QFile::decodeName(path));
    if (!file.open(QIODevice::ReadOnly))
        throw ExportError(file.errorString());
    return file.readAll();
}

// Builds the page as one string: a style sheet from the grid's colour scheme, the caption row, one
// row per shown row, and the footer sums.
QByteArray toHtml(const Snapshot& grid, const QString& title, const ProgressCallback& progress) {
    const Ticker tick(progress, workOf(grid));
    const GridStyleSheet& s = grid.scheme;
    QString h;
    h += QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\"/>\n");
    h += QStringLiteral("<title>%1</title>\n").arg(esc(title));
    h += QStringLiteral("<style>\n");
    h += QStringLiteral("body {%1 }\n").arg(cssFont(s.style(GridElement::Content)));
    h +=
        QStringLiteral("table { border-collapse: collapse;%1 }\n")
            .arg(cssFont(s.style(GridElement::Content)) + cssColors(s.style(GridElement::Content)));
    h += QStringLiteral("th, td { border: 1px solid #c0c0c0; padding: 2px 4px; "
                        "text-align: left; vertical-align: top; white-space: pre-wrap; }\n");
    h += QStringLiteral("thead th {%1 }\n")
             .arg(cssColors(s.style(GridElement::Header)) + cssFont(s.style(GridElement::Header)));
    h += QStringLiteral("tr.even td {%1 }\n").arg(cssColors(s.style(GridElement::ContentEven)));
    h += QStringLiteral("tr.odd td {%1 }\n").arg(cssColors(s.style(GridElement::ContentOdd)));
    h += QStringLiteral("tr.group td { font-weight: bold;%1 }\n")
             .arg(cssColors(s.style(GridElement::Group)));
    h += QStringLiteral("tfoot td { font-weight: bold;%1 }\n")
             .arg(cssColors(s.style(GridElement::Footer)));
    h += QStringLiteral(".r { text-align: right; }\n.c { text-align: center; }\n");
    h += QStringLiteral("</style>\n</head>\n<body>\n");
    h += QStringLiteral("<h1>%1</h1>\n<table>\n<thead>\n<tr>").arg(esc(title));
    for (const auto& c : grid.columns) {
        h += QStringLiteral("<th%1>%2</th>").arg(alignClass(c.headerAlignment), esc(c.caption));
    }
    h += QStringLiteral("</tr>\n</thead>\n<tbody>\n");
    // Counts data rows only, so the even/odd striping carries on unbroken across group rows.
    int dataIndex = 0;
    qint64 done = 0;
    for (const GridShownRow& r : grid.rows) {
        tick(done++);
        if (r.isGroup) {
            // A group spans all columns (at least one) and is indented by its level plus 0.3em,
            // e.g. level 2 gives 2.3em.
            h += QStringLiteral("<tr class=\"group\"><td colspan=\"%1\" style=\"padding-left: "
                                "%2em;\">%3</td></tr>\n")
                     .arg(qMax(1, int(grid.columns.size())))
                     .arg(r.level + 0.3)
                     .arg(esc(r.groupText));
            continue;
        }
        h += dataIndex++ % 2 == 0 ? QStringLiteral("<tr class=\"even\">")
                                  : QStringLiteral("<tr class=\"odd\">");
        // HTML uses the grid's display texts, not raw values; a row with fewer texts gets empty
        // cells.
        for (qsizetype c = 0; c < grid.columns.size(); ++c)
            h += QStringLiteral("<td%1>%2</td>")
                     .arg(alignClass(grid.columns.at(c).alignment), esc(r.texts.value(c)));
        h += QStringLiteral("</tr>\n");
    }
    h += QStringLiteral("</tbody>\n");
    if (grid.hasSums()) {
        h += QStringLiteral("<tfoot>\n<tr>");
        // The footer shows the grid's formatted sum text, which is empty for columns without a
        // sum.
        for (const auto& c : grid.columns)
            h += QStringLiteral("<td%1>%2</td>").arg(alignClass(c.alignment), esc(c.sumText));
        h += QStringLiteral("</tr>\n</tfoot>\n");
    }
    h += QStringLiteral("</table>\n</body>\n</html>\n");
    return h.toUtf8();
}

// Writes the columns with field, caption, kind and width, then the rows nested inside group
// elements, then the footer sums as plain numbers.
QByteArray toXml(const Snapshot& grid, const QString& title, const ProgressCallback& progress) {
    const Ticker tick(progress, workOf(grid));
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("schedule"));
    w.writeAttribute(QStringLiteral("title"), printable(title));
    w.writeStartElement(QStringLiteral("columns"));
    for (const auto& c : grid.columns) {
        w.writeEmptyElement(QStringLiteral("column"));
        w.writeAttribute(QStringLiteral("field"), printable(c.field));
        w.writeAttribute(QStringLiteral("caption"), printable(c.caption));
        w.writeAttribute(QStringLiteral("type"), kindName(c.kind));
        w.writeAttribute(QStringLiteral("width"), QString::number(c.width));
    }
    w.writeEndElement(); // columns
    w.writeStartElement(QStringLiteral("rows"));
    int openGroups = 0;
    qint64 done = 0;
    for (const GridShownRow& r : grid.rows) {
        tick(done++);
        // A group closes the groups at its own level and deeper.
        const int depth = r.isGroup ? r.level : openGroups;
        for (; openGroups > depth; --openGroups)
            w.writeEndElement();
        if (r.isGroup) {
            w.writeStartElement(QStringLiteral("group"));
            w.writeAttribute(QStringLiteral("level"), QString::number(r.level));
            w.writeAttribute(QStringLiteral("text"), printable(r.groupText));
            ++openGroups;
            continue;
        }
        w.writeStartElement(QStringLiteral("row"));
        // The key is written as invariant text only, without its type; an empty key writes no
        // attribute.
        if (!isEmptyValue(r.key))
            w.writeAttribute(QStringLiteral("key"), typedValue(r.key).second);
        for (qsizetype c = 0; c < grid.columns.size(); ++c) {
            // value() gives an invalid QVariant past the row's end, which typedValue tags "empty".
            const auto [type, text] = typedValue(r.values.value(c));
            w.writeStartElement(QStringLiteral("cell"));
            w.writeAttribute(QStringLiteral("field"), printable(grid.columns.at(c).field));
            w.writeAttribute(QStringLiteral("type"), type);
            // An empty value leaves an empty element carrying only field and type.
            if (!text.isEmpty())
                w.writeCharacters(text);
            w.writeEndElement();
        }
        w.writeEndElement(); // row
    }
    // Groups still open after the last row are closed before rows ends.
    for (; openGroups > 0; --openGroups)
        w.writeEndElement();
    w.writeEndElement(); // rows
    if (grid.hasSums()) {
        w.writeStartElement(QStringLiteral("footer"));
        for (const auto& c : grid.columns) {
            // Only columns with a sum appear in the footer, each named by its field.
            if (!c.sum)
                continue;
            w.writeStartElement(QStringLiteral("sum"));
            w.writeAttribute(QStringLiteral("field"), printable(c.field));
            w.writeCharacters(plainNumber(*c.sum));
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement(); // schedule
    w.writeEndDocument();
    // QXmlStreamWriter records errors instead of stopping, so one check at the end covers every
    // write.
    if (w.hasError())
        throw ExportError(QCoreApplication::translate("ScheduleExport",
                                                      "The XML document could not be written."));
    return out;
}

QByteArray toText(const Snapshot& grid, const ProgressCallback& progress) {
    const Ticker tick(progress, workOf(grid));
    // Header, a rule, the rows, and below a second rule the footer sums; the
    // columns two blanks apart, numbers right-aligned, groups on lines of
    // their own indented by their level, rows indented below their groups.
    const qsizetype n = grid.columns.size();
    // Widths start from the caption and the sum text, so header and footer never overflow their
    // columns.
    QList<int> widths(n, 0);
    QList<bool> right(n, false);
    int indent = 0;
    for (qsizetype c = 0; c < n; ++c) {
        widths[c] = terminalWidth(oneLine(grid.columns.at(c).caption));
        widths[c] = qMax(widths[c], terminalWidth(oneLine(grid.columns.at(c).sumText)));
        // A column aligned right in the grid is padded on the left here.
        right[c] = grid.columns.at(c).alignment & Qt::AlignRight;
    }
    // Two passes over the rows: the widths, then the lines; half the work each.
    qint64 done = 0;
    for (const GridShownRow& r : grid.rows) {
        // done runs from 0 to 2N-1 over the two passes and is halved to 0..N-1; e.g. with 4 rows
        // the reports are 0,0,1,1 then 2,2,3,3, and saveBytes reports 5.
        tick(done++ / 2);
        if (r.isGroup)
            continue;
        // Group rows are skipped for widths; indent is the deepest data-row level times two,
        // applied to every tabular line so the columns line up under all groups.
        indent = qMax(indent, r.level * 2);
        for (qsizetype c = 0; c < n; ++c)
            widths[c] = qMax(widths[c], terminalWidth(oneLine(r.texts.value(c))));
    }
    // Builds one line from a per-column text function: indent, cells padded to their widths two
    // blanks apart, trailing blanks removed. Example: widths 4 and 6, the second right-aligned,
    // cells "ab" and "12" give "ab", two fill, two gap, four fill, "12".
    auto line = [&](auto cell) -> QString {
        QString l(indent, u' ');
        for (qsizetype c = 0; c < n; ++c) {
            if (c > 0)
                l += QStringLiteral("  ");
            l += pad(cell(c), widths[c], right[c]);
        }
        while (l.endsWith(u' '))
            l.chop(1);
        return l + u'\n';
    };
    // The rule goes through line too, so it gets the same indent and gaps as the data.
    const QString rule = line([&](qsizetype c) { return QString(widths[c], u'-'); });
    QString t = line([&](qsizetype c) { return oneLine(grid.columns.at(c).caption); });
    t += rule;
    for (const GridShownRow& r : grid.rows) {
        tick(done++ / 2);
        // Group lines bypass the column layout: only their own level's indent and their text.
        if (r.isGroup)
            t += QString(r.level * 2, u' ') + oneLine(r.groupText) + u'\n';
        else
            t += line([&](qsizetype c) { return oneLine(r.texts.value(c)); });
    }
    if (grid.hasSums()) {
        t += rule;
        t += line([&](qsizetype c) { return oneLine(grid.columns.at(c).sumText); });
    }
    return t.toUtf8();
}

// ---------------------------------------------------------------- commands

bool writeFile(const DataGrid& grid, Format format, const QString& path, const QString& projectName,
               const ProgressCallback& progress) {
    // The first report, 0 of 1, lets the user cancel before the grid is read. ExportError is not
    // caught here and reaches the caller.
    try {
        // Before the rows are read, so the progress counts that time too.
        Ticker(progress, 1)(0);
        const Snapshot s = snapshot(grid);
        const QString title = titleFor(projectName);
        QByteArray data;
        switch (format) {
        case Format::Excel:
            data = toXlsx(s, title, progress);
            break;
        case Format::Html:
            data = toHtml(s, title, progress);
            break;
        case Format::Xml:
            data = toXml(s, title, progress);
            break;
        case Format::Text:
            data = toText(s, progress);
            break;
        }
        // The format functions only build bytes, so nothing touches the target until saveBytes;
        // its Ticker gets the same total, so the last report is N+1 of N+1.
        saveBytes(path, data, Ticker(progress, workOf(s)), workOf(s));
    } catch (const ExportCancelled&) {
        // A cancel is a normal outcome: false, with no message.
        return false;
    }
    return true;
}

// Asks for a path, suggesting the portable project name plus the format's suffix; returns false
// when the dialog or the export is cancelled, or after showing an export error.
bool exportGrid(QWidget* parent, const DataGrid& grid, Format format, const QString& projectName) {
    const FormatInfo info = formatInfo(format);
    QString path = Msg::saveFileName(
        parent, QCoreApplication::translate("ScheduleExport", "Save As"), info.filter, info.suffix,
        portableFileName(projectName) + u'.' + info.suffix);
    if (path.isEmpty())
        return false;
    // Adds the suffix when the chosen name has none, without doubling a trailing dot: "plan" and
    // "plan." both become "plan.xlsx" for Excel.
    if (QFileInfo(path).suffix().isEmpty()) {
        if (!path.endsWith(u'.'))
            path += u'.';
        path += info.suffix;
    }
    try {
        // The progress window lives for the whole write, so the callback it hands out stays valid
        // while a Ticker holds it by reference.
        WorkProgress progress(
            parent, QCoreApplication::translate("ScheduleExport", "Exporting the schedule..."));
        if (!writeFile(grid, format, path, projectName, progress.callback()))
            return false;
    } catch (const ExportError& e) {
        // The format's template names the format and receives the error text.
        Msg::error(parent, info.errorMessage.arg(e.message()));
        return false;
    }
    return true;
}

} // namespace ScheduleExport
