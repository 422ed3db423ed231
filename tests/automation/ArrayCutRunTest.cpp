// The array cut over process control's real run: one block job cut once per
// array block on the simulated card, each at its block's relative zero.

#include "tests/process/ProcessRunFixture.h"

#include "automation/DualPlatAutoProcess.h"

#include <QThread>

using ArrayCutRun = ProcessRunFixture;

TEST_F(ArrayCutRun, EachBlockCutsTheJobShiftedByItsOffset)
{
    homeAndSetZero(20, 30);
    addBlock(100, 50, 0);
    // What the start does before its run: the job's blocks decoded.
    CDataModelManger::instance()->decodeBlockList(false);
    DualPlatAutoProcess dual;
    dual.setNumberX(2);
    dual.setNumberY(1);
    dual.setOffsetX(40);
    dual.setOffsetY(25);
    dual.resetArrayList();
    dual.prepareArrayOrder();
    dual.buildCutBlockIndex();
    QSignalSpy finishedBlocks(&dual, &DualPlatAutoProcess::processFinish);
    const QPointF base = CMotionControlManager::instance()->getRelZero();
    sim->clearExecutionLog();

    bool answer = false;
    QThread *worker = QThread::create([&] { answer = dual.cutArray(); });
    worker->start();
    EXPECT_TRUE(pumpUntil([&] { return worker->isFinished(); }));
    worker->wait();
    delete worker;
    waitForWorker();

    EXPECT_TRUE(answer) << boxTexts().join(QLatin1Char('|')).toStdString() << log.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(finishedBlocks.count(), 2);
    const QList<double> at = litAxisPositions();
    ASSERT_FALSE(at.isEmpty());
    // The second cut lies 40 mm (40000 counts) beyond the first, the same lines.
    QList<double> first, second;
    for (double x : at)
        (x < at.first() + 20000 ? first : second) << x;
    ASSERT_EQ(first.size(), second.size());
    for (int k = 0; k < first.size(); ++k)
        EXPECT_NEAR(second[k] - first[k], 40000, 1) << k;
    EXPECT_EQ(CMotionControlManager::instance()->getRelZero(), base);
    EXPECT_TRUE(boxTexts().filter(QStringLiteral("阵列加工")).isEmpty()) << boxTexts().join('|').toStdString();
}
