// Starts a job through process control whose scanner never works its buffer
// off, then shuts process control and the cutter down the way the program
// does at exit and returns from main while the worker was running. The
// shutdown must stop the worker and take its hand-over, so the program exits
// 0; prints whether the worker still runs and its result.

#include "common/KWait.h"
#include "documents/KDocumentManager.h"
#include "entities/KEntityPolyline.h"
#include "jobedit/CDataModelManger.h"
#include "machineparams/CGlobalParameter.h"
#include "machineparams/PlatformSettingParameter.h"
#include "motion/CMotionControlManager.h"
#include "motion/HIScanner.h"
#include "motion/TMCCPara.h"
#include "process/CProcessAction.h"
#include "process/KCutter.h"
#include "tests/process/exitprobe/HangingScanner.h"
#include "tools/cardsim/CardSimRunner.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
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
    std::atomic<bool> waiting{false};
    prepareHangingMachine(port, waiting);

    KCutter *cutter = KCutter::instance();
    cutter->init();
    CProcessAction *process = CProcessAction::instance();
    process->init();
    int result = -1;
    QObject::connect(process->repeatWorker, &CAutoRepeatThreadCallback::repeatFinished, process,
                     [&](int r) { result = r; }, Qt::DirectConnection);
    if (!process->runProcess())
        return 3;
    QElapsedTimer t;
    t.start();
    while (!waiting && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (!waiting)
        return 4;

    process->release();
    cutter->release();
    std::printf("running %d\nresult %d\n", process->repeatWorker->isRunning() ? 1 : 0, result);
    CMotionControlManager::instance()->close();
    return 0;
}
