// Aiming the camera at a mark and waiting for the axes, on the card
// simulator: the aim by located state, the camera choice, the in-place wait
// with its limit, disturbance and time-out warnings.

#include "FoundModules.h"
#include "PropertyKeeper.h"
#include "tests/process/CutterFixture.h"

#include "layers/CUserParaConfig.h"
#include "machineparams/CGlobalParameter.h"
#include "machineparams/CHardwareConfig.h"
#include "machineparams/CameraSettingParameter.h"
#include "machineparams/MotorSettingParameter.h"
#include "process/KCutter.h"
#include "tests/jobedit/CoilProductionStandIn.h"
#include "tests/support/VarnokTest.h"
#include "vision/CMarkLocatorAction.h"
#include "vision/KVisionView.h"

#include <QSignalSpy>
#include <QTransform>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Each part found in text after the one before it.
void expectInOrder(const QString &text, const QStringList &parts)
{
    // The position starts at 0, so a missing first part, for which indexOf returns -1, fails the
    // check as well.
    int at = 0;
    for (const QString &part : parts) {
        const int found = text.indexOf(part, at);
        EXPECT_GE(found, at) << part.toStdString() << " in " << text.toStdString();
        // A missing part leaves the position where it was. The parts after it are still searched
        // from the last hit, so one failure does not hide or cause others.
        at = std::max(at, found);
    }
}

} // namespace

// Calls moveToMarkPosition directly and judges it by the simulator's log of commands and by the
// message boxes it raises. The simulated motors arrive at once unless a test holds one with
// slow(), which is how the waiting branches for limits, time-outs and disturbances are reached.
class MarkPositionMove : public CutterFixture
{
protected:
    void SetUp() override
    {
        CutterFixture::SetUp();
        // These values are recorded before anything is set, as the objects are shared by all tests
        // of the program. A move can itself change the camera index, the pixel scale and the
        // camera in use, so those are on the list too.
        kept.keep(global, {"syncLocatorCut", "useOneMarkLocator"});
        kept.keep(camera, {"OBSC_X", "OBSC_Y", "OBSC_X2", "OBSC_Y2", "multiCCDLocation", "leftCCDID", "rightCCDID",
                           "kcr", "kcr2", "usingCCDID"});
        kept.keep(KVisionView::instance(), {"cameraIndex", "pixelsPerMM"});
        kept.keep(CUserParaConfig::instance(), {"inPlaceTol"});
        kept.keep(hw, {"haveCCDAxis", "useDoubleHeadCut"});
        kept.keep(speeds, {"motorSpeedX", "motorSpeedY", "motorSpeedZ", "motorSpeedW", "motorSpeedX2", "motorSpeedY2",
                           "motorSpeedZ2", "motorSpeedW2"});
        KCutter::instance()->switchPlatform(1);
        hw->setHaveCCDAxis(false);
        hw->setUseDoubleHeadCut(false);
        coil.mode = 0;
        global->setSyncLocatorCut(false);
        global->setUseOneMarkLocator(false);
        camera->setOBSC_X(3);
        camera->setOBSC_Y(4);
        // The second camera's offsets have the opposite sign, so the aim tells which camera was
        // used. For a mark at (50, 30) the first camera puts the platform at (47, 26), the second
        // at (56, 37).
        camera->setOBSC_X2(-6);
        camera->setOBSC_Y2(-7);
        camera->setMultiCCDLocation(false);
        CUserParaConfig::instance()->setInPlaceTol(0.01);
        // The automatic speeds the move writes: every motor arrives at once.
        for (const char *axis : {"X", "Y", "Z", "W", "X2", "Y2", "Z2", "W2"})
            speeds->setProperty((QByteArray("motorSpeed") + axis).constData(), QStringLiteral("10000000"));
        // With the zero at the origin, relative and absolute positions are the same. Tests that
        // need to tell them apart set another zero.
        card.SetZero(0, 0);
        fastMotors();
        sim->clearLog();
    }
    void TearDown() override
    {
        KCutter::instance()->switchPlatform(1);
        coil.mode = 0;
        kept.restore();
        CutterFixture::TearDown();
    }
    // The targets the manager sends for a platform move to (x, y).
    QPair<QByteArray, QByteArray> targetsOf(double x, double y)
    {
        // The manager's own move gives the reference, so the tests need not know the scaling to
        // counts. The log is emptied afterwards, and only the move under test can then supply
        // targets.
        manager->moveTo(x, y);
        const QPair<QByteArray, QByteArray> t {target(1), target(2)};
        sim->clearLog();
        return t;
    }
    // A motor whose automatic speed is 0: it takes the move and stays.
    void slow(int motor)
    {
        // Motors 1, 2 and 4 have their own entry and any other number falls through to the last
        // name, which is how slow(8) reaches motorSpeedW2.
        const char *axis = motor == 1 ? "motorSpeedX" : motor == 2 ? "motorSpeedY" : motor == 4 ? "motorSpeedW" : "motorSpeedW2";
        // Holding the motor in the simulator is not enough, since the move writes the automatic
        // speed from the settings. That speed has to be 0 as well.
        speeds->setProperty(axis, QStringLiteral("0"));
        holdMotor(motor);
    }
    // Adds up the status queries for motors 1, 2 and 4, so a query to a motor that should not be
    // watched raises the sum too.
    int statusQueries() const { return countPrefix("#1MS") + countPrefix("#2MS") + countPrefix("#4MS"); }
    // Board text set before the first read of the program; false when an
    // earlier test of this run read another one.
    bool firmware(const QByteArray &text, int number)
    {
        // The number is the part of the board text after the colon: "VSIM MCC:20231115" has to
        // read back as 20231115. The caller skips its test when this returns false.
        sim->setVersionText(text);
        return manager->getCardVersion() == number;
    }

    CGlobalParameter *global = CGlobalParameter::instance();
    CameraSettingParameter *camera = CameraSettingParameter::instance();
    CoilProductionStandIn &coil = CoilProductionStandIn::plugged();
    MotorSettingParameter *speeds = MotorSettingParameter::instance();
    PropertyKeeper kept;
    CMarkLocatorAction locator;
    VarnokTest::ScriptedDialogs dialogs;
};

TEST_F(MarkPositionMove, AimTable)
{
    // The marks are found shifted by (1, 2), so the transform maps the theory point (50, 30) to
    // (51, 32).
    MarkModule module = makeModule(1, {QPointF(0, 0), QPointF(100, 0), QPointF(0, 80), QPointF(100, 80)},
                                    QTransform::fromTranslate(1, 2));
    // This fills the transform that several cases point to. Without it the located case would have
    // nothing valid to map with, hence the ASSERT.
    ASSERT_TRUE(locator.calcModuleTransform(module, module.transforms[0]));
    struct Case
    {
        const char *name;
        std::function<void()> setUp;
        // Points into the local module above, or is null for a mark without a transform; the
        // module must outlive the table.
        const MarkTransformContext *transform;
        QPointF aim;
    };
    // With offset (3, 4) and last offset (0.2, -0.1), the aim is 50 - 3 + 0.2 = 47.2 and 30 - 4 -
    // 0.1 = 25.9. Before locating, a transform that is passed in is not used. Once located, the
    // mapped point (51, 32) gives (48, 28) and the last offset no longer counts. In single-mark
    // mode the module's (0.3, -0.2) takes the place of (5, 5), which gives (47.3, 25.8).
    const std::vector<Case> cases = {
        {"unlocated: the mark minus the camera offset plus the last offset",
         [&] { locator.lastMarkOffset = QPointF(0.2, -0.1); }, &module.transforms[0], QPointF(47.2, 25.9)},
        {"located without a transform", [&] {
             locator.locatedPlatform1 = true;
             locator.lastMarkOffset = QPointF(0.2, -0.1);
         }, nullptr, QPointF(47.2, 25.9)},
        {"located: the mapped point minus the offset", [&] {
             locator.locatedPlatform1 = true;
             locator.lastMarkOffset = QPointF(0.2, -0.1);
         }, &module.transforms[0], QPointF(48, 28)},
        {"single-mark locating: the module's offset first replaces the last offset", [&] {
             MarkModule single = makeModule(0, {QPointF(50, 30)}, QTransform());
             single.results[0].offsetX = 0.3;
             single.results[0].offsetY = -0.2;
             locator.modules = {single};
             locator.locatedPlatform1 = true;
             locator.lastMarkOffset = QPointF(5, 5);
             global->setUseOneMarkLocator(true);
         }, &module.transforms[0], QPointF(47.3, 25.8)},
        {"two cameras on a one-axis machine, platform 1", [&] { camera->setMultiCCDLocation(true); },
         nullptr, QPointF(47, 26)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A case sets only what it needs, so the state left by the one before has to go first. The
        // single-mark case, for example, leaves a module, a located flag and its mode behind.
        locator.locatedPlatform1 = false;
        locator.lastMarkOffset = QPointF();
        locator.modules.clear();
        global->setUseOneMarkLocator(false);
        camera->setMultiCCDLocation(false);
        c.setUp();
        // The reference move runs after the case's own set-up, so both moves see the same
        // settings.
        const auto expected = targetsOf(c.aim.x(), c.aim.y());
        locator.moveToMarkPosition(50, 30, false, nullptr, c.transform, 0);
        EXPECT_EQ(target(1), expected.first);
        EXPECT_EQ(target(2), expected.second);
        EXPECT_EQ(locator.cameraOffset, QPointF(3, 4));
        sim->clearLog();
    }

    // The synchronous locate-cut sends nothing, not even the speeds.
    global->setSyncLocatorCut(true);
    // The wait is requested here as well, and still neither a status query nor a speed may reach
    // the card. The log was emptied at the end of the last case.
    locator.moveToMarkPosition(50, 30, true, nullptr, nullptr, 0);
    global->setSyncLocatorCut(false);
    EXPECT_TRUE(requests().isEmpty());
}

TEST_F(MarkPositionMove, TwoHeadCameraChoice)
{
    hw->setUseDoubleHeadCut(true);
    camera->setLeftCCDID(0);
    camera->setRightCCDID(1);
    camera->setKcr(150);
    camera->setKcr2(250);
    KVisionView *view = KVisionView::instance();
    // The view and the settings start on the first camera before the spies exist, so the signal
    // counts below start from a known state.
    view->setCameraIndex(0);
    view->setPixelsPerMM(150);
    camera->setUsingCCDID(0);
    QSignalSpy indexSpy(view, &KVisionView::cameraIndexChanged);
    QSignalSpy usingSpy(camera, &CameraSettingParameter::usingCCDIDChanged);
    struct Case
    {
        int workMode;
        int markNo;
        bool second;
    };
    // In work mode 2 mark 3 takes the second camera and mark 4 the first; in mode 1 mark 4 takes
    // the second, and in mode 0 mark 5 the first. The first case is there twice because choosing
    // the camera already in use must not signal again: five moves, four changes.
    for (const Case &c : {Case {2, 3, true}, Case {2, 3, true}, Case {2, 4, false}, Case {1, 4, true}, Case {0, 5, false}}) {
        SCOPED_TRACE(testing::Message() << "workMode " << c.workMode << " mark " << c.markNo);
        coil.mode = c.workMode;
        locator.moveToMarkPosition(50, 30, false, nullptr, nullptr, c.markNo);
        EXPECT_EQ(locator.cameraOffset, c.second ? QPointF(-6, -7) : QPointF(3, 4));
        // The choice has to reach the view, the camera settings and the locator alike. If one kept
        // the old camera, images would be measured with the wrong scale or offset.
        EXPECT_EQ(view->cameraIndex(), c.second ? 1 : 0);
        EXPECT_EQ(view->pixelsPerMM(), c.second ? 250 : 150);
        EXPECT_EQ(camera->usingCCDID(), c.second ? 1 : 0);
        EXPECT_EQ(locator.cameraPixelsPerMm, c.second ? 250 : 150);
    }
    // Signalled on the changes only: to 1, back to 0, to 1, back to 0.
    EXPECT_EQ(indexSpy.count(), 4);
    EXPECT_EQ(usingSpy.count(), 4);
}

TEST_F(MarkPositionMove, InPlaceAtTheFirstPollQueriesNoMoreStatus)
{
    // The third argument asks the move to wait for the axes. Both motors have arrived at the first
    // poll, so each is queried once and the loop must end there.
    locator.moveToMarkPosition(50, 30, true, nullptr, nullptr, 0);
    EXPECT_EQ(count("#1MS"), 1);
    EXPECT_EQ(count("#2MS"), 1);
    EXPECT_EQ(statusQueries(), 2);
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(MarkPositionMove, LimitTexts)
{
    struct Case
    {
        int motor;
        int bits;
        const char *text;
    };
    // Bit value 2 is the negative limit and 1 the positive one. The motor picks the axis name in
    // the text: Y1 for motor 2 and X for motor 1.
    for (const Case &c : {Case {2, 2, "移动定位点时,Y1轴碰到负极限"}, Case {1, 1, "移动定位点时,X轴碰到正极限"}}) {
        SCOPED_TRACE(c.text);
        // The first case left the Y speed at 0. Both speeds go back up so that just the motor of
        // this case lags behind.
        for (const char *axis : {"motorSpeedX", "motorSpeedY"})
            speeds->setProperty(axis, QStringLiteral("10000000"));
        slow(c.motor);
        sim->setMotorStatusBits(c.motor, c.bits, true);
        // The count doubles as a step for the target: the first case goes to (50, 30), the second
        // to (60, 40).
        const int boxes = dialogs.messages().size();
        // Away from where the motors stand.
        locator.moveToMarkPosition(50 + 10 * boxes, 30 + 10 * boxes, true, nullptr, nullptr, 0);
        sim->setMotorStatusBits(c.motor, c.bits, false);
        ASSERT_EQ(dialogs.messages().size(), boxes + 1) << dialogs.messages().last().text.toStdString();
        EXPECT_EQ(dialogs.messages().last().text, c.text);
    }
}

TEST_F(MarkPositionMove, ACardThatStopsAnsweringEndsTheWait)
{
    // With the card closed, the status query fails. The wait has to stop with a single box about
    // the communication error, not with the time-out report.
    card.Close();
    locator.moveToMarkPosition(50, 30, true, nullptr, nullptr, 0);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages()[0].text, "同步移到定点位置查询通讯错误");
}

TEST_F(MarkPositionMove, TimeOutReportOfAYAxisTooSlow)
{
    // A tolerance other than the one from SetUp shows that the report prints the configured value,
    // here as 0.0200 mm.
    CUserParaConfig::instance()->setInPlaceTol(0.02);
    slow(2);
    // Two equal velocities keep the disturbance check quiet, so the wait runs to its limit of
    // 10000 ms.
    sim->setMotorVelocity(2, 0, 0);
    locator.moveToMarkPosition(50, 30, true, nullptr, nullptr, 0);
    ASSERT_EQ(dialogs.messages().size(), 1);
    const QString text = dialogs.messages()[0].text;
    QString velocity;
    // The velocity is read from the card in its raw form, because the report repeats that reply
    // after the axis name. The target in the report is 30 - 4 = 26.000 mm.
    card.GetResponseText(QStringLiteral("#2V"), velocity);
    const QStringList parts = {"电机状态：正极限:[0] 负极限:[0] 到位:[0] 使能:[1]\n\r\n\r", "Y轴" + velocity,
                               "目标位置：26.000 mm,实际位置：", "实际位置与目标位置偏差：",
                               "允许公差：0.0200 mm\n\r\n\r", "同步到位时间：10000 ms\n\r\n\r", "轴速度：0\n\r\n\r"};
    expectInOrder(text, parts);
    // X arrived in time, so the report may not mention it.
    EXPECT_FALSE(text.contains("X轴"));
}

// A motor stopped short with disagreeing velocities: the move is re-issued
// once to the same target, the second time ends with the box.
TEST_F(MarkPositionMove, ASecondDisturbanceEndsWithTheBox)
{
    if (!firmware("VSIM MCC:20231115", 20231115))
        GTEST_SKIP() << "the card's firmware was read earlier in this run";
    struct Case
    {
        int platform;
        int motor;
        const char *first;
        const char *second;
    };
    const Case cases[] = {
        {1, 1, "X轴极限信号受到干扰触发，导致平台1停止，需要重新移动到目标位置", "X轴极限受到干扰触发，请处理干扰后重新加工"},
        {2, 4, "Y2轴极限信号受到干扰触发，导致平台2停止，需要重新移动到目标位置",
         "Y2轴极限受到干扰触发，请处理干扰后重新加工"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.first);
        // The second case needs a card opened for two platforms, where the Y axis is motor 4.
        // Platform 2 has its own zero, set by its own call.
        if (c.platform == 2) {
            openCard(1);
            KCutter::instance()->switchPlatform(2);
            card.SetZero2(0, 0);
        }
        // The first case left X slow and with disagreeing velocities. Both are put right so that
        // in the second case only motor 4 is disturbed.
        speeds->setProperty("motorSpeedX", QStringLiteral("10000000"));
        sim->setMotorVelocity(1, 0, 0);
        slow(c.motor);
        // The readings 100 and 105 disagree, and together with a motor short of its target that
        // counts as a disturbed limit signal.
        sim->setMotorVelocity(c.motor, 100, 105);
        sim->clearLog();
        const int boxes = dialogs.messages().size();
        VarnokTest::MessageCapture log;
        locator.moveToMarkPosition(50, 30, true, nullptr, nullptr, 0);
        // The first disturbance is only logged, while the second is logged and also shown. That is
        // why two log entries go with a single new box.
        EXPECT_EQ(log.count(c.first), 1);
        EXPECT_EQ(log.count(c.second), 1);
        ASSERT_EQ(dialogs.messages().size(), boxes + 1);
        EXPECT_EQ(dialogs.messages().last().text, c.second);
        // Collects the move commands of the disturbed motor, such as "#4j=" for platform 2. Two
        // equal commands mean that the retry kept its target.
        const QByteArray prefix = "#" + QByteArray::number(c.motor) + "j=";
        QList<QByteArray> moves;
        for (const QByteArray &r : requests())
            if (r.startsWith(prefix))
                moves << r;
        ASSERT_EQ(moves.size(), 2) << "re-issued once";
        EXPECT_EQ(moves[0], moves[1]);
    }
    KCutter::instance()->switchPlatform(1);
}

TEST_F(MarkPositionMove, OldFirmwareSkipsTheDisturbanceCheck)
{
    // The two firmware tests ask for different numbers and the first one read stays for the run,
    // so at most one of them gets past this point in a single run.
    if (!firmware("VSIM MCC:20211208", 20211208))
        GTEST_SKIP() << "the card's firmware was read earlier in this run";
    slow(1);
    // These are the same readings that count as a disturbance on the newer firmware. Here they may
    // not cause a second move, and the wait ends with the ordinary time-out report.
    sim->setMotorVelocity(1, 100, 105);
    sim->clearLog();
    locator.moveToMarkPosition(50, 30, true, nullptr, nullptr, 0);
    EXPECT_EQ(count("#1V"), 1) << "only the report's";
    EXPECT_EQ(countPrefix("#1j="), 1);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].text.startsWith("电机状态："));
}

// Platform 2 of a two-platform card: its Y is motor 4.
TEST_F(MarkPositionMove, PlatformTwoWatchesMotorFour)
{
    openCard(1);
    KCutter::instance()->switchPlatform(2);
    card.SetZero2(0, 0);
    sim->clearLog();
    locator.moveToMarkPosition(50, 30, true, nullptr, nullptr, 0);
    // X is still motor 1 on platform 2, and only Y changes to motor 4. Motor 2 belongs to the
    // other platform and must not be polled.
    EXPECT_EQ(count("#1MS"), 1);
    EXPECT_EQ(count("#4MS"), 1);
    EXPECT_EQ(count("#2MS"), 0);
    EXPECT_TRUE(dialogs.messages().isEmpty());

    slow(4);
    sim->setMotorStatusBits(4, 2, true);
    // The target moves on by 10 on each axis, so the held motor 4 is away from it and its negative
    // limit is reported.
    locator.moveToMarkPosition(60, 40, true, nullptr, nullptr, 0);
    sim->setMotorStatusBits(4, 2, false);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages()[0].text, "移动定位点时,Y2轴碰到负极限");

    // Both late: the plain state line for X, the Y2 lines for motor 4.
    slow(1);
    // Motor 4 is still slow from the step before. Zero velocities on both motors rule out a
    // disturbance, so one time-out report has to cover both axes. The targets in it are 70 - 3 =
    // 67 and 50 - 4 = 46.
    sim->setMotorVelocity(1, 0, 0);
    sim->setMotorVelocity(4, 0, 0);
    locator.moveToMarkPosition(70, 50, true, nullptr, nullptr, 0);
    // Platform 2 aims with the second camera's offset where each platform has one.
    camera->setMultiCCDLocation(true);
    // This move does not wait, as only the chosen offset matters, and so it adds no box to the two
    // already there.
    locator.moveToMarkPosition(70, 50, false, nullptr, nullptr, 0);
    EXPECT_EQ(locator.cameraOffset, QPointF(-6, -7));
    KCutter::instance()->switchPlatform(1);
    ASSERT_EQ(dialogs.messages().size(), 2);
    const QString text = dialogs.messages()[1].text;
    const QStringList parts = {"电机状态：", "Y2 电机状态：", "X轴", "Y轴", "X目标位置：67.000 mm",
                               "Y2目标位置：46.000 mm", "X实际位置与目标位置偏差：", "Y2实际位置与目标位置偏差：",
                               "允许公差：", "X轴速度：0\n\r\n\r", "Y2轴速度：0"};
    expectInOrder(text, parts);
    EXPECT_FALSE(text.startsWith("X电机状态"));
}

TEST_F(MarkPositionMove, CameraAxisReport)
{
    hw->setHaveCCDAxis(true);
    QString reply;
    card.GetResponseText(QStringLiteral("#8->1000W2"), reply); // the camera axis, undefined on this set-up
    // A zero away from the origin separates the two coordinate pairs in the report: (47, 26)
    // relative to it and (147, 226) absolute.
    card.SetZero(100, 200);
    slow(8);
    sim->clearLog();
    locator.moveToMarkPosition(50, 30, true, nullptr, nullptr, 0);
    hw->setHaveCCDAxis(false);
    // With a camera axis the X part of the aim goes to motor 8, while Y still moves the platform
    // through motor 2.
    EXPECT_EQ(countPrefix("#1j="), 0) << "the platform X stays";
    EXPECT_EQ(countPrefix("#8j="), 1);
    EXPECT_EQ(countPrefix("#2j="), 1);
    ASSERT_EQ(dialogs.messages().size(), 1);
    const QString text = dialogs.messages()[0].text;
    EXPECT_TRUE(text.startsWith("平台1未到达指定位置：\n[相对]目标位置:(47.000,26.000) 实际位置:(")) << text.toStdString();
    EXPECT_TRUE(text.contains("[绝对]目标位置:(147.000,226.000)"));
    EXPECT_TRUE(text.contains("超时时间：[10000] ms\nX:["));
    EXPECT_TRUE(text.contains("\nY2:["));
    EXPECT_EQ(text.count("USE:["), 2);
}
