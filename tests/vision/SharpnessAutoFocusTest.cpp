// The camera focus by sharpness on the simulated machine: a scene camera
// whose picture is sharp at one height of its focus motor over a low-contrast
// texture; the search end to end, the ranges it refuses, a stop in the fine
// scan, the axes of control mode 2, the bounded in-place wait, the parabola
// fit, and the results copied into the settings.

#include "FocusTestKit.h"

#include "layers/CUserParaConfig.h"
#include "machineparams/CameraSettingParameter.h"
#include "vision/CAutoFocus.h"
#include "vision/CSharpnessAutoFocus.h"
#include "vision/FocusHeights.h"

#include <QElapsedTimer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The heights of the coarse scan, counted as the search steps.
int coarseSteps(double start, double end, double step)
{
    int n = 0;
    for (double z = start; z < end; z += step)
        ++n;
    return n;
}

} // namespace

class SharpnessFocus : public FocusScene
{
protected:
    void SetUp() override
    {
        FocusScene::SetUp();
        // Discs 24 grey levels over the background: the sharpest picture's
        // steps stay below the measure's 8-bit limit.
        for (int i = -7; i <= 7; ++i)
            for (int j = -7; j <= 7; ++j)
                ASSERT_TRUE(addMark(CardSimSceneMark::circle(i * 0.1 + 0.02 * (j & 1), j * 0.1, 0.06, 64)));
        focusOn(3, 3.217);
    }
    void TearDown() override
    {
        focus.stopSharpnessAutoFocus();
        focus.wait(20000);
        FocusScene::TearDown();
    }
    // Camera 0 sharp with the motor at height; a small picture, quick to
    // draw. The live task stays idle: the search takes its own pictures.
    void focusOn(int motor, double height)
    {
        CardSimSceneCamera camera;
        camera.width = 320;
        camera.height = 240;
        view->setImgWidth(camera.width);
        view->setImgHeight(camera.height);
        view->setTypeIndex(3); // the image centre: quick to recognise
        camera.blur = 1.0;
        camera.focusMotor = motor;
        camera.sharpHeight = height;
        camera.focusBlur = 4.0;
        ASSERT_TRUE(setCamera(0, camera));
        view->reconnect();
    }
    bool search(double start, double end, double step)
    {
        focus.setStartZ(start);
        focus.setEndZ(end);
        focus.setStepZ(step);
        sim->clearLog();
        focus.execSharpnessAutoFocus();
        return finished(focus);
    }

    CSharpnessAutoFocus focus;
};

// The scan finds the sharp height, rounded to three decimals, runs the bar
// to its end and leaves the axis where the fine scan ended.
TEST_F(SharpnessFocus, FindsTheHeightWhereThePictureIsSharp)
{
    VarnokTest::MessageCapture log;
    QSignalSpy progress(&focus, &CSharpnessAutoFocus::ProgressBarPercentChanged);
    ASSERT_TRUE(search(2, 4.6, 0.2));
    EXPECT_NEAR(focus.ZFCC(), 3.217, 0.02);
    EXPECT_EQ(focus.ZFCC(), std::round(focus.ZFCC() * 1000) / 1000);
    EXPECT_EQ(boxTexts().last(), QStringLiteral("寻找焦点结束"));
    EXPECT_EQ(focus.ProgressBarPercent(), 100);
    EXPECT_GT(progress.count(), 50);
    EXPECT_TRUE(log.contains(QStringLiteral("执行相机寻焦")));
    // The coarse heights, then 61 fine ones (each fine step commands axis 3 twice).
    EXPECT_EQ(sent("#3j=").size(), coarseSteps(2, 4.6, 0.2) + 1 + 2 * 60);
    EXPECT_NEAR(sim->motorPosition(3) / 1000.0, 3.5, 0.011);
}

// An empty or reversed range, a step of 0 or below, or a range shorter than
// a step is refused before any move; a range of under two steps has its
// sharpest picture at an end and is refused after the scan.
TEST_F(SharpnessFocus, RangesWithoutAnInnerMaximumAreRefused)
{
    struct Case
    {
        double start, end, step;
        bool moves;
    };
    const Case cases[] = {{3, 3, 0.2, false}, {4, 3, 0.2, false}, {2, 4, 0, false},
                          {2, 4, -0.2, false}, {3, 3.1, 0.2, false}, {3.1, 3.4, 0.2, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(c.start).arg(c.end).arg(c.step).toStdString());
        focus.setZFCC(9);
        ASSERT_TRUE(search(c.start, c.end, c.step));
        EXPECT_EQ(boxTexts().last(), QStringLiteral("两端值大于最大值，请重新设置Z轴范围"));
        EXPECT_EQ(sent("#3j=").isEmpty(), !c.moves);
        EXPECT_EQ(focus.ZFCC(), 9);
    }
}

// A stop in the fine scan ends the search without a result.
TEST_F(SharpnessFocus, AStopInTheFineScanKeepsTheResult)
{
    VarnokTest::MessageCapture log;
    const auto frames = sim->cameraFrameProvider(0);
    CamSimEngine::instance()->setFrameProvider(0, [this, frames](quint64 n) {
        if (std::fabs(sim->motorPosition(3) / 1000.0 - 3.0) < 0.004)
            focus.stopSharpnessAutoFocus();
        return frames(n);
    });
    focus.setZFCC(9);
    ASSERT_TRUE(search(2.1, 4.7, 0.2)); // coarse heights 2.1, 2.3, ...: 3.0 only in the fine scan
    EXPECT_EQ(focus.ZFCC(), 9);
    EXPECT_TRUE(log.contains(QStringLiteral("退出相机寻焦")));
    EXPECT_FALSE(boxTexts().contains(QStringLiteral("寻找焦点结束")));
    EXPECT_LT(sim->motorPosition(3) / 1000.0, 3.1);
}

// Control mode 2 with cut head 2: the scan drives axis 6 and asks its
// in-place flag, and every fine step commands axis 3 as well.
TEST_F(SharpnessFocus, ControlMode2WithCutHead2DrivesAxis6)
{
    CHardwareConfig::instance()->setAxisCtrlMode(2);
    KCutter::instance()->switchCutHead(2);
    focusOn(6, 3.217);
    ASSERT_TRUE(search(2, 4.6, 0.2));
    EXPECT_NEAR(focus.ZFCC(), 3.217, 0.02);
    EXPECT_EQ(sent("#6j=").size(), coarseSteps(2, 4.6, 0.2) + 1 + 60);
    EXPECT_EQ(sent("#3j=").size(), 60);
    EXPECT_FALSE(sent("M605").isEmpty());
    EXPECT_TRUE(sent("M305").isEmpty());
    focus.setZFCC(1.25);
    sim->clearLog();
    focus.moveToZFCC();
    EXPECT_EQ(sent("#6j="), QList<QByteArray>{"#6j=1250"});
}

// An axis that never reports in place ends the search after the bound, as a
// stop does, asking no faster than every 10 ms.
TEST_F(SharpnessFocus, AnAxisNeverInPlaceEndsTheSearch)
{
    VarnokTest::MessageCapture log;
    KWait::setTimeScale(0.01); // the 30 s bound in 300 ms
    sim->setIVariable(324, 0);  // motor 3 never arrives
    focus.setZFCC(9);
    QElapsedTimer t;
    t.start();
    ASSERT_TRUE(search(2, 4.6, 0.2));
    const qint64 elapsed = t.elapsed();
    EXPECT_GE(elapsed, 300);
    const int queries = sent("M305").size();
    EXPECT_GE(queries, 2);
    EXPECT_LE(queries, elapsed / 10 + 2);
    EXPECT_TRUE(log.contains(QStringLiteral("退出相机寻焦")));
    EXPECT_EQ(focus.ZFCC(), 9);
    EXPECT_EQ(sent("#3j=").size(), 1);
}

// The parabola's vertex, and the sharpest sample where the fit has no
// maximum inside the samples.
TEST(SharpnessFit, VertexOrSharpestSample)
{
    QVector<QPointF> exact, upward, outside;
    for (int k = 0; k <= 60; ++k) {
        const double x = 2.0 + k * 0.01;
        exact << QPointF(x, 50 - 30 * (x - 2.34567) * (x - 2.34567));
        upward << QPointF(x, (x - 2.2) * (x - 2.2));
        outside << QPointF(x, -(x - 3.0) * (x - 3.0));
    }
    EXPECT_NEAR(CSharpnessAutoFocus::fitFocus(exact), 2.34567, 1e-9);
    EXPECT_EQ(FocusHeights::rounded3(CSharpnessAutoFocus::fitFocus(exact)), 2.346);
    EXPECT_DOUBLE_EQ(CSharpnessAutoFocus::fitFocus(upward), 2.6);
    EXPECT_DOUBLE_EQ(CSharpnessAutoFocus::fitFocus(outside), 2.6);
    QVector<QPointF> level;
    for (int k = 0; k <= 10; ++k)
        level << QPointF(1.0 + k * 0.01, 7.0);
    EXPECT_DOUBLE_EQ(CSharpnessAutoFocus::fitFocus(level), 1.0);
    EXPECT_EQ(CSharpnessAutoFocus::fitFocus({}), 0.0);
    EXPECT_DOUBLE_EQ(CSharpnessAutoFocus::fitFocus({QPointF(4, 1)}), 4.0);
}

// The result into the camera's sharp and head heights of the current head,
// the range to the laser focus, the platform switched again; the board
// thickness as the result less the head height.
TEST_F(SharpnessFocus, SyncFocusAndBoardThickness)
{
    CameraSettingParameter *camera = CameraSettingParameter::instance();
    CAutoFocus *laser = CAutoFocus::instance();
    QSignalSpy switched(KCutter::instance(), &KCutter::switchPlat);
    focus.setZFCC(3.25);
    focus.setStartZ(1.5);
    focus.setEndZ(4.5);
    camera->setZFCC(0);
    camera->setHeadHeight(0);
    dialogs.answerNextMessage(QMessageBox::No);
    focus.syncFocusAndSave();
    EXPECT_EQ(camera->ZFCC(), 0);
    EXPECT_EQ(switched.count(), 0);
    dialogs.answerNextMessage(QMessageBox::Yes);
    focus.syncFocusAndSave();
    EXPECT_EQ(camera->ZFCC(), 3.25);
    EXPECT_EQ(camera->headHeight(), 3.25);
    EXPECT_EQ(laser->startZ(), 1.5);
    EXPECT_EQ(laser->endZ(), 4.5);
    EXPECT_EQ(switched.count(), 1);
    EXPECT_EQ(boxTexts().last(), QStringLiteral("同步焦点成功"));

    KCutter::instance()->switchCutHead(2);
    camera->setZFCC2(0);
    dialogs.answerNextMessage(QMessageBox::Yes);
    focus.syncFocusAndSave();
    EXPECT_EQ(camera->ZFCC2(), 3.25);
    EXPECT_EQ(camera->headHeight2(), 3.25);

    camera->setHeadHeight(1.0);
    CUserParaConfig::instance()->setFocusOffset(0);
    dialogs.answerNextMessage(QMessageBox::No);
    focus.syncSaveBoardThickness();
    EXPECT_EQ(CUserParaConfig::instance()->focusOffset(), 0);
    dialogs.answerNextMessage(QMessageBox::Yes);
    focus.syncSaveBoardThickness();
    EXPECT_EQ(boxTexts().last(), QStringLiteral("是否同步保存板子厚度？"));
    EXPECT_EQ(CUserParaConfig::instance()->focusOffset(), 2.25);
}

// The run command's machine: its scene camera is sharp at one height of
// motor 3, over the table's grain and its high-contrast marks (whose steps
// saturate the measure and would peak it off the focus on their own). The
// dialog's own range, where the camera looks after homing, finds that height.
class RunCommandFocus : public FocusScene
{
protected:
    void TearDown() override
    {
        focus.stopSharpnessAutoFocus();
        focus.wait(20000);
        FocusScene::TearDown();
    }

    CSharpnessAutoFocus focus;
};

TEST_F(RunCommandFocus, TheDialogsRangeFindsTheSceneCamerasFocus)
{
    ASSERT_TRUE(loadSceneFile(QStringLiteral(VARNOK_SOURCE_ROOT "/tools/simprofile/scene/CameraScene.json")));
    const CardSimSceneCamera camera = sim->scene()->camera(0);
    ASSERT_EQ(camera.focusMotor, FocusHeights::focusAxis());
    view->setImgWidth(camera.width);
    view->setImgHeight(camera.height);
    view->setTypeIndex(3); // the image centre: quick to recognise
    view->reconnect();
    ASSERT_TRUE(standAt(0, 0));
    EXPECT_EQ(focus.startZ(), 0.0);
    EXPECT_EQ(focus.endZ(), 10.0);
    EXPECT_EQ(focus.stepZ(), 0.2);
    focus.execSharpnessAutoFocus();
    // 111 full pictures drawn and measured: bounded for a slow machine.
    ASSERT_TRUE(waitFor([&] { return focus.isFinished(); }, 240000));
    EXPECT_EQ(boxTexts().last(), QStringLiteral("寻找焦点结束"));
    EXPECT_NEAR(focus.ZFCC(), camera.sharpHeight, 0.01);
}
