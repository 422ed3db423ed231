// The program Varnok: one instance per machine; starts the services in their
// fixed order, publishes them to the main window and shuts the machine
// connections down in a second fixed order when the window closes.

#include "app/AppTestSwitches.h"
#include "app/CrashHandler.h"
#include "app/KMessageBox.h"
#include "app/QmlPublication.h"
#include "app/ServiceSteps.h"
#include "common/KInteraction.h"
#include "common/KThreadStop.h"
#include "common/NamedLock.h"
#include "common/ProgramFolder.h"
#include "editor/KImageView.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QSplashScreen>
#include <QThreadPool>
#include <QUrl>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

int main(int argc, char *argv[])
{
    // The crash handler shows its box from a fresh process of the program.
    if (argc > 1 && std::strcmp(argv[1], CrashHandler::boxArgument) == 0)
        return CrashHandler::runBox(argc, argv);

    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseSoftwareOpenGL);
    QCoreApplication::setAttribute(Qt::AA_UseOpenGLES);
    QThreadPool::globalInstance()->setMaxThreadCount(100);

    QApplication app(argc, argv);
    Q_INIT_RESOURCE(varnok_translations);
    AppTestSwitches::install();

    QCoreApplication::setOrganizationName(QStringLiteral("Brontix"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("brontix.com"));
    QCoreApplication::setApplicationVersion(QStringLiteral("2023/11/15"));
    QGuiApplication::setQuitOnLastWindowClosed(true);
    QApplication::setStyle(QStringLiteral("Fusion"));
    QCoreApplication::setAttribute(Qt::AA_DisableWindowContextHelpButton);

    // Relative to the folder of the launch: looked up before the working folder moves.
    const QString icon = QStringLiteral("app.ico");
    QApplication::setWindowIcon(QIcon(QFile::exists(icon) ? icon : QStringLiteral(":/src/resource/pic/app.ico")));

    const QDir programDir(programFolder());
    ServiceSteps::prepareFolders();

    // Held until shutdown; the kernel frees it when the process dies.
    NamedLock *instanceLock = NamedLock::get("Varnok");
    if (!instanceLock->tryAcquire()) {
        KInteraction::askWithButtons(QMessageBox::Warning, QString(), QStringLiteral("应用程序已经启动！"),
                                     {{QMessageBox::Ok, QStringLiteral("确定")}});
        return -1;
    }

    const QString splashFile = programDir.filePath(QStringLiteral("Varnok.bmp"));
    auto *splash = new QSplashScreen(
        QPixmap(QFile::exists(splashFile) ? splashFile : QStringLiteral(":/src/resource/pic/splash.bmp")));
    splash->show();
    QCoreApplication::processEvents(); // painted before the long start-up

    CrashHandler::install(argv[0]);

    ServiceSteps::runStartUp(ServiceSteps::ConnectSeams);
    if (!ServiceSteps::runStartUp(ServiceSteps::BeforeQml)) {
        // The operator quit over a damaged store: nothing started, nothing to save.
        delete splash;
        instanceLock->release();
        return -1;
    }

    QQmlApplicationEngine engine;
    std::optional<KImageView> cameraView;
    QmlPublication::publish(engine, cameraView);

    const QUrl rootUrl(QStringLiteral("qrc:/main.qml"));
    // The failure may arrive during the one-second wait, whose loop would take
    // the exit request: the flag carries it past that loop.
    bool rootFailed = false;
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreated, &app,
        [&rootFailed, rootUrl](QObject *object, const QUrl &url) {
            if (!object && url == rootUrl) {
                rootFailed = true;
                QCoreApplication::exit(-1);
            }
        },
        Qt::QueuedConnection);
    // A close during the wait likewise ends the program rather than leave it
    // running without its window.
    bool windowClosed = false;
    QObject::connect(&app, &QGuiApplication::lastWindowClosed, &app, [&windowClosed] { windowClosed = true; });

    engine.load(rootUrl);
    QWindow *mainWindow = nullptr;
    if (!engine.rootObjects().isEmpty()) {
        mainWindow = qobject_cast<QWindow *>(engine.rootObjects().constFirst());
        qDebug().noquote() << QStringLiteral("Main window created");
    }
    delete splash;

    ServiceSteps::runStartUp(ServiceSteps::AfterRootDocument);

    ServiceSteps::settleAndLogin();

    int exitCode = rootFailed ? -1 : 0;
    if (!rootFailed && !windowClosed) {
        AppTestSwitches::armExit(mainWindow);
        exitCode = QCoreApplication::exec();
        if (rootFailed)
            exitCode = -1;
    }

    ServiceSteps::runShutdown();
    if (KThreadStop::missedCount() > 0) {
        // A thread still runs: destroying its object at exit would abort the
        // process, so it ends here, after the last store is written.
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(exitCode);
    }
    instanceLock->release();
    // A shown box deleted after the application object crashes.
    KMessageBox::instance()->releaseCurrentBox();
    return exitCode;
}
