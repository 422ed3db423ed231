// Data preparation of a mixed job whose layer 2 flies on two axes, through the
// program's layer planning, its twelve managers and the card simulator: the
// layer handed over and planned by the flying-scan library, and a planning
// that fails on the manager's worker after the layer was handed over.

#include "VarnokTest.h"
#include "tests/jobedit/BlockTestSupport.h"
#include "tests/process/CutterFixture.h"

#include "common/KWait.h"
#include "documents/KDocument.h"
#include "documents/KDocumentManager.h"
#include "editor/KDrawingView.h"
#include "entities/KEntityCircle.h"
#include "flycut/CFlyScan2DMgr.h"
#include "flycut/Fly2DCutPara.h"
#include "flycut/KFly2DManagersImp.h"
#include "flycut/KFlyingCutImp.h"
#include "jobedit/CDataModelManger.h"
#include "layers/LayerParameter.h"
#include "machineparams/CGlobalParameter.h"
#include "process/KCutter.h"

#include <QCoreApplication>
#include <QMutex>
#include <QThread>
#include <memory>

namespace {

class MixedTwoAxisPreparation : public CutterFixture
{
protected:
    void SetUp() override
    {
        CutterFixture::SetUp();
        KFlyingCutImp::connectSeams();
        KFly2DManagersImp::connectSeams();
        KWait::setTimeScale(0.05);
        sim->setPhysicalTiming(true);
        sim->setTimeScale(0.02);
        Fly2DCutPara *f = Fly2DCutPara::instance();
        f->setFlyScanWorkMode(0);
        f->setFillDist(0.5);
        f->setDataReadySucceed(false);
        LayerParameter *layers = LayerParameter::instance();
        // The layer modes live in a shared object, so the lists found here are kept and TearDown
        // puts them back.
        m_processMode = layers->processMode();
        m_flyMode = layers->flyScanWorkMode();
        QList<int> modes = BlockTest::everyLayer(0);
        // Lists of modes are indexed by layer number, so only layer 2 gets two-axis flying. Plans
        // and their entity lists count from 0 instead: layer 2 is plan 1 and fly2DLayerLists[1].
        modes[2] = 2;
        layers->setProcessMode(modes);
        layers->setFlyScanWorkMode(BlockTest::everyLayer(0));
        CGlobalParameter::instance()->setMixCut(true);
        CGlobalParameter::instance()->setNoAllProcess(true);
        KCutter::instance()->init(); // the twelve managers of start-up
        dialogs = std::make_unique<VarnokTest::ScriptedDialogs>();
        log = std::make_unique<VarnokTest::MessageCapture>();

        KDocumentManager *documents = KDocumentManager::instance();
        documents->clearEntities();
        for (double x : {10.0, 25.0, 40.0}) {
            KEntityHandle hole(new KEntityCircle(x, 10, 2, 0, false));
            hole->setLayer(2);
            documents->addEntity(hole);
            holes << hole;
        }
        documents->currentDocument()->undoStack()->clear();
        KDrawingView::instance()->setEntitiesCount(documents->topLevelCount());
    }
    void TearDown() override
    {
        // The managers are destroyed while the fixture still exists, because a hook set by
        // failPlanningOfLayerTwo() captures this and uses its mutex and thread list.
        KFly2DManagers::current()->destroy();
        CDataModelManger *model = CDataModelManger::instance();
        for (auto &list : model->fly2DLayerLists)
            list.clear();
        model->sourceEntities.clear();
        model->setDataReadySucceed(false);
        // The data model is shared between tests, so its flags are reset by hand; a failed
        // preparation must not decide how the next test starts.
        model->prepareOk = true;
        LayerParameter::instance()->setProcessMode(m_processMode);
        LayerParameter::instance()->setFlyScanWorkMode(m_flyMode);
        CGlobalParameter::instance()->setMixCut(false);
        CGlobalParameter::instance()->setNoAllProcess(false);
        Fly2DCutPara::instance()->setFillDist(0.2);
        Fly2DCutPara::instance()->setDataReadySucceed(false);
        KDocumentManager::instance()->clearEntities();
        KDrawingView::instance()->setEntitiesCount(0);
        // Calls still queued by the planning run here, while the log and the scripted dialogs
        // exist to receive what they print or show. Resetting those two first would let the output
        // escape them.
        QCoreApplication::processEvents(); // queued calls of the planning
        log.reset();
        dialogs.reset();
        CutterFixture::TearDown();
    }
    // The cast is unchecked. It holds because SetUp connects KFly2DManagersImp's seams before
    // anything asks for the current managers.
    static KFly2DManagersImp *imp() { return static_cast<KFly2DManagersImp *>(KFly2DManagers::current()); }

    // The library's planning of plan 1 (layer 2) fails, on the manager's worker.
    void failPlanningOfLayerTwo()
    {
        // Returning 0 makes the library call fail. The hook answers this way for every call but
        // notes the thread only on call 0, so one planning leaves one entry however many calls
        // follow.
        imp()->manager(1)->setFacadeHook([this](int call, NS_ORV_OFS2::CErrInfoStack &) {
            QMutexLocker lock(&mutex);
            if (call == 0)
                planningThreads << QThread::currentThread();
            return 0;
        });
    }
    QStringList boxTexts() const
    {
        QStringList out;
        for (const auto &m : dialogs->messages())
            out << m.text;
        return out;
    }

    QList<KEntityHandle> holes;
    // Guards planningThreads, which the hook fills on the worker's thread and the test reads on
    // its own.
    QMutex mutex;
    QList<QThread *> planningThreads;
    std::unique_ptr<VarnokTest::ScriptedDialogs> dialogs;
    std::unique_ptr<VarnokTest::MessageCapture> log;
    QList<int> m_processMode, m_flyMode;
};

} // namespace

TEST_F(MixedTwoAxisPreparation, TheLayerIsHandedToItsPlanAndPlanned)
{
    CDataModelManger *model = CDataModelManger::instance();

    // The results are checked straight after this call with no waiting, so it has to return only
    // once the planning has ended.
    model->dataReadyProcessMode();

    EXPECT_TRUE(model->dataReady());
    // This is the layer number, 2, whereas the list checked next is at index 1.
    EXPECT_EQ(model->fly2DLayerIndex, 2);
    EXPECT_EQ(model->fly2DLayerLists[1].size(), 3);
    for (const KEntityHandle &hole : holes)
        EXPECT_TRUE(model->fly2DLayerLists[1].contains(hole));
    EXPECT_TRUE(log->texts().contains(QStringLiteral("二维飞行模式 2")));
    EXPECT_TRUE(log->contains(QStringLiteral("生成数据成功")));
    // The flying-scan library planned plan 1 itself.
    EXPECT_TRUE(KFly2DManagers::current()->planned(1));
    // Layer 1 has mode 0 and no holes, so plan 0 must stay unplanned; this shows that the layer
    // went to its own plan.
    EXPECT_FALSE(KFly2DManagers::current()->planned(0));
}

TEST_F(MixedTwoAxisPreparation, APlanningThatFailsOnItsWorkerFailsThePreparation)
{
    failPlanningOfLayerTwo();
    CDataModelManger *model = CDataModelManger::instance();
    // Starting from success means that the false expected from dataReady() has to come from this
    // failed run and not from SetUp's reset.
    model->setDataReadySucceed(true);

    model->dataReadyProcessMode();

    EXPECT_FALSE(model->dataReady());
    EXPECT_TRUE(log->texts().contains(QStringLiteral("二维飞行模式 2"))) << "the layer was handed over";
    EXPECT_TRUE(log->contains(QStringLiteral("生成数据失败")));
    EXPECT_FALSE(log->contains(QStringLiteral("生成数据成功")));
    EXPECT_TRUE(boxTexts().contains(QStringLiteral("图层2数据规划失败,请降低'飞行加工速度'\n或增加'平台最大速度'！")))
        << boxTexts().join('|').toStdString();
    // A failed preparation still counts as finished: dataReadyed() is true while dataReady() is
    // false, and busy is released so that another preparation can start.
    EXPECT_TRUE(model->dataReadyed());
    EXPECT_FALSE(model->busy);
    QMutexLocker lock(&mutex);
    // This has to be an ASSERT, since first() on an empty list is not allowed.
    ASSERT_EQ(planningThreads.size(), 1);
    EXPECT_NE(planningThreads.first(), QThread::currentThread()) << "planned on the manager's worker";
}
