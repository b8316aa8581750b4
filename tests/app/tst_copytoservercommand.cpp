// "pelloran --copy-to-server URI" as an administrator runs it: the real
// program, no display. Exit code 0 with the counts on stdout; otherwise one
// line on stderr and the server as it was. The server comes from
// PELLORAN_TEST_SERVER (the runs that need one skip without it); each case
// works in a schema of its own that it makes and drops.
#include "app/CopyToServerCommand.h"
#include "data/Dataset.h"
#include "data/TableStructures.h"
#include "tests/common/TestRows.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};
Run runProgram(const QStringList& arguments) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("PELLORAN_DATA"));
    env.remove(QStringLiteral("PELLORAN_SERVER"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(PELLORAN_PROGRAM), arguments);
    if (!p.waitForFinished(60000))
        return {};
    Run r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}
QString serverUri() {
    return qEnvironmentVariable("PELLORAN_TEST_SERVER");
}
QString inSchema(const QString& uri, const QString& schema) {
    const QString option = QStringLiteral("options=-csearch_path%3D") + schema;
    if (uri.contains(u"://"))
        return uri + (uri.contains(u'?') ? u'&' : u'?') + option;
    return uri + QStringLiteral(" options='-csearch_path=") + schema + u'\'';
}
} // namespace

class TestCopyToServerCommand : public QObject {
    Q_OBJECT
    int cases_ = 0;

private slots:
    void options_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QString>("uri");
        QTest::addColumn<bool>("error");
        QTest::newRow("none") << QStringList{"pelloran", "--data", "x"} << false << QString()
                              << false;
        QTest::newRow("separate") << QStringList{"pelloran", "--copy-to-server",
                                                 "postgresql://db/pelloran"}
                                  << true << QStringLiteral("postgresql://db/pelloran") << false;
        QTest::newRow("joined, key/value")
            << QStringList{"pelloran", "--copy-to-server=host=db dbname=pelloran", "--data", "x"}
            << true << QStringLiteral("host=db dbname=pelloran") << false;
        QTest::newRow("no URI") << QStringList{"pelloran", "--copy-to-server"} << true << QString()
                                << true;
        QTest::newRow("empty URI")
            << QStringList{"pelloran", "--copy-to-server="} << true << QString() << true;
    }
    void options() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, asked);
        QFETCH(QString, uri);
        QFETCH(bool, error);
        const CopyToServerRequest r = copyToServerRequest(arguments);
        QCOMPARE(r.asked, asked);
        QCOMPARE(r.uri, uri);
        QCOMPARE(!r.error.isEmpty(), error);
    }

    void exitCodes_data() {
        QTest::addColumn<QString>("target"); // "schema", "full schema", "unreachable" or ""
        QTest::addColumn<bool>("tables");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("copied") << "schema" << true << kCopyToServerDone;
        QTest::newRow("target holds data") << "full schema" << true << kCopyToServerFailed;
        QTest::newRow("no tables in the data folder") << "schema" << false << kCopyToServerFailed;
        QTest::newRow("server unreachable") << "unreachable" << true << kCopyToServerFailed;
        QTest::newRow("no URI") << "" << true << kCopyToServerUsage;
    }
    void exitCodes() {
        QFETCH(QString, target);
        QFETCH(bool, tables);
        QFETCH(int, exitCode);
        const bool needsServer =
            target == QLatin1String("schema") || target == QLatin1String("full schema");
        if (needsServer && serverUri().isEmpty())
            QSKIP("No PostgreSQL server: set PELLORAN_TEST_SERVER to a connection URI "
                  "(scripts/test.sh starts a throwaway one)");
        QTemporaryDir dir;
        const QString data = dir.filePath(QStringLiteral("Data"));
        QDir().mkpath(data);
        if (tables) {
            CreateAllTables(data);
            DbConnection conn(data);
            addRow(conn, QStringLiteral("Projects"), {{"Name", "Apollo"}});
            addRow(conn, QStringLiteral("Tasks"), {{"Name", "Design"}});
            addRow(conn, QStringLiteral("Tasks"), {{"Name", "Build"}});
        }
        std::unique_ptr<DbConnection> admin;
        const QString schema = QStringLiteral("copycommand_%1_%2")
                                   .arg(QCoreApplication::applicationPid())
                                   .arg(++cases_);
        QString uri;
        if (needsServer) {
            admin = DbConnection::openServer(serverUri());
            admin->execute(QStringLiteral("DROP SCHEMA IF EXISTS ") + schema +
                           QStringLiteral(" CASCADE"));
            admin->execute(QStringLiteral("CREATE SCHEMA ") + schema);
            uri = inSchema(serverUri(), schema);
            if (target == QLatin1String("full schema")) {
                const auto server = DbConnection::openServer(uri);
                CreateAllTables(*server);
                addRow(*server, QStringLiteral("History"), {{"Action Description", "Added"}});
            }
        } else if (target == QLatin1String("unreachable")) {
            // A port nothing listens on.
            uri = QStringLiteral("postgresql://127.0.0.1:1/pelloran?connect_timeout=5");
        }
        const Run r =
            runProgram({QStringLiteral("--data"), data, QStringLiteral("--copy-to-server"), uri});
        QVERIFY2(r.exitCode == exitCode,
                 qPrintable(QStringLiteral("exit %1: %2").arg(r.exitCode).arg(r.err)));
        if (exitCode == kCopyToServerDone) {
            QCOMPARE(r.err, QString());
            QCOMPARE(r.out, QStringLiteral(
                                "Developers: 0, Projects: 1, Features: 0, Tasks: 2, History: 0\n"));
        } else {
            QCOMPARE(r.out, QString());
            QCOMPARE(r.err.count(u'\n'), 1);
            QVERIFY2(r.err.startsWith(QStringLiteral("pelloran: ")), qPrintable(r.err));
        }
        if (admin) {
            const auto server = DbConnection::openServer(uri);
            if (target == QLatin1String("full schema") || tables) {
                DbQuery tasks(*server, QStringLiteral("SELECT COUNT(*) FROM Tasks"));
                tasks.open();
                QCOMPARE(tasks.field(0).asInteger(), exitCode == kCopyToServerDone ? 2 : 0);
                DbQuery history(*server, QStringLiteral("SELECT COUNT(*) FROM History"));
                history.open();
                QCOMPARE(history.field(0).asInteger(),
                         target == QLatin1String("full schema") ? 1 : 0);
            } else {
                // A folder without its tables: nothing made on the server.
                DbQuery q(*server, QStringLiteral("SELECT COUNT(*) FROM information_schema.tables "
                                                  "WHERE table_schema = current_schema()"));
                q.open();
                QCOMPARE(q.field(0).asInteger(), 0);
                QVERIFY(!QFileInfo::exists(QDir(data).filePath(QStringLiteral("Tasks.db"))));
            }
            admin->execute(QStringLiteral("DROP SCHEMA IF EXISTS ") + schema +
                           QStringLiteral(" CASCADE"));
        }
    }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    TestCopyToServerCommand t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_copytoservercommand.moc"
