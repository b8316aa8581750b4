// "pelloran --backup FILE" for a nightly job: the real program, started with
// no display at all. Exit code 0 only with a written and checked archive; one
// line on stderr and no file otherwise.
#include "app/BackupCommand.h"
#include "data/Backup.h"
#include "data/DbConnection.h"
#include "data/TableStructures.h"
#include "tests/common/TestRows.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {
struct Run {
    int exitCode = -1;
    QString err;
};
Run runProgram(const QStringList& arguments) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A job started by the system has no display.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("PELLORAN_DATA"));
    env.remove(QStringLiteral("PELLORAN_SERVER")); // these tests are about the folder
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(PELLORAN_PROGRAM), arguments);
    if (!p.waitForFinished(60000))
        return {};
    Run r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}
} // namespace

class TestBackupCommand : public QObject {
    Q_OBJECT
private slots:
    void options_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QString>("archive");
        QTest::addColumn<bool>("error");
        const QString here = QDir::current().absolutePath();
        QTest::newRow("none") << QStringList{"pelloran", "--data", "x"} << false << QString()
                              << false;
        QTest::newRow("separate") << QStringList{"pelloran", "--backup", "/tmp/b.zip"} << true
                                  << QStringLiteral("/tmp/b.zip") << false;
        QTest::newRow("joined, relative")
            << QStringList{"pelloran", "--backup=b.zip", "--data", "x"} << true
            << here + QStringLiteral("/b.zip") << false;
        QTest::newRow("no file") << QStringList{"pelloran", "--backup"} << true << QString()
                                 << true;
        QTest::newRow("empty file")
            << QStringList{"pelloran", "--backup="} << true << QString() << true;
    }
    void options() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, asked);
        QFETCH(QString, archive);
        QFETCH(bool, error);
        const BackupRequest r = backupRequest(arguments);
        QCOMPARE(r.asked, asked);
        QCOMPARE(r.archive, archive);
        QCOMPARE(!r.error.isEmpty(), error);
    }

    void exitCodes_data() {
        QTest::addColumn<QString>("target"); // relative to the temporary folder
        QTest::addColumn<bool>("tables");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("written and checked") << "nightly.zip" << true << kBackupWritten;
        QTest::newRow("target folder missing") << "missing/nightly.zip" << true << kBackupFailed;
        QTest::newRow("target is a folder") << "out" << true << kBackupFailed;
        QTest::newRow("no tables in the data folder") << "nightly.zip" << false << kBackupFailed;
        QTest::newRow("no file named") << "" << true << kBackupUsage;
    }
    void exitCodes() {
        QFETCH(QString, target);
        QFETCH(bool, tables);
        QFETCH(int, exitCode);
        QTemporaryDir dir;
        const QString data = dir.filePath(QStringLiteral("Data"));
        QDir().mkpath(data);
        QDir().mkpath(dir.filePath(QStringLiteral("out")));
        if (tables) {
            CreateAllTables(data);
            DbConnection conn(data);
            addRow(conn, QStringLiteral("Projects"), {{"Name", "Apollo"}});
        }
        const QString archive = target.isEmpty() ? QString() : dir.filePath(target);
        const Run r =
            runProgram({QStringLiteral("--data"), data, QStringLiteral("--backup"), archive});
        QVERIFY2(r.exitCode == exitCode,
                 qPrintable(QStringLiteral("exit %1: %2").arg(r.exitCode).arg(r.err)));
        if (exitCode == kBackupWritten) {
            QCOMPARE(r.err, QString());
            QCOMPARE(Backup::verifyBackup(archive).rows(QStringLiteral("Projects")), 1);
        } else {
            QCOMPARE(r.err.count(u'\n'), 1);
            QVERIFY2(r.err.startsWith(QStringLiteral("pelloran: ")), qPrintable(r.err));
            if (!target.isEmpty() && target != QLatin1String("out"))
                QVERIFY(!QFileInfo::exists(archive));
            QCOMPARE(QDir(dir.filePath(QStringLiteral("out")))
                         .entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                     QStringList());
        }
    }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    TestBackupCommand t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_backupcommand.moc"
