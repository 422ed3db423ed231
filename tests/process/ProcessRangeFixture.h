#pragma once

#include "CutterFixture.h"

#include "machineparams/CGlobalParameter.h"
#include "machineparams/PlatformSettingParameter.h"

#include <QRectF>

// Platform 1 cuts in (0, 0)-(600, 400) with the relative zero at (100, 50):
// in drawing coordinates the range is (-100, -50)-(500, 350). Platform 2 cuts
// in (1000, 0)-(1600, 400); the cut-head offsets are zero.
class ProcessRangeFixture : public CutterFixture
{
protected:
    void SetUp() override
    {
        CutterFixture::SetUp();
        PlatformSettingParameter *p = PlatformSettingParameter::instance();
        p->setCutRangeLeft(0);
        p->setCutRangeRight(600);
        p->setCutRangeBottom(0);
        p->setCutRangeTop(400);
        p->setCutRangeLeft2(1000);
        p->setCutRangeRight2(1600);
        p->setCutRangeBottom2(0);
        p->setCutRangeTop2(400);
        p->setCutHeadOffsetX(0);
        p->setCutHeadOffsetY(0);
        p->setCutHeadExDistX(0);
        p->setPlatfromZeroIndex(0);
        manager->setRelZeroByCoord(100, 50);
    }
    void TearDown() override
    {
        CGlobalParameter::instance()->setMixCut(false);
        CutterFixture::TearDown();
    }
    // (Re)opens the card in a platform mode, the relative zero kept.
    void openCardKeepingZero(int mode)
    {
        openCard(mode);
        manager->setRelZeroByCoord(100, 50);
    }
    static QRectF box(double x1, double y1, double x2, double y2) { return QRectF(QPointF(x1, y1), QPointF(x2, y2)); }
};
