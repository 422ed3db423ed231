// Starts a galvo block run whose scanner never works its buffer off, then
// shuts the cutter down the way the program does at exit and returns from
// main. The shutdown must stop the run and wait for its thread, so the program
// exits 0 (and clean under ASan); prints the run's result.

#include "common/KWait.h"
#include "entities/KEntityLine.h"
#include "jobedit/CDataModelManger.h"
#include "machineparams/CGlobalParameter.h"
#include "motion/CMotionControlManager.h"
#include "motion/HIScanner.h"
#include "motion/TMCCPara.h"
#include "process/KCutter.h"
#include "tests/process/CallRecordingScanner.h"
#include "tools/cardsim/CardSimRunner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    KWait::setTimeScale(0.0);
    CardSimRunner sim;
    const quint16 port = sim.listen(0);
    if (port == 0)
        return 2;
    TMCCPara::setCardLinkSettings(QStringLiteral("127.0.0.1"), port);
    CMotionControlManager::instance()->init();
    CGlobalParameter::instance()->setNoUseAxisZ(true);

    static CallRecordingScanner scanner; // outlives the cutter's thread either way
    std::atomic<bool> waiting{false};
    scanner.busyPolls = 1 << 30;
    scanner.onCall = [&](const QString &name) {
        if (name == QLatin1String("QueryBuffer"))
            waiting = true;
    };
    *HIScanner::instance() = &scanner;

    auto block = KBlockRecordPtr::create();
    KEntityHandle line(new KEntityLine(-1, 0, 1, 0));
    line->setLayer(1);
    block->entities.append(line);
    CDataModelManger::instance()->runBlockGrids[0].blocks.append(block);

    KCutter *cutter = KCutter::instance();
    int result = -1;
    QObject::connect(cutter, &KCutter::finishedCut, [&](int r) { result = r; });
    cutter->setProcessMode(0);
    cutter->startCut();
    QElapsedTimer t;
    t.start();
    while (!waiting && t.elapsed() < 10000)
        QThread::msleep(2);
    if (!waiting)
        return 4;

    cutter->release();
    std::printf("running %d\nresult %d\n", cutter->isRunning() ? 1 : 0, result);
    CMotionControlManager::instance()->close();
    return 0;
}
