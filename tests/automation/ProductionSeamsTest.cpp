// What the layers below read of the coil and two-platform productions
// through their seams: the values the back-ends hold, at the moment they ask
// (an edit in a parameter manager counts only once the back-end has taken
// it), and the run values the cutter reports into the coil back-end.

#include "automation/CapPara.h"
#include "automation/DualPlatAutoProcess.h"
#include "jobedit/KCoilProduction.h"
#include "machineparams/CDualPlatformParaManager.h"
#include "machineparams/CapParaManager.h"
#include "process/KTwoPlatformProduction.h"

#include <gtest/gtest.h>

// Values go in through the back-end's own setters and come out through the coil interface. The
// four reduceExpand factors and the two cylinder delays all differ, so a getter wired to its
// neighbour's value fails its row.
TEST(ProductionSeams, CoilValuesAreTheBackEndsAsItHoldsThem)
{
    KCoilProduction *coil = KCoilProduction::current();
    // The comparison is by address: current() must be another object than the fallback. The ASSERT
    // ends the test here, since every later read would otherwise question the fallback instead of
    // the back-end.
    ASSERT_NE(coil, &KCoilProduction::safeAnswer()) << "the program's coil production is plugged in";
    CapPara *cap = CapPara::instance();
    cap->setWorkMode(2);
    cap->setMultSectionCut(3);
    cap->currentSectionNo = 1;
    cap->setReduceExpand(true);
    cap->setReduceExpandX(0.001);
    cap->setReduceExpandY(0.002);
    cap->setReduceExpandX2(0.003);
    cap->setReduceExpandY2(0.004);
    cap->setCylinderOnDelay(150);
    cap->setCylinderOffDelay(250);
    cap->setSmallDrillRepeatCountPlus(2);
    cap->setUseLayerPara(true);
    cap->setRepeatCnt(4);
    cap->setTurnCnt(5);
    cap->setMarkSpeed(600.5);
    // The getters run while this array is filled, so every setter has to come before it. Ints and
    // bools are widened to double to share one table; true reads as 1.
    const struct
    {
        const char *name;
        double read;
        double expected;
    } rows[] = {
        {"workMode", double(coil->workMode()), 2},
        {"multSectionCut", double(coil->multSectionCut()), 3},
        {"currentSectionNo", coil->currentSectionNo(), 1},
        {"reduceExpand", double(coil->reduceExpand()), 1},
        {"reduceExpandX", coil->reduceExpandX(), 0.001},
        {"reduceExpandY", coil->reduceExpandY(), 0.002},
        {"reduceExpandX2", coil->reduceExpandX2(), 0.003},
        {"reduceExpandY2", coil->reduceExpandY2(), 0.004},
        {"cylinderOnDelay", coil->cylinderOnDelay(), 150},
        {"cylinderOffDelay", coil->cylinderOffDelay(), 250},
        {"smallDrillRepeatCountPlus", double(coil->smallDrillRepeatCountPlus()), 2},
        {"useLayerPara", double(coil->useLayerPara()), 1},
        {"repeatCnt", double(coil->repeatCnt()), 4},
        {"turnCnt", double(coil->turnCnt()), 5},
        {"markSpeed", coil->markSpeed(), 600.5},
    };
    for (const auto &row : rows)
        EXPECT_EQ(row.read, row.expected) << row.name;

    CapParaManager::instance()->setWorkMode(1);
    EXPECT_EQ(coil->workMode(), 2) << "an edit not yet taken";
    // The sync pulls the manager's values over those set directly on the back-end, so the table
    // above has to be checked before it. workMode goes from 2 to 1 only here.
    cap->syncFromParaManager();
    EXPECT_EQ(coil->workMode(), 1);

    // The opposite direction: the arguments land as repeat count, turn count and mark speed, and
    // three different numbers expose a swapped order.
    coil->setUsedRunValues(7, 8, 900);
    EXPECT_EQ(cap->usedRepeatCnt, 7);
    EXPECT_EQ(cap->usedTurnCnt, 8);
    EXPECT_EQ(cap->usedMarkSpeed, 900);
}

TEST(ProductionSeams, TwoPlatformValuesAreTheProductionsAsItHoldsThem)
{
    KTwoPlatformProduction *production = KTwoPlatformProduction::current();
    ASSERT_NE(production, &KTwoPlatformProduction::safeAnswer()) << "the program's production is plugged in";
    DualPlatAutoProcess *dual = DualPlatAutoProcess::instance();
    // Three different values, so a getter that answers with another one's field is noticed.
    dual->setNumberX(2);
    dual->setNumberY(3);
    dual->setCurrentIndex(4);
    EXPECT_EQ(production->numberX(), 2);
    EXPECT_EQ(production->numberY(), 3);
    EXPECT_EQ(production->currentIndex(), 4);
    EXPECT_FALSE(production->isRunning());

    // No sync follows, so the manager singleton leaves this test with 5 while the production still
    // holds 2. A later test in the same process must set the values it depends on.
    CDualPlatformParaManager::instance()->setNumberX(5);
    EXPECT_EQ(production->numberX(), 2) << "an edit not yet taken";
}
