// Starts the two-platform production in test mode on a one-block job whose
// scanner never works its buffer off, then shuts the production, the cutter
// and process control down in the order the program does at exit while
// platform 1's cut is running. The shutdown must stop the production and
// wait for its run and both platform workers, so the program exits 0; prints
// whether the run or a worker still runs and how many threads missed their
// deadline.

#include "automation/DualPlatAutoProcess.h"
#include "common/KThreadStop.h"
#include "layers/CUserParaConfig.h"
#include "machineparams/CHardwareConfig.h"
#include "motion/CMotionControlManager.h"
#include "process/CProcessAction.h"
#include "process/KCutter.h"
#include "tests/automation/exitprobe/ProbeMachine.h"

#include <QApplication>
#include <atomic>
#include <cstdio>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    CardSimRunner sim;
    const quint16 port = startFastMachine(sim);
    if (port == 0)
        return 2;
    CUserParaConfig::instance()->setUseAutoProcess(true);
    CHardwareConfig *hardware = CHardwareConfig::instance();
    hardware->setAxisCtrlMode(1);
    hardware->setHaveCCDAxis(false);
    std::atomic<bool> waiting{false};
    startHangingMachine(port, waiting);
    KCutter *cutter = KCutter::instance();
    CProcessAction *process = CProcessAction::instance();
    DualPlatAutoProcess *dual = DualPlatAutoProcess::instance();
    dual->connectSignals();
    dual->setNumberX(1);
    dual->setNumberY(1);
    dual->resetArrayList();
    dual->setTestMode(true);
    dual->setUsePLC(false);
    dual->startAutoProcess();
    if (!waitForHangingCut(waiting, [dual] { return dual->isRunning(); }))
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
