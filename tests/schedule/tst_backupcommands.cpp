// File > Back Up Data... and File > Restore Data... in the main window: what
// they ask, what they say, and that a refused or cancelled restore leaves the
// data and the window as they were.
#include "ScheduleFixture.h"

#include "data/Backup.h"
#include "data/DataChangeWatcher.h"
#include "data/FolderLock.h"
#include "schedule/ProjectSchedule.h"
#include "tests/common/FolderFiles.h"

#include <QAction>
#include <QDir>
#include <QMenuBar>
#include <QtTest>

namespace {
// Maps every file name in the folder to its bytes, leaving out the lock file this run holds there,
// so before-and-after comparisons look only at the data files and not at the lock.
QMap<QString, QByteArray> dataFiles(const QString& folder) {
    QMap<QString, QByteArray> files = filesIn(folder);
    files.remove(FolderLock::fileName());
    return files;
}
// Opens a connection of its own to the folder and counts the Projects rows. The fixture makes two,
// so three means the extra "Later" project is stored and two means the backup taken before it was
// restored.
int projectCount(const QString& dataFolder) {
    DbConnection conn(dataFolder);
    DbTable t(conn, QStringLiteral("Projects"));
    t.open();
    return t.recordCount();
}
} // namespace

// Each test builds a fresh fixture and main window, queues beforehand the file name and
// message-box answers that Msg will hand out, triggers a menu action, and then reads back with
// takeShown what was shown.
class TestBackupCommands : public QObject {
    Q_OBJECT

    std::unique_ptr<ScheduleFixture> fx_;
    // Built after the fixture in start and reset before it in cleanup, so the window never
    // outlives the data objects the fixture owns.
    std::unique_ptr<TfrmProjectSchedule> win_;
    // Holds the archives and any copy a restore keeps. Cleanup empties it after every test, so
    // file patterns looked up in one test never match another test's files.
    QTemporaryDir out_;

    // Every test calls this first. The admin flag becomes the fixture user's administrator flag,
    // which decides whether the restore command is offered. Cleanup releases the hold on the
    // folder, so the next test can take it again.
    void start(bool admin = true) {
        fx_ = std::make_unique<ScheduleFixture>(admin);
        win_ = std::make_unique<TfrmProjectSchedule>();
        win_->show();
        // As the start-up holds it for a running copy.
        QVERIFY(FolderLock::holdForThisRun(data(), 0));
    }
    QString data() const { return fx_->globals->dataFolder(); }
    QString outFile(const char* name) const { return out_.filePath(QString::fromUtf8(name)); }
    // A backup of the data as the fixture made it, then one more project.
    QString backupThenChange() {
        // The archive is taken before the extra project is added, so it holds two projects while
        // the folder holds three. A restore from it shows up as the count going back to two.
        const QString archive = outFile("nightly.zip");
        Backup::makeBackup(data(), archive);
        fx_->add(QStringLiteral("Projects"), {{"Name", "Later"}});
        return archive;
    }

private slots:
    void init() { QVERIFY(out_.isValid()); }
    // The order matters: the window goes before the fixture, the fixture's collected errors are
    // checked while it still exists, and the run's hold on the folder is released before the next
    // start takes it again.
    void cleanup() {
        win_.reset();
        if (fx_)
            QVERIFY2(fx_->errors.isEmpty(), qPrintable(fx_->errors.join(u'\n')));
        fx_.reset();
        FolderLock::releaseForThisRun();
        for (const QString& f : QDir(out_.path()).entryList(QDir::Files))
            QFile::remove(out_.filePath(f));
    }

    void backUpDataWritesACheckedArchive() {
        // A user without administrator rights, because backing up is open to every user.
        start(false); // every user may back up
        const QString archive = outFile("backup.zip");
        // Queued in the order the command asks: first the file name the save dialog returns, then
        // Ok for the information box that follows.
        Msg::pushFileName(archive);
        Msg::pushAnswer(Msg::Answer::Ok);
        win_->btnBackupData->trigger();
        const auto shown = Msg::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].kind, Msg::Kind::Information);
        QCOMPARE(shown[0].text, QStringLiteral("The data was backed up to \"%1\".").arg(archive));
        // The archive is checked by reading it back, and its row counts must match the fixture:
        // six tasks and two developers.
        const Backup::Manifest m = Backup::verifyBackup(archive);
        QCOMPARE(m.rows(QStringLiteral("Tasks")), 6);
        QCOMPARE(m.rows(QStringLiteral("Developers")), 2);
        // No override cursor may be left behind once the command has returned, whether it
        // succeeded or failed.
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }

    void backUpDataThatCannotBeWrittenSaysSo() {
        start();
        // The folder named in the path does not exist, so the archive cannot be written and the
        // command must report an error.
        const QString archive = out_.filePath(QStringLiteral("no such folder/backup.zip"));
        Msg::pushFileName(archive);
        Msg::pushAnswer(Msg::Answer::Ok);
        win_->btnBackupData->trigger();
        const auto shown = Msg::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].kind, Msg::Kind::Error);
        QVERIFY2(shown[0].text.startsWith(QStringLiteral("The data could not be backed up.")),
                 qPrintable(shown[0].text));
        // A failed backup leaves no partial archive behind.
        QVERIFY(!QFile::exists(archive));
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }

    void restoreIsForAdministratorsOnly_data() {
        QTest::addColumn<bool>("admin");
        QTest::newRow("administrator") << true;
        QTest::newRow("user") << false;
    }
    // The restore action is hidden and disabled for a plain user, while the backup action stays
    // visible and enabled in both rows.
    void restoreIsForAdministratorsOnly() {
        QFETCH(bool, admin);
        start(admin);
        QCOMPARE(win_->btnRestoreData->isVisible(), admin);
        QCOMPARE(win_->btnRestoreData->isEnabled(), admin);
        QVERIFY(win_->btnBackupData->isVisible() && win_->btnBackupData->isEnabled());
    }

    // The restore replaces the data, keeps what was there beside the chosen
    // archive, says so, and closes the window without writing anything more.
    void restoreReplacesTheDataAndCloses() {
        start();
        const QString archive = backupThenChange();
        QCOMPARE(projectCount(data()), 3);
        Msg::pushFileName(archive);
        // Yes answers the confirmation that names the backup's date, and Ok answers the message
        // saying the program will close.
        Msg::pushAnswer(Msg::Answer::Yes);
        Msg::pushAnswer(Msg::Answer::Ok);
        win_->btnRestoreData->trigger();
        const auto shown = Msg::takeShown();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0].kind, Msg::Kind::Confirm);
        QVERIFY(
            shown[0].text.startsWith(QStringLiteral("Replace all data with the backup taken on")));
        QCOMPARE(shown[1].kind, Msg::Kind::Information);
        QVERIFY2(shown[1].text.contains(QStringLiteral("Pelloran will now close. Start it again")),
                 qPrintable(shown[1].text));
        // QTRY_VERIFY polls the event loop for a while, so the window may close some time after
        // trigger returns.
        QTRY_VERIFY(!win_->isVisible());
        win_.reset();

        // The restore keeps the previous data as an archive beside the chosen one. Exactly one
        // must exist, both messages must name it, and it must hold the three projects that were
        // there before the restore.
        const QStringList kept =
            QDir(out_.path()).entryList({QStringLiteral("Pelloran before restore *.zip")});
        QCOMPARE(kept.size(), 1);
        QVERIFY(shown[0].text.contains(kept[0]));
        QVERIFY(shown[1].text.contains(kept[0]));
        QCOMPARE(Backup::verifyBackup(out_.filePath(kept[0])).rows(QStringLiteral("Projects")), 3);
        // The restored files are the archive's, byte for byte: the closing
        // window wrote nothing into them.
        for (const Backup::ArchiveEntry& e : Backup::readArchive(archive))
            if (e.name.endsWith(QLatin1String(".db")))
                QVERIFY2(dataFiles(data()).value(e.name) == e.bytes, qPrintable(e.name));
        // Two projects remain: the state the backup was taken in, before "Later" was added.
        QCOMPARE(projectCount(data()), 2);
    }

    // Refused, cancelled or damaged: the data, the window and this copy's
    // hold on the folder stay as they were.
    void restoreThatDoesNotHappenChangesNothing_data() {
        // how: 0 means another copy holds the folder, 1 means the archive is cut short, 2 means
        // the confirmation is answered No, and 3 means no file is chosen. says is the text the
        // error must contain, or empty when no error is expected.
        QTest::addColumn<int>("how");
        QTest::addColumn<QString>("says");
        QTest::newRow("another copy uses the folder") << 0 << FolderLock::inUseMessage();
        QTest::newRow("the archive is damaged") << 1 << QStringLiteral("cannot be restored");
        QTest::newRow("the confirmation answered No") << 2 << QString();
        QTest::newRow("no file chosen") << 3 << QString();
    }
    void restoreThatDoesNotHappenChangesNothing() {
        QFETCH(int, how);
        QFETCH(QString, says);
        start();
        const QString archive = backupThenChange();
        std::unique_ptr<FolderLock> otherCopy;
        if (how == 0)
            otherCopy = FolderLock::tryLock(data(), FolderLock::Mode::Shared);
        if (how == 1) {
            QFile f(archive);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // Cutting the last 100 bytes off the archive damages it, so reading it back fails.
            QVERIFY(f.resize(f.size() - 100));
        }
        const auto before = dataFiles(data());
        // An empty file name stands for a cancelled file dialog. In the damaged and cancelled
        // cases no confirmation is asked, so no Yes or No is queued, and Ok is queued only when an
        // error message is expected.
        Msg::pushFileName(how == 3 ? QString() : archive);
        if (how != 1 && how != 3)
            Msg::pushAnswer(how == 2 ? Msg::Answer::No : Msg::Answer::Yes);
        if (!says.isEmpty())
            Msg::pushAnswer(Msg::Answer::Ok);
        win_->btnRestoreData->trigger();
        const auto shown = Msg::takeShown();
        if (says.isEmpty()) {
            // A No shows only the confirmation, and a cancelled file dialog shows nothing at all.
            QCOMPARE(shown.size(), how == 2 ? 1 : 0);
        } else {
            QCOMPARE(shown.last().kind, Msg::Kind::Error);
            QVERIFY2(shown.last().text.contains(says), qPrintable(shown.last().text));
            QVERIFY(shown.last().text.endsWith(QStringLiteral("Nothing was changed.")));
        }
        // The data files must be byte for byte unchanged, no "before restore" copy may have been
        // made, and the window, the change watcher and this run's hold on the folder must all
        // still be in place.
        QVERIFY(dataFiles(data()) == before);
        QCOMPARE(QDir(out_.path()).entryList({QStringLiteral("Pelloran before restore*")}),
                 QStringList());
        QVERIFY(win_->isVisible());
        QVERIFY(fx_->globals->changeWatcher->isActive());
        QCOMPARE(FolderLock::heldForThisRun(), data());
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TestBackupCommands t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_backupcommands.moc"
