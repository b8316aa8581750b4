// A lost link to the program's server (PELLORAN_TEST_SERVER; skipped without
// one) is no fault of the program: the central handler asks whether to
// connect again, through the message seam, instead of the problem report.
#include "data/DataChangeWatcher.h"
#include "data/Errors.h"
#include "data/GlobalData.h"
#include "tests/common/TestRows.h"
#include "tests/common/TestServer.h"
#include "widgets/ErrorHandling.h"
#include "widgets/MessageBoxes.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class TestReconnect : public QObject {
    Q_OBJECT

    std::unique_ptr<TestServer::Schema> schema_;
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<TdmGlobals> globals_;
    QStringList reported_;

    DbConnection& conn() { return globals_->Connection(); }
    QString lostQuestion() const {
        return QStringLiteral("The connection to the server ") + globals_->Connection().where() +
               QStringLiteral(" was lost. Your change was not saved. Reconnect now?");
    }
    // Ends the program's session on the server, as a restart would.
    void breakLink() {
        DbQuery pid(conn(), QStringLiteral("select pg_backend_pid()"));
        pid.open();
        const int backend = pid.field(0).asInteger();
        pid.close();
        // A read, not a write: our own write may hold the write lock.
        const auto admin = DbConnection::openServer(TestServer::uri());
        DbQuery end(*admin, QStringLiteral("select pg_terminate_backend(%1)").arg(backend));
        end.open();
    }
    // The error a read over the broken link raises; null when it raises none.
    std::exception_ptr readError() {
        try {
            DbTable projects(conn(), QStringLiteral("Projects"));
            projects.open();
        } catch (const ConnectionLostError&) {
            return std::current_exception();
        }
        return nullptr;
    }

private slots:
    void init() {
        if (TestServer::uri().isEmpty())
            QSKIP(TestServer::kNoServer);
        schema_ = std::make_unique<TestServer::Schema>(QStringLiteral("reconnect"));
        dir_ = std::make_unique<QTemporaryDir>();
        globals_ =
            std::make_unique<TdmGlobals>(dir_->path(), DbConnection::openServer(schema_->uri()));
        reported_.clear();
        ErrorHandling::setUnexpectedHandler(
            [this](std::exception_ptr e) { reported_ << ErrorHandling::messageOf(e); });
        Msg::takeShown();
    }
    void cleanup() {
        ErrorHandling::setUnexpectedHandler({});
        globals_.reset();
        dir_.reset();
        schema_.reset();
        Msg::takeShown();
    }

    // Reconnect connects again, a following read works and the windows are
    // told to re-read; Close leaves the link broken and asks nothing more.
    void answeredQuestion_data() {
        QTest::addColumn<int>("button");
        QTest::newRow("Reconnect") << 0;
        QTest::newRow("Close") << 1;
    }
    void answeredQuestion() {
        QFETCH(int, button);
        const bool reconnect = button == 0;
        globals_->changeWatcher->start();
        QSignalSpy changed(globals_->changeWatcher, &DataChangeWatcher::changed);
        breakLink();
        const std::exception_ptr lost = readError();
        QVERIFY(lost);

        Msg::pushChoice(button);
        ErrorHandling::handleUnexpected(lost);
        const QList<Msg::Shown> shown = Msg::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].kind, Msg::Kind::Choice);
        QCOMPARE(shown[0].text, lostQuestion());
        QVERIFY(reported_.isEmpty());

        QCOMPARE(readError() == nullptr, reconnect);
        QCOMPARE(changed.size(), reconnect ? 1 : 0);
        if (reconnect) {
            addRow(conn(), QStringLiteral("Projects"), {{"Name", "after"}});
            DbTable projects(conn(), QStringLiteral("Projects"));
            projects.open();
            QCOMPARE(projects.fieldByName(QStringLiteral("Name")).asString(),
                     QStringLiteral("after"));
        }
        globals_->changeWatcher->stop();
    }

    // When connecting again fails, that is told plainly and the question is
    // asked again next time.
    void failedReconnectIsToldAndAskedAgain() {
        {
            // A write still unwinding: reconnect() refuses.
            DbConnection::Transaction open(conn());
            breakLink();
            const std::exception_ptr lost = readError();
            QVERIFY(lost);
            Msg::pushChoice(0);
            Msg::pushAnswer(Msg::Answer::Ok);
            ErrorHandling::handleUnexpected(lost);
        }
        QList<Msg::Shown> shown = Msg::takeShown();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0].text, lostQuestion());
        QCOMPARE(shown[1].kind, Msg::Kind::PlainError);
        QCOMPARE(shown[1].text, QStringLiteral("Cannot connect to the server ") + conn().where() +
                                    QStringLiteral(" again. Your change was not saved; try "
                                                   "again later."));
        QVERIFY(readError());

        Msg::pushChoice(0);
        ErrorHandling::handleUnexpected(readError());
        shown = Msg::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, lostQuestion());
        QVERIFY(!readError());
        QVERIFY(reported_.isEmpty());
    }

    // A lost link of another connection than the program's (the target of
    // a copy to a server) has nothing to reconnect: its message, plainly.
    void otherConnectionIsToldPlainly() {
        Msg::pushAnswer(Msg::Answer::Ok);
        ErrorHandling::handleUnexpected(
            std::make_exception_ptr(ConnectionLostError(QStringLiteral("database x on y as z"))));
        const QList<Msg::Shown> shown = Msg::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].kind, Msg::Kind::PlainError);
        QCOMPARE(shown[0].text,
                 QStringLiteral("The connection to the server database x on y as z was lost."));
        QVERIFY(reported_.isEmpty());
    }
};

QTEST_MAIN(TestReconnect)
#include "tst_reconnect.moc"
