#include "app/Startup.h"

#include "app/BackupCommand.h"
#include "app/CopyToServerCommand.h"
#include "app/DataFolder.h"
#include "app/ServerChoice.h"
#include "app/SplashForm.h"
#include "app/Translations.h"
#include "data/Errors.h"
#include "data/FolderLock.h"
#include "data/GlobalData.h"
#include "data/ProjectData.h"
#include "reporting/ExceptionDialog.h"
#include "schedule/ProjectSchedule.h"
#include "users/GettingStartedForm.h"
#include "users/LoginForm.h"
#include "users/ServerPasswordForm.h"
#include "widgets/ApplicationFont.h"
#include "widgets/BusyWaitNote.h"
#include "widgets/ErrorHandling.h"
#include "widgets/MessageBoxes.h"

#include <QDir>
#include <QFileInfo>
#include <QIcon>

#include <cstdio>
#include <memory>

namespace {
void repaintSplash() {
    if (frmSplash) {
        frmSplash->repaint();
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}

void showTableMessage(const QString& message) {
    Msg::information(nullptr, message);
}

std::function<bool()>& loginStep() {
    static std::function<bool()> step;
    return step;
}

// Runs one step of the sequence. A damaged data folder is not a program fault:
// its message is shown as it is, in a plain error box. Every other error goes
// to the central handler. Either way the program then ends, since nothing can
// work without what the step makes.
template <class Step> bool runStep(Step step) {
    try {
        step();
        return true;
    } catch (const DamagedDataError& e) {
        if (frmSplash)
            frmSplash->hide();
        Msg::plainError(nullptr, e.message());
    } catch (...) {
        if (frmSplash)
            frmSplash->hide();
        ErrorHandling::handleUnexpected(std::current_exception());
    }
    return false;
}

// ---- the server engine ----
// On a server, a failure to connect or a database that is not ours is not a
// program fault either: its message (naming the server, never a password)
// goes to a plain error box.
void reportServerFailure(std::exception_ptr error) {
    if (frmSplash)
        frmSplash->hide();
    try {
        std::rethrow_exception(error);
    } catch (const DataError& e) {
        Msg::plainError(nullptr, e.message());
    } catch (...) {
        ErrorHandling::handleUnexpected(std::current_exception());
    }
}

template <class Step> bool runServerStep(Step step) {
    try {
        step();
        return true;
    } catch (...) {
        reportServerFailure(std::current_exception());
    }
    return false;
}

// Connects to the server, asking for its password when it wants one libpq
// found nowhere. Null when the user cancelled the prompt (`cancelled` set)
// or the connection failed (its message shown).
std::unique_ptr<DbConnection> connectToServer(const QString& uri, bool& cancelled) {
    std::optional<QString> password;
    for (;;) {
        std::unique_ptr<DbConnection> conn;
        try {
            conn = DbConnection::openServer(uri, password);
        } catch (const ServerPasswordNeededError& e) {
            // Only without a password of ours: a wrong one fails as any
            // other connection error does.
            if (frmSplash)
                frmSplash->hide();
            password = askServerPassword(e.where());
            if (!password) {
                cancelled = true;
                return nullptr;
            }
            if (frmSplash) {
                frmSplash->show();
                repaintSplash();
            }
            continue;
        } catch (...) {
            reportServerFailure(std::current_exception());
            return nullptr;
        }
        return conn;
    }
}
// ---- end of the server engine ----
} // namespace

void setLoginStepForTests(std::function<bool()> login) {
    loginStep() = std::move(login);
}

PelloranApplication::PelloranApplication(int& argc, char** argv)
    : QApplication(argc, argv) {}

bool PelloranApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ErrorHandling::handleUnexpected(std::current_exception());
        return false;
    }
}

int runStartupSequence(const QString& programFolder) {
    return runStartupSequence(programFolder, TdmGlobals::dataFolderFor(programFolder));
}

// Outside any namespace: the resource's initialiser is declared where this is.
static void initAppResources() {
    Q_INIT_RESOURCE(app);
}

namespace {
// The sequence on the data folder, or on the server when `serverUri` is given.
int runSequence(const QString& programFolder, const QString& dataFolder, const QString& serverUri) {
    const bool onServer = !serverUri.isEmpty();
    // No display name: the window system would add it to every window title.
    QApplication::setApplicationName(QStringLiteral("Pelloran"));
    setApplicationFont();
    initAppResources(); // the icons live in this static library
    QGuiApplication::setDesktopFileName(QStringLiteral("pelloran"));
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/pelloran-%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);
    qApp->setProperty("helpFile", QStringLiteral("Pelloran.hlp"));
    setTableMessageHandler(showTableMessage);
    BusyWaitNote::install();

    auto splash = std::make_unique<TfrmSplash>();
    splash->show();
    repaintSplash();

    // Owned here for the whole run and destroyed in reverse order at the end:
    // main window first, then the project module, then the global one.
    std::unique_ptr<TdmGlobals> globals;
    std::unique_ptr<TdmProjects> projects;
    std::unique_ptr<TfrmProjectSchedule> mainWindow;
    const auto end = [&](int code) {
        splash.reset();
        mainWindow.reset();
        projects.reset();
        globals.reset();
        FolderLock::releaseForThisRun();
        return code;
    };

    // Every running copy holds the data folder's shared lock, so a restore
    // knows it is not alone; only a restore holds it alone. Where the lock
    // file exists it is taken before the tables are opened, so a restore
    // under way is waited for. A folder without one gets it once its tables
    // have opened, so a damaged folder is left exactly as it was.
    const bool lockFileThere =
        !onServer && QFileInfo::exists(QDir(dataFolder).filePath(FolderLock::fileName()));
    const auto holdFolder = [&] {
        try {
            if (FolderLock::holdForThisRun(dataFolder))
                return true;
            if (frmSplash)
                frmSplash->hide();
            Msg::plainError(nullptr, QStringLiteral("The data folder is being restored from a "
                                                    "backup. Start Pelloran again in a moment."));
            return false;
        } catch (const DataError& e) {
            // A folder where the lock file cannot be made: the tables say
            // more when they are written; without the lock only a restore
            // cannot see this copy.
            qWarning("%s", qPrintable(e.message()));
            return true;
        }
    };
    if (onServer) {
        // ---- the server engine: no folder, so no folder lock ----
        bool cancelled = false;
        std::unique_ptr<DbConnection> server = connectToServer(serverUri, cancelled);
        if (!server)
            return end(cancelled ? 0 : 1);
        if (!runServerStep(
                [&] { globals = std::make_unique<TdmGlobals>(programFolder, std::move(server)); }))
            return end(1);
        repaintSplash();
        if (!runServerStep([&] { projects = std::make_unique<TdmProjects>(*globals); }))
            return end(1);
        // ---- end of the server engine ----
    } else {
        if (lockFileThere && !holdFolder())
            return end(1);
        if (!runStep([&] { globals = std::make_unique<TdmGlobals>(programFolder, dataFolder); }))
            return end(1);
        if (!lockFileThere && !holdFolder())
            return end(1);
        repaintSplash();
        if (!runStep([&] { projects = std::make_unique<TdmProjects>(*globals); }))
            return end(1);
    }
    repaintSplash();

    bool wizardCancelled = false;
    const bool ready = runStep([&] {
        repaintSplash();
        if (globals->dbUsers->isEmpty()) {
            splash->hide();
            if (!ShowGettingStarted()) {
                wizardCancelled = true;
                return;
            }
            splash->show();
        }

        repaintSplash();
        if (loginStep() ? loginStep()() : Login()) {
            repaintSplash();
            mainWindow = std::make_unique<TfrmProjectSchedule>();
        }
    });
    if (!ready)
        return end(1);
    if (wizardCancelled)
        return end(0);
    splash.reset();

    if (!mainWindow)
        return end(0);
    mainWindow->show();
    const int code = QApplication::exec();
    return end(code);
}
} // namespace

int runStartupSequence(const QString& programFolder, const QString& dataFolder) {
    return runSequence(programFolder, dataFolder, QString());
}

int runStartupSequenceOnServer(const QString& programFolder, const QString& serverUri) {
    return runSequence(programFolder, QString(), serverUri);
}

int runPelloran(int& argc, char** argv) {
    // A backup for a nightly job runs without windows or a display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (const BackupRequest backup = backupRequest(arguments); backup.asked) {
        QCoreApplication core(argc, argv);
        if (!backup.error.isEmpty()) {
            std::fprintf(stderr, "pelloran: %s\n", backup.error.toLocal8Bit().constData());
            return kBackupUsage;
        }
        // ---- engine choice: a server's data is backed up by the server ----
        if (const ServerChoice server = chooseServerForThisRun(); !server.error.isEmpty()) {
            std::fprintf(stderr, "pelloran: %s\n", server.error.toLocal8Bit().constData());
            return kBackupUsage;
        } else if (!server.uri.isEmpty()) {
            std::fprintf(stderr,
                         "pelloran: the data is on a PostgreSQL server (from %s), not in a "
                         "data folder; back it up with the server's own tools (pg_dump).\n",
                         serverChoiceOrigin(server).toLocal8Bit().constData());
            return kBackupFailed;
        }
        // ---- end of engine choice ----
        const DataFolderChoice data = chooseDataFolderForThisRun();
        if (!data.error.isEmpty()) {
            std::fprintf(stderr, "pelloran: %s\n", data.error.toLocal8Bit().constData());
            return kBackupUsage;
        }
        return runBackupCommand(data.folder, backup.archive);
    }
    // ---- copy to a server: moving a team's data folder, without windows ----
    if (const CopyToServerRequest copy = copyToServerRequest(arguments); copy.asked) {
        QCoreApplication core(argc, argv);
        if (!copy.error.isEmpty()) {
            std::fprintf(stderr, "pelloran: %s\n", copy.error.toLocal8Bit().constData());
            return kCopyToServerUsage;
        }
        const DataFolderChoice data = chooseDataFolderForThisRun();
        if (!data.error.isEmpty()) {
            std::fprintf(stderr, "pelloran: %s\n", data.error.toLocal8Bit().constData());
            return kCopyToServerUsage;
        }
        return runCopyToServerCommand(data.folder, copy.uri);
    }
    // ---- end of copy to a server ----
    // Before anything else, so errors of the start-up itself are reported too.
    QApplication::setApplicationName(QStringLiteral("Pelloran"));
    installProblemReporting();
    PelloranApplication app(argc, argv);
    // Before the first window, the crash report of the last run included.
    installTranslations();
    // A processor fault ended the last run: its report is offered now.
    showPendingCrashReport();
    // ---- engine choice: a server when one is named, else the data folder ----
    if (const ServerChoice server = chooseServerForThisRun(); !server.error.isEmpty()) {
        Msg::plainError(nullptr, server.error);
        return 2;
    } else if (!server.uri.isEmpty()) {
        return runStartupSequenceOnServer(QApplication::applicationDirPath(), server.uri);
    }
    // ---- end of engine choice ----
    const DataFolderChoice data = chooseDataFolderForThisRun();
    if (!data.error.isEmpty()) {
        Msg::plainError(nullptr, data.error);
        return 2;
    }
    return runStartupSequence(QApplication::applicationDirPath(), data.folder);
}
