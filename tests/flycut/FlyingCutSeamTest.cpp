// What the layers below read of the flying cut through their seam: the values
// the flying-cut back-ends hold, at the moment they ask; an edit in a
// parameter manager counts only once the back-end has taken it.

#include "flycut/Fly2DCutPara.h"
#include "flycut/FlyCutPara.h"
#include "jobedit/KFlyingCut.h"
#include "machineparams/CFly2DCutParaManager.h"
#include "machineparams/CFlyCutParaManager.h"

#include "entities/KEntityCircle.h"
#include "entities/KEntityPoint.h"

#include <gtest/gtest.h>

TEST(FlyingCutSeam, ReadsTheSavedValuesOfBothBackEnds)
{
    KFlyingCut *flying = KFlyingCut::current();
    ASSERT_NE(flying, &KFlyingCut::safeAnswer()) << "the program's flying cut is plugged in";
    Fly2DCutPara *fly2D = Fly2DCutPara::instance();
    FlyCutPara *fly = FlyCutPara::instance();
    fly2D->setUsePlatFly(true);
    fly2D->setFlyCutType(2);
    fly2D->setReadyDataBtnCtrl(false);
    fly->setBlockMoveOrderXOrYPrior(false);
    fly->setFlyDist(12.5);
    EXPECT_TRUE(flying->usePlatFly());
    EXPECT_EQ(flying->flyCutType(), 2);
    EXPECT_FALSE(flying->readyDataBtnCtrl());
    EXPECT_FALSE(flying->blockMoveOrderXOrYPrior());
    EXPECT_EQ(flying->flyDist(), 12.5);

    // Edits not yet taken by the back-ends do not count.
    CFly2DCutParaManager::instance()->setUsePlatFly(false);
    CFlyCutParaManager::instance()->setFlyDist(40);
    EXPECT_TRUE(flying->usePlatFly());
    EXPECT_EQ(flying->flyDist(), 12.5);
    fly2D->syncFromManager();
    fly->syncFromManager();
    EXPECT_FALSE(flying->usePlatFly());
    EXPECT_EQ(flying->flyDist(), 40.0);

    // The data state goes both ways; the entity check is the back-end's.
    flying->setDataReadySucceed(true);
    EXPECT_TRUE(fly2D->dataReady());
    EXPECT_TRUE(flying->dataReady());
    fly2D->setDataReadySucceed(false);
    EXPECT_FALSE(flying->dataReady());
    QString message;
    EXPECT_FALSE(flying->checkFlyData(KEntityHandle(new KEntityPoint(1, 1)), message));
    EXPECT_EQ(message, QStringLiteral("二维飞行不支持切割点类型数据！"));
    EXPECT_TRUE(flying->checkFlyData(KEntityHandle(new KEntityCircle(0, 0, 1, 0, false)), message));
}
