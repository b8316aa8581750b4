/*
 * Gathers the text blocks of a problem report: the exception message and class, a stack list, the
 * focused widget chain, system facts (OS, processor, screen, data location) and the loaded modules
 * with their versions. Each block function returns its lines ending with an empty line, and
 * joinReport turns the combined list into CR LF text. Processor facts come from CPUID and the
 * time-stamp counter on x86 builds only. On other builds the vendor, model and clock stay empty or
 * zero. The module list comes from dl_iterate_phdr, and versions come from the program's own build
 * constant or from a shared library's file name.
 */
#include "reporting/ProblemReport.h"

#include "data/DbConnection.h"
#include "data/GlobalData.h"
#include "reporting/AddressResolver.h"
#include "version.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QRegularExpression>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cxxabi.h>
#include <link.h>
#include <sys/utsname.h>
#include <thread>
#include <typeinfo>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
#define PELLORAN_X86 1
#endif

namespace ProblemReport {

QStringList messageLines(const QString& message) {
    // The dot is added before line breaks are normalized, so "Hi\r\n" becomes "Hi\r\n." and splits
    // into "Hi" and ".".
    QString text = message;
    if (!text.endsWith(u'.'))
        text += u'.';
    // CR LF must be replaced before a lone CR; in the other order each CR LF would become two line
    // breaks and leave an empty line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text.split(u'\n');
}

QStringList exceptionBlock(const QString& message, const QString& className, std::uintptr_t address,
                           bool mainThread) {
    QStringList lines = messageLines(message);
    lines << QStringLiteral("Exception class: ") + className
          << QStringLiteral("Exception address: ") + formatCodeAddress(address)
          << QStringLiteral("IsMainThread: ") +
                 (mainThread ? QStringLiteral("True") : QStringLiteral("False"))
          << QString();
    return lines;
}

QString exceptionClassName(std::exception_ptr error) {
    if (!error)
        return {};
    try {
        // Rethrowing is what makes the ABI's current-exception type available inside the catch-all
        // handler, whatever the exception's type.
        std::rethrow_exception(error);
    } catch (...) {
        const std::type_info* type = abi::__cxa_current_exception_type();
        if (!type)
            return {};
        int status = 0;
        char* plain = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
        // When demangling fails, the raw mangled name is used instead; std::free accepts the null
        // pointer left in that case.
        const QString name = QString::fromUtf8(status == 0 && plain ? plain : type->name());
        std::free(plain);
        return name;
    }
}

QStringList stackBlock(const QDateTime& generated, const QStringList& lines) {
    const QLocale locale = QLocale::system();
    const QString when = locale.toString(generated.date(), QLocale::ShortFormat) + u' ' +
                         locale.toString(generated.time(), QLocale::LongFormat);
    QStringList block;
    block << QStringLiteral("Stack list, generated ") + when;
    block << lines;
    block << QString();
    return block;
}

QStringList focusBlock(const QWidget* focused) {
    QStringList block{QStringLiteral("ActiveControl:")};
    // Walks from the focused widget up through its parents and stops after the first widget that
    // is a window. A null widget yields only the heading and the empty line.
    for (const QWidget* w = focused; w; w = w->isWindow() ? nullptr : w->parentWidget())
        block << QStringLiteral("%1 \"%2\"")
                     .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName());
    block << QString();
    return block;
}

int roundClockRate(int mhz) {
    static constexpr int steps[] = {0, 20, 33, 50, 60, 66, 80, 90, 100};
    // Only the last two digits are rounded. For 2395, c is 95 and lies between 90 and 100; both
    // gaps are 5, and a tie rounds up to 2400.
    const int c = mhz % 100;
    for (std::size_t i = 1; i < std::size(steps); ++i) {
        const int s = steps[i];
        if (s <= c)
            continue;
        const int t = steps[i - 1];
        // A value exactly on a step is kept. For 1666, c is 66, so 1666 is returned unchanged.
        if (c == t)
            return mhz;
        // Moves to the nearer of the two steps around c. For 1533, c lies between 20 and 33 and is
        // 0 below 33, so 1533 is kept by the check above; for 1530 it returns 1533.
        return (c - t < s - c) ? mhz - (c - t) : mhz + (s - c);
    }
    return mhz;
}

namespace {

#ifdef PELLORAN_X86
QString cpuidString(const unsigned* regs, int count) {
    // Each register holds four characters in memory order. A NUL ends the string early, and
    // simplified() drops the padding spaces CPUID brand strings may carry.
    QByteArray bytes(reinterpret_cast<const char*>(regs), count * 4);
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    return QString::fromLatin1(bytes).simplified();
}

int measureMhz() {
    // The time-stamp counter runs at the processor's nominal clock.
    using Clock = std::chrono::steady_clock;
    const auto t0 = Clock::now();
    const unsigned long long c0 = __rdtsc();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const unsigned long long c1 = __rdtsc();
    const auto t1 = Clock::now();
    const double us = std::chrono::duration<double, std::micro>(t1 - t0).count();
    // Cycles divided by microseconds gives MHz. For example, 150,000,000 cycles in 50,000 µs gives
    // 3000; the 0.5 rounds to nearest.
    return us > 0 ? int(double(c1 - c0) / us + 0.5) : 0;
}
#endif

bool failsDivisionTest() {
    // The classic pair of operands that the faulty divider got wrong.
    volatile double x = 4195835.0;
    volatile double y = 3145727.0;
    const double z = x - (x / y) * y;
    // On a correct divider z is zero or a rounding residue far below 1.
    return z > 1.0 || z < -1.0;
}

QString prettyDistributionName() {
    // The files are tried in order. A file that opens but has no PRETTY_NAME line falls through to
    // the next one.
    for (const char* name : {"/etc/os-release", "/usr/lib/os-release"}) {
        QFile file(QString::fromLatin1(name));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            if (!line.startsWith(QLatin1String("PRETTY_NAME=")))
                continue;
            // 12 is the length of "PRETTY_NAME=". A value wrapped in matching single or double
            // quotes has them removed.
            QString value = line.mid(12);
            if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
                value.back() == value.front())
                value = value.mid(1, value.size() - 2);
            return value;
        }
    }
    return {};
}

QString osLine() {
    utsname un{};
    QString system = QStringLiteral("?");
    int major = 0, minor = 0, build = 0;
    if (uname(&un) == 0) {
        system = QString::fromLocal8Bit(un.sysname);
        static const QRegularExpression re(QStringLiteral("^(\\d+)\\.(\\d+)(?:\\.(\\d+))?"));
        // A release such as "6.5.0-14" gives 6, 5 and 0. A missing third number captures empty and
        // becomes 0. If uname fails, the line reads "?" with zeros.
        const auto m = re.match(QString::fromLocal8Bit(un.release));
        if (m.hasMatch()) {
            major = m.captured(1).toInt();
            minor = m.captured(2).toInt();
            build = m.captured(3).toInt();
        }
    }
    return QStringLiteral("OS: %1, Version: %2.%3, Build: %4, \"%5\"")
        .arg(system)
        .arg(major)
        .arg(minor)
        .arg(QString::number(build, 16).toUpper(), prettyDistributionName());
}

QString screenLine() {
    int w = 0, h = 0, depth = 0;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        w = screen->geometry().width();
        h = screen->geometry().height();
        depth = screen->depth();
    }
    return QStringLiteral("Screen: %1x%2 pixels, %3 bpp").arg(w).arg(h).arg(depth);
}

int collectModule(dl_phdr_info* info, size_t, void* data) {
    auto* list = static_cast<QList<ModuleInfo>*>(data);
    // The load base is the object's address offset plus its lowest PT_LOAD virtual address. With
    // no loadable segment, the offset alone is used.
    std::uintptr_t low = UINTPTR_MAX;
    for (int i = 0; i < info->dlpi_phnum; ++i)
        if (info->dlpi_phdr[i].p_type == PT_LOAD)
            low = std::min<std::uintptr_t>(low, info->dlpi_phdr[i].p_vaddr);
    if (low == UINTPTR_MAX)
        low = 0;
    QString path = QFile::decodeName(info->dlpi_name ? info->dlpi_name : "");
    // Only the first entry may stand for the program itself, whose name dl_iterate_phdr leaves
    // empty. Any later nameless entry is skipped.
    if (list->isEmpty() && path.isEmpty())
        path = ownExecutablePath();
    if (path.isEmpty())
        return 0;
    // Returning 0 tells dl_iterate_phdr to go on to the next object.
    list->append({info->dlpi_addr + low, path});
    return 0;
}

} // namespace

ProcessorInfo processorInfo() {
    ProcessorInfo cpu;
#ifdef PELLORAN_X86
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(0, &a, &b, &c, &d)) {
        // The vendor string is laid out in EBX, EDX, ECX order, not the order the registers are
        // returned in.
        const unsigned vendor[3] = {b, d, c};
        cpu.vendor = cpuidString(vendor, 3);
    }
    if (__get_cpuid(1, &a, &b, &c, &d))
        cpu.mmx = (d & bit_MMX) != 0;
    // The brand string needs extended leaves up to 0x80000004; each of the three leaves fills 16
    // of its 48 bytes.
    if (__get_cpuid(0x80000000, &a, &b, &c, &d) && a >= 0x80000004) {
        unsigned brand[12];
        for (unsigned i = 0; i < 3; ++i)
            __get_cpuid(0x80000002 + i, &brand[i * 4], &brand[i * 4 + 1], &brand[i * 4 + 2],
                        &brand[i * 4 + 3]);
        cpu.model = cpuidString(brand, 12);
    }
    // The static makes the 50 ms measurement happen only on the first call; later reports reuse
    // the value.
    static const int mhz = measureMhz();
    cpu.mhz = mhz;
#endif
    cpu.fdivBug = failsDivisionTest();
    return cpu;
}

QString processorLine(const ProcessorInfo& cpu) {
    // The MMX flag and the division-test note are joined without a space, because the note brings
    // its own leading space.
    return QStringLiteral("Processor: %1 %2 %3 %4%5")
        .arg(cpu.vendor, cpu.model)
        .arg(roundClockRate(cpu.mhz))
        .arg(cpu.mmx ? QStringLiteral("MMX") : QString(),
             cpu.fdivBug ? QStringLiteral(" [FDIV Bug]") : QString());
}

QString dataLocationLine() {
    if (!dmGlobals)
        return {};
    DbConnection& conn = dmGlobals->Connection();
    if (conn.isServer())
        return QStringLiteral("Server: ") + conn.where();
    return QStringLiteral("Data folder: ") + QDir::toNativeSeparators(dmGlobals->dataFolder());
}

QStringList systemBlock() {
    // Processor info is gathered afresh on each call; only the clock measurement is cached.
    QStringList block{osLine(), processorLine(processorInfo()), screenLine()};
    if (const QString where = dataLocationLine(); !where.isEmpty())
        block << where;
    block << QString();
    return block;
}

std::optional<QList<ModuleInfo>> loadedModules() {
    QList<ModuleInfo> list;
    dl_iterate_phdr(&collectModule, &list);
    if (list.isEmpty())
        return std::nullopt;
    return list;
}

std::optional<FileVersion> fileVersionOf(const QString& path) {
    FileVersion v;
    QString text;
    // The program is recognized by comparing canonical paths. It takes its version from the build
    // constant, while libraries take theirs from the name.
    if (QFileInfo(path).canonicalFilePath() == ownExecutablePath()) {
        text = QStringLiteral(PELLORAN_FILE_VERSION);
        v.description = QStringLiteral("Pelloran");
    } else {
        // Up to four dotted numbers after ".so.". "libz.so.1.2.13" gives 1.2.13, while "libfoo.so"
        // has none and yields nullopt.
        static const QRegularExpression re(QStringLiteral("\\.so\\.(\\d+(?:\\.\\d+){0,3})$"));
        const auto m = re.match(QFileInfo(path).fileName());
        if (!m.hasMatch())
            return std::nullopt;
        text = m.captured(1);
    }
    const QStringList parts = text.split(u'.');
    for (int i = 0; i < 4 && i < parts.size(); ++i)
        v.parts[i] = parts[i].toUInt() & 0xFFFF;
    v.fileVersion = text;
    return v;
}

QStringList moduleBlock(QList<ModuleInfo> modules) {
    // The list is a copy, so sorting leaves the caller's order alone. Stable sort keeps load order
    // for paths that differ only in case.
    std::stable_sort(modules.begin(), modules.end(), [](const ModuleInfo& a, const ModuleInfo& b) {
        return QString::compare(a.path, b.path, Qt::CaseInsensitive) < 0;
    });
    const QString indent(11, u' ');
    QStringList block{QStringLiteral("List of loaded modules:")};
    for (const ModuleInfo& m : modules) {
        block << QStringLiteral("[%1] %2").arg(
            QStringLiteral("%1").arg(quint64(m.base), 8, 16, QLatin1Char('0')).toUpper(), m.path);
        if (const auto v = fileVersionOf(m.path)) {
            block << indent + QStringLiteral("%1.%2.%3.%4 - %5")
                                  .arg(v->parts[0])
                                  .arg(v->parts[1])
                                  .arg(v->parts[2])
                                  .arg(v->parts[3])
                                  .arg(v->fileVersion);
            if (!v->description.isEmpty())
                block << indent + v->description;
        }
    }
    return block;
}

QString joinReport(const QStringList& lines) {
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

} // namespace ProblemReport
