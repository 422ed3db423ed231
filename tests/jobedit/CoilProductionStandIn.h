/*
 * Hands the code under test coil settings that a test can change at any moment. The getters return
 * public members, which the test writes directly, while setUsedRunValues() carries values the
 * other way, from the cutter back to the test.
 */
#pragma once

// The coil production settings as a test sets them, plugged in where the
// program plugs in the coil back-end. Its values start as those of a fresh
// back-end; what the cutter reports it used is kept.

#include "jobedit/KCoilProduction.h"
#include "tests/layers/SeamStandIn.h"

#include <atomic>

class CoilProductionStandIn : public KCoilProduction
{
public:
    static CoilProductionStandIn &plugged() { return pluggedStandIn<CoilProductionStandIn, KCoilProduction>(); }

    int workMode() const override { return mode; }
    int multSectionCut() const override { return sections; }
    double currentSectionNo() const override { return section; }
    bool reduceExpand() const override { return scaling; }
    double reduceExpandX() const override { return scaleX; }
    double reduceExpandY() const override { return scaleY; }
    double reduceExpandX2() const override { return scaleX2; }
    double reduceExpandY2() const override { return scaleY2; }
    double cylinderOnDelay() const override { return cylinderOn; }
    double cylinderOffDelay() const override { return cylinderOff; }
    int smallDrillRepeatCountPlus() const override { return fewerForTiny; }
    bool useLayerPara() const override { return layerValues; }
    int repeatCnt() const override { return repeats; }
    int turnCnt() const override { return turns; }
    double markSpeed() const override { return speed; }
    void setUsedRunValues(int repeatCnt, int turnCnt, int markSpeed) override
    {
        // The three values are stored one after another, not as a unit, so another thread may see
        // a new repeat count beside an old turn count.
        usedRepeatCnt = repeatCnt;
        usedTurnCnt = turnCnt;
        usedMarkSpeed = markSpeed;
    }

    // Atomic, so that a test can change a setting while another thread reads it.
    std::atomic<int> mode{0};
    std::atomic<int> sections{0};
    std::atomic<double> section{0.0};
    std::atomic<bool> scaling{false};
    std::atomic<double> scaleX{0.0};
    std::atomic<double> scaleY{0.0};
    std::atomic<double> scaleX2{0.0};
    std::atomic<double> scaleY2{0.0};
    std::atomic<double> cylinderOn{300.0};
    std::atomic<double> cylinderOff{300.0};
    std::atomic<int> fewerForTiny{0};
    std::atomic<bool> layerValues{false};
    std::atomic<int> repeats{1};
    std::atomic<int> turns{1};
    std::atomic<double> speed{1000.0};
    // These start at 0, unlike the 1, 1 and 1000 of the settings, so a test can tell that nothing
    // was reported yet.
    std::atomic<int> usedRepeatCnt{0};
    std::atomic<int> usedTurnCnt{0};
    std::atomic<int> usedMarkSpeed{0};
};
