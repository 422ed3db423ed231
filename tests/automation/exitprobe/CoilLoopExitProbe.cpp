// Starts the coil loop on a job whose scanner never works its buffer off,
// then shuts the loop, process control and the cutter down the way the
// program does at exit and returns from main while the loop's cut was
// running. The shutdown must stop the loop and take its hand-overs, so the
// program exits 0; prints whether the loop still runs and how many threads
// missed their deadline.

#include "automation/AutomationSeams.h"
#include "automation/CapAutoProcess.h"
#include "automation/CapPara.h"
#include "common/KThreadStop.h"
#include "common/KWait.h"
#include "layers/CUserParaConfig.h"
#include "machineparams/CGlobalParameter.h"
#include "machineparams/CapParaManager.h"
#include "machineparams/PlatformSettingParameter.h"
#include "motion/CMotionControlManager.h"
#include "motion/TMCCPara.h"
#include "process/CProcessAction.h"
#include "process/KCutter.h"
#include "tests/automation/exitprobe/ProbeMachine.h"
#include "tools/cardsim/CardSimRunner.h"

#include <QApplication>
#include <atomic>
#include <cstdio>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    KWait::setTimeScale(0.0);
    CardSimRunner sim;
    const quint16 port = sim.listen(0);
    if (port == 0)
        return 2;
    AutomationSeams::connect();
    CUserParaConfig::instance()->setUseAutoProcess(true);
    std::atomic<bool> waiting{false};
    startHangingMachine(port, waiting);
    KCutter *cutter = KCutter::instance();
    CProcessAction *process = CProcessAction::instance();
    CapParaManager::instance();
    CapAutoProcess::connectSignals();
    CapPara *para = CapPara::instance();
    para->setCoilWidth(10);
    para->setProcessCount(3);
    para->setProcessCountResidue(3);
    CapAutoProcess *loop = CapAutoProcess::instance();
    loop->startAutoCut();
    if (!waitForHangingCut(waiting, [loop] { return loop->isRunning(); }, 10000))
        return 4;

    loop->release();
    process->release();
    cutter->release();
    std::printf("running %d\nmissed %d\n", loop->isRunning() ? 1 : 0, KThreadStop::missedCount());
    CMotionControlManager::instance()->close();
    return 0;
}
