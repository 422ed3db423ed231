// Starts the coil task manager on a one-task queue (the drawing given as the
// first argument) with a scanner that never works its buffer off, then shuts
// the manager, process control and the cutter down the way the program does
// at exit while the task's laser pass is running. The shutdown must stop the
// manager and its worker and take their hand-overs, so the program exits 0;
// prints whether the manager or the worker still runs and how many threads
// missed their deadline.

#include "automation/AutomationSeams.h"
#include "automation/CCapTaskMgr.h"
#include "automation/CLaserCutPullMatrialCallback1.h"
#include "automation/CapPara.h"
#include "common/KInteraction.h"
#include "common/KThreadStop.h"
#include "common/KWait.h"
#include "editor/KActionDispatch.h"
#include "layers/CUserParaConfig.h"
#include "machineparams/CHardwareConfig.h"
#include "machineparams/CapParaManager.h"
#include "motion/CMotionControlManager.h"
#include "process/CProcessAction.h"
#include "process/KCutter.h"
#include "tests/automation/GuiTaskTable.h"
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
    if (argc < 2)
        return 3;
    // The platform goes to the job's block: fast axes, the waits bounded.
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
    GuiTaskTablePlug plug;
    table().rows = {taskRow(QString::fromLocal8Bit(argv[1]), QStringLiteral("3"), QStringLiteral("45*40"))};
    CUserParaConfig *user = CUserParaConfig::instance();
    user->setUseAutoProcess(true);
    // The piece in one block.
    user->setBlockWidth(50);
    user->setBlockHeight(50);
    CHardwareConfig::instance()->setAxisCtrlMode(2);
    std::atomic<bool> waiting{false};
    prepareHangingMachine(port, waiting);

    KCutter *cutter = KCutter::instance();
    cutter->init();
    CProcessAction *process = CProcessAction::instance();
    process->init();
    // Built on this thread, as the program's start-up does.
    KActionDispatch::instance();
    CapParaManager::instance();
    CCapTaskMgr::connectSignals();
    CapPara *para = CapPara::instance();
    para->setWorkMode(0);
    para->setBackMargin(0);
    para->setFrontMargin(0);
    para->setDistance(200);
    para->setMultSectionCut(0);
    para->setRotate(false);
    CCapTaskMgr *manager = CCapTaskMgr::instance();
    manager->startTask();
    QElapsedTimer t;
    t.start();
    while (!waiting && manager->isRunning() && t.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (!waiting)
        return 4;

    manager->release();
    process->release();
    cutter->release();
    std::printf("running %d\nworker %d\nmissed %d\n", manager->isRunning() ? 1 : 0,
                CLaserCutPullMatrialCallback1::instance()->isRunning() ? 1 : 0, KThreadStop::missedCount());
    CMotionControlManager::instance()->close();
    return 0;
}
