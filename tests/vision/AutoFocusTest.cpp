// The automatic laser focus on the simulated machine: the count of test
// heights and the refusals, the pattern strokes and where each is marked, the
// axes by control mode, cut head and platform, the limit stop, the camera's
// evaluation of the marks, and the chosen height written to the camera
// settings.

#include "FocusTestKit.h"

#include "machineparams/CameraSettingParameter.h"
#include "motion/MCC_ORV_SCANSDG.h"
#include "motion/TScannerPara.h"
#include "vision/CAutoFocus.h"

#include <QProcess>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>

namespace {

// Records SetNoClamp too, which the pattern strokes rely on.
class FocusScanner : public CallRecordingScanner
{
public:
    void SetNoClamp(bool noClamp) override { calls.append({QStringLiteral("SetNoClamp"), {double(noClamp)}, {}}); }
};

struct Lines
{
    explicit Lines(CAutoFocus *focus) : shown(focus, &CAutoFocus::showInfo), set(focus, &CAutoFocus::setData) {}
    QStringList texts() const
    {
        QStringList out;
        for (const QList<QVariant> &args : shown)
            out << args.at(0).toString();
        return out;
    }
    QStringList coloured(const QString &colour) const
    {
        QStringList out;
        for (const QList<QVariant> &args : shown)
            if (args.at(1).toString() == colour)
                out << args.at(0).toString();
        return out;
    }
    // The lines given "[OK]", in order.
    QList<int> oks() const
    {
        QList<int> out;
        for (const QList<QVariant> &args : set)
            if (args.at(2).toInt() == 259 && args.at(1).toString() == QLatin1String("[OK]"))
                out << args.at(0).toInt();
        return out;
    }
    QSignalSpy shown;
    QSignalSpy set;
};

} // namespace

class AutoFocus : public FocusScene
{
protected:
    void SetUp() override
    {
        FocusScene::SetUp();
        *HIScanner::instance() = &marks;
    }
    void TearDown() override
    {
        focus.stopAutoFocus();
        focus.wait(20000);
        FocusScene::TearDown();
    }
    bool run()
    {
        focus.execAutoFocus();
        return finished(focus);
    }
    // Where the platform and Z stood at each buffer's opening.
    void recordPositions()
    {
        marks.onCall = [this](const QString &name) {
            if (name != QLatin1String("BeginBuffer"))
                return;
            double x = 0, y = 0, z = 0;
            manager->getPosition(&x, &y, &z);
            at << QVector<double>{x, y, z};
        };
    }

    CAutoFocus focus;
    FocusScanner marks;
    QList<QVector<double>> at;
};

// Counts from range and step, each refusal in a box and as a red line, and
// the chosen index as a height.
TEST_F(AutoFocus, CountsRefusalsAndTheChosenHeight)
{
    struct Range
    {
        double start, end, step;
        int count;
    };
    const Range ranges[] = {{0, 10, 1, 10}, {0, 1, 0.3, 3}, {2, 3, 0.4, 3}, {0, 10, 0, -1},
                            {0, 10, -1, -1}, {5, 5, 1, -1}, {6, 5, 1, -1}};
    for (const Range &r : ranges) {
        SCOPED_TRACE(r.step);
        const int boxes = dialogs.messages().size();
        focus.setStartZ(r.start);
        focus.setEndZ(r.end);
        focus.setStepZ(r.step);
        focus.calcTestLineCount();
        EXPECT_EQ(focus.testLineCount(), r.count);
        EXPECT_EQ(dialogs.messages().size(), boxes + (r.count < 0 ? 1 : 0));
        if (r.count < 0) {
            EXPECT_EQ(dialogs.messages().last().text, QStringLiteral("非法数据！"));
        }
    }

    struct Refusal
    {
        int count;
        double stepXY;
        const char *text;
    };
    const Refusal refusals[] = {{-1, 6.4, "测试线数无效"}, {3, -1, "无效步长"}, {51, 6.4, "测试线数太多"}};
    for (const Refusal &r : refusals) {
        SCOPED_TRACE(r.text);
        Lines lines(&focus);
        focus.setTestLineCount(r.count);
        focus.setStepXY(r.stepXY);
        focus.execAutoFocus();
        EXPECT_FALSE(focus.isRunning());
        EXPECT_EQ(dialogs.messages().last().text, QString::fromUtf8(r.text));
        EXPECT_EQ(lines.coloured(QStringLiteral("red")), QStringList{QString::fromUtf8(r.text)});
    }
    EXPECT_EQ(marks.count(QStringLiteral("BeginBuffer")), 0);

    // 50 runs, with a step of 0 (only -1 is refused).
    focus.setTestLineCount(50);
    focus.setStepXY(0);
    focus.setStepZ(0.01);
    ASSERT_TRUE(run());
    EXPECT_EQ(marks.count(QStringLiteral("BeginBuffer")), 50);

    focus.setStartZ(1.5);
    focus.setStepZ(0.25);
    focus.getZFCC(3);
    EXPECT_DOUBLE_EQ(focus.ZFCC(), 2.25);
    focus.getZFCC(-1);
    EXPECT_DOUBLE_EQ(focus.ZFCC(), 2.25);
    focus.setStepZ(1.0 / 3.0);
    focus.getZFCC(1);
    EXPECT_DOUBLE_EQ(focus.ZFCC(), 1.833);
}

// Range 0..10 by 1 gives ten patterns at Z 0..9, the platform stepping by
// the XY step from where it stood; the list's lines and marks follow the run.
TEST_F(AutoFocus, MarksOnePatternPerHeightWhereThePlatformStepped)
{
    ASSERT_TRUE(standAt(100, 50));
    focus.setStartZ(0);
    focus.setEndZ(10);
    focus.setStepZ(1);
    focus.calcTestLineCount();
    ASSERT_EQ(focus.testLineCount(), 10);
    recordPositions();
    Lines lines(&focus);
    QSignalSpy cleared(&focus, &CAutoFocus::clearInfo);
    ASSERT_TRUE(run());
    EXPECT_EQ(cleared.count(), 1);
    ASSERT_EQ(at.size(), 10);
    for (int g = 0; g < 10; ++g) {
        EXPECT_NEAR(at[g][0], 100 + 6.4 * g, 0.031) << g;
        EXPECT_NEAR(at[g][1], 50, 0.031) << g;
        EXPECT_NEAR(at[g][2], g, 0.031) << g;
    }
    EXPECT_EQ(lines.texts().mid(0, 4),
              QStringList({"移动Z轴到零点...", "移动3轴到起始位置...", "移动1轴到起始位置...", "写入振镜参数..."}));
    EXPECT_EQ(lines.oks(), QList<int>({0, 1, 2, 3, 4}));
    QStringList progress;
    for (const QList<QVariant> &args : lines.set)
        if (args.at(2).toInt() == 257)
            progress << args.at(1).toString();
    EXPECT_EQ(progress.first(), QStringLiteral("标记进度1/10测试线..."));
    EXPECT_EQ(progress.last(), QStringLiteral("标记进度10/10测试线..."));
    EXPECT_EQ(marks.count(QStringLiteral("FinishList")), 10);
}

// The strokes of each shape about the field centre (h a third of the
// length), and the hundred circles of the advanced mode 24 mm apart.
TEST_F(AutoFocus, PatternStrokesByShapeAndMode)
{
    struct Case
    {
        int shape, mode, direction;
        QStringList strokes;
        int noClamps;
    };
    const QList<Case> cases = {
        {0, 0, 0, {"J(-2,2)", "M(2,2)", "M(2,-2)", "M(-2,-2)", "M(-2,2)"}, 1},
        {1, 0, 0, {"J(-2,0)", "M(2,0)", "J(0,2)", "M(0,-2)"}, 3},
        {2, 0, 0, {"J(0,2)", "M(0,-2)"}, 1},
        {2, 0, 1, {"J(-2,0)", "M(2,0)"}, 1},
    };
    ASSERT_TRUE(standAt(20, 30));
    focus.setTestLineLen(6);
    focus.setTestLineCount(2);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.strokes.join(' ').toStdString());
        marks.calls.clear();
        at.clear();
        recordPositions();
        focus.setTestShape(c.shape);
        focus.setAutoFocusMode(c.mode);
        focus.setTestLineExtentDirection(c.direction);
        ASSERT_TRUE(run());
        EXPECT_EQ(marks.motion(), c.strokes + c.strokes);
        EXPECT_EQ(marks.count(QStringLiteral("SetNoClamp")), 2 * c.noClamps);
        ASSERT_EQ(at.size(), 2);
        EXPECT_NEAR(at[1][c.direction] - at[0][c.direction], 6.4, 0.05);
        ASSERT_TRUE(standAt(20, 30));
    }

    // Advanced: 100 circles of radius 0.5 on a 2 mm pitch, rows from the top.
    marks.calls.clear();
    at.clear();
    recordPositions();
    focus.setAutoFocusMode(1);
    focus.setTestLineExtentDirection(0);
    ASSERT_TRUE(run());
    const QStringList strokes = marks.motion();
    ASSERT_EQ(strokes.size(), 400);
    EXPECT_EQ(strokes.mid(0, 4), QStringList({"J(-10.5,10)", "W(-10,10,360)", "J(-8.5,10)", "W(-8,10,360)"}));
    EXPECT_EQ(strokes.mid(18, 4), QStringList({"J(7.5,10)", "W(8,10,360)", "J(-10.5,8)", "W(-10,8,360)"}));
    EXPECT_EQ(strokes.at(198), QStringLiteral("J(7.5,-8)"));
    EXPECT_EQ(marks.count(QStringLiteral("SetNoClamp")), 2 * 101);
    ASSERT_EQ(at.size(), 2);
    EXPECT_NEAR(at[1][0] - at[0][0], 24, 0.05); // whatever the XY step
}

// The axes the run names: Z by control mode and cut head, the stepping axis
// by direction and platform (axis 4 for Y on platform 2).
TEST_F(AutoFocus, AxesByControlModeCutHeadAndPlatform)
{
    struct Case
    {
        int ctrlMode;
        bool doubleHead;
        int head, platform, direction;
        int zAxis, stepAxis;
    };
    const Case cases[] = {
        {0, false, 1, 1, 0, 3, 1}, {0, false, 1, 1, 1, 3, 2}, {0, false, 2, 2, 0, 3, 5}, {0, false, 1, 2, 1, 3, 4},
        {0, true, 2, 1, 0, 7, 1},  {0, true, 1, 1, 0, 3, 1},  {2, false, 1, 1, 0, 5, 1}, {2, true, 2, 2, 1, 6, 4},
    };
    focus.setTestLineCount(0);
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("mode %1 head %2 platform %3 direction %4")
                         .arg(c.ctrlMode)
                         .arg(c.head)
                         .arg(c.platform)
                         .arg(c.direction)
                         .toStdString());
        CHardwareConfig::instance()->setAxisCtrlMode(c.ctrlMode);
        CHardwareConfig::instance()->setUseDoubleHeadCut(c.doubleHead);
        KCutter::instance()->switchCutHead(c.head);
        KCutter::instance()->switchPlatform(c.platform);
        focus.setTestLineExtentDirection(c.direction);
        Lines lines(&focus);
        ASSERT_TRUE(run());
        ASSERT_GE(lines.texts().size(), 3);
        EXPECT_EQ(lines.texts().at(1), QStringLiteral("移动%1轴到起始位置...").arg(c.zAxis));
        EXPECT_EQ(lines.texts().at(2), QStringLiteral("移动%1轴到起始位置...").arg(c.stepAxis));
    }
}

// An axis on a limit and not at home ends the run with the warning before
// the pattern; at home it goes on. A stop ends the run at its next check.
TEST_F(AutoFocus, LimitAndStopEndTheRun)
{
    VarnokTest::MessageCapture log;
    focus.setTestLineCount(3);
    sim->setMotorStatusBits(3, 0x1, true);
    ASSERT_TRUE(run());
    EXPECT_EQ(marks.count(QStringLiteral("BeginBuffer")), 0);
    EXPECT_TRUE(boxTexts().contains(QStringLiteral("轴碰到极限,寻找焦点结束")));
    EXPECT_TRUE(log.contains(QStringLiteral("轴碰到极限,寻找焦点结束")));

    sim->setMotorHomeBits(3, 1);
    ASSERT_TRUE(run());
    EXPECT_EQ(marks.count(QStringLiteral("BeginBuffer")), 3);
    sim->setMotorStatusBits(3, 0x1, false);

    // Asked while the first pattern is marked: that one ends, no further one starts.
    marks.calls.clear();
    Lines lines(&focus);
    marks.onCall = [this](const QString &name) {
        if (name == QLatin1String("BeginBuffer"))
            focus.stopAutoFocus();
    };
    ASSERT_TRUE(run());
    EXPECT_EQ(marks.count(QStringLiteral("BeginBuffer")), 1);
    EXPECT_EQ(marks.count(QStringLiteral("FinishList")), 1);
    EXPECT_TRUE(lines.coloured(QStringLiteral("red")).contains(QStringLiteral("停止")));

    // A refused buffer shows the scanner's reply and ends the run.
    marks.calls.clear();
    marks.onCall = nullptr;
    marks.beginOk = false;
    marks.beginReply = QStringLiteral("[BUSY]");
    ASSERT_TRUE(run());
    EXPECT_EQ(marks.count(QStringLiteral("BeginBuffer")), 1);
    EXPECT_EQ(marks.count(QStringLiteral("JumpTo")), 0);
    EXPECT_EQ(boxTexts().last(), QStringLiteral("[BUSY]"));
}

// A run that is still going refuses a second start.
TEST_F(AutoFocus, ARunningSearchIsNotStartedAgain)
{
    std::atomic<bool> hold{true};
    marks.onCall = [&hold](const QString &name) {
        if (name == QLatin1String("BeginBuffer"))
            while (hold)
                QThread::msleep(1);
    };
    focus.setTestLineCount(1);
    focus.execAutoFocus();
    ASSERT_TRUE(waitFor([this] { return marks.count(QStringLiteral("BeginBuffer")) == 1; }));
    focus.execAutoFocus();
    EXPECT_EQ(boxTexts().last(), QStringLiteral("正在自动寻焦"));
    hold = false;
    ASSERT_TRUE(finished(focus));
    EXPECT_EQ(marks.count(QStringLiteral("BeginBuffer")), 1);
}

// With the camera 10 mm right of the galvo centre, each pattern is looked at
// where it was marked; the result names the pattern with the smallest
// positive first value, and a pattern not found counts as none.
TEST_F(AutoFocus, EvaluationVisitsEachPatternAndNamesTheBest)
{
    CardSimSceneCamera camera;
    camera.offsetX = CAutoFocus::obscOffsetX;
    ASSERT_TRUE(setCamera(0, camera));
    view->reconnect();
    CameraSettingParameter::instance()->setMaxRecognizeDelay(200);
    // The run's pauses give the live task, which the run switches to
    // recognising, time to see each pattern before the result is asked.
    KWait::setTimeScale(0.1);
    ASSERT_TRUE(standAt(100, 50));
    focus.setManualFocus(false);
    focus.setStartZ(1);
    focus.setStepZ(0.5);
    focus.setStepXY(6);
    focus.setTestLineCount(4);
    // Stand-ins for the burned patterns: discs off each pattern's centre by
    // (dx, dy); pattern 3 left no mark.
    const double dx[] = {0.3, -0.2, 0.1};
    const double dy[] = {0.05, 0.1, -0.15};
    for (int n = 0; n < 3; ++n)
        ASSERT_TRUE(addMark(CardSimSceneMark::circle(100 + 6 * n + dx[n], 50 + dy[n], 0.5)));
    Lines lines(&focus);
    ASSERT_TRUE(run());
    const QStringList blue = lines.coloured(QStringLiteral("blue"));
    EXPECT_TRUE(blue.contains(QStringLiteral("测试线位置:X=106.000(2/4)...")));
    EXPECT_TRUE(blue.contains(QStringLiteral("Size=0.300,Score=5.00%")));
    EXPECT_TRUE(blue.contains(QStringLiteral("Size=-0.200,Score=10.00%")));
    EXPECT_TRUE(blue.contains(QStringLiteral("Size=0.100,Score=-15.00%")));
    EXPECT_EQ(lines.coloured(QStringLiteral("red")), QStringList{QStringLiteral("错误:没发现测试线,继续...")});
    EXPECT_EQ(boxTexts().last(), QStringLiteral("识别失败！"));
    ASSERT_GE(blue.size(), 2);
    EXPECT_EQ(blue.at(blue.size() - 2), QStringLiteral("Z=2.000(INDEX=2, SIZE=0.100)"));
    EXPECT_EQ(blue.last(), QStringLiteral("Finish"));
    EXPECT_TRUE(blue.contains(QStringLiteral("Move Y for OBSC...")));
    EXPECT_EQ(lines.oks().mid(5), QList<int>({5, 6}));

    // None found: index -1 and the size 1e12.
    sim->clearScene();
    Lines none(&focus);
    ASSERT_TRUE(run());
    const QStringList after = none.coloured(QStringLiteral("blue"));
    ASSERT_GE(after.size(), 2);
    EXPECT_EQ(after.at(after.size() - 2), QStringLiteral("Z=0.500(INDEX=-1, SIZE=1000000000000.000)"));
    EXPECT_EQ(none.coloured(QStringLiteral("red")).size(), 4);
}

// The chosen height into the laser head height, and with "是" into the
// camera's sharp height too, of platform 1's head 1 or of the other; the
// table is saved.
TEST_F(AutoFocus, SyncFocusAndSaveWritesTheCameraSettings)
{
    CameraSettingParameter *camera = CameraSettingParameter::instance();
    struct Case
    {
        int platform, head;
        QMessageBox::StandardButton answer;
        double ZFCC, headHeight, ZFCC2, headHeight2;
    };
    const Case cases[] = {
        {1, 1, QMessageBox::Yes, 4.25, 4.25, 0, 0},
        {1, 1, QMessageBox::No, 0, 4.25, 0, 0},
        {2, 1, QMessageBox::Yes, 0, 0, 4.25, 4.25},
        {1, 2, QMessageBox::No, 0, 0, 0, 4.25},
    };
    focus.setZFCC(4.25);
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("platform %1 head %2").arg(c.platform).arg(c.head).toStdString());
        camera->setZFCC(0);
        camera->setHeadHeight(0);
        camera->setZFCC2(0);
        camera->setHeadHeight2(0);
        KCutter::instance()->switchPlatform(c.platform);
        KCutter::instance()->switchCutHead(c.head);
        dialogs.answerNextMessage(c.answer);
        focus.syncFocusAndSave();
        const QList<KInteraction::MessageRequest> boxes = dialogs.messages();
        ASSERT_GE(boxes.size(), 2);
        EXPECT_EQ(boxes.at(boxes.size() - 2).text, QStringLiteral("更新激光焦点时，是否同步更新相机清晰度？"));
        EXPECT_EQ(boxes.last().text, QStringLiteral("同步焦点成功"));
        EXPECT_EQ(boxes.last().timeoutMs, 1200);
        EXPECT_EQ(camera->ZFCC(), c.ZFCC);
        EXPECT_EQ(camera->headHeight(), c.headHeight);
        EXPECT_EQ(camera->ZFCC2(), c.ZFCC2);
        EXPECT_EQ(camera->headHeight2(), c.headHeight2);
    }
    QString stored;
    ASSERT_TRUE(VarnokFile::instance()->readJson(stored, 1));
    EXPECT_TRUE(stored.contains(QStringLiteral("4.25"))) << stored.toStdString();
}

// The program closing while each of the three searches waits on the machine:
// the shutdown's calls stop and join them, and the program exits 0.
TEST(FocusSearches, AProgramExitingDuringTheSearchesExitsCleanly)
{
    qputenv("VARNOK_PELCARD_LIBRARY", PELCARD_LIBRARY_PATH);
    QProcess probe;
    probe.start(QStringLiteral(FOCUS_EXIT_PROBE_PATH), QStringList());
    ASSERT_TRUE(probe.waitForFinished(6 * kHangBoundMs));
    const QByteArray out = probe.readAllStandardOutput();
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit) << probe.readAllStandardError().constData();
    EXPECT_EQ(probe.exitCode(), 0) << out.constData() << probe.readAllStandardError().constData();
    EXPECT_EQ(out, QByteArray("running 0\n"));
}

// With the program's scanner driver on the simulated card, the square of
// one pattern reaches the card's galvo buffer.
TEST_F(AutoFocus, TheScannerDriverSendsThePatternToTheCard)
{
    sim->setIVariable(30, 1);
    sim->setGalvoDrainRate(1e9);
    MCC_ORV_SCANSDG driver;
    TOrvScanPara p;
    p.pMcc = &card;
    p.bPackLines = true;
    p.nCaliFactor = 1000;
    ASSERT_TRUE(driver.SetScanPara(p));
    ASSERT_TRUE(driver.Init());
    *HIScanner::instance() = &driver;
    sim->clearGalvoLines();
    focus.setTestLineLen(6);
    focus.setTestLineCount(1);
    ASSERT_TRUE(run());
    *HIScanner::instance() = &marks;
    QList<QByteArray> moves;
    int laserOn = -1;
    for (const QByteArray &line : sim->galvoLines()) {
        if (line.startsWith("G01"))
            moves << line;
        else if (line.startsWith("M1D") && laserOn < 0)
            laserOn = moves.size();
    }
    ASSERT_GE(moves.size(), 5);
    EXPECT_EQ(moves.mid(0, 5), QList<QByteArray>({"G01X-2.0000Y2.0000", "G01X2.0000Y2.0000", "G01X2.0000Y-2.0000",
                                                  "G01X-2.0000Y-2.0000", "G01X-2.0000Y2.0000"}));
    EXPECT_EQ(laserOn, 1); // the jump dark, the four sides lit
}
