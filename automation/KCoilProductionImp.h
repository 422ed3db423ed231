#pragma once

#include "jobedit/KCoilProduction.h"

// The coil production settings as the layers below read them: each value is
// read from the coil back-end (CapPara) when it is asked for, and the run
// values the cutter used go into it.
class KCoilProductionImp : public KCoilProduction
{
public:
    // Plugs it in as the coil production of the layers below. Idempotent.
    static void connectSeams();

    int workMode() const override;
    int multSectionCut() const override;
    double currentSectionNo() const override;
    bool reduceExpand() const override;
    double reduceExpandX() const override;
    double reduceExpandY() const override;
    double reduceExpandX2() const override;
    double reduceExpandY2() const override;
    double cylinderOnDelay() const override;
    double cylinderOffDelay() const override;
    int smallDrillRepeatCountPlus() const override;
    bool useLayerPara() const override;
    int repeatCnt() const override;
    int turnCnt() const override;
    double markSpeed() const override;
    void setUsedRunValues(int repeatCnt, int turnCnt, int markSpeed) override;
};
