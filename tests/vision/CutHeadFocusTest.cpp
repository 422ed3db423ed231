// The cut-head focus test on the simulated card: the command stream of the
// lines it cuts (also under a German numeric locale), the refusals, a stop
// during the approach wait, a stored Z speed that is not a number, and the
// chosen height written to the camera settings.

#include "FocusTestKit.h"

#include "machineparams/CameraSettingParameter.h"
#include "machineparams/MotorSettingParameter.h"
#include "vision/CutHeadFocusDebug.h"

#include <clocale>

#include <gtest/gtest.h>

class CutHeadFocus : public FocusScene
{
protected:
    void SetUp() override
    {
        FocusScene::SetUp();
        sim->setTimeScale(0.01);
        sim->setProgramRate(1e5);
        MotorSettingParameter::instance()->setMotorSpeedZ(QStringLiteral("20"));
    }
    void TearDown() override
    {
        debug.stop();
        debug.wait(20000);
        std::setlocale(LC_NUMERIC, "C");
        FocusScene::TearDown();
    }
    bool run()
    {
        sim->clearLog();
        debug.execute();
        return finished(debug);
    }
    // The requests of the test's stream, without the status traffic.
    QList<QByteArray> stream() const
    {
        QList<QByteArray> out;
        for (const QByteArray &r : requests())
            if (r.startsWith("SPWM") || r.startsWith("G0") || r == "open buffer" || r == "close buffer" || r == "M1"
                || r == "M2")
                out << r;
        return out;
    }

    CutHeadFocusDebug debug;
};

// From (100, 200), direction 0, 10 mm apart, 50 mm long: the set-up, then per
// line the approach, the Z height and the cut, then "close buffer"; the same
// texts under a German numeric locale.
TEST_F(CutHeadFocus, CommandStreamOfTheLines)
{
    VarnokTest::MessageCapture log;
    ASSERT_TRUE(standAt(100, 200));
    debug.setTestLineCount(3);
    debug.setStartZ(1.5);
    debug.setStepZ(0.25);
    for (const char *locale : {"C", "de_DE.UTF-8"}) {
        SCOPED_TRACE(locale);
        if (!std::setlocale(LC_NUMERIC, locale))
            continue;
        ASSERT_TRUE(standAt(100, 200));
        ASSERT_TRUE(run());
        const QList<QByteArray> expected = {
            "SPWM 10000,30", "open buffer", "G07X500.000",
            "G06D100.000", "G01X100.000000Y200.000000", "G04D10", "G06D20", "G01Z1.500000",
            "M1", "G06D100.000000", "G01X150.000000Y200.000000", "M2",
            "G06D100.000", "G01X100.000000Y210.000000", "G04D10", "G06D20", "G01Z1.750000",
            "M1", "G06D100.000000", "G01X150.000000Y210.000000", "M2",
            "G06D100.000", "G01X100.000000Y220.000000", "G04D10", "G06D20", "G01Z2.000000",
            "M1", "G06D100.000000", "G01X150.000000Y220.000000", "M2",
            "close buffer"};
        EXPECT_EQ(stream(), expected);
        EXPECT_TRUE(log.contains(QStringLiteral("启动切割头寻焦")));
        EXPECT_TRUE(log.contains(QStringLiteral("切割头寻焦结束")));
    }
    std::setlocale(LC_NUMERIC, "C");

    // Direction 1: the lines run along +Y and stack along +X.
    ASSERT_TRUE(standAt(100, 200));
    debug.setTestLineExtentDirection(1);
    debug.setTestLineCount(2);
    ASSERT_TRUE(run());
    const QList<QByteArray> s = stream();
    EXPECT_TRUE(s.contains("G01X110.000000Y200.000000"));
    EXPECT_TRUE(s.contains("G01X110.000000Y250.000000"));

    // No lines: the set-up and the close only.
    debug.setTestLineCount(0);
    ASSERT_TRUE(run());
    EXPECT_EQ(stream(), QList<QByteArray>({"SPWM 10000,30", "open buffer", "G07X500.000", "close buffer"}));
}

// A stored Z speed that is not a plain number never reaches the card; the
// warning names it and the Z move keeps the card's speed.
TEST_F(CutHeadFocus, AZSpeedThatIsNoNumberIsNotSent)
{
    VarnokTest::MessageCapture log;
    MotorSettingParameter::instance()->setMotorSpeedZ(QStringLiteral("50;M1"));
    debug.setTestLineCount(1);
    ASSERT_TRUE(run());
    const QList<QByteArray> s = stream();
    for (const QByteArray &r : s)
        EXPECT_FALSE(r.startsWith("G06D50")) << r.constData();
    EXPECT_EQ(s.count("G04D10"), 1);
    EXPECT_EQ(s.at(s.indexOf("G04D10") + 1), QByteArray("G01Z0.000000"));
    EXPECT_TRUE(log.contains(QStringLiteral("电机速度参数无效：motorSpeedZ")));
    EXPECT_EQ(s.last(), QByteArray("close buffer"));
}

// A stop while the card still runs the approach cuts no further line; the
// buffer is closed all the same.
TEST_F(CutHeadFocus, StopDuringTheApproachWaitCutsNoLine)
{
    sim->setProgramRate(0); // the lines wait: the approach never ends by itself
    debug.setTestLineCount(3);
    sim->clearLog();
    debug.execute();
    ASSERT_TRUE(waitFor([this] { return requests().count("PR") >= 3; }));
    debug.stop();
    ASSERT_TRUE(finished(debug));
    const QList<QByteArray> s = stream();
    EXPECT_FALSE(s.contains("M1"));
    EXPECT_EQ(s.count("G04D10"), 1);
    EXPECT_EQ(s.last(), QByteArray("close buffer"));
}

// The refusals in their order, each in a box; the count and the chosen
// height as the laser focus has them; the save into the camera settings.
TEST_F(CutHeadFocus, RefusalsChoiceAndSave)
{
    struct Refusal
    {
        int count;
        double stepXY;
        const char *text;
    };
    const Refusal refusals[] = {{-1, -1, "测试线条数无效"}, {3, -1, "X/Y轴无效移动步长"}, {51, 10, "测试线条数太多"}};
    for (const Refusal &r : refusals) {
        SCOPED_TRACE(r.text);
        debug.setTestLineCount(r.count);
        debug.setStepXY(r.stepXY);
        sim->clearLog();
        debug.execute();
        EXPECT_FALSE(debug.isRunning());
        EXPECT_EQ(boxTexts().last(), QString::fromUtf8(r.text));
        EXPECT_TRUE(sent("SPWM").isEmpty());
    }
    debug.setStepZ(0);
    debug.calcTestLineCount();
    EXPECT_EQ(debug.testLineCount(), -1);
    EXPECT_EQ(boxTexts().last(), QStringLiteral("非法数据！"));
    debug.setStartZ(0.5);
    debug.setEndZ(2.5);
    debug.setStepZ(0.5);
    debug.calcTestLineCount();
    EXPECT_EQ(debug.testLineCount(), 4);
    debug.getCutHeadHeight(3);
    EXPECT_DOUBLE_EQ(debug.ZFCC(), 2.0);

    CameraSettingParameter *camera = CameraSettingParameter::instance();
    camera->setCutHeadHeight(7);
    dialogs.answerNextMessage(QMessageBox::No);
    debug.syncFocusAndSave();
    EXPECT_EQ(boxTexts().last(), QStringLiteral("是否同步保存焦点？"));
    EXPECT_EQ(camera->cutHeadHeight(), 7);
    dialogs.answerNextMessage(QMessageBox::Yes);
    debug.syncFocusAndSave();
    EXPECT_EQ(camera->cutHeadHeight(), 2.0);
    EXPECT_EQ(boxTexts().last(), QStringLiteral("同步焦点成功"));
}
