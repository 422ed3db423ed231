// Starts a test cut whose scanner never works its buffer off, then shuts the
// program down in its exit order (test cut, process control, cutter) and
// returns from main. Each release must stop and wait for its thread, so the
// program exits 0; prints whether any of them still runs.

#include "common/KInteraction.h"
#include "common/KWait.h"
#include "documents/KDocumentManager.h"
#include "entities/KEntityCircle.h"
#include "jobedit/CDataModelManger.h"
#include "layers/CUserParaConfig.h"
#include "machineparams/CGlobalParameter.h"
#include "machineparams/PlatformSettingParameter.h"
#include "motion/CMotionControlManager.h"
#include "motion/HIScanner.h"
#include "motion/TMCCPara.h"
#include "process/CProcessAction.h"
#include "process/CutTest.h"
#include "process/KCutter.h"
#include "tests/process/exitprobe/HangingScanner.h"
#include "tools/cardsim/CardSimRunner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <atomic>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    KWait::setTimeScale(0.0);
    // A box would wait for an operator: every one is answered at once.
    KInteraction::setMessageHandler([](const KInteraction::MessageRequest &) { return QMessageBox::Ok; });
    CUserParaConfig::instance()->setCheckProcessFinishHome(false);
    CardSimRunner sim;
    const quint16 port = sim.listen(0);
    if (port == 0)
        return 2;
    // Motors that arrive at once.
    sim->setTimeScale(0.001);
    for (int motor = 1; motor <= 8; ++motor)
        sim->setIVariable(motor * 100 + 24, 1e7);
    TMCCPara::setCardLinkSettings(QStringLiteral("127.0.0.1"), port);
    CMotionControlManager *manager = CMotionControlManager::instance();
    manager->init();
    manager->setCurPlatNo(1);
    CGlobalParameter::instance()->setNoUseAxisZ(true);
    PlatformSettingParameter *platform = PlatformSettingParameter::instance();
    platform->setCutRangeRight(600);
    platform->setCutRangeTop(400);

    std::atomic<bool> waiting{false};
    installHangingScanner(waiting);

    KEntityHandle frame(new KEntityCircle(50, 50, 8, 0, false));
    frame->setLayer(CGlobalParameter::instance()->blockLayer);
    KDocumentManager::instance()->addEntity(frame);
    KEntityHandle hole(new KEntityCircle(50, 50, 1, 0, false));
    hole->setLayer(1);
    hole->setFlag(KEntity::Selected, true);
    KDocumentManager::instance()->addEntity(hole);
    KBlockRecordPtr block(new KBlockRecord(10, 10, 0, 0, 1, 1));
    block->frame = frame;
    block->entities = {hole};
    CDataModelManger::instance()->blockGrids[0].blocks = {block};

    KCutter::instance()->init();
    CProcessAction::instance()->init();
    CutTest::init();
    CutTest *test = CutTest::instance();
    test->setCutCount(QStringLiteral("3"));
    test->startCut();
    QElapsedTimer t;
    t.start();
    while (!waiting && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (!waiting)
        return 4;

    CutTest::release();
    CProcessAction::instance()->release();
    KCutter::instance()->release();
    const bool running = test->isRunning() || CProcessAction::instance()->repeatWorker->isRunning()
                         || KCutter::instance()->isRunning();
    std::printf("running %d\n", running ? 1 : 0);
    manager->close();
    return 0;
}
