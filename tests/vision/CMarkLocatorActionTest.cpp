/*
 * Checks how a mark locator fits drawn mark positions to found ones, and how the fitted modules
 * then map cutting points. Most tests build a MarkModule from theory points and a known
 * QTransform, solve it into one of its transform slots, put it into the locator's module list,
 * raise the located flag by hand and compare mapped points with the known movement. A solve alone
 * maps nothing: flag, list entry and solved slot must all belong to the platform in use. Later
 * tests cover two cutting heads sharing one card zero, and the limit checks that read stored
 * results. Settings and platform come from singletons, so they sit outside the fixture.
 */
#include "tests/process/CutterFixture.h"
#include "FoundModules.h"

#include "layers/CUserParaConfig.h"
#include "machineparams/CGlobalParameter.h"
#include "machineparams/CHardwareConfig.h"
#include "machineparams/PlatformSettingParameter.h"
#include "process/KCutter.h"
#include "tests/jobedit/CoilProductionStandIn.h"
#include "tests/process/TwoPlatformStandIn.h"
#include "tests/support/VarnokTest.h"
#include "vision/CMarkLocatorAction.h"

#include <QSignalSpy>
#include <QTransform>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace {

// Order matters: bottom left, bottom right, top left, top right. The sides differ, 100 by 80, so a
// swap of X and Y cannot pass unnoticed.
const std::vector<QPointF> kSquare = {QPointF(0, 0), QPointF(100, 0), QPointF(0, 80), QPointF(100, 80)};

// Translation, then rotation (degrees), then uniform scale, as the tests write it.
QTransform moved(double dx, double dy, double degrees = 0.0, double scale = 1.0)
{
    // QTransform puts each new step in front of the earlier ones, so a point is scaled first, then
    // turned, then shifted. For example moved(1, 2, 90) turns (10, 0) into (0, 10) and then shifts
    // it to (1, 12).
    QTransform t;
    t.translate(dx, dy);
    t.rotate(degrees);
    t.scale(scale, scale);
    return t;
}

// A module located on platform 1 through the real solve.
MarkModule locatedModule(CMarkLocatorAction &locator, int moduleNo, const QTransform &actual)
{
    MarkModule module = makeModule(moduleNo, kSquare, actual);
    // EXPECT is used because an ASSERT cannot stand in a function that returns a value. The solve
    // fills slot 0, but the locator's located flag stays as it was; the caller has to raise it.
    EXPECT_TRUE(locator.calcModuleTransform(module, module.transforms[0]));
    return module;
}

// The outcome of one mapping, kept together so that a test can check the flag and the coordinates
// of the same call. When ok is false the tests expect x and y to be the input point, not zero.
struct Mapped
{
    bool ok;
    double x;
    double y;
};

Mapped applyModule(const CMarkLocatorAction &locator, double x, double y, int moduleNo)
{
    // Starting from zero makes the pass-through visible: after a refused mapping of (10, 20) the
    // outputs must have been written with 10 and 20.
    Mapped m {false, 0, 0};
    m.ok = locator.applyModuleTransform(x, y, m.x, m.y, moduleNo);
    return m;
}

} // namespace

class CMarkLocatorActionTest : public ::testing::Test
{
protected:
    void SetUp() override { KCutter::instance(); }
    // GoogleTest builds a new fixture for each test, so the module list, the located flags and the
    // last results start afresh here.
    CMarkLocatorAction locator;
    // Collects the message boxes of the whole test, so counts add up across several solves in one
    // body.
    VarnokTest::ScriptedDialogs dialogs;
};

// A missing corner is worked out from the two ends of the longest side minus the remaining mark.
// Here that is (100, 0) + (0, 50) - (0, 0) = (100, 50), and the actual corner follows the same
// shift to (103, 54). The solve fills entry 3 but leaves markCount at 3.
TEST_F(CMarkLocatorActionTest, ThreeMarksGetTheFourthCornerAndKeepTheirCount)
{
    MarkModule module = makeModule(1, {QPointF(0, 0), QPointF(100, 0), QPointF(0, 50)}, moved(3, 4));
    ASSERT_TRUE(locator.calcModuleTransform(module, module.transforms[0]));
    EXPECT_EQ(module.markCount, 3);
    EXPECT_DOUBLE_EQ(module.marks[3].theoryX, 100.0);
    EXPECT_DOUBLE_EQ(module.marks[3].theoryY, 50.0);
    EXPECT_DOUBLE_EQ(module.marks[3].actualX, 103.0);
    EXPECT_DOUBLE_EQ(module.marks[3].actualY, 54.0);
    EXPECT_EQ(module.status, "[Y]");

    // The corner opposite the longest side, whichever side that is.
    MarkModule other = makeModule(2, {QPointF(0, 50), QPointF(100, 50), QPointF(100, 0)}, QTransform());
    // Called directly, the completion does raise the count to 4, unlike the solve above. The
    // longest side now runs from (0, 50) to (100, 0), which gives (0 + 100 - 100, 50 + 0 - 50) =
    // (0, 0).
    CMarkLocatorAction::completeFourthMark(other);
    EXPECT_EQ(other.markCount, 4);
    EXPECT_DOUBLE_EQ(other.marks[3].theoryX, 0.0);
    EXPECT_DOUBLE_EQ(other.marks[3].theoryY, 0.0);

    MarkModule four = makeModule(3, kSquare, QTransform());
    four.marks[3].theoryX = 7.0;
    CMarkLocatorAction::completeFourthMark(four);
    EXPECT_EQ(four.marks[3].theoryX, 7.0); // only a module of three is completed
}

TEST_F(CMarkLocatorActionTest, OrderCornersTable)
{
    // One row: four points in any order and, for each corner, the index of the point expected
    // there.
    struct Case
    {
        std::vector<QPointF> points;
        int bottomLeft, topLeft, bottomRight, topRight;
    };
    // The fallback order 0, 2, 1, 3 for bottom left, top left, bottom right, top right is the
    // order in which kSquare lists its marks. In the turned row the two smallest X values, points
    // 1 and 2, form the left side, and the lower Y of each pair is the bottom.
    const Case cases[] = {
        {{{0, 0}, {10, 0}, {0, 10}, {10, 10}}, 0, 2, 1, 3},
        {{{10, 10}, {0, 10}, {10, 0}, {0, 0}}, 3, 1, 2, 0},
        {{{0, 0}, {5, 0}, {10, 0}, {0, 10}}, 0, 2, 1, 3},      // both right points at one y: fallback
        {{{10, 2}, {0, 1}, {1, 11}, {11, 12}}, 1, 2, 0, 3},    // a slightly turned rectangle
        {{{3, 3}, {3, 3}, {3, 3}, {3, 3}}, 0, 2, 1, 3},        // all on one spot
    };
    for (const Case &c : cases) {
        // No valid index is -1, so an output that was never written fails the comparison.
        int bl = -1, tl = -1, br = -1, tr = -1;
        // Only a bare pointer is passed, without a count, so each row has to hold four points.
        CMarkLocatorAction::orderCorners(c.points.data(), bl, tl, br, tr);
        EXPECT_EQ(bl, c.bottomLeft);
        EXPECT_EQ(tl, c.topLeft);
        EXPECT_EQ(br, c.bottomRight);
        EXPECT_EQ(tr, c.topRight);
    }
}

// Two kinds of failure are kept apart. An unrecognised mark stops the solve before it starts, so
// an earlier status such as "[Y]" survives; a solve that was tried and failed resets the status to
// "[N]".
TEST_F(CMarkLocatorActionTest, SolveFailuresWarnAndLeaveTheModuleUnlocated)
{
    MarkModule unrecognised = makeModule(7, kSquare, moved(1, 1));
    unrecognised.recognized[2] = false;
    unrecognised.status = QStringLiteral("[Y]");
    EXPECT_FALSE(locator.calcModuleTransform(unrecognised, unrecognised.transforms[0]));
    EXPECT_EQ(unrecognised.status, "[Y]");
    // ASSERT rather than EXPECT, because last() on an empty list is not allowed.
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().last().text, "模块7中Mark点未识别完成,不能计算识别结果!");
    EXPECT_FALSE(unrecognised.transforms[0].hasSolution());

    // Marks on one line leave the stretch across that line undetermined, so no transform can be
    // fitted.
    MarkModule collinear = makeModule(4, {QPointF(0, 0), QPointF(10, 0), QPointF(20, 0), QPointF(30, 0)}, moved(1, 1));
    collinear.status = QStringLiteral("[Y]");
    EXPECT_FALSE(locator.calcModuleTransform(collinear, collinear.transforms[0]));
    EXPECT_EQ(collinear.transforms[0].status, MarkTransformContext::StatusCollinear);
    EXPECT_EQ(collinear.status, "[N]");
    EXPECT_EQ(dialogs.messages().last().text, "三点共线");

    // Located as a run would mark it, the module still maps nothing.
    locator.modules = {collinear};
    // The flag and the module number are both right here, so the refusal can only come from the
    // transform slot without a solution. The point (5, 6) then comes back unchanged.
    locator.locatedPlatform1 = true;
    const Mapped m = applyModule(locator, 5, 6, 4);
    EXPECT_FALSE(m.ok);
    EXPECT_EQ(m.x, 5.0);
    EXPECT_EQ(m.y, 6.0);

    MarkModule crowded = makeModule(5, kSquare, QTransform());
    crowded.markCount = 5000; // a damaged count never reads past the record
    // All marks count as recognised, so the solve gets past that check and has to stop on the
    // count itself.
    crowded.recognized.fill(true);
    crowded.status = QStringLiteral("[Y]");
    EXPECT_FALSE(locator.calcModuleTransform(crowded, crowded.transforms[0]));
    EXPECT_EQ(crowded.status, "[N]");
    EXPECT_EQ(dialogs.messages().last().text, "数据太多");
}

TEST_F(CMarkLocatorActionTest, ExpansionForcesTheBadStatus)
{
    // The limit is in percent. A scale of 1.01 is an expansion of 1 %, above 0.5, so the module is
    // marked "[B]" although the solve itself succeeds and returns true.
    CGlobalParameter::instance()->setMaxPermitScale(0.5);
    MarkModule module = makeModule(1, kSquare, moved(0, 0, 0, 1.01));
    ASSERT_TRUE(locator.calcModuleTransform(module, module.transforms[0]));
    EXPECT_EQ(module.status, "[B]");
}

TEST_F(CMarkLocatorActionTest, CornerMethodResults)
{
    // A marker text that no solve in this test would produce. Still finding it at the end proves
    // that four marks on platform 1 leave the expansion texts alone.
    locator.setExpansionX(QStringLiteral("9.999"));
    MarkModule identity = makeModule(1, kSquare, QTransform());
    ASSERT_TRUE(locator.calcModuleTransform(identity, identity.transforms[0]));
    EXPECT_NEAR(identity.results[0].maxExpansion, 0.0, 1e-9);
    EXPECT_NEAR(identity.results[0].angle, 0.0, 1e-9);

    // Scaled by 1.01 about (20, 30), then turned by 2 degrees.
    QTransform actual;
    // Read from the last call to the first: the point (20, 30) is moved to the origin, scaled,
    // turned and moved back, so it stays in place. The drawn origin does not: it lands at about
    // (0.870, -0.987), which is the offset checked below.
    actual.translate(20, 30);
    actual.rotate(2);
    actual.scale(1.01, 1.01);
    actual.translate(-20, -30);
    MarkModule scaled = makeModule(2, kSquare, actual);
    ASSERT_TRUE(locator.calcModuleTransform(scaled, scaled.transforms[0]));
    const ModuleResult &r = scaled.results[0];
    // Two units are in use: the expansion values are percent, so 1.01 gives 1.0, while the
    // expansion ratios are plain fractions, 0.01 for the same module.
    EXPECT_NEAR(locator.lastExpansionX, 1.0, 1e-9);
    EXPECT_NEAR(locator.lastExpansionY, 1.0, 1e-9);
    EXPECT_NEAR(r.maxExpansion, 1.0, 1e-9);
    EXPECT_NEAR(r.moduleScaleValue, 1.0, 1e-9);
    EXPECT_NEAR(r.expansionRatioX, 0.01, 1e-11);
    EXPECT_NEAR(r.angle, 2.0, 1e-9); // degrees
    EXPECT_NEAR(locator.lastAngle, 2.0, 1e-9);
    const QPointF origin = actual.map(QPointF(0, 0));
    // The offset is the place where the drawn point (0, 0) ends up, not the shift of the centre of
    // scaling, which is zero here.
    EXPECT_NEAR(r.offsetX, origin.x(), 1e-9);
    EXPECT_NEAR(r.offsetY, origin.y(), 1e-9);
    EXPECT_NEAR(r.originX, origin.x(), 1e-9);
    EXPECT_NEAR(locator.markOffset.y(), origin.y(), 1e-9);
    EXPECT_EQ(locator.expansionX(), "9.999"); // only the unit square writes the texts
}

TEST_F(CMarkLocatorActionTest, UnitSquareMethodStoresDegrees)
{
    QSignalSpy changed(&locator, &CMarkLocatorAction::expansionXChanged);
    // Five marks: stretched 2 % in X, shrunk 1 % in Y.
    QTransform stretch;
    stretch.translate(5, -3);
    stretch.scale(1.02, 0.99);
    MarkModule five = makeModule(1, {QPointF(0, 0), QPointF(100, 0), QPointF(0, 80), QPointF(100, 80), QPointF(50, 40)},
                                 stretch);
    ASSERT_TRUE(locator.calcModuleTransform(five, five.transforms[0]));
    // The texts are percent with three decimals and keep their sign: 1.02 becomes "2.000" and 0.99
    // becomes "-1.000".
    EXPECT_EQ(locator.expansionX(), "2.000");
    EXPECT_EQ(locator.expansionY(), "-1.000");
    EXPECT_EQ(changed.count(), 1);
    // The larger expansion wins: 2 in X against -1 in Y.
    EXPECT_NEAR(five.results[0].maxExpansion, 2.0, 1e-9);
    EXPECT_NEAR(five.results[0].expansionRatioY, -0.01, 1e-11);
    EXPECT_NEAR(five.results[0].originX, 5.0, 1e-9);
    // This value stays at its start of zero here; the four-mark solve on platform 1 is the one
    // that sets it.
    EXPECT_EQ(five.results[0].moduleScaleValue, 0.0);

    // Found where drawn: no expansion, no turn.
    MarkModule still = makeModule(3, {QPointF(0, 0), QPointF(100, 0), QPointF(0, 80), QPointF(100, 80), QPointF(50, 40)},
                                  QTransform());
    ASSERT_TRUE(locator.calcModuleTransform(still, still.transforms[0]));
    // The same locator still showed "2.000" from the solve before, so a solve without expansion
    // has to overwrite the texts rather than skip them.
    EXPECT_EQ(locator.expansionX(), "0.000");
    EXPECT_EQ(locator.expansionY(), "0.000");
    EXPECT_NEAR(still.results[0].angle, 0.0, 1e-12);

    // Two marks: a rigid move turned by 10 degrees, kept in degrees.
    MarkModule two = makeModule(2, {QPointF(0, 0), QPointF(100, 0)}, moved(1, 2, 10));
    ASSERT_TRUE(locator.calcModuleTransform(two, two.transforms[0]));
    // In radians the same turn would be about 0.175, so this check settles the unit of the stored
    // angle.
    EXPECT_NEAR(two.results[0].angle, 10.0, 1e-9);
    EXPECT_NEAR(locator.lastAngle, 10.0, 1e-9);
    EXPECT_EQ(locator.expansionX(), "0.000");
}

// Index 0 of the results belongs to platform 1 and index 1 to platform 2. The caller picks the
// transform slot, but the result slot follows the platform being located, so the two have to
// agree.
TEST_F(CMarkLocatorActionTest, ResultsGoToThePlatformBeingLocated)
{
    KCutter::instance()->switchPlatform(2);
    EXPECT_EQ(CMarkLocatorAction::currentPlatform(), 2);
    MarkModule module = makeModule(1, kSquare, moved(0, 0, 0, 1.01));
    ASSERT_TRUE(locator.calcModuleTransform(module, module.transforms[1]));
    EXPECT_NEAR(module.results[1].maxExpansion, 1.0, 1e-9);
    EXPECT_EQ(module.results[0].maxExpansion, 0.0);
    EXPECT_EQ(module.results[1].moduleScaleValue, 0.0); // platform 1 only

    // The running two-platform production with a camera axis locates the
    // mark-locating platform instead.
    CUserParaConfig::instance()->setUseAutoProcess(true);
    CHardwareConfig::instance()->setHaveCCDAxis(true);
    KCutter::instance()->switchMarkLocPlatform(1);
    // Automatic processing and the camera axis are not enough: while no production runs, the
    // cutter's own platform 2 is still the answer although marks are to be located on platform 1.
    EXPECT_EQ(CMarkLocatorAction::currentPlatform(), 2);
    TwoPlatformStandIn &dual = TwoPlatformStandIn::plugged();
    dual.running = true;
    EXPECT_EQ(CMarkLocatorAction::currentPlatform(), 1);
    locator.locatedPlatform1 = true;
    // Only platform 1 is flagged. Passing true asks about the platform whose marks are being
    // located, here 1; passing false does not find that flag, since the cutter stands on platform
    // 2.
    EXPECT_TRUE(locator.isLocated(true));
    EXPECT_FALSE(locator.isLocated(false));
    dual.running = false;
}

TEST_F(CMarkLocatorActionTest, ModuleMappingTable)
{
    // Both modules are solved while no platform is flagged, which shows that solving and releasing
    // the results for mapping are separate steps.
    locator.modules = {locatedModule(locator, 1, moved(3, 4, 30, 1.001)), locatedModule(locator, 2, moved(-1, 5))};
    const QTransform first = moved(3, 4, 30, 1.001);

    Mapped m = applyModule(locator, 10, 20, 1);
    EXPECT_FALSE(m.ok); // nothing located yet
    EXPECT_EQ(m.x, 10.0);

    locator.locatedPlatform1 = true;
    m = applyModule(locator, 10, 20, 1);
    EXPECT_TRUE(m.ok);
    // By hand: (10, 20) scaled by 1.001 is (10.01, 20.02), turned by 30 degrees about (-1.341,
    // 22.343), and shifted by (3, 4) about (1.659, 26.343).
    EXPECT_NEAR(m.x, first.map(QPointF(10, 20)).x(), 1e-9);
    EXPECT_NEAR(m.y, first.map(QPointF(10, 20)).y(), 1e-9);
    m = applyModule(locator, 10, 20, 2);
    EXPECT_NEAR(m.x, 9.0, 1e-9);
    EXPECT_NEAR(m.y, 25.0, 1e-9);
    // Module 9 is not in the list, so the mapping refuses it and hands the input back.
    m = applyModule(locator, 10, 20, 9);
    EXPECT_FALSE(m.ok);
    EXPECT_EQ(m.y, 20.0);

    KCutter::instance()->switchPlatform(2); // platform 2 is not located
    EXPECT_FALSE(applyModule(locator, 10, 20, 1).ok);
    locator.locatedPlatform2 = true; // but its contexts hold no solve
    m = applyModule(locator, 10, 20, 1);
    EXPECT_FALSE(m.ok);
    EXPECT_EQ(m.x, 10.0);
    KCutter::instance()->switchPlatform(1);

    // Synchronous locate-cut: the first module's offset and rotation for all.
    CGlobalParameter::instance()->setSyncLocatorCut(true);
    // The synchronous mode reads the stored result instead of the transform, so writing it by hand
    // changes the mapping. (10, 0) turned by 90 degrees is (0, 10), and the offset (1, 2) makes it
    // (1, 12). Module 2 gets the same point although its own solve would give (9, 5).
    locator.modules[0].results[0].angle = 90.0;
    locator.modules[0].results[0].offsetX = 1.0;
    locator.modules[0].results[0].offsetY = 2.0;
    for (int moduleNo : {1, 2}) {
        m = applyModule(locator, 10, 0, moduleNo);
        EXPECT_TRUE(m.ok);
        EXPECT_NEAR(m.x, 1.0, 1e-9);
        EXPECT_NEAR(m.y, 12.0, 1e-9);
    }
    // The shared offset still needs a listed module: number 3 does not exist and is refused.
    EXPECT_FALSE(applyModule(locator, 10, 0, 3).ok);
    // And back: the mapping follows the setting both ways.
    CGlobalParameter::instance()->setSyncLocatorCut(false);
    // The transforms were not touched by the edited results, so module 2 again gives (10 - 1, 20 +
    // 5).
    m = applyModule(locator, 10, 20, 2);
    EXPECT_NEAR(m.x, 9.0, 1e-9);
    EXPECT_NEAR(m.y, 25.0, 1e-9);
}

TEST_F(CMarkLocatorActionTest, JobModuleScaleWithoutLocating)
{
    CoilProductionStandIn &cap = CoilProductionStandIn::plugged();
    // Expansion given by the job instead of by marks, as fractions: the first pair serves platform
    // 1, the pair ending in 2 serves platform 2.
    cap.scaleX = 0.001;
    cap.scaleY = 0.002;
    cap.scaleX2 = 0.003;
    cap.scaleY2 = 0.004;

    // Scaling is still switched off, so the call leaves the job module without marks and the
    // platform unlocated, whatever the factors are.
    locator.simulationTranPara(0);
    EXPECT_EQ(locator.jobModule.markCount, 0);
    EXPECT_FALSE(locator.locatedPlatform1);
    EXPECT_FALSE(applyModule(locator, 50, 50, 0).ok);

    cap.scaling = true;
    VarnokTest::MessageCapture log;
    locator.simulationTranPara();
    // The call raises the located flag itself, so points can be mapped without a camera having
    // seen a mark.
    EXPECT_TRUE(locator.locatedPlatform1);
    EXPECT_EQ(locator.jobModule.markCount, 4);
    EXPECT_TRUE(log.contains("不定位切割使用了缩放功能PlatOffsetX=0.0010,PlatOffsetY=0.0020"));
    Mapped m = applyModule(locator, 50, 50, 0);
    EXPECT_TRUE(m.ok);
    // 50 * 1.001 = 50.05 and 50 * 1.002 = 50.1. The module list is empty, so the values can only
    // come from the job module.
    EXPECT_NEAR(m.x, 50.05, 1e-9);
    EXPECT_NEAR(m.y, 50.1, 1e-9);
    double u = 0, v = 0;
    // Platform 2's slot is read directly, because the mapping calls use the slot of platform 1
    // here: 50 * 1.003 = 50.15 and 50 * 1.004 = 50.2.
    ASSERT_TRUE(locator.jobModule.transforms[1].mapPoint(50, 50, u, v));
    EXPECT_NEAR(u, 50.15, 1e-9);
    EXPECT_NEAR(v, 50.2, 1e-9);

    // Any module number, and the current and block forms, use the job module.
    double x = 0, y = 0;
    EXPECT_TRUE(locator.applyCurrentModuleTransform(50, 50, x, y));
    EXPECT_NEAR(x, 50.05, 1e-9);
    EXPECT_TRUE(locator.applyBlockModuleTransform(50, 50, x, y, 7));
    EXPECT_NEAR(y, 50.1, 1e-9);
    EXPECT_TRUE(locator.applyCurrentBlockModuleTransform(-50, 0, x, y));
    // The scaling is centred on the origin, so a negative coordinate grows away from it: -50
    // becomes -50.05.
    EXPECT_NEAR(x, -50.05, 1e-9);

    locator.simulationTranPara(1); // no factors: the identity
    m = applyModule(locator, 50, 50, 0);
    EXPECT_TRUE(m.ok);
    EXPECT_NEAR(m.x, 50.0, 1e-9);
}

TEST_F(CMarkLocatorActionTest, CurrentAndBlockMappings)
{
    const MarkModule zero = locatedModule(locator, 0, moved(1, 0));
    const MarkModule five = locatedModule(locator, 5, moved(0, 1));
    const MarkModule six = locatedModule(locator, 6, moved(2, 2));
    // List position and module number differ on purpose: position 1 holds module number 6. This
    // tells a lookup by index from one by number.
    locator.modules = {zero, six};
    // The first index is the platform counted from zero, the second the position reported by the
    // two-platform production.
    locator.blockModules[0][1] = {five, six};
    locator.locatedPlatform1 = true;
    TwoPlatformStandIn &dual = TwoPlatformStandIn::plugged();
    double x = 0, y = 0;

    // Module by module off: module number 0.
    EXPECT_TRUE(locator.applyCurrentModuleTransform(10, 10, x, y));
    EXPECT_NEAR(x, 11.0, 1e-9);
    locator.cutByModule = true;
    // An index into the list, not a module number: position 1 is module 6, whose shift of (2, 2)
    // turns 10 into 12.
    locator.cutModuleIndex = 1;
    EXPECT_TRUE(locator.applyCurrentModuleTransform(10, 10, x, y));
    EXPECT_NEAR(y, 12.0, 1e-9);
    // One past the end of the two modules: the mapping is refused and the input comes back.
    locator.cutModuleIndex = 2;
    EXPECT_FALSE(locator.applyCurrentModuleTransform(10, 10, x, y));
    EXPECT_EQ(x, 10.0);

    // From here the block mappings read blockModules[0][1], which holds modules 5 and 6 but not 0.
    dual.position = 1;
    EXPECT_TRUE(locator.applyBlockModuleTransform(10, 10, x, y, 5));
    EXPECT_NEAR(y, 11.0, 1e-9);
    EXPECT_FALSE(locator.applyBlockModuleTransform(10, 10, x, y, 0)); // not at this position
    // The same index now counts within the block list, where position 1 again is module 6.
    locator.cutModuleIndex = 1;
    EXPECT_TRUE(locator.applyCurrentBlockModuleTransform(10, 10, x, y));
    EXPECT_NEAR(x, 12.0, 1e-9);
    locator.cutModuleIndex = -1;
    EXPECT_FALSE(locator.applyCurrentBlockModuleTransform(10, 10, x, y));
    locator.cutByModule = false; // module number 0 is not in the block list
    EXPECT_FALSE(locator.applyCurrentBlockModuleTransform(10, 10, x, y));

    for (int position : {2, 50, -1}) { // empty list, outside the array
        dual.position = position;
        EXPECT_FALSE(locator.applyBlockModuleTransform(10, 10, x, y, 5));
        EXPECT_EQ(x, 10.0);
        EXPECT_EQ(y, 10.0);
    }
}

// Single-mark locating works on the stored offset and angle; this module never gets a solved
// transform. A point is shifted first and then turned about the first actual mark, against the
// stored angle.
TEST_F(CMarkLocatorActionTest, SingleMarkOffsetAndSettingsRotation)
{
    MarkModule module;
    module.moduleNo = 3;
    module.markCount = 1;
    // Theory position first, then the actual one; both are (10, 20), so the turning centre is easy
    // to follow.
    module.marks[0] = {10, 20, 10, 20};
    module.results[0].offsetX = 1.0;
    module.results[0].offsetY = 2.0;
    module.results[0].angle = 90.0;
    locator.modules = {module};
    double x = 0, y = 0;

    EXPECT_FALSE(locator.applyModuleOffset(9, 18, x, y, 3, false));
    EXPECT_EQ(x, 9.0);
    locator.locatedPlatform1 = true;
    EXPECT_FALSE(locator.applyModuleOffset(9, 18, x, y, 4, false));
    EXPECT_EQ(y, 18.0);

    // Landing on the first actual mark: no rotation.
    EXPECT_TRUE(locator.applyModuleOffset(9, 18, x, y, 3, false));
    EXPECT_EQ(x, 10.0);
    EXPECT_EQ(y, 20.0);
    // Otherwise turned by -90 degrees about that mark.
    EXPECT_TRUE(locator.applyModuleOffset(20, 18, x, y, 3, false));
    // (20, 18) plus the offset (1, 2) is (21, 20), which lies (11, 0) from the mark. Turned by -90
    // degrees that is (0, -11), giving (10, 9).
    EXPECT_NEAR(x, 10.0, 1e-9);
    EXPECT_NEAR(y, 9.0, 1e-9);

    EXPECT_TRUE(locator.rotateByLocatedAngle(10, 0, x, y, 90));
    EXPECT_NEAR(x, 0.0, 1e-9);
    EXPECT_NEAR(y, -10.0, 1e-9);
    locator.locatedPlatform1 = false;
    // Unlike applyModuleOffset, this call returns true when nothing is located and simply leaves
    // the point unturned.
    EXPECT_TRUE(locator.rotateByLocatedAngle(10, 0, x, y, 90));
    EXPECT_EQ(x, 10.0);
    EXPECT_EQ(y, 0.0);
}

// Mapping has to give the same result when several threads read one locator at once. The module
// list and the flag are set up before the first thread starts, and the threads only read them.
TEST_F(CMarkLocatorActionTest, EightThreadsMapAsOne)
{
    std::vector<MarkModule> solved;
    // Each module gets its own shift, turn and scale, for example 15 degrees and 1.003 for module
    // 3, so a result taken from the wrong module is noticed.
    for (int no = 1; no <= 6; ++no)
        solved.push_back(locatedModule(locator, no, moved(no, -no, 5.0 * no, 1.0 + 0.001 * no)));
    // A perspective-free subset search (more than four marks) among them.
    MarkModule many = makeModule(7, {QPointF(0, 0), QPointF(100, 0), QPointF(0, 80), QPointF(100, 80), QPointF(50, 40)},
                                 moved(2, 3, 1));
    ASSERT_TRUE(locator.calcModuleTransform(many, many.transforms[0]));
    solved.push_back(many);
    for (const MarkModule &module : solved)
        locator.modules.append(module);
    locator.locatedPlatform1 = true;

    constexpr int kPoints = 100000;
    std::vector<QPointF> input(kPoints);
    // The fixed seed gives the same points on each run, so a failure can be repeated.
    std::mt19937 random(17);
    std::uniform_real_distribution<double> coord(-500.0, 500.0);
    for (QPointF &p : input)
        p = QPointF(coord(random), coord(random));
    auto run = [&](std::vector<QPointF> &out, std::vector<char> &ok) {
        out.resize(kPoints);
        ok.resize(kPoints);
        for (int i = 0; i < kPoints; ++i) {
            double x = 0, y = 0;
            // The module numbers run from 0 to 8, but only 1 to 7 exist. The refused mappings are
            // therefore compared across the threads too.
            ok[i] = locator.applyModuleTransform(input[i].x(), input[i].y(), x, y, i % 9);
            out[i] = QPointF(x, y);
        }
    };
    std::vector<QPointF> expected;
    std::vector<char> expectedOk;
    // The expected values come from one run on this thread before any other is started.
    run(expected, expectedOk);

    constexpr int kThreads = 8;
    // Both outer vectors get their full size before the threads start, since each thread holds
    // references into them and a later growth would move the elements.
    std::vector<std::vector<QPointF>> results(kThreads);
    std::vector<std::vector<char>> oks(kThreads);
    std::vector<std::thread> threads;
    // The thread number is captured by value because t changes while the threads are running; the
    // rest is shared by reference.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] { run(results[t], oks[t]); });
    for (std::thread &thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t) {
        // Differences are counted and checked once per thread, so a failure prints one line
        // instead of up to 100000.
        int differing = 0;
        for (int i = 0; i < kPoints; ++i) {
            // Compared for exact equality: the same arithmetic on the same input must give the
            // same bits, whichever thread does it.
            if (oks[t][i] != expectedOk[i] || results[t][i].x() != expected[i].x()
                || results[t][i].y() != expected[i].y())
                ++differing;
        }
        EXPECT_EQ(differing, 0) << "thread " << t;
    }
    EXPECT_TRUE(expectedOk[1]);
    EXPECT_FALSE(expectedOk[8]); // module 8 does not exist
}

// A copied module must not depend on the solver state of the module it came from. The test copies
// a solved module in several ways, solves the source again with another movement, destroys it, and
// maps through each copy.
TEST_F(CMarkLocatorActionTest, CopiedModulesOwnTheirSolverState)
{
    // The multi-precision form maps through its GMP coefficients (fast off).
    auto solveInto = [](MarkTransformContext &context, const QTransform &actual) {
        std::vector<QPointF> target;
        for (const QPointF &p : kSquare)
            target.push_back(actual.map(p));
        // The mode is set by hand so that four marks go through the subset search, whatever the
        // locator would have picked.
        context.mode = MarkTransformContext::ModeSubsetSearch;
        return context.solve(4, kSquare.data(), target.data(), 0.1, 2000);
    };
    const QTransform first = moved(3, 4, 12);
    // Held by pointer so that the list can be destroyed in mid-test while the copies live on.
    auto original = std::make_unique<QList<MarkModule>>();
    original->append(makeModule(1, kSquare, first));
    ASSERT_EQ(solveInto((*original)[0].transforms[0], first), MarkTransformContext::StatusSolved);

    // A QList copy shares its records until one of the lists is accessed for writing; only then
    // are the modules themselves copied. Solving through the original below therefore relies on
    // the copy operations of the record, not just on those of the list.
    const QList<MarkModule> listCopy = *original;
    const MarkModule recordCopy = original->first();
    locator.blockModules[1][49] = *original;
    locator.jobModule = original->first();

    // Solving the original again and destroying it leaves every copy intact.
    ASSERT_EQ(solveInto((*original)[0].transforms[0], moved(-7, 1, -3)), MarkTransformContext::StatusSolved);
    original.reset();
    // About (8.623, 25.642). A copy that followed the second solve would give about (4.033,
    // 20.449) instead.
    const QPointF want = first.map(QPointF(10, 20));
    // constFirst() takes the address without detaching the shared list, so the pointer refers to
    // the record really held there.
    const std::vector<const MarkModule *> copies = {&listCopy.first(), &recordCopy,
                                                    &locator.blockModules[1][49].constFirst(), &locator.jobModule};
    for (const MarkModule *copy : copies) {
        // Both ways of mapping are tried, since they need not read the same coefficients and each
        // has to survive the copying.
        for (bool fast : {false, true}) {
            double u = 0, v = 0;
            ASSERT_TRUE(copy->transforms[0].mapPoint(10, 20, u, v, fast));
            EXPECT_NEAR(u, want.x(), 1e-9);
            EXPECT_NEAR(v, want.y(), 1e-9);
        }
    }
    locator.blockModules[1][49].clear();
    // Assigning an empty module over a solved one has to drop the solution along with the rest.
    locator.jobModule = MarkModule();
    EXPECT_FALSE(locator.jobModule.transforms[0].hasSolution());
}

// Setting the value already held sends no signal, whether it is set directly or as a property. The
// start value 8 set again counts nothing, the change to 4 counts once, and 4 again adds nothing.
TEST_F(CMarkLocatorActionTest, MinModelCountAnnouncesOnlyChanges)
{
    QSignalSpy changed(&locator, &CMarkLocatorAction::minModelCountChanged);
    EXPECT_EQ(locator.property("minModelCount").toInt(), 8);
    locator.setMinModelCount(8);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(locator.setProperty("minModelCount", 4));
    locator.setMinModelCount(4);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(locator.minModelCount(), 4);
}

TEST_F(CMarkLocatorActionTest, MarkDataCheckFitsMarkCountsToTheLocatingMode)
{
    // One row: the locating mode, the mark count of each module, and the warning expected. The
    // text stays empty for rows that pass.
    struct Case
    {
        bool oneMark;
        std::vector<int> counts; // marks per module, modules numbered 1, 2, ...
        bool passes;
        QString text;
    };
    // Single-mark locating needs exactly one mark per module, the normal mode more than one. In
    // the last row modules 2 and 3 both break the rule, yet only module 2 is named.
    const Case cases[] = {
        {false, {}, true, {}},
        {false, {4, 3}, true, {}},
        {false, {4, 1}, false, "非单点定位模式下模块2Mark点个数为1，不能加工"},
        {true, {1, 1}, true, {}},
        {true, {1, 2, 2}, false, "单点定位模式下模块2Mark点个数大于1，不能加工"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        CGlobalParameter::instance()->setUseOneMarkLocator(c.oneMark);
        // One locator serves all rows, so the modules of the row before have to go first.
        locator.modules.clear();
        for (size_t i = 0; i < c.counts.size(); ++i) {
            MarkModule module;
            module.moduleNo = int(i) + 1;
            module.markCount = c.counts[i];
            locator.modules.append(module);
        }
        // The recorder collects boxes over the whole table, so each row is judged by the increase.
        const int boxesBefore = dialogs.messages().size();
        VarnokTest::MessageCapture log;
        EXPECT_EQ(locator.markDataCheck(), c.passes);
        if (c.passes) {
            EXPECT_EQ(dialogs.messages().size(), boxesBefore);
            continue;
        }
        // Only the first failing module is reported, as a warning line and a box.
        ASSERT_EQ(dialogs.messages().size(), boxesBefore + 1);
        EXPECT_EQ(dialogs.messages().last().text, c.text);
        EXPECT_TRUE(dialogs.messages().last().title.isEmpty());
        EXPECT_EQ(log.count(c.text), 1);
        const QList<VarnokTest::LoggedMessage> lines = log.messages();
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines.last().type, QtWarningMsg);
    }
    CGlobalParameter::instance()->setUseOneMarkLocator(false);
}

TEST_F(CMarkLocatorActionTest, ClearedResultsMapNothing)
{
    locator.modules.append(locatedModule(locator, 0, moved(5, -2)));
    locator.locatedPlatform1 = true;
    // Platform 2 is flagged without any solve, only to see that clearing resets both flags.
    locator.locatedPlatform2 = true;
    // The mapping must work before the clearing, or its refusal afterwards would prove nothing.
    ASSERT_TRUE(applyModule(locator, 10, 10, 0).ok);

    locator.clearLocatedResults();
    EXPECT_FALSE(locator.locatedPlatform1);
    EXPECT_FALSE(locator.locatedPlatform2);
    EXPECT_FALSE(locator.isLocated());
    const Mapped m = applyModule(locator, 10, 10, 0);
    EXPECT_FALSE(m.ok);
    EXPECT_EQ(m.x, 10.0);
    EXPECT_EQ(m.y, 10.0);
}

namespace {

// A module of the dual-head mode: every mark entered twice, head 1's entry
// found at theory + head1, head 2's at theory + head2.
MarkModule dualHeadModule(int moduleNo, const std::vector<QPointF> &theory, QPointF head1, QPointF head2)
{
    MarkModule module;
    module.moduleNo = moduleNo;
    module.status = QStringLiteral("[N]");
    for (const QPointF &t : theory) {
        for (const QPointF &shift : {head1, head2}) {
            const QPointF a = t + shift;
            // Entries alternate between the heads: even indices belong to head 1, odd ones to head
            // 2. For two marks, entries 0 and 2 are head 1's and entries 1 and 3 head 2's.
            module.marks[std::size_t(module.markCount)] = {t.x(), t.y(), a.x(), a.y()};
            module.recognized[std::size_t(module.markCount)] = true;
            ++module.markCount;
        }
    }
    return module;
}

// The mark locator over the card simulator's relative zero.
class DualHeadSolve : public CutterFixture
{
protected:
    void SetUp() override
    {
        // The base set-up comes first, because the lines after it use the card and simulator that
        // the base class provides.
        CutterFixture::SetUp();
        KCutter::instance()->switchPlatform(1);
        hw->setHaveCCDAxis(false);
        // A zero other than (0, 0) shows that a shift is added to the current zero and does not
        // replace it. The log is cleared afterwards so that this request is not counted.
        card.SetZero(100, 200);
        sim->clearLog();
    }
    QPointF zero()
    {
        double x = 0, y = 0;
        card.GetZero(&x, &y);
        return {x, y};
    }

    CMarkLocatorAction locator;
    VarnokTest::ScriptedDialogs dialogs;
};

} // namespace

TEST_F(DualHeadSolve, TheFirstModuleMovesHeadOnesShiftIntoTheZero)
{
    // Five entries: two marks per head, the fifth entry is not used.
    MarkModule module = dualHeadModule(1, {QPointF(0, 0), QPointF(100, 0)}, QPointF(0.5, 0), QPointF(-0.3, 0.2));
    // The values of the fifth entry are far off, so the fit would be visibly wrong if it were
    // used. Five entries make two full pairs and one left over.
    module.marks[4] = {50, 50, 900, -900};
    module.recognized[4] = true;
    module.markCount = 5;
    locator.modules = {module, dualHeadModule(2, {QPointF(0, 50), QPointF(100, 50)}, QPointF(0.5, 0), QPointF(0, 0))};
    PlatformSettingParameter::instance()->setUpdateProceArange(false);

    // A reference into the list, not a copy: the solve moves the marks of the listed modules, and
    // the checks below have to see that.
    MarkModule &first = locator.modules[0];
    VarnokTest::MessageCapture log;
    ASSERT_TRUE(locator.calcDualHeadTransform(first, first.transforms[0], first.transforms[2], true));
    EXPECT_TRUE(dialogs.messages().isEmpty());
    // Head 1 found its marks 0.5 to the right, so the X zero goes from 100 to 100.5, while Y stays
    // at 200.
    EXPECT_EQ(requests().count("P110=100.5000"), 1);
    EXPECT_EQ(requests().count("P210=200.0000"), 1);
    EXPECT_NEAR(zero().x(), 100.5, 1e-9);
    EXPECT_NEAR(zero().y(), 200.0, 1e-9);
    EXPECT_EQ(log.count("修改加工范围"), 1) << "the processing range follows the zero";

    // Every actual point moved back by the shift, in both modules.
    EXPECT_NEAR(first.marks[0].actualX, 0.0, 1e-9);
    // Head 2's entry was found at -0.3 and moves back by 0.5 like the rest, giving -0.8. The
    // unused fifth entry is moved too.
    EXPECT_NEAR(first.marks[1].actualX, -0.8, 1e-9);
    EXPECT_NEAR(first.marks[4].actualX, 899.5, 1e-9);
    EXPECT_NEAR(locator.modules[1].marks[0].actualX, 0.0, 1e-9);
    EXPECT_NEAR(locator.markOffset.x(), 0.0, 1e-6);
    EXPECT_NEAR(locator.markOffset.y(), 0.0, 1e-6);
    // Head 2's offset is measured from the new zero: -0.3 - 0.5 = -0.8 in X, and 0.2 in Y. Head
    // 1's own offset is now zero, as its shift lives in the card's zero.
    EXPECT_NEAR(locator.head2Offset.x(), -0.8, 1e-6);
    EXPECT_NEAR(locator.head2Offset.y(), 0.2, 1e-6);
    EXPECT_NEAR(first.results[0].offsetX, 0.0, 1e-6);
    EXPECT_NEAR(first.results[1].offsetX, -0.8, 1e-6);
    EXPECT_NEAR(first.results[1].offsetY, 0.2, 1e-6);
    EXPECT_EQ(first.status, "[Y]");
    EXPECT_EQ(first.markCount, 5);
    double u = 0, v = 0;
    // Slot 2 holds head 2's transform in this mode: 100 - 0.8 = 99.2.
    ASSERT_TRUE(first.transforms[2].mapPoint(100, 0, u, v));
    EXPECT_NEAR(u, 99.2, 1e-6);
    EXPECT_NEAR(v, 0.2, 1e-6);

    // A later module moves nothing; nor does a shift of at most 0.01 mm.
    sim->clearLog();
    MarkModule &second = locator.modules[1];
    second.marks[3].actualX += 1.0; // head 2 sees the marks 1 mm further apart
    ASSERT_TRUE(locator.calcDualHeadTransform(second, second.transforms[0], second.transforms[2], false));
    // Each head is measured on its own marks: head 1's found nothing stretched.
    EXPECT_NEAR(second.results[0].expansionRatioX, 0.0, 1e-9);
    EXPECT_NEAR(second.results[0].expansionRatioY, 0.0, 1e-9);
    EXPECT_NEAR(second.results[0].angle, 0.0, 1e-9);
    // After the zero moved, head 2's marks stood at -0.5 and 99.5, and the extra 1 mm puts the
    // second at 100.5. Two marks give a rigid fit without stretch; their middle is still 50 as
    // drawn, so the offset is 0.
    EXPECT_NEAR(second.results[1].offsetX, 0.0, 1e-6);
    // Three marks a head: the larger expansion of the two is the module's.
    MarkModule third = dualHeadModule(3, {QPointF(0, 0), QPointF(100, 0), QPointF(0, 80)}, QPointF(0, 0),
                                      QPointF(0, 0));
    // Entry 3 is head 2's view of the mark at (100, 0). Found at 101 it means 1 % in X for head 2,
    // while head 1 still sees none.
    third.marks[3].actualX = 101.0;
    ASSERT_TRUE(locator.calcDualHeadTransform(third, third.transforms[0], third.transforms[2], false));
    EXPECT_NEAR(third.results[0].expansionRatioX, 0.0, 1e-9);
    EXPECT_NEAR(third.results[1].expansionRatioX, 0.01, 1e-9);
    EXPECT_NEAR(third.results[0].maxExpansion, 1.0, 1e-9);
    // Each head has three marks, and fitting them must not change the count of entries in the
    // module.
    EXPECT_EQ(third.markCount, 6);
    EXPECT_EQ(countPrefix("P110="), 0);
    // Both parts of the shift, and its length of about 0.0094, lie below the limit. The zero stays
    // at 100.5 and the marks keep the position where they were found.
    locator.modules[0] = dualHeadModule(1, {QPointF(0, 0), QPointF(100, 0)}, QPointF(0.005, -0.008), QPointF(0, 0));
    ASSERT_TRUE(locator.calcDualHeadTransform(locator.modules[0], locator.modules[0].transforms[0],
                                              locator.modules[0].transforms[2], true));
    EXPECT_EQ(countPrefix("P110="), 0);
    EXPECT_NEAR(zero().x(), 100.5, 1e-9);
    EXPECT_NEAR(locator.modules[0].marks[0].actualX, 0.005, 1e-12);
}

// A card that takes no zero leaves the shift in the transforms: the marks
// stay where they were found, and the cut still lands on them.
TEST_F(DualHeadSolve, AZeroThatDoesNotTakeMovesNoMark)
{
    locator.modules = {dualHeadModule(1, {QPointF(0, 0), QPointF(100, 0)}, QPointF(0.5, 0), QPointF(0, 0))};
    // With the card closed the new zero cannot be set, but the solve itself still succeeds.
    card.Close();
    MarkModule &m = locator.modules[0];
    VarnokTest::MessageCapture log;
    ASSERT_TRUE(locator.calcDualHeadTransform(m, m.transforms[0], m.transforms[2], true));
    EXPECT_EQ(log.count("平台零点未能设置,定位偏移保留在变换中"), 1);
    EXPECT_NEAR(m.marks[0].actualX, 0.5, 1e-12);
    // A zero of 100 with 0.5 kept in the transform reaches the same place as a zero of 100.5 with
    // none. Moving the marks as well would lose the shift.
    EXPECT_NEAR(locator.markOffset.x(), 0.5, 1e-6);
    EXPECT_NEAR(zero().x(), 100.0, 1e-9);
}

TEST_F(DualHeadSolve, EachFailingHeadWarnsOnce)
{
    // Head 2 found both marks on one spot.
    MarkModule module = dualHeadModule(3, {QPointF(0, 0), QPointF(100, 0)}, QPointF(0, 0), QPointF(0, 0));
    // Entries 1 and 3 are head 2's marks; with the same X and Y they are one point, too little for
    // a fit.
    module.marks[3].actualX = module.marks[1].actualX;
    locator.modules = {module};
    MarkModule &m = locator.modules[0];
    EXPECT_FALSE(locator.calcDualHeadTransform(m, m.transforms[0], m.transforms[2], true));
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().first().text, "数据太少");
    // Head 1's solve stays in its slot although the module as a whole counts as not located.
    EXPECT_TRUE(m.transforms[0].hasSolution());
    EXPECT_EQ(m.status, "[N]");

    // An unrecognised mark stops before the zero is touched.
    m.recognized[2] = false;
    m.marks[0].actualX = m.marks[2].actualX = 7;
    EXPECT_FALSE(locator.calcDualHeadTransform(m, m.transforms[0], m.transforms[2], true));
    EXPECT_EQ(dialogs.messages().last().text, "模块3中Mark点未识别完成,不能计算识别结果!");
    EXPECT_EQ(countPrefix("P110="), 0);
}

namespace {

// Four marks of a module found at theory + offsets[i].
MarkModule offsetModule(int moduleNo, const std::vector<QPointF> &offsets)
{
    MarkModule module;
    module.moduleNo = moduleNo;
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        // The index wraps around kSquare, so a list of any length up to the size of the record
        // gets a drawn position; a single offset gives a module of one mark.
        const QPointF t = kSquare[i % kSquare.size()];
        module.marks[i] = {t.x(), t.y(), t.x() + offsets[i].x(), t.y() + offsets[i].y()};
        module.recognized[i] = true;
    }
    module.markCount = int(offsets.size());
    return module;
}

} // namespace

// With several marks, each is compared with the average shift of its module, so moving the whole
// module is no error. With a single mark its own offset is compared, separately in X and Y.
TEST_F(CMarkLocatorActionTest, OffsetLimitsTable)
{
    CGlobalParameter *parameter = CGlobalParameter::instance();
    parameter->setMaxOffsetX(0.1);
    parameter->setMaxOffsetY(-0.1); // the size of the limit counts
    parameter->setMarkLocatorMaxOffset(-0.5);
    struct Case
    {
        // One row: the offsets of the marks, the locating mode and the expected outcome. The line
        // is split into start and end so that a row can leave out the number in between.
        const char *name;
        std::vector<QPointF> offsets;
        bool oneMark;
        bool exceeded;
        QString line; // the start of the line logged, and its end
        QString lineEnd;
    };
    const QPointF a(0.2, 0.2), b(-0.3, -0.3);
    // In the Y row the average is 0.16 / 4 = 0.04, so the mark is 0.12 off. In the X row it is
    // 0.15 - 0.0375 = 0.1125, which lies halfway between two printed values, and the row leaves it
    // open. The last row passes although its length is about 0.6, because 0.4 and 0.45 each stay
    // within 0.5.
    const Case cases[] = {
        {"a uniform shift is the module's offset", {a, a, a, a}, false, false, {}, {}},
        {"also a negative one", {b, b, b, b}, false, false, {}, {}},
        {"one mark off in X", {{0, 0}, {0, 0}, {0, 0}, {0.15, 0}}, false, true, "模块0X方向定位偏移量(",
         "超过设定偏差值(0.100)"},
        {"one mark off in Y", {{0, 0}, {0, 0.16}, {0, 0}, {0, 0}}, false, true, "模块0Y方向定位偏移量(0.120)",
         "超过设定偏差值(0.100)"},
        {"single mark", {{0.6, 0}}, true, true, "模块0单点定位偏移量(0.600)超过设定偏差值(0.500)", ""},
        {"single mark within", {{0.4, -0.45}}, true, false, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        parameter->setUseOneMarkLocator(c.oneMark);
        MarkModule module = offsetModule(0, c.offsets);
        // These modules are never solved, so the stored offset is filled in by hand from the first
        // mark.
        module.results[0].offsetX = c.offsets[0].x();
        module.results[0].offsetY = c.offsets[0].y();
        locator.modules = {module};
        locator.locatedPlatform1 = true;
        VarnokTest::MessageCapture log;
        EXPECT_EQ(locator.checkOffsetLimits(), c.exceeded);
        if (!c.exceeded) {
            EXPECT_TRUE(log.messages().isEmpty());
            continue;
        }
        ASSERT_EQ(log.messages().size(), 1);
        const QString line = log.messages().first().text;
        EXPECT_TRUE(line.startsWith(c.line)) << line.toStdString();
        EXPECT_TRUE(line.endsWith(c.lineEnd)) << line.toStdString();
        EXPECT_EQ(log.messages().first().type, QtInfoMsg);

        // Only the flag changes between the two calls, so the same excess must now go unreported.
        locator.locatedPlatform1 = false; // nothing located: nothing to check
        EXPECT_FALSE(locator.checkOffsetLimits());
    }
    parameter->setUseOneMarkLocator(false);
    locator.modules.clear();
    locator.locatedPlatform1 = true;
    // Located but without modules: the check has to cope with an empty list and report nothing.
    EXPECT_FALSE(locator.checkOffsetLimits());
}

TEST_F(CMarkLocatorActionTest, AngleLimitsReportEveryModule)
{
    CGlobalParameter *parameter = CGlobalParameter::instance();
    // As with the offsets, the size of the limit counts, so -1.0 allows turns of up to 1 degree
    // either way.
    parameter->setRotate(-1.0);
    parameter->setCheckRotate(true);
    for (double angle : {2.0, 0.5, -3.0}) {
        // The number is the list size before appending, so the modules are numbered 0, 1, 2 and
        // match their positions.
        MarkModule module = offsetModule(int(locator.modules.size()), {{0, 0}, {0, 0}, {0, 0}, {0, 0}});
        module.results[0].angle = angle;
        locator.modules.append(module);
    }
    locator.locatedPlatform1 = true;
    VarnokTest::MessageCapture log;
    // The check goes on after the first excess: modules 0 and 2 each get a line, and the -3
    // degrees of module 2 are logged without the sign.
    EXPECT_TRUE(locator.checkAngleLimits());
    EXPECT_EQ(log.texts(), (QStringList{"模块0旋转角度(2.000)超过设定偏差值(1.000)",
                                        "模块2旋转角度(3.000)超过设定偏差值(1.000)"}));

    parameter->setCheckRotate(false);
    EXPECT_FALSE(locator.checkAngleLimits());
    parameter->setCheckRotate(true);
    locator.locatedPlatform1 = false;
    EXPECT_FALSE(locator.checkAngleLimits());
}

// An expansion above the limit asks the user, and the answer is returned as the value of the Qt
// button that was pressed. 0x400 is the value of QMessageBox::Ok and also stands for having
// nothing to ask.
TEST_F(CMarkLocatorActionTest, ExpansionQuestionAnswersTable)
{
    CGlobalParameter *parameter = CGlobalParameter::instance();
    parameter->setMaxPermitScale(1.0);
    MarkModule module = offsetModule(1, {{0, 0}, {0.1, 0}, {0, 0}, {0, 0}});
    // The expansion is written by hand: 2 % against the permitted 1 %. The check reads this stored
    // value and does not work it out from the marks.
    module.results[0].maxExpansion = 2.0;
    module.results[0].offsetX = 0.25;
    locator.modules = {module};
    struct Case
    {
        QMessageBox::StandardButton answer;
        int result;
    };
    const Case cases[] = {
        {QMessageBox::Cancel, 0x400000},
        {QMessageBox::Retry, 0x80000},
        {QMessageBox::Ignore, 0x100000},
        {QMessageBox::NoButton, 0x400}, // closed otherwise: the next module, then Ok
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.result);
        // A recorder of its own for each row, so the prepared answer and the count of boxes start
        // anew.
        VarnokTest::ScriptedDialogs boxes;
        boxes.answerNextMessage(c.answer);
        VarnokTest::MessageCapture log;
        EXPECT_EQ(locator.checkExpansion(), c.result);
        ASSERT_EQ(boxes.messages().size(), 1);
        const QString text = boxes.messages().first().text;
        EXPECT_TRUE(text.startsWith("第1个模块涨缩达2.00%,超过允许的最高值(1.00%),\n点'取消'则停止加工")) << text.toStdString();
        EXPECT_TRUE(boxes.messages().first().title.isEmpty());
        EXPECT_TRUE(log.contains("计算涨缩比:2.000,设置涨缩比:1.000"));
        EXPECT_TRUE(log.contains("平移量:X = 0.250,Y = 0.000"));
        EXPECT_TRUE(log.contains("旋转角度:X = 0.000"));
        // The log counts modules from 0 by their place in the list, although this one has the
        // number 1, but counts marks from 1: [2] is entry 1, drawn at (100, 0) and found 0.1
        // further right.
        EXPECT_TRUE(log.contains("模块0->理论值:[2](100.000,0.000)->实际值:(100.100,0.000)"));
        EXPECT_TRUE(log.contains(text));
    }

    // Modules of fewer than three marks compare the corner method's value,
    // which they never get; single-mark locating asks nothing.
    for (bool oneMark : {false, true}) {
        MarkModule two = offsetModule(1, {{0, 0}, {0, 0}});
        // Well above the limit of 1, so the missing question comes from the number of marks and
        // not from a small value.
        two.results[0].maxExpansion = 5.0;
        // In the single-mark round the four-mark module that did raise the question above is used
        // again; only the setting now keeps the box away.
        locator.modules = {oneMark ? module : two};
        parameter->setUseOneMarkLocator(oneMark);
        VarnokTest::ScriptedDialogs boxes;
        EXPECT_EQ(locator.checkExpansion(), 0x400);
        EXPECT_TRUE(boxes.messages().isEmpty());
    }
    parameter->setUseOneMarkLocator(false);
}
