// The coil settings' operations for the dialogs: the material area of the
// loaded drawing and the platform zero taken from the simulated machine.

#include "automation/CapPara.h"
#include "documents/KDocument.h"
#include "documents/KDocumentManager.h"
#include "entities/KEntityLine.h"
#include "settings/KLayerDefaults.h"
#include "machineparams/CapParaManager.h"
#include "motion/CMotionControlManager.h"

#include "tests/documents/DxfTestSupport.h"
#include "tests/motion/CardFixture.h"
#include "VarnokTest.h"

#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

KDocumentManager *documents()
{
    return KDocumentManager::instance();
}

} // namespace

TEST(CoilArea, FollowsDrawingWidthCoilAndTheManagersCount)
{
    CapPara para;
    CapParaManager *manager = CapParaManager::instance();
    documents()->clearEntities();
    para.setRollArea(3.0);
    para.getArea();
    EXPECT_EQ(para.rollArea(), 0.0) << "an empty document";

    ASSERT_NE(documents()->documentAt(0), nullptr);
    ASSERT_TRUE(documents()->documentAt(0)->openFile(DxfTest::rectangleFile("coil250.dxf", 40, -7, 250, 120)));
    para.setCoilDistance(10);
    para.setCoilWidth(500);
    para.setProcessCount(9); // the manager's count counts, not this one
    manager->setProcessCount(4);
    QSignalSpy changed(&para, &CapPara::rollAreaChanged);
    para.getArea();
    EXPECT_DOUBLE_EQ(para.rollArea(), 0.52);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(documents()->selectedEntities().isEmpty()) << "the selection ends";

    // Rounded to three decimals as the stored text is.
    para.setCoilWidth(333.3333);
    manager->setProcessCount(1);
    para.getArea();
    EXPECT_DOUBLE_EQ(para.rollArea(), 0.087); // 260 x 333.3333 / 1e6 = 0.08666..

    // Select all leaves a frozen layer out, and a selection made before ends too.
    KEntityHandle frozen(new KEntityLine(400, 0, 900, 0));
    frozen->setLayer(5);
    documents()->addEntity(frozen);
    layerFrozenFlags[5] = true;
    documents()->documentAt(0)->allEntities().first()->setFlag(KEntity::Selected);
    para.getArea();
    layerFrozenFlags[5] = false;
    EXPECT_DOUBLE_EQ(para.rollArea(), 0.087);
    EXPECT_TRUE(documents()->selectedEntities().isEmpty());
    para.getArea();
    EXPECT_DOUBLE_EQ(para.rollArea(), 0.29) << "thawed: (860 + 10) x 333.3333 / 1e6";

    manager->setProcessCount(0);
    documents()->clearEntities();
}

// Platform 1 on the simulator with its zero (100, 5): the absolute position is
// the platform's own plus that zero.
class CoilPlatformZero : public CardFixture
{
protected:
    void SetUp() override
    {
        CardFixture::SetUp();
        ASSERT_TRUE(open(record(0)));
        card.SetZero(100, 5);
        manager->setCard(&card);
        manager->setCurPlatNo(1);
    }
    void TearDown() override
    {
        manager->setCard(nullptr);
        qunsetenv("VARNOK_MCC_RECV_TIMEOUT_MS");
        CapParaManager::instance()->setFirstZeroX(0);
        CapParaManager::instance()->setFirstZeroY(0);
        CardFixture::TearDown();
    }
    CMotionControlManager *manager = CMotionControlManager::instance();
};

TEST_F(CoilPlatformZero, CurrentPositionBecomesTheZeroToThreeDecimalsAndASaveKeepsIt)
{
    CapPara para;
    CapParaManager *paraManager = CapParaManager::instance();
    sim->setMotorPosition(1, 123456.78); // 123.45678 mm
    sim->setMotorPosition(2, 5000.0);
    para.getPos();
    EXPECT_EQ(para.firstZeroX(), 123.457);
    EXPECT_EQ(para.firstZeroY(), 5.0);
    EXPECT_EQ(paraManager->firstZeroX(), 123.457);
    EXPECT_EQ(paraManager->firstZeroY(), 5.0);
    para.syncFromParaManager(); // what a save does first
    EXPECT_EQ(para.firstZeroX(), 123.457);
}

TEST_F(CoilPlatformZero, AnUnansweredPositionReadStoresNothing)
{
    qputenv("VARNOK_MCC_RECV_TIMEOUT_MS", "150");
    CapPara para;
    para.setFirstZeroX(7);
    para.setFirstZeroY(8);
    CapParaManager::instance()->setFirstZeroX(7);
    sim->setMotorPosition(1, 60000.0);
    CardSimFault silent;
    silent.kind = CardSimFault::Silence;
    silent.match = "#";
    silent.times = 4;
    sim->addFault(silent);
    QSignalSpy x(&para, &CapPara::firstZeroXChanged);
    para.getPos();
    EXPECT_EQ(para.firstZeroX(), 7.0);
    EXPECT_EQ(para.firstZeroY(), 8.0);
    EXPECT_EQ(CapParaManager::instance()->firstZeroX(), 7.0);
    EXPECT_EQ(x.count(), 0);
    EXPECT_FALSE(requests().isEmpty()) << "the position was asked for";
}
