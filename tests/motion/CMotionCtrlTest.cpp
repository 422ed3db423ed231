// The motor console: its commands and texts, and the single-axis homing.

#include "HomingFixture.h"

#include "machineparams/MotorSettingParameter.h"
#include "motion/CMotionCtrl.h"
#include "motion/ECVisitor.h"
#include "motion/HIMCCBase.h"

#include <QSignalSpy>
#include <atomic>

namespace {


} // namespace

// Fixture for the motor console, CMotionCtrl, which is a single shared instance: state that one
// test leaves in it is there for the next. A test presses the console's functions and checks the
// requests at the simulator, the text in motorInfo and the message boxes, which are answered by
// script.
class MotionCtrl : public HomingFixture
{
protected:
    void SetUp() override
    {
        HomingFixture::SetUp();
        hw->setAxisCtrlMode(0);
        startManager(0);
        ctrl->init();
    }
    void TearDown() override
    {
        // A test may fail while homing still runs. The run is stopped and waited for before the
        // base fixture goes, so it cannot work on a manager that is being taken down.
        ctrl->axisStopReturnHome();
        EXPECT_TRUE(waitFor([this] { return !ctrl->isRunning(); }));
        HomingFixture::TearDown();
    }
    // Every motorInfo line, in order.
    void recordLines()
    {
        // The direct connection runs the lambda inside the emit, so each text is read before the
        // next one replaces it.
        QObject::connect(ctrl, &CMotionCtrl::motorInfoChanged, ctrl, [this] { lines << ctrl->motorInfo(); },
                         Qt::DirectConnection);
    }

    CMotionCtrl *ctrl = CMotionCtrl::instance();
    QStringList lines;
    VarnokTest::ScriptedDialogs boxes;
};

TEST_F(MotionCtrl, StepsAndLimitRunsTakeTheirDirection)
{
    struct Case
    {
        const char *what;
        bool reverse;
        double counts; // the motor's scale on the card
        std::function<void(CMotionCtrl *)> press;
        QByteArray sent;
        const char *info;
    };
    // Two signs decide the direction. A step of 2.0 * 1000 becomes -2000 when jogging is reversed.
    // A limit run also turns with a negative scale, so reversed and negative together cancel out
    // and "#1j+" goes out again. The text names the direction that was sent, not the button
    // pressed.
    const QList<Case> cases{
        {"step plus", false, 1000, [](CMotionCtrl *c) { c->moveToStep(2.0); }, "#1j:2000.0000", "1轴往正方向移动"},
        {"step minus", false, 1000, [](CMotionCtrl *c) { c->moveToStep(-2.0); }, "#1j:-2000.0000", "1轴往负方向移动"},
        {"step plus reversed", true, 1000, [](CMotionCtrl *c) { c->moveToStep(2.0); }, "#1j:-2000.0000",
         "1轴往负方向移动"},
        {"positive limit", false, 1000, [](CMotionCtrl *c) { c->moveToPosLimit(); }, "#1j+", "1轴往正方向移动"},
        {"positive limit, negative scale", false, -1000, [](CMotionCtrl *c) { c->moveToPosLimit(); }, "#1j-",
         "1轴往负方向移动"},
        {"positive limit, negative scale, reversed", true, -1000, [](CMotionCtrl *c) { c->moveToPosLimit(); },
         "#1j+", "1轴往正方向移动"},
        {"negative limit", false, 1000, [](CMotionCtrl *c) { c->moveToNegLimit(); }, "#1j-", "1轴往负方向移动"},
        {"negative limit, negative scale", false, -1000, [](CMotionCtrl *c) { c->moveToNegLimit(); }, "#1j+",
         "1轴往正方向移动"},
    };
    ctrl->setMeasurePrecision(QStringLiteral("1000"));
    for (const Case &c : cases) {
        manager->card()->SendCommand(c.counts > 0 ? QStringLiteral("#1->1000X") : QStringLiteral("#1->-1000X"));
        ctrl->setJogDirectReverse(c.reverse);
        sim->clearLog();
        c.press(ctrl);
        EXPECT_TRUE(requests().contains(c.sent)) << c.what;
        EXPECT_EQ(ctrl->motorInfo(), QString::fromUtf8(c.info)) << c.what;
        // Stops the motor, which may still be running to a limit, before the next case changes its
        // scale.
        manager->card()->SendCommand(QStringLiteral("#1j/"));
    }
}

TEST_F(MotionCtrl, ReadsScaleAndSpeedFromTheAnswers)
{
    sim->addFault(CardSimFault::answer("#1->", "#1->1000J"));
    ctrl->getCurrentMotorNumFree();
    EXPECT_EQ(ctrl->measurePrecision(), QStringLiteral("1000"));

    ctrl->setCurrentMotorIndex(1);
    // The motor index counts from 0, so index 1 asks for motor 2. The scale is taken from between
    // "->" and "J", and the text round the answer is ignored.
    sim->addFault(CardSimFault::answer("#2->", "[x]#2->500J,y"));
    ctrl->getCurrentMotorNumFree();
    EXPECT_EQ(ctrl->measurePrecision(), QStringLiteral("500"));

    ctrl->setCurrentMotorIndex(0);
    sim->setIVariable(124, 20);
    ctrl->getCurrentMotorSpeed();
    EXPECT_EQ(ctrl->motorManualSpeed(), QStringLiteral("20"));
    // An empty answer reads as speed 0 and does not keep the 20 shown before.
    sim->addFault(CardSimFault::answer("I124", ""));
    ctrl->getCurrentMotorSpeed();
    EXPECT_EQ(ctrl->motorManualSpeed(), QStringLiteral("0"));

    sim->setMotorPosition(1, 1234.56789);
    ctrl->getCurrentMotorPosition();
    // The console shows raw counts rounded to three decimals: 1234.56789 becomes 1234.568, with no
    // division by the scale.
    EXPECT_DOUBLE_EQ(ctrl->currentPosition(), 1234.568);
}

TEST_F(MotionCtrl, MotorCommandsAndTheirLines)
{
    recordLines();
    ctrl->closeAllMotors();
    // Each motor's command is expected exactly twice in the log.
    for (int n = 1; n <= 8; ++n)
        EXPECT_EQ(requests().count("#" + QByteArray::number(n) + "K"), 2) << n;
    EXPECT_EQ(lines.first(), QStringLiteral("输入指令:#1K"));
    EXPECT_EQ(lines.at(1), QStringLiteral("指令反馈:OK"));

    lines.clear();
    ctrl->setMotorManualSpeed2(QStringLiteral("35"));
    ctrl->setMoveStep2(4.0);
    ctrl->applyPara();
    EXPECT_EQ(ctrl->motorManualSpeed(), QStringLiteral("35"));
    EXPECT_EQ(ctrl->moveStep(), 4.0);
    EXPECT_TRUE(requests().contains("I124=35"));
    // The speed gives a command line and its feedback, then comes the closing line. The new step
    // adds no line of its own.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("输入指令:I124=35"), QStringLiteral("指令反馈:设置当前电机速度为35"),
                                  QStringLiteral("设置电机参数")}));

    // A speed that is no number never reaches the card.
    sim->clearLog();
    // The text begins with a valid number but is refused as a whole. If it were passed on, the
    // part after the semicolon would reach the card as a second command.
    ctrl->setMotorManualSpeed2(QStringLiteral("35;#1k"));
    ctrl->applyPara();
    for (const QByteArray &r : requests())
        EXPECT_FALSE(r.startsWith("I124")) << r.constData();
}

TEST_F(MotionCtrl, HomingStoppedByTheOperator)
{
    // Without a travel range the motor never reaches its flag.
    ctrl->axisReturnHome();
    EXPECT_EQ(ctrl->strReturnHome(), QStringLiteral("停止回零"));
    // Waits until the jog has gone out, so the stop meets a run that is really moving the motor.
    ASSERT_TRUE(waitFor([this] { return requests().contains("#1j-"); }));
    ctrl->axisStopReturnHome();
    ASSERT_TRUE(waitFor([this] { return !ctrl->isRunning(); }));
    EXPECT_EQ(ctrl->motorInfo(), QStringLiteral("用户中止回零"));
    EXPECT_EQ(ctrl->strReturnHome(), QStringLiteral("单轴回零"));
    EXPECT_TRUE(requests().contains("#1j/"));
    EXPECT_FALSE(requests().contains("I124=100")); // the limit speeds stay
}

TEST_F(MotionCtrl, HomingTimesOut)
{
    // The motor has no travel range here, so no limit flag can end the jog and the time-out has
    // to.
    hw->setReturnHomeTimeOut(1);
    ctrl->axisReturnHome();
    ASSERT_TRUE(waitFor([this] { return !ctrl->isRunning(); }));
    EXPECT_EQ(ctrl->motorInfo(), QStringLiteral("回零超时退出！"));
    ASSERT_FALSE(boxes.messages().isEmpty());
    EXPECT_EQ(boxes.messages().last().text, QStringLiteral("回零超时退出！"));
    EXPECT_EQ(ctrl->strReturnHome(), QStringLiteral("单轴回零"));
    EXPECT_TRUE(requests().contains("#1j/"));
    // Unlike a stop by the operator, a time-out puts the manual speed back.
    EXPECT_TRUE(requests().contains("I124=100"));
}

TEST_F(MotionCtrl, HomingEndsOnlyWhenTheSearchHasEnded)
{
    sim->setTimeScale(0.1);
    giveTravel(1);
    // The search outlasts the jog, so a run that finished as soon as the search was started would
    // be caught with the home bit still clear.
    sim->setHomeSearchTime(1, 2000);
    ECVisitor watcher;
    ECVisitor::init(&watcher);
    QSignalSpy alarms(&watcher, &ECVisitor::motionLimitAlarm);
    // Written by a direct connection in the thread that emits, which need not be the test's, hence
    // the atomic.
    std::atomic<int> homeBitsAtFinish{-1};
    QObject::connect(ctrl, &CMotionCtrl::finishReturnHome, ctrl,
                     [&] { homeBitsAtFinish = sim->motorHomeBits(1); }, Qt::DirectConnection);
    QStringList labels;
    QObject::connect(ctrl, &CMotionCtrl::strReturnHomeChanged, ctrl, [&] { labels << ctrl->strReturnHome(); },
                     Qt::DirectConnection);
    QSignalSpy finished(ctrl, &CMotionCtrl::finishReturnHome);

    ctrl->axisReturnHome();
    ASSERT_TRUE(waitFor([this] { return !ctrl->isRunning(); }));
    QCoreApplication::processEvents();

    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(homeBitsAtFinish & 1, 1);
    EXPECT_EQ(labels, (QStringList{QStringLiteral("停止回零"), QStringLiteral("单轴回零")}));
    EXPECT_EQ(ctrl->motorInfo(), QStringLiteral("1轴回零完成"));
    // Homing drives the motor into its limit on purpose, and that must not raise the limit alarm.
    EXPECT_EQ(alarms.count(), 0);
    ASSERT_FALSE(boxes.messages().isEmpty());
    EXPECT_EQ(boxes.messages().last().text, QStringLiteral("回零完成"));
    EXPECT_TRUE(requests().contains("I124=100"));
    watcher.stopWatching();
}

TEST_F(MotionCtrl, SearchThatNeverEndsTimesOut)
{
    hw->setReturnHomeTimeOut(1);
    sim->setTimeScale(0.05);
    giveTravel(1);
    sim->setHomeSearchTime(1, -1);
    QSignalSpy finished(ctrl, &CMotionCtrl::finishReturnHome);
    ctrl->axisReturnHome();
    ASSERT_TRUE(waitFor([this] { return !ctrl->isRunning(); }));
    // Shows that the jog did reach its flag, so the time-out came from the search and not from the
    // phase before it.
    EXPECT_TRUE(requests().contains("#1hm"));
    EXPECT_EQ(finished.count(), 0);
    EXPECT_EQ(ctrl->motorInfo(), QStringLiteral("回零超时退出！"));
}
