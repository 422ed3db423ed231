// Starts the coil task manager on a one-task queue (the drawing given as the
// first argument) with a scanner that never works its buffer off, then shuts
// the manager, process control and the cutter down the way the program does
// at exit while the task's laser pass is running. The shutdown must stop the
// manager and its worker and take their hand-overs, so the program exits 0;
// prints whether the manager or the worker still runs and how many threads
// missed their deadline.

#include "automation/CCapTaskMgr.h"
#include "automation/CLaserCutPullMatrialCallback1.h"
#include "automation/CapPara.h"
#include "common/KThreadStop.h"
#include "layers/CUserParaConfig.h"
#include "machineparams/CHardwareConfig.h"
#include "machineparams/CapParaManager.h"
#include "motion/CMotionControlManager.h"
#include "process/CProcessAction.h"
#include "process/KCutter.h"
#include "tests/automation/GuiTaskTable.h"
#include "tests/automation/exitprobe/ProbeMachine.h"

#include <QApplication>
#include <atomic>
#include <cstdio>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2)
        return 3;
    CardSimRunner sim;
    const quint16 port = startFastMachine(sim);
    if (port == 0)
        return 2;
    GuiTaskTablePlug plug;
    table().rows = {taskRow(QString::fromLocal8Bit(argv[1]), QStringLiteral("3"), QStringLiteral("45*40"))};
    CUserParaConfig *user = CUserParaConfig::instance();
    user->setUseAutoProcess(true);
    // The piece in one block.
    user->setBlockWidth(50);
    user->setBlockHeight(50);
    CHardwareConfig::instance()->setAxisCtrlMode(2);
    std::atomic<bool> waiting{false};
    startHangingMachine(port, waiting);
    KCutter *cutter = KCutter::instance();
    CProcessAction *process = CProcessAction::instance();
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
    if (!waitForHangingCut(waiting, [manager] { return manager->isRunning(); }))
        return 4;

    manager->release();
    process->release();
    cutter->release();
    std::printf("running %d\nworker %d\nmissed %d\n", manager->isRunning() ? 1 : 0,
                CLaserCutPullMatrialCallback1::instance()->isRunning() ? 1 : 0, KThreadStop::missedCount());
    CMotionControlManager::instance()->close();
    return 0;
}
