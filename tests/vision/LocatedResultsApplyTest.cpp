// The located shift moved into the card's relative zero, and the vision
// dialog's apply, over the card simulator.

#include "FoundModules.h"
#include "PropertyKeeper.h"
#include "tests/process/CutterFixture.h"

#include "machineparams/CGlobalParameter.h"
#include "machineparams/CHardwareConfig.h"
#include "machineparams/PlatformSettingParameter.h"
#include "process/KCutter.h"
#include "tests/jobedit/CoilProductionStandIn.h"
#include "tests/support/VarnokTest.h"
#include "vision/CMarkLocatorAction.h"

#include <QSignalSpy>
#include <QTransform>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Corners of a 100 by 80 rectangle; the order matters, since tests pick marks by index, such as 3
// for (100, 80).
const std::vector<QPointF> kSquare = {QPointF(0, 0), QPointF(100, 0), QPointF(0, 80), QPointF(100, 80)};
// Three points on one line leave a plane transform undetermined, so solving them has to fail.
const std::vector<QPointF> kCollinear = {QPointF(0, 0), QPointF(50, 0), QPointF(100, 0)};

// Qt applies the later call to a point first, so the point is scaled and then moved, and the shift
// itself is not scaled. With (1.5, -0.5, 1.1) the point (100, 0) goes to (111.5, -0.5).
QTransform shifted(double dx, double dy, double scale = 1.0)
{
    QTransform t;
    t.translate(dx, dy);
    t.scale(scale, scale);
    return t;
}

// Where the transform sends (0, 0), which is the shift it still contains.
QPointF origin(const MarkTransformContext &context)
{
    double u = 0, v = 0;
    context.mapPoint(0, 0, u, v, true);
    return {u, v};
}

} // namespace

class LocatedResultsApply : public CutterFixture
{
protected:
    void SetUp() override
    {
        CutterFixture::SetUp();
        // The keeper has to take the properties before the lines below change them, or it would
        // restore the test's values.
        kept.keep(global, {"checkMarkNumBeforeLoc", "maxPermitScale"});
        kept.keep(hw, {"haveCCDAxis", "axisCtrlMode"});
        kept.keep(PlatformSettingParameter::instance(), {"updateProceArange"});
        KCutter::instance()->switchPlatform(1);
        hw->setHaveCCDAxis(false);
        coil.mode = 0;
        coil.sections = 0;
        global->setCheckMarkNumBeforeLoc(false);
        global->setMaxPermitScale(5.0);
        // The starting zero that the expected positions build on. The log is cleared after it, so
        // that this write is not counted as one made by the code under test.
        card.SetZero(100, 200);
        sim->clearLog();
    }
    void TearDown() override
    {
        // The coil's mode is not among the kept properties, so it is reset here.
        coil.mode = 0;
        kept.restore();
        CutterFixture::TearDown();
    }
    QPointF zero()
    {
        double x = 0, y = 0;
        card.GetZero(&x, &y);
        return {x, y};
    }
    // Solves the modules as the locating run leaves them.
    void locate(std::initializer_list<MarkModule> list)
    {
        locator.modules = list;
        // A failed assertion leaves only this helper, not the calling test, which would go on with
        // unsolved modules.
        for (MarkModule &m : locator.modules)
            ASSERT_TRUE(locator.calcModuleTransform(m, m.transforms[0]));
        locator.locatedPlatform1 = true;
        sim->clearLog();
    }

    CGlobalParameter *global = CGlobalParameter::instance();
    CoilProductionStandIn &coil = CoilProductionStandIn::plugged();
    PropertyKeeper kept;
    CMarkLocatorAction locator;
    VarnokTest::ScriptedDialogs dialogs;
};

TEST_F(LocatedResultsApply, AShiftWithinTheDeadBandChangesNothing)
{
    // Both parts of the shift are non-zero but too small to be moved into the zero, so they must
    // remain in the marks and in the transform.
    locate({makeModule(1, kSquare, shifted(0.005, -0.008))});
    const QPointF offset = locator.markOffset;
    locator.applyLocatingResults();
    EXPECT_EQ(countPrefix("P110="), 0);
    EXPECT_TRUE(outputWrites().isEmpty()) << "no alarm";
    EXPECT_NEAR(locator.modules[0].marks[0].actualX, 0.005, 1e-12);
    EXPECT_NEAR(origin(locator.modules[0].transforms[0]).x(), 0.005, 1e-9);
    EXPECT_EQ(locator.markOffset, offset);
}

TEST_F(LocatedResultsApply, TheShiftGoesIntoTheZeroAndOutOfEveryMark)
{
    // The first module's shift is the one taken: the zero goes from (100, 200) to (101.5, 199.5).
    // The same amount is subtracted from every module, so the second keeps 1.7 - 1.5 = 0.2 and
    // -0.4 + 0.5 = 0.1.
    locate({makeModule(1, kSquare, shifted(1.5, -0.5)), makeModule(2, kSquare, shifted(1.7, -0.4))});
    PlatformSettingParameter *platform = PlatformSettingParameter::instance();
    // Set to false before the spy is attached, so that this write is not counted and a later
    // switch to true is a real change.
    platform->setUpdateProceArange(false);
    QSignalSpy renewed(platform, &PlatformSettingParameter::updateProceArangeChanged);
    const QPointF offset = locator.markOffset;
    VarnokTest::MessageCapture log;

    locator.applyLocatingResults();
    EXPECT_EQ(count("P110=101.5000"), 1);
    EXPECT_EQ(count("P210=199.5000"), 1);
    EXPECT_NEAR(zero().x(), 101.5, 1e-9);
    EXPECT_NEAR(zero().y(), 199.5, 1e-9);
    EXPECT_GE(renewed.count(), 1);
    EXPECT_EQ(log.count("修改加工范围"), 1) << "the processing range follows the zero";
    // Mark 3 was located at (101.5, 79.5) and returns to its nominal place once the shift is out.
    EXPECT_NEAR(locator.modules[0].marks[3].actualX, 100.0, 1e-9);
    EXPECT_NEAR(locator.modules[0].marks[3].actualY, 80.0, 1e-9);
    EXPECT_NEAR(locator.modules[1].marks[0].actualX, 0.2, 1e-9);
    EXPECT_NEAR(locator.modules[1].marks[0].actualY, 0.1, 1e-9);
    // The transforms must lose the shift along with the marks; otherwise it would count twice,
    // once in the zero and once in the mapping.
    EXPECT_NEAR(origin(locator.modules[0].transforms[0]).x(), 0.0, 1e-6);
    EXPECT_NEAR(origin(locator.modules[0].transforms[0]).y(), 0.0, 1e-6);
    EXPECT_NEAR(origin(locator.modules[1].transforms[0]).x(), 0.2, 1e-6);
    EXPECT_TRUE(locator.locatedPlatform1);
    EXPECT_EQ(locator.markOffset, offset) << "the last module's offset is kept";
    EXPECT_TRUE(outputWrites().isEmpty());
}

TEST_F(LocatedResultsApply, DualHeadModeLeavesItToTheHeadOneCorrection)
{
    locate({makeModule(1, kSquare, shifted(1.5, -0.5))});
    // The modes are switched after locate(), so the modules are solved as in the other tests and
    // only the apply step sees dual-head mode.
    hw->setAxisCtrlMode(2);
    coil.mode = 2;
    locator.applyLocatingResults();
    hw->setAxisCtrlMode(0);
    EXPECT_TRUE(requests().isEmpty());
    EXPECT_NEAR(zero().x(), 100.0, 1e-9);
}

TEST_F(LocatedResultsApply, ApplyWithOneMarkDoesNothing)
{
    // A single mark ends the apply silently: no box, no request to the card and no table signal.
    locator.modules = {makeModule(1, {QPointF(10, 10)}, shifted(1, 1))};
    QSignalSpy table(&locator, &CMarkLocatorAction::clearTableData);
    locator.markLocatorApply();
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_TRUE(requests().isEmpty());
    EXPECT_EQ(table.count(), 0);
}

TEST_F(LocatedResultsApply, FewMarksAskBeforeSolving)
{
    // SetUp turns this check off, so it is turned on here. Three marks that are not on one line
    // could be solved, yet the count below four asks first, and "否" leaves before any result is
    // stored.
    global->setCheckMarkNumBeforeLoc(true);
    locator.modules = {makeModule(1, {QPointF(0, 0), QPointF(100, 0), QPointF(0, 80)}, shifted(1.5, -0.5))};
    QSignalSpy table(&locator, &CMarkLocatorAction::clearTableData);
    // The answer is queued beforehand because the box opens inside the markLocatorApply() call.
    dialogs.answerNextMessage(QMessageBox::No);
    locator.markLocatorApply();
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages()[0].text, "Mark点个数少于四个,是否继续计算变形参数?");
    EXPECT_TRUE(dialogs.messages()[0].title.isEmpty());
    ASSERT_EQ(dialogs.messages()[0].textButtons.size(), 2);
    EXPECT_EQ(dialogs.messages()[0].textButtons[0].text, "是");
    EXPECT_EQ(dialogs.messages()[0].textButtons[1].text, "否");
    EXPECT_EQ(table.count(), 0);
    EXPECT_FALSE(locator.locatedPlatform1);
    EXPECT_NEAR(zero().x(), 100.0, 1e-9);
}

TEST_F(LocatedResultsApply, SuccessBuzzesAndMovesTheZero)
{
    locator.modules = {makeModule(1, kSquare, shifted(1.5, -0.5))};
    QSignalSpy table(&locator, &CMarkLocatorAction::clearTableData);
    locator.markLocatorApply();
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_TRUE(locator.repeatResult);
    EXPECT_TRUE(locator.locatedPlatform1);
    EXPECT_NEAR(zero().x(), 101.5, 1e-9);
    EXPECT_EQ(table.count(), 1);
    const QList<int> buzz = outputWrites();
    ASSERT_FALSE(buzz.isEmpty());

    // Too large an expansion asks; "否" keeps the zero but the table is rebuilt.
    sim->clearLog();
    card.SetZero(100, 200);
    // The first apply left the zero at 101.5. Putting it back writes to the card, and that write
    // has to leave the log or the P110 count below would not be 0.
    sim->clearLog();
    // A scale of 1.1 stretches 100 to 110, more than the limit of 5.0 from SetUp permits, so the
    // question appears.
    locator.modules = {makeModule(1, kSquare, shifted(1.5, -0.5, 1.1))};
    dialogs.answerNextMessage(QMessageBox::No);
    locator.markLocatorApply();
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages()[0].text, "变形参数涨缩量过大，是否仍使用此变形参数？");
    EXPECT_EQ(countPrefix("P110="), 0);
    // The spy has counted since the first apply, so 2 means one signal from each.
    EXPECT_EQ(table.count(), 2);
    EXPECT_EQ(outputWrites(), buzz) << "the same buzzer alone";
}

// A module that fails leaves the platform unlocated whichever module it is.
TEST_F(LocatedResultsApply, AnyFailedModuleFailsTheApply)
{
    // A successful run first, to record the outputs that a failure must differ from.
    locator.modules = {makeModule(1, kSquare, shifted(1.5, -0.5))};
    locator.markLocatorApply();
    const QList<int> success = outputWrites();

    // Both orders are tried, so that neither a later success can hide an earlier failure nor the
    // reverse.
    for (bool failedFirst : {true, false}) {
        SCOPED_TRACE(failedFirst ? "failing module first" : "failing module last");
        card.SetZero(100, 200);
        sim->clearLog();
        const MarkModule bad = makeModule(1, kCollinear, shifted(1.5, -0.5));
        const MarkModule good = makeModule(2, kSquare, shifted(1.5, -0.5));
        locator.modules = failedFirst ? QList<MarkModule>{bad, good} : QList<MarkModule>{good, bad};
        locator.modules[1].moduleNo = 2;
        // Preset to true, so that false afterwards shows the apply itself cleared it.
        locator.locatedPlatform1 = true;
        // Messages pile up over the rounds, so the check is for exactly one more than before.
        const int boxes = dialogs.messages().size();
        locator.markLocatorApply();
        ASSERT_EQ(dialogs.messages().size(), boxes + 1);
        EXPECT_EQ(dialogs.messages().last().text, "三点共线");
        EXPECT_FALSE(locator.locatedPlatform1);
        EXPECT_FALSE(locator.repeatResult);
        // The good module's shift of 1.5 must not reach the card either: one failure holds back
        // the zero for all modules.
        EXPECT_EQ(countPrefix("P110="), 0);
        EXPECT_NEAR(zero().x(), 100.0, 1e-9);
        EXPECT_FALSE(outputWrites().isEmpty());
        EXPECT_NE(outputWrites(), success) << "the red lamp with the buzzer";
    }
}
