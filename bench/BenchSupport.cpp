/*
 * Shared plumbing for the benchmark figures: a bare SQLite connection and statement wrapper whose
 * calls throw DataError on failure, a reader that turns a result row into RawValue variants, and a
 * timing harness. RawConnection opens Tasks.db in the data folder and attaches every other table's
 * file under that table's schema name, so bare SQL reaches tables under the same schema names the
 * program's own layer uses. measurePair warms each side up to size its batches, then runs batches
 * of the two operations in alternating order and reports the medians of per-call time and of their
 * ratio. printFigure writes one result line, and consume feeds a volatile sink so measured results
 * must really be computed.
 */
#include "bench/BenchSupport.h"

#include "data/Errors.h"
#include "data/TableStructures.h"

#include <sqlcipher/sqlite3.h>

#include <QDir>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace bench {

// Accepts ROW and DONE as success alongside OK, so the same check wraps prepare, bind and step
// codes; any other code throws with the caller's label and the connection's current message.
void check(sqlite3* db, int rc, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE)
        throw DataError(QString::fromUtf8(what) + QStringLiteral(": ") +
                        QString::fromUtf8(sqlite3_errmsg(db)));
}

RawStatement::RawStatement(sqlite3* db, const char* sql)
    : db_(db) {
    // On failure the SQL text itself becomes the error label.
    check(db_, sqlite3_prepare_v2(db_, sql, -1, &stmt_, nullptr), sql);
}

RawStatement::~RawStatement() {
    sqlite3_finalize(stmt_);
}

void RawStatement::bindInt(int index, std::int64_t v) {
    check(db_, sqlite3_bind_int64(stmt_, index, v), "bind");
}

void RawStatement::bindDouble(int index, double v) {
    check(db_, sqlite3_bind_double(stmt_, index, v), "bind");
}

// SQLITE_TRANSIENT makes SQLite copy the bytes, so the argument may be a temporary, such as the
// string nowStamp returns, that dies right after the call.
void RawStatement::bindText(int index, const std::string& v) {
    check(db_, sqlite3_bind_text64(stmt_, index, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8),
          "bind");
}

void RawStatement::bindNull(int index) {
    check(db_, sqlite3_bind_null(stmt_, index), "bind");
}

// True while a row is available, false on DONE; any other code throws through check. Callers reset
// before binding for the next run.
bool RawStatement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    check(db_, rc, "step");
    return false;
}

// Bindings survive a reset, so a run that binds every parameter again can reuse the statement.
void RawStatement::reset() {
    sqlite3_reset(stmt_);
}

RawConnection::RawConnection(const QString& dataFolder) {
    const QDir dir(dataFolder);
    const QByteArray main = QFile::encodeName(dir.filePath(QStringLiteral("Tasks.db")));
    // NOMUTEX drops SQLite's per-connection mutex, so one RawConnection must be used from one
    // thread at a time.
    const int rc = sqlite3_open_v2(main.constData(), &db_,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // The handle can exist even when opening failed; its message is read before it is closed.
        const QString msg = QString::fromUtf8(sqlite3_errmsg(db_));
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw DataError(QStringLiteral("Cannot open the bare connection: ") + msg);
    }
    // Waits up to 15 s on a locked file instead of failing at once with SQLITE_BUSY.
    sqlite3_busy_timeout(db_, 15000);
    exec("PRAGMA main.journal_mode=DELETE");
    // Tasks lives in main; every other table's file is attached under its schema name, so SQL such
    // as history."History" reaches it.
    for (const TableDef& t : allTableDefs()) {
        if (t.name == QLatin1String("Tasks"))
            continue;
        RawStatement attach(
            db_, ("ATTACH DATABASE ?1 AS \"" + t.schema().toStdString() + "\" KEY ?2").c_str());
        attach.bindText(1, QFile::encodeName(dir.filePath(t.fileName())).toStdString());
        // Encrypted tables are attached with kTablePassword as the key.
        attach.bindText(2, t.encrypted ? kTablePassword.toStdString() : std::string());
        attach.step();
    }
}

RawConnection::~RawConnection() {
    sqlite3_close_v2(db_);
}

void RawConnection::exec(const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        const QString msg = QString::fromUtf8(err ? err : sqlite3_errmsg(db_));
        sqlite3_free(err);
        throw DataError(QString::fromUtf8(sql) + QStringLiteral(": ") + msg);
    }
}

// Appends rather than replaces: callers flatten many rows into one vector and clear it themselves.
// Text and blobs both become std::string, NULL becomes monostate.
void readRow(sqlite3_stmt* stmt, std::vector<RawValue>& out) {
    const int n = sqlite3_column_count(stmt);
    for (int c = 0; c < n; ++c) {
        switch (sqlite3_column_type(stmt, c)) {
        case SQLITE_INTEGER:
            out.emplace_back(std::int64_t(sqlite3_column_int64(stmt, c)));
            break;
        case SQLITE_FLOAT:
            out.emplace_back(sqlite3_column_double(stmt, c));
            break;
        case SQLITE_TEXT:
        case SQLITE_BLOB: {
            // sqlite3_column_blob can return null for a zero-length value, hence the empty
            // fallback.
            const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt, c));
            out.emplace_back(std::string(p ? p : "", size_t(sqlite3_column_bytes(stmt, c))));
            break;
        }
        default:
            out.emplace_back(std::monostate{});
        }
    }
}

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Runs the operation for a short while and returns its time per call.
double warmUp(const std::function<void(int)>& op, int& counter, double forMs) {
    const auto start = Clock::now();
    int n = 0;
    do {
        // The counter keeps rising through warm-up and all batches, so each call gets a fresh
        // index; LocateBench uses it to pick the next id.
        op(counter++);
        ++n;
    } while (n < 3 || msSince(start) < forMs);
    return msSince(start) / n;
}

double batch(const std::function<void(int)>& op, int& counter, int ops) {
    const auto start = Clock::now();
    for (int k = 0; k < ops; ++k)
        op(counter++);
    return msSince(start) / ops;
}

// Takes v by value, so sorting leaves the caller's samples untouched; {1,2,3,9} gives (2+3)/2 =
// 2.5.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

int opsFor(double perOpMs, double batchMs) {
    // Calls per batch so one batch lasts about batchMs: 0.03 ms per call with 300 ms batches gives
    // 10000. The 1e-6 floor avoids dividing by zero and the result is at least 1.
    return std::max(1, int(batchMs / std::max(perOpMs, 1e-6)));
}

} // namespace

Timing measurePair(const std::function<void(int)>& ours, const std::function<void(int)>& base,
                   double batchMs, int batches) {
    int oursCount = 0, baseCount = 0;
    // Each side warms up for half a batch, and that warm-up also sets its own batch size.
    const int oursOps = opsFor(warmUp(ours, oursCount, batchMs / 2), batchMs);
    const int baseOps = opsFor(warmUp(base, baseCount, batchMs / 2), batchMs);
    std::vector<double> o, b, r;
    for (int k = 0; k < batches; ++k) {
        // Alternate which side goes first, so neither always finds the caches warm.
        if (k % 2 == 0) {
            o.push_back(batch(ours, oursCount, oursOps));
            b.push_back(batch(base, baseCount, baseOps));
        } else {
            b.push_back(batch(base, baseCount, baseOps));
            o.push_back(batch(ours, oursCount, oursOps));
        }
        // Each ratio pairs the two batches of the same round, so the median ratio need not equal
        // the ratio of the two medians.
        r.push_back(o.back() / b.back());
    }
    return {median(o), median(b), median(r)};
}

namespace {
// Enough digits to tell figures apart, from minutes down to microseconds.
const char* msFormat(double ms) {
    // For example 250 prints as 250.0, 12.3456 as 12.35 and 0.0042 as 0.00420.
    return ms >= 100 ? "%.1f" : ms >= 10 ? "%.2f" : ms >= 1 ? "%.3f" : ms >= 0.01 ? "%.4f" : "%.5f";
}
} // namespace

void printFigure(const char* name, const Timing& t, double target) {
    char ours[32], base[32];
    std::snprintf(ours, sizeof ours, msFormat(t.oursMs), t.oursMs);
    std::snprintf(base, sizeof base, msFormat(t.baseMs), t.baseMs);
    std::printf("bench %s: ours=%s ms base=%s ms ratio=%.2f target=%g\n", name, ours, base,
                t.ratio, target);
    // Flushed at once, so each line appears even if a later figure throws or runs long.
    std::fflush(stdout);
}

// Volatile, so every consume really reads and writes it and the values handed over must be
// computed.
volatile std::uint64_t g_sink = 0;

void consume(std::uint64_t v) {
    g_sink = g_sink + v;
}

// Local time to the second in year-month-dayThour:minute:second form, then a dot and three-digit
// milliseconds: 42 ms prints as .042.
std::string nowStamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    const int ms =
        int(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
            1000);
    std::tm local{};
    // localtime_r fills the caller's tm rather than a shared static one.
    localtime_r(&t, &local);
    char buf[40];
    // strftime returns how many characters it wrote; the milliseconds go right after them in the
    // same buffer.
    const size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &local);
    std::snprintf(buf + n, sizeof buf - n, ".%03d", ms);
    return buf;
}

} // namespace bench
