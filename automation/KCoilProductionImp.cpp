/*
 * Answers the coil production settings by asking CapPara::instance() anew at each call. Nothing is
 * cached here, so a value changed in CapPara shows at the next read. Data goes the other way only
 * through setUsedRunValues().
 */
#include "automation/KCoilProductionImp.h"

#include "automation/CapPara.h"

void KCoilProductionImp::connectSeams()
{
    plug<KCoilProductionImp>();
}

int KCoilProductionImp::workMode() const
{
    return CapPara::instance()->workMode();
}

int KCoilProductionImp::multSectionCut() const
{
    return CapPara::instance()->multSectionCut();
}

double KCoilProductionImp::currentSectionNo() const
{
    // Read straight from a data member, where the other settings go through a getter.
    return CapPara::instance()->currentSectionNo;
}

bool KCoilProductionImp::reduceExpand() const
{
    return CapPara::instance()->reduceExpand();
}

double KCoilProductionImp::reduceExpandX() const
{
    return CapPara::instance()->reduceExpandX();
}

double KCoilProductionImp::reduceExpandY() const
{
    return CapPara::instance()->reduceExpandY();
}

double KCoilProductionImp::reduceExpandX2() const
{
    return CapPara::instance()->reduceExpandX2();
}

double KCoilProductionImp::reduceExpandY2() const
{
    return CapPara::instance()->reduceExpandY2();
}

double KCoilProductionImp::cylinderOnDelay() const
{
    return CapPara::instance()->cylinderOnDelay();
}

double KCoilProductionImp::cylinderOffDelay() const
{
    return CapPara::instance()->cylinderOffDelay();
}

int KCoilProductionImp::smallDrillRepeatCountPlus() const
{
    return CapPara::instance()->smallDrillRepeatCountPlus();
}

bool KCoilProductionImp::useLayerPara() const
{
    return CapPara::instance()->useLayerPara();
}

int KCoilProductionImp::repeatCnt() const
{
    return CapPara::instance()->repeatCnt();
}

int KCoilProductionImp::turnCnt() const
{
    return CapPara::instance()->turnCnt();
}

double KCoilProductionImp::markSpeed() const
{
    return CapPara::instance()->markSpeed();
}

void KCoilProductionImp::setUsedRunValues(int repeatCnt, int turnCnt, int markSpeed)
{
    CapPara *cap = CapPara::instance();
    cap->usedRepeatCnt = repeatCnt;
    cap->usedTurnCnt = turnCnt;
    cap->usedMarkSpeed = markSpeed;
}
