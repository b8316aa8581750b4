// Starting on a PostgreSQL server: which engine a run takes, the start-up
// sequence against a real server (its cases skip without
// PELLORAN_TEST_SERVER), the failures that are the server's and not the
// program's, and what the windows say about where the data is.
#include "../common/Modal.h"
#include "app/ServerChoice.h"
#include "app/SplashForm.h"
#include "app/Startup.h"
#include "data/DbConnection.h"
#include "data/DbQuery.h"
#include "data/Errors.h"
#include "data/GlobalData.h"
#include "data/Passwords.h"
#include "reporting/ProblemReport.h"
#include "schedule/BackupCommands.h"
#include "schedule/ProjectSchedule.h"
#include "users/AboutForm.h"
#include "users/GettingStartedForm.h"
#include "users/LoginForm.h"
#include "users/ServerPasswordForm.h"
#include "widgets/ErrorHandling.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>
#include <QtTest>

#include <functional>
#include <memory>

Q_DECLARE_METATYPE(std::optional<QString>)

namespace {
constexpr int kSequenceSeconds = 60;
// The throwaway cluster's role that logs in over TCP with a password
// (scripts/pg-test-cluster.sh).
constexpr char kPasswordRole[] = "pelloran_pw";
constexpr char kRolePassword[] = "pelloran-pw";

QString serverUri() {
    return qEnvironmentVariable("PELLORAN_TEST_SERVER");
}

// The URI with `schema` first on the search path.
QString inSchema(const QString& uri, const QString& schema) {
    const QString option = QStringLiteral("options=-csearch_path%3D") + schema;
    if (uri.contains(u"://"))
        return uri + (uri.contains(u'?') ? u'&' : u'?') + option;
    return uri + QStringLiteral(" options='-csearch_path=") + schema + u'\'';
}

// The test cluster's port and database, from its URI.
QString clusterPort() {
    return QUrlQuery(QUrl(serverUri())).queryItemValue(QStringLiteral("port"));
}

// Waits for a visible top-level window of type W, then runs `act` on it once.
template <class W> void whenUp(QObject* scope, std::function<void(W*)> act) {
    auto* timer = new QTimer(scope);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* target = qobject_cast<W*>(w); target && target->isVisible()) {
                timer->stop();
                timer->deleteLater();
                act(target);
                return;
            }
        }
    });
    timer->start(10);
}

// A schema of the test server of its own for one case, dropped at the end.
class ServerSchema {
public:
    explicit ServerSchema(const QString& tag)
        : name_(QStringLiteral("srvstart_%1_%2").arg(QCoreApplication::applicationPid()).arg(tag))
        , admin_(DbConnection::openServer(serverUri())) {
        admin_->execute(QStringLiteral("DROP SCHEMA IF EXISTS ") + name_ +
                        QStringLiteral(" CASCADE"));
        admin_->execute(QStringLiteral("CREATE SCHEMA ") + name_);
    }
    ~ServerSchema() {
        try {
            admin_->execute(QStringLiteral("DROP SCHEMA IF EXISTS ") + name_ +
                            QStringLiteral(" CASCADE"));
        } catch (const DataError& e) {
            qWarning("%s", qPrintable(e.message()));
        }
    }
    ServerSchema(const ServerSchema&) = delete;
    ServerSchema& operator=(const ServerSchema&) = delete;

    const QString& name() const { return name_; }
    QString uri() const { return inSchema(serverUri(), name_); }
    // The same database over TCP as the role with a password, the password
    // itself left to the caller.
    QString tcpUri(const QString& extra = {}) const {
        return QStringLiteral("host=127.0.0.1 port=%1 dbname=pelloran_test user=%2 "
                              "options='-csearch_path=%3' %4")
            .arg(clusterPort(), QString::fromLatin1(kPasswordRole), name_, extra)
            .trimmed();
    }
    DbConnection& admin() { return *admin_; }
    QStringList tables() const {
        DbQuery q(*admin_,
                  QStringLiteral("SELECT CAST(table_name AS text) FROM information_schema.tables "
                                 "WHERE table_schema = '") +
                      name_ + QStringLiteral("' ORDER BY 1"));
        q.open();
        QStringList names;
        for (int r = 0; r < q.rowCount(); ++r)
            names << q.valueAt(r, 0).toString();
        return names;
    }

private:
    QString name_;
    std::unique_ptr<DbConnection> admin_;
};

// Stands in for the problem report dialog.
struct CentralHandlerRecorder {
    QStringList messages;
    CentralHandlerRecorder() {
        ErrorHandling::setUnexpectedHandler(
            [this](std::exception_ptr e) { messages << ErrorHandling::messageOf(e); });
    }
    ~CentralHandlerRecorder() {
        ErrorHandling::setUnexpectedHandler({});
        setLoginStepForTests({});
    }
    CentralHandlerRecorder(const CentralHandlerRecorder&) = delete;
    CentralHandlerRecorder& operator=(const CentralHandlerRecorder&) = delete;
};

// No password from anywhere but the test itself.
struct NoPasswordAtHand {
    QByteArray password = qgetenv("PGPASSWORD");
    QByteArray passFile = qgetenv("PGPASSFILE");
    NoPasswordAtHand() {
        qunsetenv("PGPASSWORD");
        qputenv("PGPASSFILE", "/nonexistent/pgpass");
    }
    ~NoPasswordAtHand() {
        restore("PGPASSWORD", password);
        restore("PGPASSFILE", passFile);
    }
    static void restore(const char* name, const QByteArray& value) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    NoPasswordAtHand(const NoPasswordAtHand&) = delete;
    NoPasswordAtHand& operator=(const NoPasswordAtHand&) = delete;
};

#define REQUIRE_SERVER()                                                                           \
    if (serverUri().isEmpty())                                                                     \
    QSKIP("No PostgreSQL server: set PELLORAN_TEST_SERVER to a connection URI "                    \
          "(scripts/test.sh starts a throwaway one)")
} // namespace

class TestServerStart : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { setFastPasswordHashingForTests(true); }
    void init() { drainMessageAnswers(); }

    void choosingTheEngine_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("serverVariable");
        QTest::addColumn<QString>("dataVariable");
        QTest::addColumn<std::optional<QString>>("ini");
        QTest::addColumn<QString>("uri");
        QTest::addColumn<int>("source");
        QTest::addColumn<bool>("error");
        using S = ServerChoice::Source;
        const QStringList none{QStringLiteral("pelloran")};
        const std::optional<QString> noIni;
        const QString a = QStringLiteral("postgresql://a/db");
        const QString b = QStringLiteral("host=b dbname=db");
        const QString c = QStringLiteral("postgresql://c/db");
        QTest::newRow("nothing: the folder")
            << none << QString() << QString() << noIni << QString() << int(S::None) << false;
        QTest::newRow("--server URI") << (none + QStringList{"--server", a}) << b << QString()
                                      << std::optional(c) << a << int(S::CommandLine) << false;
        QTest::newRow("--server=key/value, the last counts")
            << (none + QStringList{"--server=" + a, "--server=" + b}) << QString() << QString()
            << noIni << b << int(S::CommandLine) << false;
        QTest::newRow("--server without its URI")
            << (none + QStringList{"--server"}) << b << QString() << noIni << QString()
            << int(S::None) << true;
        QTest::newRow("--server= empty") << (none + QStringList{"--server="}) << QString()
                                         << QString() << noIni << QString() << int(S::None) << true;
        QTest::newRow("--server and --data")
            << (none + QStringList{"--server", a, "--data", "/tmp/x"}) << QString() << QString()
            << noIni << QString() << int(S::None) << true;
        QTest::newRow("--data beats the environment's and the ini's server")
            << (none + QStringList{"--data", "/tmp/x"}) << b << QString() << std::optional(c)
            << QString() << int(S::None) << false;
        QTest::newRow("PELLORAN_SERVER")
            << none << b << QString() << std::optional(c) << b << int(S::Environment) << false;
        QTest::newRow("PELLORAN_SERVER beats PELLORAN_DATA")
            << none << b << QStringLiteral("/tmp/x") << noIni << b << int(S::Environment) << false;
        QTest::newRow("PELLORAN_DATA beats the ini")
            << none << QString() << QStringLiteral("/tmp/x") << std::optional(c) << QString()
            << int(S::None) << false;
        QTest::newRow("server= of pelloran.ini")
            << none << QString() << QString() << std::optional(c) << c << int(S::ProgramIni)
            << false;
        QTest::newRow("an empty server= is no server")
            << none << QString() << QString() << std::optional(QString()) << QString()
            << int(S::None) << false;
        QTest::newRow("other options pass")
            << (none + QStringList{"--backup", "x.zip"}) << QString() << QString() << noIni
            << QString() << int(S::None) << false;
    }
    void choosingTheEngine() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, serverVariable);
        QFETCH(QString, dataVariable);
        QFETCH(std::optional<QString>, ini);
        QFETCH(QString, uri);
        QFETCH(int, source);
        QFETCH(bool, error);
        const ServerChoice choice = chooseServer(arguments, serverVariable, dataVariable, ini);
        QCOMPARE(!choice.error.isEmpty(), error);
        QCOMPARE(choice.uri, uri);
        QCOMPARE(int(choice.source), source);
    }

    // A nightly "pelloran --backup" on a copy set up for a server says that
    // the server's own backups apply, without touching any server.
    void backupCommandRefusesAServer_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("environment") << QStringLiteral("env");
        QTest::newRow("command line") << QStringLiteral("arg");
    }
    void backupCommandRefusesAServer() {
        QFETCH(QString, how);
        QTemporaryDir dir;
        const QString archive = dir.filePath(QStringLiteral("b.zip"));
        const QString uri = QStringLiteral("postgresql://u:topsecret@db.invalid/pelloran");
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.insert(QStringLiteral("PELLORAN_DATA"), dir.filePath(QStringLiteral("Data")));
        QStringList arguments{QStringLiteral("--backup"), archive};
        if (how == u"env")
            env.insert(QStringLiteral("PELLORAN_SERVER"), uri);
        else
            arguments = QStringList{QStringLiteral("--server"), uri} + arguments;
        if (how == u"arg")
            env.remove(QStringLiteral("PELLORAN_DATA")); // --server and --data would clash
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(PELLORAN_PROGRAM), arguments);
        QVERIFY(p.waitForFinished(60000));
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QVERIFY(p.exitCode() != 0);
        QVERIFY2(err.contains(QStringLiteral("pg_dump")), qPrintable(err));
        QVERIFY2(!err.contains(QStringLiteral("topsecret")), qPrintable(err));
        QVERIFY(!QFileInfo::exists(archive));
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("Data"))));
    }

    // An empty database: the five tables are made there, the wizard comes
    // up, and no data folder is made beside the program.
    void emptyDatabaseGetsItsTablesAndTheWizard() {
        REQUIRE_SERVER();
        ServerSchema schema(QStringLiteral("empty"));
        QTemporaryDir program;
        CentralHandlerRecorder handler;
        QStringList tablesWhenWizardShown;
        bool splashHidden = false;
        QObject scope;
        whenUp<TfrmGettingStarted>(&scope, [&](TfrmGettingStarted* w) {
            splashHidden = !frmSplash || !frmSplash->isVisible();
            tablesWhenWizardShown = schema.tables();
            Msg::pushAnswer(Msg::Answer::Yes); // yes, abandon the wizard
            w->btnCancel->click();
        });
        ModalTimeout bound(kSequenceSeconds, "the start-up sequence");
        QCOMPARE(runStartupSequenceOnServer(program.path(), schema.uri()), 0);
        QCOMPARE(tablesWhenWizardShown,
                 (QStringList{"developers", "features", "history", "projects", "tasks"}));
        QVERIFY(splashHidden);
        QVERIFY2(handler.messages.isEmpty(), qPrintable(handler.messages.join(u'\n')));
        QVERIFY(!QFileInfo::exists(TdmGlobals::dataFolderFor(program.path())));
        QCOMPARE(dmGlobals, nullptr);
    }

    // The server's own failures end the start with a plain error box that
    // names the server (never the password), not with a problem report.
    void serverFailuresShowAPlainError_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expected"); // in the message
        QTest::newRow("unreachable") << QStringLiteral("unreachable")
                                     << QStringLiteral("Cannot connect to the server (database "
                                                       "pelloran_test on 127.0.0.1:1 as nobody)");
        QTest::newRow("wrong password in the URI")
            << QStringLiteral("wrong password")
            << QStringLiteral("password authentication failed for user \"pelloran_pw\"");
        QTest::newRow("another program's table")
            << QStringLiteral("other program") << QStringLiteral("holds tables of another program");
        QTest::newRow("our table with other columns")
            << QStringLiteral("other columns") << QStringLiteral("is not Pelloran's table");
    }
    void serverFailuresShowAPlainError() {
        REQUIRE_SERVER();
        QFETCH(QString, kind);
        QFETCH(QString, expected);
        ServerSchema schema(QStringLiteral("fail"));
        NoPasswordAtHand noPassword;
        QString uri = schema.uri();
        QString secret;
        if (kind == u"unreachable") {
            uri = QStringLiteral("host=127.0.0.1 port=1 dbname=pelloran_test user=nobody "
                                 "connect_timeout=5");
        } else if (kind == u"wrong password") {
            secret = QStringLiteral("not-the-password");
            uri = schema.tcpUri(QStringLiteral("password=") + secret);
        } else if (kind == u"other program") {
            schema.admin().execute(QStringLiteral("CREATE TABLE ") + schema.name() +
                                   QStringLiteral(".customers (id integer, name text)"));
        } else {
            schema.admin().execute(QStringLiteral("CREATE TABLE ") + schema.name() +
                                   QStringLiteral(".projects (id integer, title text)"));
        }
        const QStringList before = schema.tables();
        QTemporaryDir program;
        CentralHandlerRecorder handler;
        bool windowSeen = false;
        QObject scope;
        whenUp<QDialog>(&scope, [&](QDialog* d) {
            windowSeen = true;
            d->reject();
        });
        Msg::pushAnswer(Msg::Answer::Ok);
        ModalTimeout bound(kSequenceSeconds, "the start-up sequence");
        QCOMPARE(runStartupSequenceOnServer(program.path(), uri), 1);
        const QList<Msg::Shown> shown = Msg::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].kind, Msg::Kind::PlainError);
        QVERIFY2(shown[0].text.contains(expected), qPrintable(shown[0].text));
        QVERIFY2(shown[0].text.contains(QStringLiteral(" on 127.0.0.1:")) ||
                     shown[0].text.contains(QStringLiteral("database pelloran_test on ")),
                 qPrintable(shown[0].text)); // names the server
        if (!secret.isEmpty())
            QVERIFY2(!shown[0].text.contains(secret), qPrintable(shown[0].text));
        QVERIFY2(handler.messages.isEmpty(), qPrintable(handler.messages.join(u'\n')));
        QVERIFY(!windowSeen);              // no password prompt, wizard or login
        QCOMPARE(schema.tables(), before); // nothing made beside another program's tables
        QCOMPARE(frmSplash, nullptr);
        QCOMPARE(dmGlobals, nullptr);
    }

    // A server that asks for a password libpq found nowhere: the prompt
    // names the server; Cancel ends the start quietly, the right password
    // goes on to the wizard, a wrong one ends with the server's refusal.
    void passwordPrompt_data() {
        QTest::addColumn<std::optional<QString>>("typed"); // nullopt: Cancel
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("wizard");
        QTest::addColumn<bool>("error");
        QTest::newRow("cancelled") << std::optional<QString>() << 0 << false << false;
        QTest::newRow("right password")
            << std::optional(QString::fromLatin1(kRolePassword)) << 0 << true << false;
        QTest::newRow("wrong password")
            << std::optional(QStringLiteral("guess")) << 1 << false << true;
    }
    void passwordPrompt() {
        REQUIRE_SERVER();
        QFETCH(std::optional<QString>, typed);
        QFETCH(int, exitCode);
        QFETCH(bool, wizard);
        QFETCH(bool, error);
        ServerSchema schema(QStringLiteral("prompt"));
        NoPasswordAtHand noPassword;
        QTemporaryDir program;
        CentralHandlerRecorder handler;
        QString promptShows;
        bool wizardSeen = false;
        QObject scope;
        whenUp<TfrmServerPassword>(&scope, [&](TfrmServerPassword* d) {
            promptShows = d->lblServer->toolTip();
            QCOMPARE(d->txtPassword->echoMode(), QLineEdit::Password);
            if (!typed) {
                d->btnCancel->click();
                return;
            }
            if (*typed != QLatin1String(kRolePassword))
                Msg::pushAnswer(Msg::Answer::Ok); // the refusal's box
            d->txtPassword->setText(*typed);
            d->btnOK->click();
        });
        whenUp<TfrmGettingStarted>(&scope, [&](TfrmGettingStarted* w) {
            wizardSeen = true;
            Msg::pushAnswer(Msg::Answer::Yes);
            w->btnCancel->click();
        });
        ModalTimeout bound(kSequenceSeconds, "the start-up sequence");
        QCOMPARE(runStartupSequenceOnServer(program.path(), schema.tcpUri()), exitCode);
        QCOMPARE(promptShows, QStringLiteral("database pelloran_test on 127.0.0.1:%1 as %2")
                                  .arg(clusterPort(), QString::fromLatin1(kPasswordRole)));
        QCOMPARE(wizardSeen, wizard);
        QList<Msg::Shown> shown = Msg::takeShown();
        shown.removeIf([](const Msg::Shown& m) { return m.kind != Msg::Kind::PlainError; });
        QCOMPARE(shown.size(), error ? 1 : 0);
        if (error) {
            QCOMPARE(shown[0].kind, Msg::Kind::PlainError);
            QVERIFY2(shown[0].text.contains(promptShows), qPrintable(shown[0].text));
            QVERIFY(!shown[0].text.contains(*typed));
        }
        QVERIFY2(handler.messages.isEmpty(), qPrintable(handler.messages.join(u'\n')));
        QCOMPARE(dmGlobals, nullptr);
    }

    // What the About box and the problem report say about where the data is.
    void aboutBoxAndProblemReportSayWhere_data() {
        QTest::addColumn<bool>("server");
        QTest::newRow("folder") << false;
        QTest::newRow("server") << true;
    }
    void aboutBoxAndProblemReportSayWhere() {
        QFETCH(bool, server);
        QCOMPARE(ProblemReport::dataLocationLine(), QString()); // nothing before the module
        QTemporaryDir program;
        std::unique_ptr<ServerSchema> schema;
        std::unique_ptr<TdmGlobals> globals;
        QString caption, where;
        if (server) {
            REQUIRE_SERVER();
            schema = std::make_unique<ServerSchema>(QStringLiteral("about"));
            globals = std::make_unique<TdmGlobals>(program.path(),
                                                   DbConnection::openServer(schema->uri()));
            caption = QStringLiteral("Server:");
            where = globals->Connection().where();
            QVERIFY2(where.startsWith(QStringLiteral("database pelloran_test on ")),
                     qPrintable(where));
            QVERIFY(where.endsWith(QStringLiteral(" as pelloran_test")));
        } else {
            globals = std::make_unique<TdmGlobals>(program.path());
            caption = QStringLiteral("Data folder:");
            where = QDir::toNativeSeparators(TdmGlobals::dataFolderFor(program.path()));
        }
        TfrmAbout about;
        QCOMPARE(about.labDataCaption->text(), caption);
        QCOMPARE(about.labDataFolder->toolTip(), where);
        QCOMPARE(ProblemReport::dataLocationLine(), caption + u' ' + where);
        const QStringList block = ProblemReport::systemBlock();
        QCOMPARE(block.size(), 5);
        QCOMPARE(block[3], caption + u' ' + where);
        QCOMPARE(block[4], QString());
    }

    // On a server, File > Back Up Data... and Restore Data... are off and say
    // why; a click that still reaches them says it too.
    void backupCommandsOffOnAServer() {
        REQUIRE_SERVER();
        ServerSchema schema(QStringLiteral("backup"));
        QTemporaryDir program;
        {
            TdmGlobals g(program.path(), DbConnection::openServer(schema.uri()));
            g.dbUsers->append();
            g.dbUsers->fieldByName(QStringLiteral("LoginName")).setAsString(QStringLiteral("u"));
            g.dbUsers->fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("Uma"));
            g.dbUsers->fieldByName(QStringLiteral("Password"))
                .setAsString(hashPassword(QStringLiteral("pw")));
            g.dbUsers->fieldByName(QStringLiteral("IsAdmin")).setAsBoolean(true);
            g.dbUsers->post();
        }
        CentralHandlerRecorder handler;
        bool backupOn = true, restoreOn = true;
        QString backupTip, restoreStatus;
        QList<Msg::Shown> clicked;
        QObject scope;
        whenUp<TfrmLogin>(&scope, [](TfrmLogin* l) {
            l->txtUsername->setText(QStringLiteral("u"));
            l->txtPassword->setText(QStringLiteral("pw"));
            l->btnOK->click();
        });
        whenUp<TfrmProjectSchedule>(&scope, [&](TfrmProjectSchedule* m) {
            backupOn = m->btnBackupData->isEnabled();
            restoreOn = m->btnRestoreData->isEnabled();
            backupTip = m->btnBackupData->toolTip();
            restoreStatus = m->btnRestoreData->statusTip();
            // Were it turned on again by some path, it would still only say why.
            Msg::pushAnswer(Msg::Answer::Ok);
            m->btnBackupData->setEnabled(true);
            m->btnBackupData->trigger();
            clicked = Msg::takeShown();
            m->btnExit->trigger();
        });
        ModalTimeout bound(kSequenceSeconds, "the start-up sequence");
        QCOMPARE(runStartupSequenceOnServer(program.path(), schema.uri()), 0);
        QVERIFY(!backupOn);
        QVERIFY(!restoreOn);
        QCOMPARE(backupTip, BackupCommands::serverBackupNote());
        QCOMPARE(restoreStatus, BackupCommands::serverBackupNote());
        QVERIFY(BackupCommands::serverBackupNote().contains(QStringLiteral("pg_dump")));
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(clicked[0].text, BackupCommands::serverBackupNote());
        QVERIFY2(handler.messages.isEmpty(), qPrintable(handler.messages.join(u'\n')));
    }
};

QTEST_MAIN(TestServerStart)
#include "tst_serverstart.moc"
