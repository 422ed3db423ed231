// Starts the two-platform production in test mode on a one-block job whose
// scanner never works its buffer off, then shuts the production, the cutter
// and process control down in the order the program does at exit while
// platform 1's cut is running. The shutdown must stop the production and
// wait for its run and both platform workers, so the program exits 0; prints
// whether the run or a worker still runs and how many threads missed their
// deadline.

#include "automation/AutomationSeams.h"
#include "automation/DualPlatAutoProcess.h"
#include "common/KInteraction.h"
#include "common/KThreadStop.h"
#include "common/KWait.h"
#include "editor/KActionDispatch.h"
#include "layers/CUserParaConfig.h"
#include "machineparams/CHardwareConfig.h"
#include "motion/CMotionControlManager.h"
#include "process/CProcessAction.h"
#include "process/KCutter.h"
#include "tests/process/exitprobe/HangingScanner.h"
#include "tools/cardsim/CardSimRunner.h"

#include <QApplication>
#include <QElapsedTimer>
#include <atomic>
#include <cstdio>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The platforms go to their unload positions first: fast axes, the waits bounded.
    KWait::setTimeScale(0.05);
    CardSimRunner sim;
    const quint16 port = sim.listen(0);
    if (port == 0)
        return 2;
    sim->setTimeScale(0.05);
    for (int motor = 1; motor <= 8; ++motor)
        sim->setIVariable(motor * 100 + 24, 1e6);
    AutomationSeams::connect();
    // Boxes are answered at once and told on the error output.
    KInteraction::setMessageHandler([](const KInteraction::MessageRequest &request) {
        std::fprintf(stderr, "box: %s\n", qUtf8Printable(request.text));
        return request.defaultButton;
    });
    CUserParaConfig::instance()->setUseAutoProcess(true);
    CHardwareConfig *hardware = CHardwareConfig::instance();
    hardware->setAxisCtrlMode(1);
    hardware->setHaveCCDAxis(false);
    std::atomic<bool> waiting{false};
    prepareHangingMachine(port, waiting);

    KCutter *cutter = KCutter::instance();
    cutter->init();
    CProcessAction *process = CProcessAction::instance();
    process->init();
    // Built on this thread, as the program's start-up does.
    KActionDispatch::instance();
    DualPlatAutoProcess *dual = DualPlatAutoProcess::instance();
    dual->connectSignals();
    dual->setNumberX(1);
    dual->setNumberY(1);
    dual->resetArrayList();
    dual->setTestMode(true);
    dual->setUsePLC(false);
    dual->startAutoProcess();
    QElapsedTimer t;
    t.start();
    while (!waiting && t.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (!waiting)
        return 4;

    // The shutdown rows of the production, the cutter and process control.
    dual->release();
    cutter->release();
    process->release();
    std::printf("running %d\nworkers %d %d\nmissed %d\n", dual->isRunning() ? 1 : 0,
                dual->plat1Worker.isRunning() ? 1 : 0, dual->plat2Worker.isRunning() ? 1 : 0,
                KThreadStop::missedCount());
    CMotionControlManager::instance()->close();
    return 0;
}
