// The coil, two-platform and flying-cut groups: their managers' property
// tables. What a load and a save do with the back-ends above lies with the
// tests of those back-ends.

#include "machineparams/CDualPlatformParaManager.h"
#include "machineparams/CFly2DCutParaManager.h"
#include "machineparams/CFlyCutParaManager.h"
#include "machineparams/CapParaManager.h"

#include "ParamTestSupport.h"
#include "VarnokTest.h"

#include <gtest/gtest.h>

namespace {

// Rows follow the order in which the class declares its properties, because the check compares by
// index: a property moved or inserted in the manager needs its row moved or inserted at the same
// place. The newline after the opening parenthesis gives an empty part, which the split skips. The
// row "coilWidth double 0" demands a writable double at index 0 that starts at 0 and notifies
// through coilWidthChanged().
const char *const kCapManagerTable = R"(
coilWidth double 0
coilDistance double 0
cylinderOffDelay double 300
cylinderOnDelay double 300
backMargin double 0
frontMargin double 0
rotate bool false
pullOutMatrial bool false
knifeDownDelay double 300
knifeUpDelay double 300
blowAirDelay double 300
knifeLast bool false
coilToCoil bool false
useOffset bool false
detectKnife bool false
useLayerPara bool false
useSplitCompositionLaserCheck bool false
markSpeed double 1000
turnCnt int 1
repeatCnt int 1
reduceExpand bool false
reduceExpandX double 0
reduceExpandY double 0
reduceExpandX2 double 0
reduceExpandY2 double 0
smallDrillRepeatCountPlus int 0
smallDrillSize double 0.5
useFinishCountPause bool false
finishCountPause int 0
finishFilePause bool false
capCutOnePause bool false
workMode int 0
knifeLastMatrialMode bool false
useOrdinateCut bool false
multSectionCut int 0
fillTypeLength int 0
markCountType int 0
sectionLen double 0
markWidthOffset double 0
markWidthOffset2 double 0
markCircleDistance double 1
markThreeOffset double 100
markUseFill bool false
fillDistance double 0.01
createRepeatCount double 1
firstZeroX double 0
firstZeroY double 0
secondZeroX double 0
secondZeroY double 0
distance double 200
distance2 double 200
processCount int 0
processCountResidue int 0
)";

// A bool row is compared with the exact text "true", so any other spelling, "True" included, would
// count as false. Here only useArrayLocator starts out true.
const char *const kDualManagerTable = R"(
numberX int 1
numberY int 1
offsetX double 0
offsetY double 0
locPosAbsX1 double 0
locPosAbsY1 double 0
locPosAbsX2 double 0
locPosAbsY2 double 0
unLoadPosAbsX1 double 0
unLoadPosAbsY1 double 0
unLoadPosAbsX2 double 0
unLoadPosAbsY2 double 0
loadPosAbsX1 double 0
loadPosAbsY1 double 0
loadPosAbsX2 double 0
loadPosAbsY2 double 0
plat1ProcessCount int 0
plat2ProcessCount int 0
testMode bool false
usePLC bool false
useDoubleFiles bool false
useArrayLocator bool true
doubleOpticalGrating bool false
platUnloadOpticalGratingUseless bool false
)";

// Doubles are compared exactly, without a tolerance: "0.2" is parsed to the nearest double, which
// is also what a literal 0.2 gives.
const char *const kFly2DManagerTable = R"(
flyProcDesVel double 200
flyMaxInterpAcc double 2000
scannerSize double 45
blockSize double 50
galvoFollowTimeUs int 100
fillDist double 0.2
fillLength double 1
writeDebugData bool false
flyScanWorkMode int 0
usePlatFly bool false
multiLayerSyncPlan bool false
flyCutType int 0
flyJumpDesVel double 100
flyPathType int 1
)";

// galvoFollowTimeUs is also a row of the table above; each manager has its own property, so a
// changed default must be edited in the table of the class concerned.
const char *const kFlyCutManagerTable = R"(
flyDist double 10
flyProcVelMaxX double 150
flyProcVelMaxY double 150
flyJumpVelX double 150
flyJumpVelY double 150
galvoFollowTimeUs int 100
flySegDrillTimeRest double 0
useSpotMoveFly bool false
blockMoveOrderXOrYPrior bool true
useTurnCnt bool false
mainBowBandLen double 3
minorBowBandLen double 3
flyVelCompThreshold double 0
flyVelCompFactor double 1
flyAccVelAreaDistX double 2
flyDecVelAreaDistX double 0
flyAccVelAreaDistY double 2
flyDecVelAreaDistY double 0
)";

} // namespace

TEST(ProductionGroups, ManagerTables)
{
    // Local objects rather than the shared instances, so the initial values are read before any
    // load or setter has touched them.
    CapParaManager cap;
    CDualPlatformParaManager dual;
    CFly2DCutParaManager fly2D; // the galvo defaults: a field of 50
    CFlyCutParaManager flyCut;
    // A wrong property count ends only the name and type comparison; the defaults are still
    // compared, and so are the remaining tables.
    ParamTest::expectPropertyTable(cap, QString::fromLatin1(kCapManagerTable));
    ParamTest::expectPropertyTable(dual, QString::fromLatin1(kDualManagerTable));
    ParamTest::expectPropertyTable(fly2D, QString::fromLatin1(kFly2DManagerTable));
    ParamTest::expectPropertyTable(flyCut, QString::fromLatin1(kFlyCutManagerTable));
    // Two calls must return the same pointer; an instance() that built a new object each time
    // would fail here.
    EXPECT_EQ(CapParaManager::instance(), CapParaManager::instance());
    EXPECT_EQ(CFlyCutParaManager::instance(), CFlyCutParaManager::instance());
}
