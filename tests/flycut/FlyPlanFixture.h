#pragma once

// One-axis flying planning on the simulated card: the card driver handed to
// the motion-control manager with the relative zero (100, 50), layer 1 at
// mark speed 100 mm/s, jump speed 1000 mm/s, no delays and one pass, and a
// fresh engine. Block and hole builders for the cases.

#include "tests/jobedit/BlockTestSupport.h"
#include "tests/jobedit/CoilProductionStandIn.h"
#include "tests/motion/CardFixture.h"

#include "flycut/CFlyScan.h"
#include "flycut/FlyCutPara.h"
#include "layers/CUserParaConfig.h"
#include "layers/LayerParameter.h"
#include "machineparams/CHardwareConfig.h"
#include "motion/CMotionControlManager.h"

#include <memory>

// Layer 1's element of a per-layer list.
template <class T>
void setLayerOne(QList<T> (LayerParameter::*get)() const, void (LayerParameter::*set)(const QList<T> &), T value)
{
    LayerParameter *layers = LayerParameter::instance();
    QList<T> list = (layers->*get)();
    while (list.size() < 16)
        list << T();
    list[1] = value;
    (layers->*set)(list);
}

class FlyPlanFixture : public CardFixture
{
protected:
    static constexpr double zeroX = 100;
    static constexpr double zeroY = 50;

    void SetUp() override
    {
        CardFixture::SetUp();
        ASSERT_TRUE(open());
        CMotionControlManager::instance()->setCard(&card);
        card.SetZero(zeroX, zeroY);
        setLayerOne(&LayerParameter::markSpeed, &LayerParameter::setMarkSpeed, 100);
        setLayerOne(&LayerParameter::jumpSpeed, &LayerParameter::setJumpSpeed, 1000.0);
        setDelays(0, 0, 0, 0, 0);
        setLayerOne(&LayerParameter::repeatCnt, &LayerParameter::setRepeatCnt, 1);
        setLayerOne(&LayerParameter::turnCnt, &LayerParameter::setTurnCnt, 1);
        FlyCutPara *fly = FlyCutPara::instance();
        fly->setFlyDist(10);
        fly->setFlyProcVelMaxX(150);
        fly->setFlyProcVelMaxY(120);
        fly->setFlyJumpVelX(300);
        fly->setFlyJumpVelY(250);
        fly->setGalvoFollowTimeUs(80);
        fly->setFlySegDrillTimeRest(0);
        fly->setUseTurnCnt(false);
        fly->setBlockMoveOrderXOrYPrior(true);
        scan = std::make_unique<CFlyScan>();
        scan->layerIndex = 1;
        scan->flyAlongX = true;
    }
    void TearDown() override
    {
        scan.reset();
        CMotionControlManager::instance()->setCard(nullptr);
        CardFixture::TearDown();
    }

    static void setDelays(int jump, int mark, int polygon, int laserOn, int laserOff)
    {
        setLayerOne(&LayerParameter::jumpDelay, &LayerParameter::setJumpDelay, jump);
        setLayerOne(&LayerParameter::markDelay, &LayerParameter::setMarkDelay, mark);
        setLayerOne(&LayerParameter::polygonDelay, &LayerParameter::setPolygonDelay, polygon);
        setLayerOne(&LayerParameter::laserOnDelay, &LayerParameter::setLaserOnDelay, laserOn);
        setLayerOne(&LayerParameter::laserOffDelay, &LayerParameter::setLaserOffDelay, laserOff);
    }
    static void setPasses(int repeats, int turns)
    {
        setLayerOne(&LayerParameter::repeatCnt, &LayerParameter::setRepeatCnt, repeats);
        setLayerOne(&LayerParameter::turnCnt, &LayerParameter::setTurnCnt, turns);
    }

    // A block of the given size and centre (job coordinates) holding entities.
    static KBlockRecordPtr block(double width, double height, double cx, double cy,
                                 const QList<KEntityHandle> &entities = {})
    {
        KBlockRecordPtr b(new KBlockRecord(width, height, cx, cy, 1, 1));
        b->entities = entities;
        return b;
    }
    // A hole of radius r; its sorting key is (x + r, y).
    static KEntityHandle hole(double x, double y, double r = 0.2) { return BlockTest::circle(x, y, r); }

    std::unique_ptr<CFlyScan> scan;
};
