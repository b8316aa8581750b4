// Creating the tables on the folders teams share: under the creation lock,
// without hard links, with the folder's group rights, and with several copies
// of the program starting on one empty folder at once. The test binary runs
// itself as the other copies.
#include "data/Dataset.h"
#include "data/TableStructures.h"
#include "tests/common/ChildSignals.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

// Hard links are refused here, as on FAT, exFAT and many network and FUSE
// mounts: every call of the program (and of the libraries it uses) to link()
// lands here and fails.
namespace {
int g_linkCalls = 0;
}
extern "C" int link(const char*, const char*) {
    ++g_linkCalls;
    errno = EPERM;
    return -1;
}

namespace {
void noMessage(const QString&) {}

// Everything in the folder but the five tables (a lock, a half-made table).
QStringList strayFiles(const QString& folder) {
    QStringList stray;
    for (const QString& e : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        bool table = false;
        for (const TableDef& t : allTableDefs())
            table = table || e == t.fileName();
        if (!table)
            stray << e;
    }
    return stray;
}

bool allPresent(const QString& folder) {
    for (const TableDef& t : allTableDefs())
        if (!tablePresent(folder, t))
            return false;
    return true;
}

QString thisHost() {
    char name[256] = {};
    ::gethostname(name, sizeof name - 1);
    return QString::fromLocal8Bit(name);
}

int g_moves = 0;
int countedMove(const char* from, const char* to) {
    ++g_moves;
    return ::rename(from, to);
}
int failingMove(const char*, const char*) {
    errno = EXDEV;
    return -1;
}

// Child mode: a copy that holds the lock for `holdMs` while it creates.
QString g_signals;
int g_holdMs = 0;
int slowMove(const char* from, const char* to) {
    if (g_holdMs > 0) {
        raiseSignal(g_signals, "locked");
        QThread::msleep(ulong(g_holdMs));
        g_holdMs = 0;
    }
    return ::rename(from, to);
}
int runCreateSlowly(const QString& folder, const QString& signalFolder, int holdMs) {
    g_signals = signalFolder;
    g_holdMs = holdMs;
    setMoveIntoPlaceForTests(slowMove);
    CreateAllTables(folder);
    return 0;
}

// Child mode: a copy starting on the folder, which then stores a project of
// its own name at once.
int runStart(const QString& folder, const QString& name) {
    CreateAllTables(folder);
    DbConnection conn(folder);
    conn.execute(QStringLiteral("insert into projects (\"Name\") values (?)"), {name});
    return 0;
}
} // namespace

class TestTableCreation : public QObject {
    Q_OBJECT
private slots:
    void init() {
        setTableMessageHandler(noMessage);
        g_linkCalls = 0;
        g_moves = 0;
    }
    void cleanup() {
        setMoveIntoPlaceForTests(nullptr);
        setCreationLockStaleMsForTests(0);
        setTableMessageHandler(nullptr);
    }

    void creationNeedsNoHardLinks() {
        QTemporaryDir dir;
        setMoveIntoPlaceForTests(countedMove);
        CreateAllTables(dir.path());
        QVERIFY(allPresent(dir.path()));
        QCOMPARE(g_linkCalls, 0);
        QCOMPARE(g_moves, 5);
        QCOMPARE(strayFiles(dir.path()), QStringList());
        DbConnection conn(dir.path());
        DbTable users(conn, QStringLiteral("Developers"));
        users.open();
        QCOMPARE(users.recordCount(), 0);
    }

    // The lock goes also when creation fails, and nothing half-made stays.
    void failedCreationLeavesNoLockNorHalfTable() {
        QTemporaryDir dir;
        QStringList messages;
        static QStringList* seen = nullptr;
        seen = &messages;
        setTableMessageHandler([](const QString& m) { seen->append(m); });
        setMoveIntoPlaceForTests(failingMove);
        QVERIFY_THROWS_EXCEPTION(DataError, CreateAllTables(dir.path()));
        QCOMPARE(messages,
                 QStringList{QStringLiteral("Table Developers.adt Could Not Be Created")});
        QCOMPARE(strayFiles(dir.path()), QStringList());
        QVERIFY(!allPresent(dir.path()));
        setMoveIntoPlaceForTests(nullptr);
        CreateAllTables(dir.path());
        QVERIFY(allPresent(dir.path()));
    }

    // A lock left by a copy that died is taken over: at once when it names a
    // gone process of this host, else once it has not changed for the stale
    // time.
    void staleLockIsTakenOver_data() {
        QTest::addColumn<bool>("thisHost");
        QTest::addColumn<int>("staleMs");
        QTest::newRow("a gone process of this host") << true << 0;
        QTest::newRow("another host, unchanged for the stale time") << false << 600;
    }
    void staleLockIsTakenOver() {
        QFETCH(bool, thisHost);
        QFETCH(int, staleMs);
        QTemporaryDir dir;
        qint64 gonePid = 0;
        {
            QProcess gone;
            gone.start(QStringLiteral("true"));
            QVERIFY(gone.waitForStarted());
            gonePid = gone.processId();
            QVERIFY(gone.waitForFinished());
        }
        const QString holder = (thisHost ? ::thisHost() : QStringLiteral("elsewhere")) + u'-' +
                               QString::number(gonePid);
        {
            QFile lock(QDir(dir.path()).filePath(QString::fromLatin1(kCreationLockName)));
            QVERIFY(lock.open(QIODevice::WriteOnly));
            lock.write(holder.toLocal8Bit() + '\n');
        }
        setCreationLockStaleMsForTests(staleMs);
        QElapsedTimer took;
        took.start();
        CreateAllTables(dir.path());
        QVERIFY(allPresent(dir.path()));
        QCOMPARE(strayFiles(dir.path()), QStringList());
        if (staleMs > 0)
            QVERIFY2(took.elapsed() >= staleMs, qPrintable(QString::number(took.elapsed())));
        else
            QVERIFY2(took.elapsed() < 5000, qPrintable(QString::number(took.elapsed())));
    }

    // While another copy holds the lock, creation waits for it and then
    // finds that copy's tables instead of making its own.
    void liveLockMakesCreationWaitAndFindTheTables() {
        QTemporaryDir dir;
        QTemporaryDir signalDir;
        constexpr int kHoldMs = 1500;
        QProcess other;
        other.setProcessChannelMode(QProcess::ForwardedChannels);
        other.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--create-slowly"), dir.path(), signalDir.path(),
                     QString::number(kHoldMs)});
        QVERIFY(waitForSignal(signalDir.path(), "locked", 60000));
        QVERIFY(QFile::exists(QDir(dir.path()).filePath(QString::fromLatin1(kCreationLockName))));
        setMoveIntoPlaceForTests(countedMove);
        QElapsedTimer took;
        took.start();
        CreateAllTables(dir.path());
        const qint64 waited = took.elapsed();
        QVERIFY(other.waitForFinished(60000));
        QCOMPARE(other.exitCode(), 0);
        QVERIFY2(waited >= kHoldMs / 2, qPrintable(QString::number(waited)));
        QCOMPARE(g_moves, 0);
        QVERIFY(allPresent(dir.path()));
        QCOMPARE(strayFiles(dir.path()), QStringList());
    }

    // Copies started together on an empty folder all come up on the same
    // five tables: what each stores at once is kept.
    void copiesStartedTogetherShareTheTables() {
        for (int round = 0; round < 3; ++round) {
            QTemporaryDir dir;
            QList<QProcess*> copies;
            const QStringList names{QStringLiteral("first"), QStringLiteral("second"),
                                    QStringLiteral("third")};
            for (const QString& name : names) {
                auto* p = new QProcess(this);
                p->setProcessChannelMode(QProcess::ForwardedChannels);
                p->start(QCoreApplication::applicationFilePath(),
                         {QStringLiteral("--start"), dir.path(), name});
                copies << p;
            }
            for (QProcess* p : copies) {
                QVERIFY(p->waitForFinished(60000));
                QCOMPARE(p->exitStatus(), QProcess::NormalExit);
                QCOMPARE(p->exitCode(), 0);
                delete p;
            }
            QVERIFY(allPresent(dir.path()));
            QCOMPARE(strayFiles(dir.path()), QStringList());
            DbConnection conn(dir.path());
            DbQuery q(conn, QStringLiteral("select \"Name\" from projects order by \"Name\""));
            q.open();
            QStringList stored;
            for (; !q.eof(); q.next())
                stored << q.fieldByName(QStringLiteral("Name")).asString();
            QCOMPARE(stored, (QStringList{QStringLiteral("first"), QStringLiteral("second"),
                                          QStringLiteral("third")}));
        }
    }

    // In a group-writable folder everything the program makes is the
    // group's to write too; elsewhere the user's own settings stand.
    void groupRightsOfTheFolder_data() {
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<bool>("groupWrites");
        QTest::newRow("group-writable, setgid") << 02775 << true;
        QTest::newRow("group-writable") << 0775 << true;
        QTest::newRow("private") << 0755 << false;
    }
    void groupRightsOfTheFolder() {
        QFETCH(int, folderMode);
        QFETCH(bool, groupWrites);
        const mode_t umaskWas = ::umask(022);
        QTemporaryDir dir;
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), mode_t(folderMode)) == 0);
        const QString data = QDir(dir.path()).filePath(QStringLiteral("Shared/Data"));
        QVERIFY(makeDataFolder(QDir(dir.path()).filePath(QStringLiteral("Shared"))));
        QVERIFY(makeDataFolder(data));
        CreateAllTables(data);
        ::umask(umaskWas);
        const auto modeOf = [](const QString& path) {
            struct stat st {};
            ::stat(QFile::encodeName(path).constData(), &st);
            return st.st_mode;
        };
        const mode_t folder = modeOf(data);
        QCOMPARE(bool(folder & S_IWGRP), groupWrites);
        if (groupWrites)
            QCOMPARE(folder & 02070, mode_t(folderMode & 02070));
        for (const TableDef& t : allTableDefs()) {
            const mode_t file = modeOf(QDir(data).filePath(t.fileName()));
            QCOMPARE(bool(file & S_IWGRP), groupWrites);
            QVERIFY(file & S_IRGRP || !groupWrites);
            QVERIFY(!(file & S_IWOTH));
        }
    }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 5 && args[1] == QLatin1String("--create-slowly"))
        return runCreateSlowly(args[2], args[3], args[4].toInt());
    if (args.size() == 4 && args[1] == QLatin1String("--start"))
        return runStart(args[2], args[3]);
    TestTableCreation t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_tablecreation.moc"
