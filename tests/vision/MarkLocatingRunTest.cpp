// Locating runs end to end on the simulated machine: the card simulator with
// its camera scene and status poll, the real locator and vision view, boxes
// answered by script, waits time-scaled. The stage visits the marks, the
// scene's circles are recognised, and the modules' transforms carry the job
// onto where the scene holds its marks.

#include "LocatingMachine.h"
#include "PropertyKeeper.h"
#include "SceneFixture.h"
#include "SceneView.h"

#include "common/KWait.h"
#include "documents/KDocumentManager.h"
#include "layers/CUserParaConfig.h"
#include "machineparams/CGlobalParameter.h"
#include "machineparams/CHardwareConfig.h"
#include "machineparams/CameraSettingParameter.h"
#include "process/KCutter.h"
#include "tests/jobedit/CoilProductionStandIn.h"
#include "tests/process/TwoPlatformStandIn.h"
#include "tests/support/VarnokTest.h"
#include "vision/CMarkLocatorAction.h"
#include "vision/KVisionView.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTransform>
#include <QVector>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using Points = QList<QPointF>;

const Points kModule1 = {{0, 0}, {30, 0}, {0, 20}, {30, 20}};
const Points kModule2 = {{50, 0}, {80, 0}, {50, 20}, {80, 20}};

QTransform placed(double turn, double scale, double dx, double dy)
{
    QTransform t;
    t.translate(dx, dy);
    t.rotate(turn);
    t.scale(scale, scale);
    return t;
}

bool near(const QPointF &a, const QPointF &b, double mm)
{
    return std::fabs(a.x() - b.x()) <= mm && std::fabs(a.y() - b.y()) <= mm;
}

std::string text(const QPointF &p)
{
    return QString::asprintf("(%.4f, %.4f)", p.x(), p.y()).toStdString();
}

} // namespace

class MarkLocatingRun : public SceneFixture
{
protected:
    void SetUp() override
    {
        // Before the status poll starts: its card client reads the environment.
        qputenv("VARNOK_MVS_LIBRARY", CAMSIM_MVS_LIBRARY_PATH);
        SceneFixture::SetUp();
        LocatingMachine::setUp(kept);
        kept.keep(hw, {"axisCtrlMode", "gpioInput", "gpioOutput", "gpioInputlevel"});
        CamSimEngine::instance()->setTimeScale(0);
        KWait::setTimeScale(0.05);
        KCutter::instance()->switchPlatform(1);
        KDocumentManager::instance()->clearEntities();
        prepareSceneView(view);
        ASSERT_FALSE(view->cameraName().isEmpty());

        hw->setAxisCtrlMode(0);
        // Outputs 0 red, 1 yellow, 2 green, 3 buzzer on ports 0..3; input
        // function 5 (vacuum) on port 7, 21 and 22 on ports 8 and 9.
        QList<int> outputs = QVector<int>(21, -1).toList();
        for (int f = 0; f <= 3; ++f)
            outputs[f] = f;
        hw->setGpioOutput(outputs);
        QList<int> inputs = QVector<int>(31, -1).toList();
        inputs[5] = 7;
        inputs[21] = 8;
        inputs[22] = 9;
        hw->setGpioInput(inputs);
        hw->setGpioInputlevel(QVector<int>(31, 1).toList());
        coil.mode = 0;
        card.SetZero(0, 0);
        sim->clearLog();
    }
    void TearDown() override
    {
        locator.release();
        view->stopLive();
        view->setTypeIndex(0);
        coil.mode = 0;
        kept.restore();
        KDocumentManager::instance()->clearEntities();
        SceneFixture::TearDown();
        qunsetenv("VARNOK_MVS_LIBRARY");
    }

    // The job's modules, numbered from 1, their marks at the theory points.
    void job(const QList<Points> &modules)
    {
        locator.modules.clear();
        int marks = 0;
        for (int i = 0; i < modules.size(); ++i) {
            MarkModule module;
            module.moduleNo = i + 1;
            module.status = QStringLiteral("[N]");
            module.markCount = modules.at(i).size();
            for (int j = 0; j < module.markCount; ++j)
                module.marks[std::size_t(j)] = {modules.at(i).at(j).x(), modules.at(i).at(j).y(), 0, 0};
            locator.modules << module;
            marks += module.markCount;
        }
        locator.templateNames = QVector<QString>(marks).toList();
        locator.refreshTableData();
    }
    // Circles of 0.5 mm where truth puts the points.
    void scene(const Points &points, const QTransform &truth)
    {
        for (const QPointF &p : points)
            ASSERT_TRUE(addMark(CardSimSceneMark::circle(truth.map(p).x(), truth.map(p).y(), 0.5)));
    }
    // A camera of width x height pixels in place of camera 0.
    void smallCamera(int width, int height, bool flipX = false)
    {
        CardSimSceneCamera c;
        c.width = width;
        c.height = height;
        c.flipX = flipX;
        ASSERT_TRUE(setCamera(0, c));
        view->setImgWidth(width);
        view->setImgHeight(height);
        view->reconnect();
    }
    // Starts a run that the test waits for, and waits for its end.
    bool locate(bool keepIndex = false)
    {
        locator.startRecognition(keepIndex);
        return waitEnd();
    }
    bool waitEnd()
    {
        return waitFor([&] { return !locator.running && !locator.repeatRequest && locator.isFinished(); },
                       6 * kHangBoundMs);
    }
    Points targets() const { return LocatingMachine::platformTargets(requests()); }
    int countPrefix(const QByteArray &prefix) const
    {
        int n = 0;
        for (const QByteArray &r : requests())
            n += r.startsWith(prefix) ? 1 : 0;
        return n;
    }
    QList<int> outputWrites() const
    {
        QList<int> words;
        for (const QByteArray &r : requests())
            if (r.startsWith("M39="))
                words << r.mid(4).toInt();
        return words;
    }
    QStringList boxes() const
    {
        QStringList texts;
        for (const KInteraction::MessageRequest &m : dialogs.messages())
            texts << m.text;
        return texts;
    }
    QPointF zero()
    {
        double x = 0, y = 0;
        card.GetZero(&x, &y);
        return {x, y};
    }

    KVisionView *view = KVisionView::instance();
    CGlobalParameter *global = CGlobalParameter::instance();
    CameraSettingParameter *camera = CameraSettingParameter::instance();
    CHardwareConfig *hw = CHardwareConfig::instance();
    CoilProductionStandIn &coil = CoilProductionStandIn::plugged();
    PropertyKeeper kept;
    VarnokTest::ScriptedDialogs dialogs;
    CMarkLocatorAction locator;
};

// Two modules of four circles, each placed on the table by its own turn,
// scale and shift: the run visits every mark, moves the zero by module 1's
// shift and leaves transforms that carry every theory point onto the scene.
TEST_F(MarkLocatingRun, TwoModulesAreLocatedOntoTheScene)
{
    const QTransform truth1 = placed(0.3, 1.002, 1.5, -0.5);
    const QTransform truth2 = placed(-0.2, 0.999, 1.2, -0.3);
    job({kModule1, kModule2});
    scene(kModule1, truth1);
    scene(kModule2, truth2);
    QSignalSpy cells(&locator, &CMarkLocatorAction::setTableData);
    QSignalSpy rows(&locator, &CMarkLocatorAction::showTableData);
    VarnokTest::MessageCapture log;

    ASSERT_TRUE(locate());
    EXPECT_EQ(log.count(QStringLiteral("Mark点识别")), 1);
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join('|').toStdString();
    EXPECT_EQ(locator.lastOutcome, CMarkLocatorAction::Located);
    EXPECT_TRUE(locator.repeatResult);
    EXPECT_FALSE(locator.repeatRequest);
    EXPECT_TRUE(locator.locatedPlatform1);

    // Every actual cell, in row order.
    ASSERT_EQ(cells.count(), 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(cells.at(i).at(0).toInt(), i);
        EXPECT_EQ(cells.at(i).at(2).toInt(), 259);
    }
    // The table refilled at the end shows every module located.
    ASSERT_GE(rows.count(), 8);
    for (int i = 0; i < 8; ++i) {
        const QList<QVariant> row = rows.at(rows.count() - 8 + i);
        EXPECT_TRUE(row.at(3).toString().endsWith(QStringLiteral("[Y]"))) << row.at(3).toString().toStdString();
    }

    // The shift of module 1 went into the zero.
    EXPECT_EQ(countPrefix("P110="), 1);
    EXPECT_EQ(countPrefix("P210="), 1);
    EXPECT_TRUE(near(zero(), QPointF(1.5, -0.5), 0.02)) << text(zero());
    const QList<std::pair<const Points *, QTransform>> expected = {{&kModule1, truth1}, {&kModule2, truth2}};
    for (int m = 0; m < 2; ++m) {
        for (const QPointF &p : *expected[m].first) {
            double u = 0, v = 0;
            ASSERT_TRUE(locator.modules[m].transforms[0].mapPoint(p.x(), p.y(), u, v, true));
            const QPointF onTable = QPointF(u, v) + zero();
            EXPECT_TRUE(near(onTable, expected[m].second.map(p), 0.02))
                << "module " << m + 1 << ": " << text(onTable) << " for " << text(expected[m].second.map(p));
        }
    }
}

// The button: nothing without modules; a start shows the stop caption, a
// second press the start caption at once with the manual speeds, and the run
// ends at its next check. A pause holds the run before its recognition.
TEST_F(MarkLocatingRun, TheButtonStartsAndStopsARun)
{
    locator.markLocatorStartauto();
    EXPECT_FALSE(locator.isRunning());
    EXPECT_EQ(locator.autoStart(), QStringLiteral("   自动定位"));
    EXPECT_TRUE(boxes().isEmpty());

    job({kModule1});
    scene(kModule1, QTransform());
    QSignalSpy cells(&locator, &CMarkLocatorAction::setTableData);
    locator.setPause(true);
    locator.markLocatorStartauto();
    EXPECT_EQ(locator.autoStart(), QStringLiteral("   停止定位"));
    ASSERT_TRUE(waitFor([&] { return !targets().isEmpty(); })) << "the stage goes to the first mark";
    QThread::msleep(200);
    EXPECT_EQ(cells.count(), 0) << "held before the recognition";
    EXPECT_TRUE(locator.running);

    // A caller that asks for a run now gets a failure at once.
    locator.repeatResult = true;
    locator.startRecognition(false);
    EXPECT_FALSE(locator.repeatResult);
    EXPECT_FALSE(locator.repeatRequest);

    sim->clearLog();
    locator.markLocatorStartauto();
    EXPECT_EQ(locator.autoStart(), QStringLiteral("   自动定位"));
    EXPECT_GE(countPrefix("I124="), 1) << "the manual speeds";
    locator.setPause(false);
    ASSERT_TRUE(waitEnd());
    EXPECT_EQ(cells.count(), 0);
    EXPECT_EQ(locator.lastOutcome, CMarkLocatorAction::UserAborted);
    EXPECT_EQ(boxes(), QStringList {QStringLiteral("用户中止")});

    // The stop caption with no run.
    locator.setAutoStart(QStringLiteral("   停止定位"));
    locator.markLocatorStartauto();
    EXPECT_EQ(boxes().last(), QStringLiteral("没有任务活动"));
    EXPECT_EQ(locator.autoStart(), QStringLiteral("   自动定位"));
}

// The button with true goes on from the current row; without, from mark 0.
TEST_F(MarkLocatingRun, TheButtonGoesOnFromTheCurrentMarkOnRequest)
{
    job({kModule1});
    scene(kModule1, QTransform());
    for (bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "going on" : "from the first");
        QSignalSpy cells(&locator, &CMarkLocatorAction::setTableData);
        locator.setCurrentIndex(2);
        locator.markLocatorStartauto(keep);
        ASSERT_TRUE(waitEnd());
        ASSERT_FALSE(cells.isEmpty());
        EXPECT_EQ(cells.first().at(0).toInt(), keep ? 2 : 0);
        EXPECT_EQ(cells.count(), keep ? 2 : 4);
        EXPECT_EQ(locator.autoStart(), QStringLiteral("   自动定位"));
        EXPECT_FALSE(locator.restartFromFirst);
    }
}

// A run that fails at a mark leaves that mark current: going on (the
// locating failure's "否") visits only the marks from there, and the marks
// found before still count for the transform.
TEST_F(MarkLocatingRun, GoingOnAfterAFailureStartsAtTheFailedMark)
{
    camera->setMaxRecognizeDelay(300);
    job({kModule1});
    scene(kModule1.mid(0, 2), QTransform());
    ASSERT_TRUE(locate());
    EXPECT_EQ(locator.lastOutcome, CMarkLocatorAction::RecognitionFailed);
    EXPECT_EQ(locator.currentIndex(), 2);

    scene(kModule1.mid(2), QTransform());
    sim->clearLog();
    locator.markLocatorStartauto(true);
    ASSERT_TRUE(waitEnd());
    EXPECT_EQ(locator.lastOutcome, CMarkLocatorAction::Located);
    const Points visited = targets();
    ASSERT_EQ(visited.size(), 2);
    EXPECT_TRUE(near(visited.first(), kModule1.at(2), 0.05)) << text(visited.first());
    EXPECT_TRUE(locator.isLocated());
    // A run that located leaves the table at its first row.
    EXPECT_EQ(locator.currentIndex(), 0);
}

// What ends a run early, and what it shows: one box per failure (the run's
// own "识别失败" would repeat the time-out's), none of the run's own with a
// waiting caller.
TEST_F(MarkLocatingRun, FailuresEndTheRunWithTheirBoxes)
{
    camera->setMaxRecognizeDelay(1000);
    struct Case
    {
        const char *name;
        std::function<void()> setUp;
        bool waited;
        CMarkLocatorAction::LocateOutcome outcome;
        QStringList boxes;
    };
    const std::vector<Case> cases = {
        {"a mark missing", [&] { job({kModule1}); }, false, CMarkLocatorAction::RecognitionFailed,
         {"识别失败，超时退出！"}},
        {"a mark missing, a caller waits", [&] { job({kModule1}); }, true, CMarkLocatorAction::RecognitionFailed,
         {"识别失败，超时退出！"}},
        {"no modules", [&] { job({}); }, true, CMarkLocatorAction::RecognitionFailed, {"没有要识别的选中项"}},
        {"no vacuum", [&] {
             job({kModule1});
             scene(kModule1, QTransform());
             global->setUseVacuumTest(true);
         }, false, CMarkLocatorAction::UserAborted, {"真空吸附NG不能加工", "用户中止"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sim->clearScene();
        global->setUseVacuumTest(false);
        c.setUp();
        const int before = dialogs.messages().size();
        sim->clearLog();
        VarnokTest::MessageCapture log;
        if (c.waited) {
            ASSERT_TRUE(locate());
            EXPECT_FALSE(locator.repeatResult);
        } else {
            // The button's run: started even without a mark in view.
            locator.markLocatorStartauto();
            ASSERT_TRUE(waitEnd());
        }
        EXPECT_EQ(locator.lastOutcome, c.outcome);
        EXPECT_EQ(boxes().mid(before), c.boxes);
        if (c.outcome == CMarkLocatorAction::UserAborted) {
            EXPECT_EQ(log.count(QStringLiteral("真空吸附NG不能加工")), 1);
            ASSERT_FALSE(outputWrites().isEmpty());
            EXPECT_EQ(outputWrites().first() & 0x1, 0x1) << "the red lamp";
        }
    }
}

// A camera that delivers no new frame, each grab waiting out its time-out:
// the recognition is asked again only while maxRecognizeDelay lasts, so the
// run ends in its one box after a grab or so, not after five exposures.
TEST_F(MarkLocatingRun, ACameraWithoutNewFramesFailsWithinTheTimeOut)
{
    job({kModule1});
    scene(kModule1, QTransform());
    CamSimEngine *cameras = CamSimEngine::instance();
    // A grab's 3000 ms time-out takes 600 ms; maxRecognizeDelay 1000 ms, 50.
    cameras->setTimeScale(0.2);
    cameras->addFault(0, CamSimFault::timeout(1000));
    camera->setMaxRecognizeDelay(1000);
    QElapsedTimer clock;
    clock.start();
    locator.markLocatorStartauto();
    ASSERT_TRUE(waitEnd());
    const qint64 took = clock.elapsed();
    cameras->clearFaults(0);
    cameras->setTimeScale(0);
    EXPECT_EQ(locator.lastOutcome, CMarkLocatorAction::RecognitionFailed);
    EXPECT_EQ(boxes(), QStringList{QStringLiteral("识别失败，超时退出！")});
    // Three grabs at most (the live task's, the frame dropped after the move,
    // one exposure); five exposures wait 3000 ms more.
    EXPECT_LT(took, 3000);
}

// Axis-control mode 1 reads the vacuum of the platform being located.
TEST_F(MarkLocatingRun, TheVacuumOfPlatformTwoIsItsOwnInput)
{
    job({kModule1});
    global->setUseVacuumTest(true);
    hw->setAxisCtrlMode(1);
    KCutter::instance()->switchPlatform(2);
    camera->setMaxRecognizeDelay(200);
    for (bool right : {false, true}) {
        SCOPED_TRACE(right ? "右吸附到位 on" : "左吸附到位 on");
        sim->setGpIn(1, right ? 1 << 9 : 1 << 8);
        const int before = dialogs.messages().size();
        ASSERT_TRUE(locate());
        const QStringList shown = boxes().mid(before);
        EXPECT_EQ(shown.contains(QStringLiteral("真空吸附NG不能加工")), !right) << shown.join('|').toStdString();
        EXPECT_EQ(locator.lastOutcome,
                  right ? CMarkLocatorAction::RecognitionFailed : CMarkLocatorAction::UserAborted);
    }
    KCutter::instance()->switchPlatform(1);
}

// The focus axes commanded before the first mark, by machine and coil mode.
TEST_F(MarkLocatingRun, TheFocusPreludeMovesTheAxesOfTheMode)
{
    job({kModule1});
    camera->setMaxRecognizeDelay(0);
    camera->setZFCC(5);
    camera->setZFCC2(7);
    CUserParaConfig::instance()->setFocusOffset(0.5);
    struct Case
    {
        int mode;
        int workMode;
        bool haveZ;
        bool noZ;
        QList<QByteArray> moves;
    };
    const std::vector<Case> cases = {
        {0, 0, true, false, {"#3j=5500"}},
        {0, 1, true, false, {"#7j=7500"}},
        {0, 2, true, false, {"#3j=5500", "#7j=7500"}},
        {2, 0, true, false, {"#5j=5500"}},
        {2, 1, true, false, {"#6j=7500"}},
        {2, 3, true, false, {"#5j=5500", "#6j=7500"}},
        {0, 0, true, true, {}},
        {0, 0, false, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " workMode " << c.workMode << " haveZ " << c.haveZ
                                        << " noUseAxisZ " << c.noZ);
        hw->setAxisCtrlMode(c.mode);
        coil.mode = c.workMode;
        hw->setHaveAxisZ(c.haveZ);
        global->setNoUseAxisZ(c.noZ);
        sim->clearLog();
        ASSERT_TRUE(locate());
        // Before the speeds of the first move to a mark.
        QList<QByteArray> prelude;
        for (const QByteArray &r : requests()) {
            if (r.startsWith("I") || r.startsWith("#1j=") || r.startsWith("#2j="))
                break;
            if (r.contains("j="))
                prelude << r;
        }
        EXPECT_EQ(prelude, c.moves);
    }
    hw->setAxisCtrlMode(0);
}

// Searching around: a mark 2 mm off in X and Y is found at the third place,
// and the run goes on; one that is nowhere makes the camera visit all eight
// places in order and come back to the first.
TEST_F(MarkLocatingRun, SearchingAroundVisitsTheEightPlacesInOrder)
{
    smallCamera(320, 240);
    camera->setSearchAround(true);
    camera->setSearchRadius(2);
    camera->setMaxRecognizeDelay(300);
    const Points square = {{10, 10}, {16, 10}, {10, 15}, {16, 15}};
    job({square});
    scene(square, QTransform::fromTranslate(2, 2));
    QSignalSpy cells(&locator, &CMarkLocatorAction::setTableData);
    ASSERT_TRUE(locate());
    EXPECT_TRUE(locator.repeatResult);
    EXPECT_EQ(cells.count(), 4);
    const Points visited = targets();
    ASSERT_GE(visited.size(), 4);
    EXPECT_TRUE(near(visited[0], {10, 10}, 1e-3));
    EXPECT_TRUE(near(visited[1], {8, 12}, 1e-3));
    EXPECT_TRUE(near(visited[2], {10, 12}, 1e-3));
    EXPECT_TRUE(near(visited[3], {12, 12}, 1e-3)) << text(visited[3]);
    const QPointF found(locator.modules[0].marks[0].actualX, locator.modules[0].marks[0].actualY);
    EXPECT_TRUE(near(found + zero(), {12, 12}, 0.02)) << text(found + zero());

    sim->clearScene();
    card.SetZero(0, 0);
    locator.locatedPlatform1 = false;
    sim->clearLog();
    job({square});
    const int before = dialogs.messages().size();
    ASSERT_TRUE(locate());
    EXPECT_FALSE(locator.repeatResult);
    EXPECT_EQ(boxes().mid(before), QStringList {QStringLiteral("识别失败，超时退出！")});
    const Points expected = {{10, 10}, {8, 12}, {10, 12}, {12, 12}, {12, 10}, {12, 8}, {10, 8}, {8, 8}, {8, 10},
                             {8, 12}};
    const Points all = targets();
    ASSERT_EQ(all.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(near(all[i], expected[i], 1e-3)) << i << ": " << text(all[i]);
}

// One mark per module: no transform, the platform located after the last
// mark, and the single offset checked against its limit.
TEST_F(MarkLocatingRun, SinglePointLocatingChecksTheOffset)
{
    global->setUseOneMarkLocator(true);
    job({{{20, 20}}, {{40, 20}}});
    ASSERT_TRUE(addMark(CardSimSceneMark::circle(20.3, 19.8, 0.5)));
    ASSERT_TRUE(addMark(CardSimSceneMark::circle(40.3, 19.8, 0.5)));
    VarnokTest::MessageCapture log;
    ASSERT_TRUE(locate());
    EXPECT_TRUE(locator.repeatResult);
    EXPECT_TRUE(locator.locatedPlatform1);
    EXPECT_EQ(log.count(QStringLiteral("模块编号")), 0) << "no transform computed";
    EXPECT_EQ(locator.markOffset, locator.lastMarkOffset);
    EXPECT_TRUE(near(locator.lastMarkOffset, {0.3, -0.2}, 0.01)) << text(locator.lastMarkOffset);
    EXPECT_EQ(log.count(QStringLiteral("平移量:X = 0.300,Y = -0.200")), 2);
    EXPECT_EQ(log.count(QStringLiteral("旋转角度:0.000")), 2);
    EXPECT_EQ(log.count(QStringLiteral("模块0->理论值:(20.000,20.000)->实际值:(20.300,19.800)")), 1);
    EXPECT_EQ(log.count(QStringLiteral("模块1->理论值:(40.000,20.000)->实际值:(40.300,19.800)")), 1);

    sim->clearScene();
    locator.locatedPlatform1 = false;
    job({{{20, 20}}});
    ASSERT_TRUE(addMark(CardSimSceneMark::circle(20.7, 20.0, 0.5)));
    const QString tooFar = QStringLiteral("平台1单点定位结果偏差(0.700)超过最大允许值(0.500)");
    ASSERT_TRUE(locate());
    EXPECT_FALSE(locator.repeatResult);
    EXPECT_FALSE(locator.locatedPlatform1);
    EXPECT_EQ(boxes().last(), tooFar);
    EXPECT_EQ(log.count(tooFar), 1);
}

// A recognition asked for by hand (the vision dialog's) pulses the buzzer
// for 1000 ms; in single-mark locating the platform counts as located once
// every module's mark is recognised.
TEST_F(MarkLocatingRun, AManualRecognitionBuzzesAndLocatesTheLastSingleMark)
{
    global->setUseOneMarkLocator(true);
    job({{{20, 20}}, {{40, 20}}});
    ASSERT_TRUE(addMark(CardSimSceneMark::circle(20.1, 20.0, 0.5)));
    ASSERT_TRUE(addMark(CardSimSceneMark::circle(40.1, 20.0, 0.5)));
    for (int row : {0, 1}) {
        SCOPED_TRACE(row);
        ASSERT_TRUE(standAt(20.0 + 20 * row, 20.0));
        sim->clearLog();
        locator.setCurrentIndex(row);
        ASSERT_TRUE(locator.recognizeCurrentMark(nullptr, false, false));
        EXPECT_EQ(outputWrites(), QList<int> {0x8}) << "the buzzer on";
        EXPECT_EQ(bool(locator.locatedPlatform1), row == 1);
        QElapsedTimer t;
        t.start();
        ASSERT_TRUE(waitFor([&] { return outputWrites().size() == 2; }));
        EXPECT_GE(t.elapsed(), 30) << "1000 ms, time-scaled";
        EXPECT_EQ(outputWrites(), (QList<int> {0x8, 0x0}));
    }
    EXPECT_TRUE(near(locator.lastMarkOffset, {0.1, 0}, 0.01)) << text(locator.lastMarkOffset);
}

// The precise mode centres the mark under the camera by its offset in mm;
// a refinement that loses the mark sounds two alarm pulses.
TEST_F(MarkLocatingRun, ThePreciseModeCentresTheMark)
{
    camera->setAccurateMarkLocMode(true);
    camera->setMarkLocAllowance(0);
    job({kModule1});
    scene(kModule1, QTransform::fromTranslate(0.8, 0));
    VarnokTest::MessageCapture log;
    ASSERT_TRUE(locate());
    EXPECT_TRUE(locator.repeatResult) << boxes().join('|').toStdString();
    EXPECT_GE(log.count(QStringLiteral("进入精准定位模式")), 1);
    const Points visited = targets();
    ASSERT_GE(visited.size(), 2);
    EXPECT_TRUE(near(visited[0], {0, 0}, 1e-3));
    EXPECT_TRUE(near(visited[1], {0.8, 0}, 0.006)) << "moved by the offset: " << text(visited[1]);
    EXPECT_LT(std::fabs(locator.lastResultOffset.x()), 0.02);
    EXPECT_LT(std::fabs(locator.lastResultOffset.y()), 0.02);
    EXPECT_EQ(locator.cameraPixelsPerMm, 200.0);
    // The actual points (moved back by the zero's shift) plus the zero.
    const QPointF first(locator.modules[0].marks[0].actualX, locator.modules[0].marks[0].actualY);
    EXPECT_TRUE(near(first + zero(), {0.8, 0}, 0.01)) << text(first + zero());

    // A camera mounted mirrored shows the mark on the other side: the
    // centring move loses it.
    sim->clearScene();
    sim->clearLog();
    card.SetZero(0, 0);
    locator.locatedPlatform1 = false;
    smallCamera(320, 240, true);
    job({kModule1});
    scene(kModule1, QTransform::fromTranslate(0.5, 0));
    camera->setMaxRecognizeDelay(300);
    const int before = dialogs.messages().size();
    ASSERT_TRUE(locate());
    EXPECT_FALSE(locator.repeatResult);
    EXPECT_EQ(boxes().mid(before), QStringList {QStringLiteral("识别失败，超时退出！")});
    EXPECT_EQ(locator.lastOutcome, CMarkLocatorAction::RecognitionFailed);
    EXPECT_EQ(outputWrites(), (QList<int> {0x1, 0x9, 0x8, 0x0, 0x1, 0x9, 0x8, 0x0}))
        << "two pulses of red lamp and buzzer";
}

// Two modules of which the first cannot compute: the run does not locate.
TEST_F(MarkLocatingRun, AModuleThatFailsFailsTheRun)
{
    const Points collinear = {{0, 0}, {10, 0}, {20, 0}};
    job({collinear, kModule2});
    scene(collinear, QTransform::fromTranslate(0.3, 0.2));
    scene(kModule2, QTransform::fromTranslate(0.3, 0.2));
    ASSERT_TRUE(locate());
    EXPECT_EQ(locator.lastOutcome, CMarkLocatorAction::CalculationFailed);
    EXPECT_FALSE(locator.repeatResult);
    EXPECT_FALSE(locator.locatedPlatform1);
    EXPECT_TRUE(boxes().contains(QStringLiteral("三点共线"))) << boxes().join('|').toStdString();
    EXPECT_EQ(countPrefix("P110="), 0);
    EXPECT_TRUE(near(zero(), {0, 0}, 1e-9));
}

class AutomaticLocating : public MarkLocatingRun
{
protected:
    bool runThread()
    {
        locator.autoRepeatThread.startLocating();
        return waitFor([&] { return locator.autoRepeatThread.isFinished(); }, 6 * kHangBoundMs);
    }
};

TEST_F(AutomaticLocating, ALocatedPlatformIsReusedWithoutAsking)
{
    job({kModule1});
    locator.locatedPlatform1 = true;
    global->setNoAutoLocAsRepeatCut(true);
    VarnokTest::MessageCapture log;
    ASSERT_TRUE(runThread());
    EXPECT_EQ(log.count(QStringLiteral("Mark点识别")), 0);
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_EQ(log.count(QStringLiteral("定位完成")), 1);
    EXPECT_GE(countPrefix("I124="), 1) << "the automatic speeds";
}

TEST_F(AutomaticLocating, AFailedRunIsReported)
{
    camera->setMaxRecognizeDelay(200);
    job({kModule1});
    // The locating platform's success flag of the production goes either
    // way: the production cuts a platform whose flag is left set.
    TwoPlatformStandIn &dual = TwoPlatformStandIn::plugged();
    dual.locating = 1;
    dual.locateOk[0] = true;
    dual.locateOk[1] = true;
    {
        VarnokTest::MessageCapture log;
        ASSERT_TRUE(runThread());
        EXPECT_EQ(log.count(QStringLiteral("定位失败")), 1);
        EXPECT_EQ(log.count(QStringLiteral("定位完成")), 1);
        EXPECT_FALSE(dual.locateOk[0]);
        EXPECT_TRUE(dual.locateOk[1]);
    }

    // With its own camera axis in automatic production the run ends there,
    // with the platform named.
    dual.locateOk[0] = true;
    hw->setHaveCCDAxis(true);
    CUserParaConfig::instance()->setUseAutoProcess(true);
    VarnokTest::MessageCapture log;
    ASSERT_TRUE(runThread());
    EXPECT_EQ(log.count(QStringLiteral("平台1自动定位失败,停止识别！")), 1);
    EXPECT_EQ(log.count(QStringLiteral("定位失败")), 1) << "the line above only";
    EXPECT_FALSE(dual.locateOk[0]);
    EXPECT_TRUE(dual.locateOk[1]);
    hw->setHaveCCDAxis(false);
    dual.locating = 0;
}

// Too large an expansion answered Retry twice, then Ignore: three runs.
TEST_F(AutomaticLocating, RetryOnTheExpansionRunsAgain)
{
    global->setMaxPermitScale(0.1);
    job({kModule1});
    scene(kModule1, placed(0, 1.002, 0.2, 0.1));
    dialogs.answerNextMessage(QMessageBox::Retry);
    dialogs.answerNextMessage(QMessageBox::Retry);
    dialogs.answerNextMessage(QMessageBox::Ignore);
    VarnokTest::MessageCapture log;
    ASSERT_TRUE(runThread());
    EXPECT_EQ(log.count(QStringLiteral("Mark点识别")), 3);
    EXPECT_EQ(dialogs.messages().size(), 3);
    EXPECT_EQ(log.count(QStringLiteral("定位失败")), 0);
    EXPECT_TRUE(locator.repeatResult);
}

// "取消" on too large an expansion stops the processing of the platform: its
// success flag of the production goes; "忽略" keeps it.
TEST_F(AutomaticLocating, CancelOnTheExpansionLeavesThePlatformUnlocated)
{
    global->setMaxPermitScale(0.1);
    job({kModule1});
    scene(kModule1, placed(0, 1.002, 0.2, 0.1));
    TwoPlatformStandIn &dual = TwoPlatformStandIn::plugged();
    dual.locating = 1;
    for (const auto answer : {QMessageBox::Cancel, QMessageBox::Ignore}) {
        SCOPED_TRACE(answer == QMessageBox::Cancel ? "cancel" : "ignore");
        dual.locateOk[0] = true;
        dialogs.answerNextMessage(answer);
        VarnokTest::MessageCapture log;
        ASSERT_TRUE(runThread());
        EXPECT_EQ(log.count(QStringLiteral("Mark点识别")), 1);
        EXPECT_TRUE(locator.repeatResult);
        EXPECT_EQ(dual.locateOk[0], answer == QMessageBox::Ignore);
    }
    dual.locating = 0;
}

TEST_F(AutomaticLocating, ModeOneLogsNoEndAndTheOwnStopEndsTheWait)
{
    job({});
    for (int mode : {1, 0}) {
        hw->setAxisCtrlMode(mode);
        VarnokTest::MessageCapture log;
        ASSERT_TRUE(runThread());
        EXPECT_EQ(log.count(QStringLiteral("定位完成")), mode == 1 ? 0 : 1);
    }

    job({kModule1});
    scene(kModule1, QTransform());
    locator.setPause(true);
    locator.autoRepeatThread.startLocating();
    ASSERT_TRUE(waitFor([&] { return locator.running.load(); }));
    QThread::msleep(100);
    locator.autoRepeatThread.stopRequested = true;
    QElapsedTimer t;
    t.start();
    ASSERT_TRUE(waitFor([&] { return locator.autoRepeatThread.isFinished(); }));
    EXPECT_LT(t.elapsed(), 2000);
    EXPECT_TRUE(locator.running) << "the locator's run is stopped by its own flag";
    locator.requestStop();
    ASSERT_TRUE(waitEnd());
    locator.setPause(false);
}

// Run by the next test as a program of its own: it leaves a run of the
// program's locator and its automatic thread going and returns.
TEST(MarkLocatingExit, ChildLeavesARunGoing)
{
    if (!qEnvironmentVariableIsSet("VARNOK_MARKLOC_EXIT_CHILD"))
        GTEST_SKIP() << "run by MarkLocatingExit.TheProgramExitsDuringARun";
    ASSERT_TRUE(LocatingMachine::holdARun(*CMarkLocatorAction::instance()));
}

TEST(MarkLocatingExit, TheProgramExitsDuringARun)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VARNOK_MARKLOC_EXIT_CHILD"), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=MarkLocatingExit.ChildLeavesARunGoing")});
    const bool finished = child.waitForFinished(3 * kHangBoundMs);
    if (!finished) {
        child.kill();
        child.waitForFinished(kHangBoundMs);
    }
    const QString out = QString::fromUtf8(child.readAll());
    ASSERT_TRUE(finished) << "the exit waited for the run\n" << out.toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << out.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("[       OK ] MarkLocatingExit.ChildLeavesARunGoing"))) << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("线程退出超时"))) << out.toStdString();
}
