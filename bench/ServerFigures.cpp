/*
 * Runs the figures against a PostgreSQL server: reading the schedule, one ChangeTask, and many
 * client processes adding hours to one task at once. runServerFigures builds the local fixture,
 * copies it into a fresh per-process schema that BenchSchema drops again at the end, and points
 * both our server connection and a bare libpq PgConn at that schema through the search path. The
 * bare side sends the statements as PgEngine::translate spells them, prepared once, and repeats
 * ChangeTask's transaction with the shared lock and the row hold. For contention the program
 * starts itself again as child processes running runContentionChild, waits until each says ready,
 * sends go to all, and times until all say done.
 */
#include "bench/ServerFigures.h"

#include "bench/BenchFixture.h"
#include "bench/BenchSupport.h"
#include "data/Errors.h"
#include "data/GlobalData.h"
#include "data/PgEngine.h"
#include "data/ProjectData.h"
#include "data/ServerCopy.h"

#include <libpq-fe.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace bench {
namespace {

// The engine's write lock (data/PgEngine.cpp): ChangeTask's transaction takes
// it shared and then holds the task's row (SELECT ... FOR UPDATE), so the bare
// side does the same.
constexpr long long kWriteLock = 0x50656c6c6f72;
// Twenty clients of 50 hours each: every contention round must add exactly 1000 hours and 1000
// History rows.
constexpr int kClients = 20;
constexpr int kHoursPerClient = 50;

QString serverUri() {
    // Empty when the variable is unset; runServerFigures then reports the server figures as
    // skipped.
    return qEnvironmentVariable("PELLORAN_SERVER");
}

// The URI with the schema first on the search path.
QString inSchema(const QString& uri, const QString& schema) {
    // A URI gets options as a query parameter with the equals sign percent-encoded as %3D, joined
    // by & if it already has a query and by ? otherwise; a key=value string instead gets
    // options='-csearch_path=schema' appended.
    const QString option = QStringLiteral("options=-csearch_path%3D") + schema;
    if (uri.contains(u"://"))
        return uri + (uri.contains(u'?') ? u'&' : u'?') + option;
    return uri + QStringLiteral(" options='-csearch_path=") + schema + u'\'';
}

// A statement in the server's spelling, as our engine sends it.
std::string serverSql(const char* sql) {
    QStringList names;
    // translate fills names with the parameter names it finds; these calls only need the
    // translated text.
    return PgEngine::translate(QString::fromUtf8(sql), names).toStdString();
}

struct ResultDeleter {
    // Lets Result free each PGresult with PQclear when it goes out of scope.
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// A bare libpq connection; every call checks its result.
class PgConn {
public:
    explicit PgConn(const QString& uri)
        : conn_(PQconnectdb(uri.toUtf8().constData())) {
        if (PQstatus(conn_) != CONNECTION_OK) {
            // The message is copied out of the failed connection before PQfinish frees it.
            const QString msg = QString::fromUtf8(PQerrorMessage(conn_)).trimmed();
            PQfinish(conn_);
            throw DataError(QStringLiteral("Cannot open the bare server connection: ") + msg);
        }
    }
    ~PgConn() { PQfinish(conn_); }
    PgConn(const PgConn&) = delete;
    PgConn& operator=(const PgConn&) = delete;

    Result exec(const std::string& sql) { return checked(PQexec(conn_, sql.c_str()), sql); }
    // Prepares the statement once; returns its name for run().
    std::string prepare(const std::string& sql) {
        // Names run s1, s2, ... per connection, so several PgSchedule and PgChangeTask objects on
        // one connection never clash.
        const std::string name = "s" + std::to_string(++prepared_);
        checked(PQprepare(conn_, name.c_str(), sql.c_str(), 0, nullptr), sql);
        return name;
    }
    Result run(const std::string& name, const std::vector<std::string>& params) {
        std::vector<const char*> values;
        for (const std::string& p : params)
            values.push_back(p.c_str());
        // All parameters go as text and the server infers their types (no types, lengths or
        // formats passed); results come back as text. values points into params, which outlives
        // the call.
        return checked(PQexecPrepared(conn_, name.c_str(), int(values.size()), values.data(),
                                      nullptr, nullptr, 0),
                       name);
    }
    // The first value of a one-row result, as a number.
    double number(const std::string& sql) {
        const Result r = exec(sql);
        if (PQntuples(r.get()) != 1)
            throw DataError(QStringLiteral("No row for ") + QString::fromStdString(sql));
        // Parses the text with strtod; a NULL value reads as empty text and so as 0.
        return std::strtod(PQgetvalue(r.get(), 0, 0), nullptr);
    }

private:
    Result checked(PGresult* res, const std::string& what) {
        // Wrapped before the status check, so the result is cleared even when the check throws.
        Result r(res);
        const ExecStatusType s = PQresultStatus(res);
        // Only COMMAND_OK and TUPLES_OK pass; any other status, including an empty query, throws
        // with the connection's message.
        if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK)
            throw DataError(QString::fromStdString(what) + QStringLiteral(": ") +
                            QString::fromUtf8(PQerrorMessage(conn_)).trimmed());
        return r;
    }
    PGconn* conn_;
    int prepared_ = 0;
};

// Every value of every row of a result into values of the column's kind.
void readRows(PGresult* r, std::vector<RawValue>& out) {
    // Row-major and appended to out, like readRow for SQLite. The column's type OID picks the
    // kind; anything not listed stays as text.
    const int rows = PQntuples(r), cols = PQnfields(r);
    for (int row = 0; row < rows; ++row) {
        for (int c = 0; c < cols; ++c) {
            if (PQgetisnull(r, row, c)) {
                out.emplace_back(std::monostate{});
                continue;
            }
            const char* v = PQgetvalue(r, row, c);
            switch (PQftype(r, c)) {
            case 20: // int8, int2, int4
            case 21:
            case 23:
                out.emplace_back(std::int64_t(std::strtoll(v, nullptr, 10)));
                break;
            case 700: // float4, float8, numeric
            case 701:
            case 1700:
                out.emplace_back(std::strtod(v, nullptr));
                break;
            default:
                out.emplace_back(std::string(v, size_t(PQgetlength(r, row, c))));
            }
        }
    }
}

// The schedule as a bare program runs it: the statement with every value read,
// then the count of the user's incomplete tasks, as our after-open handler does.
class PgSchedule {
public:
    // Ids are kept as the decimal text libpq parameters take; both statements are prepared here
    // once.
    PgSchedule(PgConn& conn, int projectID, int userID)
        : conn_(conn)
        , project_(std::to_string(projectID))
        , user_(std::to_string(userID))
        , schedule_(conn.prepare(serverSql(TdmProjects::kScheduleSql)))
        , myTasksCount_(conn.prepare(serverSql(TdmProjects::kMyTasksCountSql))) {}
    void run() {
        rows_.clear();
        // Reset to 0 before the query, so a run that throws leaves rowCount at 0.
        columns_ = 0;
        const Result r = conn_.run(schedule_, {project_});
        // The width comes from the result, so rowCount divides the flat vector by whatever the
        // server returned.
        columns_ = PQnfields(r.get());
        readRows(r.get(), rows_);
        const Result count = conn_.run(myTasksCount_, {project_, user_});
        // The count query yields one row; its text is parsed as a base-10 integer.
        myTasks_ = std::strtoll(PQgetvalue(count.get(), 0, 0), nullptr, 10);
    }
    // The zero check covers the time before the first run.
    int rowCount() const { return columns_ ? int(rows_.size()) / columns_ : 0; }
    const std::vector<RawValue>& rows() const { return rows_; }
    int rowOf(std::int64_t taskID) const {
        for (int r = 0; r < rowCount(); ++r) {
            const RawValue& v = rows_[size_t(r) * size_t(columns_)];
            if (std::holds_alternative<std::int64_t>(v) && std::get<std::int64_t>(v) == taskID)
                return r;
        }
        return -1;
    }
    std::int64_t myTasks() const { return myTasks_; }

private:
    PgConn& conn_;
    std::string project_, user_;
    std::string schedule_, myTasksCount_; // the prepared statements
    std::vector<RawValue> rows_;
    int columns_ = 0;
    std::int64_t myTasks_ = 0;
};

std::uint64_t walk(const DbQuery& q) {
    // Non-null cells over the whole result, counted the same way as in the local figures.
    std::uint64_t sum = 0;
    for (int r = 0; r < q.rowCount(); ++r)
        for (int c = 0; c < q.columnCount(); ++c)
            sum += q.isNullAt(r, c) ? 0 : 1;
    return sum;
}

std::uint64_t walk(const std::vector<RawValue>& rows) {
    std::uint64_t sum = 0;
    for (const RawValue& v : rows)
        sum += v.index() == 0 ? 0 : 1;
    return sum;
}

std::string numberText(double v) {
    // The new hours reach the server as this text; 12 is sent as 12, 12.5 as 12.5.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}

// One "Work 1 hour" on a bare connection: the same reads and writes as
// ChangeTask in one transaction holding the task's row, then the
// schedule read again and the task found in it.
class PgChangeTask {
public:
    // Owns its own PgSchedule on the same connection, prepared alongside the three write
    // statements.
    PgChangeTask(PgConn& conn, int projectID, int userID, const QString& userName, int taskID)
        : conn_(conn)
        , schedule_(conn, projectID, userID)
        , task_(std::to_string(taskID))
        , user_(std::to_string(userID))
        , action_("Modified by " + userName.toStdString())
        , taskID_(taskID) {
        // FOR UPDATE holds the task's row until COMMIT, so concurrent clients queue on it and each
        // one reads the value the previous one committed.
        read_ = conn_.prepare(serverSql("SELECT \"Elapsed Time\" FROM \"Tasks\" "
                                        "WHERE \"Task ID\" = ?1 FOR UPDATE"));
        update_ = conn_.prepare(serverSql("UPDATE \"Tasks\" SET \"Elapsed Time\" = ?1 "
                                          "WHERE \"Task ID\" = ?2"));
        history_ = conn_.prepare(serverSql("INSERT INTO \"History\" (\"Task ID\", \"User ID\", "
                                           "\"Action Description\", \"Change Description\", "
                                           "\"Modified Datestamp\") VALUES (?1,?2,?3,?4,?5)"));
    }
    // Returns the task's row in the refreshed schedule, or -1 when it is not there;
    // runContentionChild treats a negative result as failure.
    int run() {
        // One simple-query call sends both BEGIN and the shared advisory lock, which lasts until
        // the transaction ends.
        conn_.exec("BEGIN; SELECT pg_advisory_xact_lock_shared(" + std::to_string(kWriteLock) +
                   ")");
        const Result read = conn_.run(read_, {task_});
        if (PQntuples(read.get()) != 1)
            throw DataError(QStringLiteral("Task %1 is missing").arg(taskID_));
        const double old = std::strtod(PQgetvalue(read.get(), 0, 0), nullptr);
        // The new value is derived from the locked read, so no concurrent hour is lost between
        // read and write.
        conn_.run(update_, {numberText(old + 1.0), task_});
        conn_.run(history_,
                  {task_, user_, action_,
                   "Elapsed Time changed from " + numberText(old) + " to " + numberText(old + 1.0),
                   nowStamp()});
        conn_.exec("COMMIT");
        // After the commit the whole schedule is read again and the task located in it.
        schedule_.run();
        return schedule_.rowOf(taskID_);
    }

private:
    PgConn& conn_;
    PgSchedule schedule_;
    std::string task_, user_, action_;
    int taskID_;
    std::string read_, update_, history_; // the prepared statements
};

// The schema the figures work in, made empty at the start and dropped at the
// end whatever happened; the tables already on the server are never touched.
class BenchSchema {
public:
    // The process id in the name keeps concurrent runs apart; a leftover schema of the same name
    // is dropped before the new one is created.
    explicit BenchSchema(const QString& uri)
        : name_(QStringLiteral("pelloran_bench_%1").arg(QCoreApplication::applicationPid()))
        , admin_(DbConnection::openServer(uri)) {
        admin_->execute(QStringLiteral("DROP SCHEMA IF EXISTS ") + name_ +
                        QStringLiteral(" CASCADE"));
        admin_->execute(QStringLiteral("CREATE SCHEMA ") + name_);
    }
    ~BenchSchema() {
        // A destructor must not throw, so a failed drop is only reported on stderr.
        try {
            admin_->execute(QStringLiteral("DROP SCHEMA IF EXISTS ") + name_ +
                            QStringLiteral(" CASCADE"));
        } catch (const PelloranError& e) {
            std::fprintf(stderr, "pelloran-bench: cannot drop schema %s: %s\n",
                         name_.toUtf8().constData(), e.what());
        }
    }
    BenchSchema(const BenchSchema&) = delete;
    BenchSchema& operator=(const BenchSchema&) = delete;
    const QString& name() const { return name_; }

private:
    QString name_;
    std::unique_ptr<DbConnection> admin_;
};

void scheduleFigure(TdmProjects& projects, PgConn& raw, const FixtureInfo& info) {
    DbQuery& q = *projects.sqlSchedule;
    PgSchedule bare(raw, info.bigProjectID, info.userID);
    q.close();
    q.open();
    bare.run();
    if (q.rowCount() != info.bigTaskCount || bare.rowCount() != info.bigTaskCount)
        throw DataError(QStringLiteral("The schedule shows %1 rows and the bare query %2, not %3")
                            .arg(q.rowCount())
                            .arg(bare.rowCount())
                            .arg(info.bigTaskCount));
    // 300 ms batches and 9 rounds; with an odd count each median is one measured value.
    const Timing t = measurePair(
        [&](int) {
            // Close then open forces a fresh read from the server on every call.
            q.close();
            q.open();
            consume(walk(q));
        },
        [&](int) {
            bare.run();
            consume(walk(bare.rows()) + std::uint64_t(bare.myTasks()));
        },
        300, 9);
    printFigure("pg-schedule", t, 1.3);
}

void changeTaskFigure(TdmProjects& projects, PgConn& raw, const FixtureInfo& info) {
    const int taskID = info.firstBigTaskID + info.bigTaskCount / 2;
    DbQuery& q = *projects.sqlSchedule;
    projects.reopenScheduleAt(taskID);
    if (q.fieldByName(QStringLiteral("Task ID")).asInteger() != taskID)
        throw DataError(QStringLiteral("The schedule does not show task %1").arg(taskID));
    const double before = q.fieldByName(QStringLiteral("Elapsed Time")).asFloat();
    int oursRuns = 0;
    // Works on the same task as our side, so both add hours to it.
    PgChangeTask bare(raw, info.bigProjectID, info.userID, info.userName, taskID);
    const Timing t = measurePair(
        [&](int) {
            const double shown = q.fieldByName(QStringLiteral("Elapsed Time")).asFloat();
            // Here a false return from ChangeTask counts as failure.
            if (!projects.ChangeTask(QStringLiteral("Elapsed Time"), shown + 1.0))
                throw DataError(QStringLiteral("ChangeTask did not find task %1").arg(taskID));
            ++oursRuns;
            consume(std::uint64_t(q.recNo()));
        },
        [&](int) { consume(std::uint64_t(bare.run())); }, 300, 9);
    // At least one hour per run of ours: the bare runs also add to this task and our side reads
    // their hours too, so the total can exceed before + oursRuns.
    if (q.fieldByName(QStringLiteral("Task ID")).asInteger() != taskID ||
        q.fieldByName(QStringLiteral("Elapsed Time")).asFloat() < before + oursRuns)
        throw DataError(QStringLiteral("ChangeTask did not keep the task's hours"));
    printFigure("pg-changetask", t, 1.5);
}

// The task the clients of pg-contention share: the first of a small project,
// so the figure is about writers waiting for each other rather than about
// reading a large schedule after every hour.
struct SharedTask {
    int projectID = 0;
    int taskID = 0;
};

SharedTask sharedTask(PgConn& raw, int bigProjectID) {
    // Picks the lowest project id other than the big one, with its lowest task id; ORDER BY 1
    // sorts by the project column.
    const Result r = raw.exec(serverSql(
        ("SELECT \"Features\".\"Project ID\", MIN(\"Tasks\".\"Task ID\") FROM "
         "\"Tasks\" JOIN \"Features\" ON \"Features\".\"Feature ID\" = "
         "\"Tasks\".\"Feature ID\" WHERE \"Features\".\"Project ID\" <> " +
         std::to_string(bigProjectID) + " GROUP BY \"Features\".\"Project ID\" ORDER BY 1 LIMIT 1")
            .c_str()));
    if (PQntuples(r.get()) != 1)
        throw DataError(QStringLiteral("The fixture has no small project with tasks"));
    return {std::atoi(PQgetvalue(r.get(), 0, 0)), std::atoi(PQgetvalue(r.get(), 0, 1))};
}

// Twenty clients at once, each adding its hours; returns the wall-clock time
// from "go" until every client said "done". `ours` picks the clients' side.
double contentionRound(bool ours, const QString& uri, const QString& programFolder,
                       const FixtureInfo& info, const SharedTask& shared) {
    // If any step throws, these objects are destroyed, and destroying a QProcess kills a child
    // still running.
    std::vector<std::unique_ptr<QProcess>> children;
    // Builds the error rather than throwing it, so each caller writes throw; it carries the
    // child's stderr.
    const auto failed = [&](QProcess& p, const char* what) {
        return DataError(QStringLiteral("A pg-contention client %1: %2")
                             .arg(QString::fromUtf8(what),
                                  QString::fromLocal8Bit(p.readAllStandardError()).trimmed()));
    };
    // Waits for one whole line within ms; partial data keeps the loop going with the remaining
    // time. A timeout or any other line throws.
    const auto waitForLine = [&](QProcess& p, const char* line, int ms) {
        QElapsedTimer t;
        t.start();
        while (!p.canReadLine()) {
            const qint64 left = ms - t.elapsed();
            if (left <= 0 || !p.waitForReadyRead(int(left)))
                throw failed(p, "stopped");
        }
        const QByteArray got = p.readLine().trimmed();
        if (got != line)
            throw failed(p, ("said " + got.toStdString()).c_str());
    };
    for (int k = 0; k < kClients; ++k) {
        auto p = std::make_unique<QProcess>();
        // Separate channels keep stderr, read by failed, out of the ready and done lines on
        // stdout.
        p->setProcessChannelMode(QProcess::SeparateChannels);
        // The child is this same executable with kContentionChildArgument and eight more
        // arguments, which with the program name makes the ten arguments runContentionChild
        // demands.
        p->start(QCoreApplication::applicationFilePath(),
                 {QString::fromUtf8(kContentionChildArgument), uri, programFolder,
                  ours ? QStringLiteral("ours") : QStringLiteral("base"),
                  QString::number(shared.projectID), QString::number(shared.taskID),
                  QString::number(info.userID), info.userName, QString::number(kHoursPerClient)});
        if (!p->waitForStarted(10000))
            throw failed(*p, "did not start");
        children.push_back(std::move(p));
    }
    // Every client finishes its setup before the clock starts, each within 2 minutes.
    for (auto& p : children)
        waitForLine(*p, "ready", 120000);
    // Timing starts only after every ready, so connecting and preparing are not measured.
    QElapsedTimer timer;
    timer.start();
    for (auto& p : children) {
        p->write("go\n");
        p->waitForBytesWritten(1000);
    }
    // Each client gets up to 10 minutes to report done.
    for (auto& p : children)
        waitForLine(*p, "done", 600000);
    // Nanoseconds to milliseconds.
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    for (auto& p : children) {
        p->closeWriteChannel();
        // After done, a client that does not exit with code 0 within 30 s also fails the round.
        if (!p->waitForFinished(30000) || p->exitCode() != 0)
            throw failed(*p, "failed");
    }
    return ms;
}

void contentionFigure(const BenchOptions& options, const QString& uri, const QString& programFolder,
                      PgConn& raw, const FixtureInfo& info) {
    const SharedTask shared = sharedTask(raw, info.bigProjectID);
    const std::string elapsedSql =
        serverSql(("SELECT \"Elapsed Time\" FROM \"Tasks\" WHERE \"Task ID\" = " +
                   std::to_string(shared.taskID))
                      .c_str());
    const std::string historySql = serverSql(
        ("SELECT COUNT(*) FROM \"History\" WHERE \"Task ID\" = " + std::to_string(shared.taskID))
            .c_str());
    // Each round is one ours and one base run; quick mode runs one round, otherwise three.
    const int rounds = options.quick ? 1 : 3;
    std::vector<double> o, b, r;
    for (int k = 0; k < rounds * 2; ++k) {
        // Alternate which side goes first, as measurePair does.
        const bool ours = (k % 2 == 0) == (k / 2 % 2 == 0);
        // Read before each round on the parent's own connection, to measure exactly what the
        // clients added.
        const double elapsedBefore = raw.number(elapsedSql);
        const double historyBefore = raw.number(historySql);
        const double ms = contentionRound(ours, uri, programFolder, info, shared);
        const double added = raw.number(elapsedSql) - elapsedBefore;
        const double rows = raw.number(historySql) - historyBefore;
        // Exact equality: every client's hours and History rows must all have landed, and lost
        // updates would show as fewer.
        if (added != kClients * kHoursPerClient || rows != kClients * kHoursPerClient)
            throw DataError(QStringLiteral("pg-contention (%1) lost work: %2 hours and %3 "
                                           "History rows added, not %4")
                                .arg(ours ? QStringLiteral("ours") : QStringLiteral("base"))
                                .arg(added)
                                .arg(rows)
                                .arg(kClients * kHoursPerClient));
        (ours ? o : b).push_back(ms);
        // A ratio is recorded once both sides have a result for this pair, that is after every
        // second run.
        if (o.size() == b.size())
            r.push_back(o.back() / b.back());
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        const size_t m = v.size() / 2;
        return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
    };
    const Timing t{median(o), median(b), median(r)};
    // Throughput from the medians: 1000 hours in 2500 ms gives 400 hours/s.
    const double hours = kClients * kHoursPerClient;
    std::printf("pg-contention: %d clients x %d hours on task %d, every hour and History row "
                "kept; ours=%.0f hours/s base=%.0f hours/s\n",
                kClients, kHoursPerClient, shared.taskID, hours / (t.oursMs / 1000),
                hours / (t.baseMs / 1000));
    printFigure("pg-contention", t, 2.0);
}

} // namespace

void runServerFigures(const BenchOptions& options) {
    const char* figures[] = {"pg-schedule", "pg-changetask", "pg-contention"};
    const QString uri = serverUri();
    // Without a server address each wanted server figure prints a skipped line and nothing is
    // built.
    if (uri.isEmpty()) {
        for (const char* f : figures)
            if (options.wants(QString::fromUtf8(f)))
                std::printf("bench %s: skipped (no PELLORAN_SERVER)\n", f);
        std::fflush(stdout);
        return;
    }
    // When no server figure is wanted, no fixture or schema is built.
    if (std::none_of(std::begin(figures), std::end(figures),
                     [&](const char* f) { return options.wants(QString::fromUtf8(f)); }))
        return;
    FixtureSizes sizes;
    // More History rows than the default fixture; quick mode uses 5000 and a smaller big project.
    sizes.historyRows = 20000;
    if (options.quick) {
        sizes.bigTasks = 2000;
        sizes.bigFeatures = 20;
        sizes.historyRows = 5000;
    }
    QElapsedTimer timer;
    timer.start();
    const QString programFolder = QDir(options.root).filePath(QStringLiteral("pg"));
    const QString dataFolder = TdmGlobals::dataFolderFor(programFolder);
    const FixtureInfo info = buildFixture(dataFolder, sizes);
    // Created after the local fixture is built; it lives until this function returns or throws,
    // and then drops the schema.
    const BenchSchema schema(uri);
    const QString schemaUri = inSchema(uri, schema.name());
    // The local fixture's tables are copied into the new schema, where both sides then work.
    ServerCopy::copyFolderToServer(dataFolder, schemaUri);
    std::printf("fixture: %d tasks in project %d and %d History rows copied to schema %s in "
                "%.1f s\n",
                info.bigTaskCount, info.bigProjectID, info.historyRows,
                schema.name().toUtf8().constData(), double(timer.elapsed()) / 1000.0);
    std::fflush(stdout);
    PgConn raw(schemaUri);
    {
        // Our side opens its own server connection to the schema; globals and projects are
        // destroyed at the end of this block, before contention starts.
        TdmGlobals globals(programFolder, DbConnection::openServer(schemaUri));
        globals.CurrentUserID = info.userID;
        globals.CurrentUserName = info.userName;
        TdmProjects projects(globals);
        if (options.wants(QStringLiteral("pg-schedule")))
            scheduleFigure(projects, raw, info);
        if (options.wants(QStringLiteral("pg-changetask")))
            changeTaskFigure(projects, raw, info);
    }
    if (options.wants(QStringLiteral("pg-contention")))
        contentionFigure(options, schemaUri, programFolder, raw, info);
}

// Returns 2 on a wrong argument count, 1 after any PelloranError, 0 after printing done.
int runContentionChild(int argc, char** argv) {
    if (argc != 10) {
        std::fprintf(stderr, "contention child: wrong arguments\n");
        return 2;
    }
    // Built from the child's own arguments before any of them are read.
    QCoreApplication app(argc, argv);
    const QString uri = QString::fromLocal8Bit(argv[2]);
    const QString programFolder = QString::fromLocal8Bit(argv[3]);
    const bool ours = std::string(argv[4]) == "ours";
    const int projectID = std::atoi(argv[5]);
    const int taskID = std::atoi(argv[6]);
    const int userID = std::atoi(argv[7]);
    const QString userName = QString::fromLocal8Bit(argv[8]);
    const int hours = std::atoi(argv[9]);
    try {
        std::string line;
        // Prints ready only after setup, then blocks on stdin for the parent's go line; end of
        // input or any other line throws.
        const auto waitForGo = [&] {
            std::printf("ready\n");
            std::fflush(stdout);
            if (!std::getline(std::cin, line) || line != "go")
                throw DataError(QStringLiteral("no go"));
        };
        if (ours) {
            TdmGlobals globals(programFolder, DbConnection::openServer(uri));
            globals.CurrentUserID = userID;
            globals.CurrentUserName = userName;
            TdmProjects projects(globals);
            // Makes the shared project the current one in the projects table before the schedule
            // is opened at the task.
            if (!projects.dbProjects->locate(QStringLiteral("Project ID"), projectID))
                throw DataError(QStringLiteral("Project %1 is missing").arg(projectID));
            projects.reopenScheduleAt(taskID);
            DbQuery& q = *projects.sqlSchedule;
            if (q.fieldByName(QStringLiteral("Task ID")).asInteger() != taskID)
                throw DataError(QStringLiteral("The schedule does not show task %1").arg(taskID));
            waitForGo();
            for (int k = 0; k < hours; ++k) {
                // Each ChangeTask writes the shown hours plus one; the totals check in
                // contentionFigure shows whether every client's hours were kept.
                const double shown = q.fieldByName(QStringLiteral("Elapsed Time")).asFloat();
                if (!projects.ChangeTask(QStringLiteral("Elapsed Time"), shown + 1.0))
                    throw DataError(QStringLiteral("ChangeTask did not find task %1").arg(taskID));
            }
        } else {
            // The bare side opens its own connection and prepares its statements before saying
            // ready.
            PgConn conn(uri);
            PgChangeTask change(conn, projectID, userID, userName, taskID);
            waitForGo();
            // Any run that no longer finds the task in the schedule ends the child with code 1.
            for (int k = 0; k < hours; ++k)
                if (change.run() < 0)
                    throw DataError(QStringLiteral("The schedule lost task %1").arg(taskID));
        }
        std::printf("done\n");
        std::fflush(stdout);
    } catch (const PelloranError& e) {
        std::fprintf(stderr, "contention child: %s\n", e.what());
        return 1;
    }
    return 0;
}

} // namespace bench
