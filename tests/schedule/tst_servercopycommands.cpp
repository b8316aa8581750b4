// Tools > Copy Data to Server... in the main window: only administrators on a
// data folder see it; it asks for the server, copies with the busy cursor and
// shows the counts, or the reason with nothing copied. The server comes from
// PELLORAN_TEST_SERVER (the cases that copy skip without one); each case
// works in a schema of its own that it makes and drops.
#include "ScheduleFixture.h"

#include "schedule/ProjectSchedule.h"
#include "schedule/ServerCopyCommands.h"

#include <QAction>
#include <QMenuBar>
#include <QtTest>

namespace {
// Empty when PELLORAN_TEST_SERVER is unset; copiesAndShowsTheCounts checks for that and skips,
// while the other cases never need a server.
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

class TestServerCopyCommands : public QObject {
    Q_OBJECT

    std::unique_ptr<ScheduleFixture> fx_;
    // Destroyed before the fixture in cleanup, the reverse of the order start creates them in.
    std::unique_ptr<TfrmProjectSchedule> win_;
    // Open only in cases that called freshSchema; cleanup uses it to drop that case's schema.
    std::unique_ptr<DbConnection> admin_;
    QString schema_;
    // Counts the schemas made in this process, so each case gets a new name.
    int cases_ = 0;
    // How many times the stubbed server prompt was called; init resets it for every case.
    int asked_ = 0;

    // The admin flag goes to the fixture, which decides whether the command is offered in the
    // window made after it.
    void start(bool admin = true) {
        fx_ = std::make_unique<ScheduleFixture>(admin);
        win_ = std::make_unique<TfrmProjectSchedule>();
        win_->show();
    }
    // The URI of a fresh schema of the test server.
    QString freshSchema() {
        // The process id keeps runs that happen at the same time apart, and the counter keeps
        // cases apart: for example "copymenu_4321_1", then "copymenu_4321_2".
        schema_ =
            QStringLiteral("copymenu_%1_%2").arg(QCoreApplication::applicationPid()).arg(++cases_);
        // Connects without a search_path, so the DROP and CREATE name the schema itself.
        admin_ = DbConnection::openServer(serverUri());
        // Clears a schema with the same name left by an earlier run before making a new one.
        admin_->execute(QStringLiteral("DROP SCHEMA IF EXISTS ") + schema_ +
                        QStringLiteral(" CASCADE"));
        admin_->execute(QStringLiteral("CREATE SCHEMA ") + schema_);
        // The copy and tasksOn both use this URI, so the copied tables land in the fresh schema.
        return inSchema(serverUri(), schema_);
    }
    // An empty optional stands for a cancelled prompt; any string is returned as the typed answer,
    // blank ones included.
    void answerUri(std::optional<QString> uri) {
        ServerCopyCommands::setUriPromptForTests([this, uri](QWidget*) {
            ++asked_;
            // The copy has not started while the question is open.
            [&] { QCOMPARE(QGuiApplication::overrideCursor(), nullptr); }();
            return uri;
        });
    }
    // A separate connection on the schema's URI, so the count reads what the server really stored,
    // not what the window holds.
    int tasksOn(const QString& uri) {
        const auto server = DbConnection::openServer(uri);
        DbQuery q(*server, QStringLiteral("SELECT COUNT(*) FROM Tasks"));
        q.open();
        return q.field(0).asInteger();
    }

private slots:
    void init() { asked_ = 0; }
    // The prompt stub is removed so no later case answers with this case's lambda. Fixture errors
    // are checked only after the window is gone, and the schema is dropped only when freshSchema
    // opened admin_.
    void cleanup() {
        ServerCopyCommands::setUriPromptForTests({});
        win_.reset();
        if (fx_)
            QVERIFY2(fx_->errors.isEmpty(), qPrintable(fx_->errors.join(u'\n')));
        fx_.reset();
        if (admin_)
            admin_->execute(QStringLiteral("DROP SCHEMA IF EXISTS ") + schema_ +
                            QStringLiteral(" CASCADE"));
        admin_.reset();
    }

    void onlyAdministratorsSeeIt_data() {
        QTest::addColumn<bool>("admin");
        QTest::newRow("administrator") << true;
        QTest::newRow("user") << false;
    }
    void onlyAdministratorsSeeIt() {
        QFETCH(bool, admin);
        start(admin);
        // Visibility and enabled state both follow the fixture's admin flag.
        QCOMPARE(win_->btnCopyToServer->isVisible(), admin);
        QCOMPARE(win_->btnCopyToServer->isEnabled(), admin);
        QMenu* tools = nullptr;
        // The Tools menu is found by its mnemonic text, "&Tools".
        for (QAction* a : win_->menuBar()->actions())
            if (a->text() == QStringLiteral("&Tools"))
                tools = a->menu();
        QVERIFY(tools);
        QVERIFY(tools->actions().contains(win_->btnCopyToServer));
        // Port 1 on the local host is not expected to accept the connection, so an administrator's
        // copy fails and shows one error; the queued Ok closes that message.
        answerUri(QStringLiteral("postgresql://127.0.0.1:1/nowhere"));
        Msg::pushAnswer(Msg::Answer::Ok);
        win_->btnCopyToServer->trigger();
        // For a user the trigger does nothing at all: no prompt is shown and no message appears.
        QCOMPARE(asked_, admin ? 1 : 0);
        const auto shown = Msg::takeShown();
        QCOMPARE(shown.size(), admin ? 1 : 0); // the unreachable server's error
    }

    void cancelledOrEmptyCopiesNothing_data() {
        QTest::addColumn<std::optional<QString>>("answer");
        QTest::addColumn<int>("messages");
        // A cancelled prompt ends quietly with no message, while a blank answer shows one error.
        QTest::newRow("cancelled") << std::optional<QString>() << 0;
        QTest::newRow("nothing entered") << std::optional<QString>(QStringLiteral("  ")) << 1;
    }
    void cancelledOrEmptyCopiesNothing() {
        QFETCH(std::optional<QString>, answer);
        QFETCH(int, messages);
        start();
        answerUri(answer);
        Msg::pushAnswer(Msg::Answer::Ok);
        win_->btnCopyToServer->trigger();
        QCOMPARE(asked_, 1);
        const auto shown = Msg::takeShown();
        QCOMPARE(shown.size(), messages);
        if (messages)
            QCOMPARE(shown[0].kind, Msg::Kind::Error);
    }

    // The expected counts are those of the fixture's data: 2 developers, 2 projects, 3 features, 6
    // tasks and no history.
    void copiesAndShowsTheCounts() {
        if (serverUri().isEmpty())
            QSKIP("No PostgreSQL server: set PELLORAN_TEST_SERVER to a connection URI");
        start();
        const QString uri = freshSchema();
        answerUri(uri);
        Msg::pushAnswer(Msg::Answer::Ok);
        win_->btnCopyToServer->trigger();
        const auto shown = Msg::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].kind, Msg::Kind::Information);
        QVERIFY2(shown[0].text.contains(QStringLiteral(
                     "Developers: 2, Projects: 2, Features: 3, Tasks: 6, History: 0")),
                 qPrintable(shown[0].text));
        // Checked after the result message, so the busy cursor has been restored once the copy
        // ends.
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        // Reads the server directly, confirming all 6 tasks reached the schema.
        QCOMPARE(tasksOn(uri), 6);

        // Again: the server now holds the data and refuses a second copy.
        Msg::pushAnswer(Msg::Answer::Ok);
        // The prompt stub still answers with the same URI, so this tries to copy into the schema
        // that was just filled.
        win_->btnCopyToServer->trigger();
        const auto again = Msg::takeShown();
        QCOMPARE(again.size(), 1);
        QCOMPARE(again[0].kind, Msg::Kind::Error);
        QVERIFY2(again[0].text.contains(QStringLiteral("already holds data")),
                 qPrintable(again[0].text));
        // The refused second copy left the server's count unchanged at 6.
        QCOMPARE(tasksOn(uri), 6);
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }
};

int main(int argc, char** argv) {
    // The window under test is a widget, so a QApplication is needed rather than a core
    // application.
    QApplication app(argc, argv);
    TestServerCopyCommands t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_servercopycommands.moc"
