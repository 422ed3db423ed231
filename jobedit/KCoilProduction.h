#pragma once

#include "common/KSeam.h"

// The coil production settings as job editing, the run and mark locating
// read them: the saved values the coil back-end holds after a load or a
// save (read at the moment they are asked for; an edit not yet saved does
// not count), the section being cut, and what the cutter last used, which
// the production rows show. Coil production plugs itself in at start-up.
// While nothing is plugged in there is no coil mode: the values of a fresh
// back-end (work mode 0, no sections, no scaling, one repeat and one turn at
// 1000 mm/s, cylinder delays of 300 ms) and nothing to record.
class KCoilProduction : public KSeam<KCoilProduction>
{
public:
    virtual ~KCoilProduction();

    // The heads at work: 0 head 1, 1 head 2, 2 both (the dual-head mode).
    virtual int workMode() const = 0;
    // A job cut in several sections; 0 none.
    virtual int multSectionCut() const = 0;
    // The section being cut, counted from 0.
    virtual double currentSectionNo() const = 0;
    // The platforms' scale corrections (fractions), when reduceExpand is on.
    virtual bool reduceExpand() const = 0;
    virtual double reduceExpandX() const = 0;
    virtual double reduceExpandY() const = 0;
    virtual double reduceExpandX2() const = 0;
    virtual double reduceExpandY2() const = 0;
    // The vacuum cylinder's delays, ms.
    virtual double cylinderOnDelay() const = 0;
    virtual double cylinderOffDelay() const = 0;
    // Passes fewer for tiny holes.
    virtual int smallDrillRepeatCountPlus() const = 0;
    // The layers' own repeat, turn and speed instead of the three below.
    virtual bool useLayerPara() const = 0;
    virtual int repeatCnt() const = 0;
    virtual int turnCnt() const = 0;
    virtual double markSpeed() const = 0;
    // What the cutter used for a layer in coil production (speed in whole mm/s).
    virtual void setUsedRunValues(int repeatCnt, int turnCnt, int markSpeed) = 0;

    // What serves while nothing is plugged in (see above).
    static KCoilProduction &safeAnswer();
};
