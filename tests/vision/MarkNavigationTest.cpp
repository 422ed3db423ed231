// The vision dialog's mark navigation, the locating table's rows and the
// reset of the recognition results, over the card simulator.

#include "FoundModules.h"
#include "PropertyKeeper.h"
#include "tests/process/CutterFixture.h"

#include "machineparams/CGlobalParameter.h"
#include "machineparams/CHardwareConfig.h"
#include "machineparams/CameraSettingParameter.h"
#include "machineparams/MotorSettingParameter.h"
#include "process/KCutter.h"
#include "tests/jobedit/CoilProductionStandIn.h"
#include "tests/support/VarnokTest.h"
#include "vision/CMarkLocatorAction.h"
#include "vision/KContourView.h"
#include "vision/KVisionView.h"

#include <QSignalSpy>
#include <QTransform>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// The eight points all differ, so the motor targets sent for one row cannot pass for those of
// another. A swapped pair of axes would show as well, as the columns are 100 apart and the rows
// 80.
const std::vector<QPointF> kModule1 = {QPointF(0, 0), QPointF(100, 0), QPointF(0, 80), QPointF(100, 80)};
const std::vector<QPointF> kModule2 = {QPointF(200, 0), QPointF(300, 0), QPointF(200, 80), QPointF(300, 80)};

} // namespace

// Drives the locator's navigation slots directly and checks them by the motor targets the
// simulator logged, the locator's two row indexes and the state of the vision view. The set-up is
// a one-head machine without a camera axis, on platform 1; a test that needs another machine
// changes the settings itself.
class MarkNavigation : public CutterFixture
{
protected:
    void SetUp() override
    {
        CutterFixture::SetUp();
        // The settings objects are singletons that outlive the test, so their values are recorded
        // before the setters below change them. The properties of the two views are on the list
        // because the navigation steps themselves write them.
        kept.keep(global, {"syncLocatorCut", "useOneMarkLocator", "markPointBindMode", "checkMarkNumBeforeLoc",
                           "maxPermitScale"});
        kept.keep(camera, {"OBSC_X", "OBSC_Y", "multiCCDLocation"});
        kept.keep(KVisionView::instance(), {"refreshIndex", "typeIndex"});
        kept.keep(KContourView::instance(), {"currentName"});
        kept.keep(hw, {"haveCCDAxis", "useDoubleHeadCut", "axisCtrlMode"});
        kept.keep(speeds, {"motorSpeedX", "motorSpeedY"});
        // The active platform and the coil mode are state shared between tests and are not among
        // the kept properties. They are set here and again in TearDown.
        KCutter::instance()->switchPlatform(1);
        hw->setHaveCCDAxis(false);
        hw->setUseDoubleHeadCut(false);
        coil.mode = 0;
        global->setSyncLocatorCut(false);
        global->setUseOneMarkLocator(false);
        global->setMarkPointBindMode(false);
        global->setCheckMarkNumBeforeLoc(false);
        global->setMaxPermitScale(5.0);
        // The two offsets differ, so an aim that mixed up X and Y would give other targets. aimAt
        // subtracts the same 3 and 4 as literals, so the three places must change together.
        camera->setOBSC_X(3);
        camera->setOBSC_Y(4);
        camera->setMultiCCDLocation(false);
        for (const char *axis : {"X", "Y"})
            speeds->setProperty((QByteArray("motorSpeed") + axis).constData(), QStringLiteral("10000000"));
        card.SetZero(100, 200);
        fastMotors();
        // Two modules of four marks, found unshifted: rows 0..7.
        locator.modules = {makeModule(1, kModule1, QTransform()), makeModule(2, kModule2, QTransform())};
        // The status text is what the table appends to the module number in its fourth column, as
        // in "1[Y]". Starting from "[Y]" lets the reset test see the change to "[N]".
        for (MarkModule &m : locator.modules)
            m.status = QStringLiteral("[Y]");
        sim->clearLog();
    }
    void TearDown() override
    {
        KCutter::instance()->switchPlatform(1);
        coil.mode = 0;
        kept.restore();
        CutterFixture::TearDown();
    }
    // The last targets sent to the platform motors, in counts.
    QPair<QByteArray, QByteArray> lastTargets() const { return {target(1), target(2)}; }
    // The targets the manager sends for the camera aimed at a theory point.
    QPair<QByteArray, QByteArray> aimAt(QPointF theory)
    {
        // The expected targets come from a real move through the manager, so the card's zero and
        // the scaling to counts are the same on both sides of a comparison. For the mark at (100,
        // 80) the platform goes to (97, 76).
        sim->clearLog();
        manager->moveTo(theory.x() - 3, theory.y() - 4);
        const QPair<QByteArray, QByteArray> t = lastTargets();
        // The log is emptied again so that the targets of this reference move are gone before the
        // step under test runs. Otherwise a step that sent nothing would still compare equal.
        sim->clearLog();
        return t;
    }
    // A row without a mark gives (0, 0), which is also the theory point of row 0. Callers
    // therefore have to pass a row that holds a mark.
    QPointF theory(int row) const
    {
        const MarkPoint *mark = locator.markAt(row);
        return mark ? QPointF(mark->theoryX, mark->theoryY) : QPointF();
    }
    // The table rows that showTableData emitted.
    static QStringList cells(const QList<QVariant> &row)
    {
        // One emission of showTableData is one table row, and each signal argument is one cell:
        // mark number, theory point, found point, module number with status, template name.
        QStringList texts;
        for (const QVariant &cell : row)
            texts << cell.toString();
        return texts;
    }

    CGlobalParameter *global = CGlobalParameter::instance();
    CameraSettingParameter *camera = CameraSettingParameter::instance();
    MotorSettingParameter *speeds = MotorSettingParameter::instance();
    CoilProductionStandIn &coil = CoilProductionStandIn::plugged();
    PropertyKeeper kept;
    CMarkLocatorAction locator;
    VarnokTest::ScriptedDialogs dialogs;
};

// Each step: the mark it reaches, with current and selected row on it, and
// the camera aimed at that mark.
TEST_F(MarkNavigation, StepsWrapRoundAndAimTheCamera)
{
    // The current and the selected row are set separately, because the steps do not all start from
    // the same one. The last case sets them apart, 1 and 6, and must land on 6.
    struct Case
    {
        const char *name;
        int current;
        int selected;
        // A std::function made from a member function pointer takes the object as its first
        // argument, so step(locator) calls the slot on this fixture's locator.
        std::function<void(CMarkLocatorAction &)> step;
        int reached;
    };
    const std::vector<Case> cases = {
        {"first", 5, 5, &CMarkLocatorAction::markLocatorFirst, 0},
        {"last", 2, 2, &CMarkLocatorAction::markLocatorLast, 7},
        {"next", 2, 2, &CMarkLocatorAction::markLocatorNext, 3},
        {"next across the modules", 3, 3, &CMarkLocatorAction::markLocatorNext, 4},
        {"next on the last mark", 7, 7, &CMarkLocatorAction::markLocatorNext, 0},
        {"previous", 5, 5, &CMarkLocatorAction::markLocatorPre, 4},
        {"previous on mark 0", 0, 0, &CMarkLocatorAction::markLocatorPre, 7},
        {"current is the selected row", 1, 6, &CMarkLocatorAction::markLocatorCurrent, 6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The reference move has to come before the step: it writes to the same log that
        // lastTargets reads afterwards.
        const QPair<QByteArray, QByteArray> expected = aimAt(theory(c.reached));
        locator.setCurrentIndex(c.current);
        locator.setSelectIndex(c.selected);
        c.step(locator);
        EXPECT_EQ(locator.currentIndex(), c.reached);
        EXPECT_EQ(locator.selectIndex(), c.reached);
        EXPECT_EQ(lastTargets(), expected);
        // A step has to leave the view at 1, the value for grabbing and recognising, whatever it
        // was set to while the camera was aimed.
        EXPECT_EQ(KVisionView::instance()->refreshIndex(), 1);
    }
}

// An empty row selected, no marks, or the synchronous locate-cut: no step moves.
TEST_F(MarkNavigation, NothingMovesWithoutAMarkToGoTo)
{
    using Step = void (CMarkLocatorAction::*)();
    // Plain member pointers are used here instead of std::function because the loop below compares
    // them with ==, which two std::function objects do not support.
    const std::vector<std::pair<const char *, Step>> steps = {
        {"first", &CMarkLocatorAction::markLocatorFirst},  {"last", &CMarkLocatorAction::markLocatorLast},
        {"next", &CMarkLocatorAction::markLocatorNext},    {"previous", &CMarkLocatorAction::markLocatorPre},
        {"current", &CMarkLocatorAction::markLocatorCurrent}};

    // Row 8 is the first empty row of the table: only first and last go.
    for (const auto &[name, step] : steps) {
        SCOPED_TRACE(name);
        // The current row 3 is a real mark with a neighbour on each side. If next or previous
        // looked at the current row alone, they would move to 4 or 2; it is the empty selected row
        // that has to stop them.
        locator.setCurrentIndex(3);
        locator.setSelectIndex(8);
        sim->clearLog();
        (locator.*step)();
        const bool goes = step == &CMarkLocatorAction::markLocatorFirst || step == &CMarkLocatorAction::markLocatorLast;
        EXPECT_EQ(!target(1).isEmpty(), goes);
        if (!goes) {
            EXPECT_EQ(locator.currentIndex(), 3);
            EXPECT_EQ(locator.selectIndex(), 8);
        }
    }

    // Row 2 holds a mark and is both current and selected, so the mode is the one thing left that
    // can hold a step back. Here first and last have to stay put too.
    global->setSyncLocatorCut(true);
    for (const auto &[name, step] : steps) {
        SCOPED_TRACE(std::string("synchronous locate-cut, ") + name);
        locator.setSelectIndex(2);
        locator.setCurrentIndex(2);
        sim->clearLog();
        (locator.*step)();
        EXPECT_TRUE(target(1).isEmpty());
        EXPECT_TRUE(target(2).isEmpty());
    }
    // The mode is switched off before the next part, so that the missing marks alone have to stop
    // the steps there.
    global->setSyncLocatorCut(false);

    locator.modules.clear();
    for (const auto &[name, step] : steps) {
        SCOPED_TRACE(std::string("no marks, ") + name);
        locator.setSelectIndex(0);
        locator.setCurrentIndex(0);
        // The spy is created after the two setters, so a change signal caused by them is not
        // counted as one from the step.
        QSignalSpy current(&locator, &CMarkLocatorAction::currentIndexChanged);
        sim->clearLog();
        (locator.*step)();
        EXPECT_TRUE(target(1).isEmpty());
        EXPECT_EQ(current.count(), 0);
    }
}

// The slot hands the move to the card and returns; the axes arrive later.
TEST_F(MarkNavigation, ReturnsBeforeTheAxesArrive)
{
    // With speed 0 and the motor held, motor 1 cannot arrive. A slot that waited for the axes
    // would not come back with an empty list of dialogs, which is checked at the end.
    speeds->setMotorSpeedX(QStringLiteral("0"));
    holdMotor(1);
    QList<int> refresh;
    QObject::connect(KVisionView::instance(), &KVisionView::refreshIndexChanged, &locator,
                     [&] { refresh << KVisionView::instance()->refreshIndex(); });
    // Starting from 1 and then emptying the list leaves just the changes made by the step. The
    // expected pair 0, 1 is the switch away from recognition and the return to it.
    KVisionView::instance()->setRefreshIndex(1);
    refresh.clear();
    const QPair<QByteArray, QByteArray> expected = aimAt(theory(5));
    locator.setSelectIndex(5);
    locator.markLocatorCurrent();
    EXPECT_EQ(lastTargets(), expected);
    EXPECT_EQ(refresh, (QList<int>{0, 1})) << "grab only while aiming, then grab and recognise";
    EXPECT_NE(double(sim->motorPosition(1)), expected.first.toDouble()) << "motor 1 still on its way";
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

// Template mode: every step makes the mark's template the contour model.
TEST_F(MarkNavigation, TemplateModeSelectsTheMarksTemplate)
{
    // The names are looked up by row across the modules, so "m7" belongs to the last mark of the
    // second module.
    global->setMarkPointBindMode(true);
    locator.templateNames = QStringList{"m0", "m1", "m2", "m3", "m4", "m5", "m6", "m7"};
    // The type index starts at 0, so the 2 expected below can only come from the step.
    KVisionView::instance()->setTypeIndex(0);
    locator.markLocatorLast();
    EXPECT_EQ(KContourView::instance()->currentName(), QStringLiteral("m7"));
    EXPECT_EQ(KVisionView::instance()->typeIndex(), 2);
    // The steps build on each other: this one starts from row 7, where the last one stopped, and
    // wraps to row 0; the next one wraps back to row 7.
    locator.markLocatorNext();
    EXPECT_EQ(KContourView::instance()->currentName(), QStringLiteral("m0"));
    locator.markLocatorPre();
    EXPECT_EQ(KContourView::instance()->currentName(), QStringLiteral("m7"));

    // The template names stay in place while the mode goes off. The contour name must then survive
    // a step that would otherwise have replaced it with "m0".
    global->setMarkPointBindMode(false);
    KContourView::instance()->setCurrentName(QStringLiteral("kept"));
    locator.markLocatorFirst();
    EXPECT_EQ(KContourView::instance()->currentName(), QStringLiteral("kept"));
}

// Beyond the eight-row case of the loading tests: the two-head module
// numbers and the template column.
TEST_F(MarkNavigation, TableRowsShowHeadTwoAndTheTemplates)
{
    QSignalSpy rows(&locator, &CMarkLocatorAction::showTableData);
    // Numbering by head takes both settings together. The marks of the single module then count 1,
    // 2, 1, 2 down the rows instead of all showing the module's own number.
    hw->setAxisCtrlMode(2);
    coil.mode = 2;
    locator.modules = {makeModule(1, {QPointF(1, 2), QPointF(1, 2), QPointF(3, 4), QPointF(3, 4)}, QTransform())};
    locator.modules[0].status = QStringLiteral("[Y]");
    locator.setCurrentIndex(3);
    locator.refreshTableData();
    // The table is filled up to eight rows: four for the marks and four with empty cells. This is
    // an ASSERT because the lines below index into the spy.
    ASSERT_EQ(rows.count(), 8);
    EXPECT_EQ(cells(rows.at(0)), (QStringList{"1", "(1.00,2.00)", "(1.00,2.00)", "1[Y]", "default"}));
    EXPECT_EQ(cells(rows.at(1)), (QStringList{"2", "(1.00,2.00)", "(1.00,2.00)", "2[Y]", "default"}));
    EXPECT_EQ(cells(rows.at(2)).at(3), QStringLiteral("1[Y]"));
    EXPECT_EQ(cells(rows.at(3)).at(3), QStringLiteral("2[Y]"));
    EXPECT_EQ(cells(rows.at(4)), (QStringList{"", "", "", "", ""}));
    // Refreshing the table puts the current row back to the first one; it had been set to 3 above.
    EXPECT_EQ(locator.currentIndex(), 0);

    // One coil head: the module's own number on every row.
    rows.clear();
    // The axis control mode is still 2 here, so the coil mode alone turns row 1 from "2[Y]" into
    // "1[Y]".
    coil.mode = 1;
    locator.refreshTableData();
    EXPECT_EQ(cells(rows.at(1)).at(3), QStringLiteral("1[Y]"));
    hw->setAxisCtrlMode(0);

    // Template mode: an empty name, or no entry at all, shows "default".
    struct Case
    {
        bool templates;
        QStringList names;
        QStringList shown;
    };
    // The first list has three names for four marks: the second is empty and the fourth is
    // missing, and both fall back to "default". The last case has a name for each mark, but the
    // mode is off, so none is shown.
    const std::vector<Case> cases = {
        {true, {"a", "", "c"}, {"a", "default", "c", "default"}},
        {true, {}, {"default", "default", "default", "default"}},
        {false, {"a", "b", "c", "d"}, {"default", "default", "default", "default"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.names.join(',').toStdString());
        global->setMarkPointBindMode(c.templates);
        locator.templateNames = c.names;
        rows.clear();
        locator.refreshTableData();
        QStringList shown;
        for (int r = 0; r < 4; ++r)
            shown << cells(rows.at(r)).at(4);
        EXPECT_EQ(shown, c.shown);
    }
}

// The reset leaves no mark recognised: the apply refuses until the marks
// are recognised again, and the card's zero stays.
TEST_F(MarkNavigation, ResetLeavesNothingRecognisedForTheApply)
{
    // Values other than zero go in first, so the zeros checked later prove that the reset wrote
    // them. The same holds for the offset and the two located flags below.
    for (MarkModule &m : locator.modules) {
        m.results[0].maxExpansion = 0.3;
        m.results[1].maxExpansion = 0.4;
        m.results[0].moduleScaleValue = 1.1;
        m.results[1].moduleScaleValue = 1.2;
    }
    locator.lastMarkOffset = QPointF(0.5, 0.5);
    locator.locatedPlatform1 = true;
    // Both flags have to drop here because SetUp chose a machine without a camera axis; the test
    // after this one covers the other case.
    locator.locatedPlatform2 = true;
    QSignalSpy rows(&locator, &CMarkLocatorAction::showTableData);
    VarnokTest::MessageCapture log;
    locator.resetMarkRecognitionData();
    EXPECT_EQ(log.count(QStringLiteral("重置Mark点识别结果")), 1);
    ASSERT_EQ(rows.count(), 8);
    for (const QList<QVariant> &row : rows) {
        EXPECT_EQ(row.at(2).toString(), QStringLiteral("(0.00,0.00)"));
        EXPECT_TRUE(row.at(3).toString().endsWith(QStringLiteral("[N]"))) << row.at(3).toString().toStdString();
    }
    for (const MarkModule &m : locator.modules) {
        for (const ModuleResult &r : m.results) {
            EXPECT_EQ(r.maxExpansion, 0.0);
            EXPECT_EQ(r.moduleScaleValue, 0.0);
        }
    }
    EXPECT_EQ(locator.lastMarkOffset, QPointF(0, 0));
    EXPECT_FALSE(locator.locatedPlatform1);
    EXPECT_FALSE(locator.locatedPlatform2);

    // Emptying the log lets the prefix counts below show what the apply alone sends. A refused
    // apply may write neither of the two zero variables.
    sim->clearLog();
    locator.markLocatorApply();
    ASSERT_FALSE(dialogs.messages().isEmpty());
    EXPECT_EQ(dialogs.messages().first().text, QStringLiteral("模块1中Mark点未识别完成,不能计算识别结果!"));
    EXPECT_EQ(countPrefix("P110="), 0);
    EXPECT_EQ(countPrefix("P210="), 0);
    EXPECT_FALSE(locator.locatedPlatform1);

    // Recognised again (shifted by (1.5, -0.5)), the apply moves the zero.
    const QTransform shift = QTransform::fromTranslate(1.5, -0.5);
    // Both modules get the same shift, so they agree on one offset: the mark at (100, 80) counts
    // as found at (101.5, 79.5).
    locator.modules = {makeModule(1, kModule1, shift), makeModule(2, kModule2, shift)};
    // The box from the refused apply is still in the list, so the check is that the number does
    // not grow.
    const int boxes = dialogs.messages().size();
    sim->clearLog();
    locator.markLocatorApply();
    EXPECT_EQ(dialogs.messages().size(), boxes);
    EXPECT_TRUE(locator.locatedPlatform1);
    EXPECT_EQ(countPrefix("P110="), 1);
}

// With a camera axis the platforms keep their own located flags.
TEST_F(MarkNavigation, ResetWithACameraAxisClearsTheActivePlatformOnly)
{
    hw->setHaveCCDAxis(true);
    for (int platform : {1, 2}) {
        SCOPED_TRACE(platform);
        KCutter::instance()->switchPlatform(platform);
        locator.locatedPlatform1 = true;
        locator.locatedPlatform2 = true;
        locator.resetMarkRecognitionData();
        // The flag of the active platform has to be false and the other one still true. On
        // platform 1 that means flag 1 is cleared and flag 2 kept. The flags are read with load()
        // to compare plain values.
        EXPECT_EQ(locator.locatedPlatform1.load(), platform != 1);
        EXPECT_EQ(locator.locatedPlatform2.load(), platform != 2);
    }

    // Without modules there is nothing to reset.
    locator.modules.clear();
    locator.locatedPlatform1 = true;
    QSignalSpy cleared(&locator, &CMarkLocatorAction::clearTableData);
    locator.resetMarkRecognitionData();
    EXPECT_TRUE(locator.locatedPlatform1);
    EXPECT_EQ(cleared.count(), 0);
}

// Following a move of the job drops the recognitions the same way.
TEST_F(MarkNavigation, FollowingAMoveLeavesNothingRecognised)
{
    locator.updateMarkLocatorThoery(1, 1);
    for (const MarkModule &m : locator.modules)
        for (int j = 0; j < m.markCount; ++j)
            EXPECT_FALSE(m.recognized[std::size_t(j)]) << m.moduleNo << ":" << j;
    // The apply must refuse exactly as it does after a reset: a box that names module 1, and no
    // new zero for the card.
    sim->clearLog();
    locator.markLocatorApply();
    ASSERT_FALSE(dialogs.messages().isEmpty());
    EXPECT_EQ(dialogs.messages().first().text, QStringLiteral("模块1中Mark点未识别完成,不能计算识别结果!"));
    EXPECT_EQ(countPrefix("P110="), 0);
}
