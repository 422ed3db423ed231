// The one-axis flying job as the program runs it: hole grids drawn by ezdxf
// and split for flying, flown by the program's scanner driver over the
// simulated card with physical timing. The card commands of each unit, the
// laser set-up, the passes handed to the scanner, the streaming and release
// of the galvo programme, the unit result codes with their messages, stops,
// pauses and the grid shapes.

#include "FlyJobFixture.h"

#include "machineparams/CHardwareConfig.h"
#include "machineparams/CLaserParaManager.h"
#include "machineparams/MotorSettingParameter.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>
#include <cmath>
#include <thread>

namespace {

class FlyUnitRun : public FlyJobFixture
{
protected:
    QList<QByteArray> startingWith(const QByteArray &prefix) const { return requestsStartingWith(prefix); }
};

// Per unit of the execution log: when the motion programme reached its
// handshake (the platform at the approach's end), when it went on, and when
// the laser first came on.
struct UnitTiming
{
    double heldAt = 0, releasedAt = -1, firstOn = -1;
    QPointF standing, approachEnd;
};

QList<UnitTiming> unitTimings(const QList<CardSimExecution> &log, QStringList *faults)
{
    QList<UnitTiming> units;
    const CardSimExecution *previousMotor = nullptr;
    for (const CardSimExecution &e : log) {
        if (e.laserOn && units.isEmpty())
            *faults << QStringLiteral("the laser on before the first flying start at %1").arg(e.seconds);
        if (e.buffer == 0 && e.line == "G95") {
            UnitTiming u;
            u.heldAt = e.seconds;
            u.standing = e.platform;
            if (previousMotor && previousMotor->line.startsWith("G01")) {
                const QByteArray &l = previousMotor->line;
                const int atX = l.indexOf('X'), atY = l.indexOf('Y');
                u.approachEnd = QPointF(l.mid(atX + 1, atY - atX - 1).toDouble(), l.mid(atY + 1).toDouble());
            }
            units << u;
        }
        if (e.buffer == 0) {
            if (previousMotor && previousMotor->line == "G95" && !units.isEmpty())
                units.last().releasedAt = e.began;
            previousMotor = &e;
        }
        if (e.laserOn && !units.isEmpty() && units.last().firstOn < 0)
            units.last().firstOn = e.seconds;
    }
    return units;
}

} // namespace

TEST_F(FlyUnitRun, ATwoByThreeGridFliesTwoUnitsFromTheirFlyingStarts)
{
    const Grid grid = holeGrid(2, 3);
    ASSERT_EQ(grid.rows, 2);
    ASSERT_EQ(grid.cols, 3);
    ASSERT_EQ(grid.blocks.size(), 6);
    QSignalSpy powerFreq(KCutter::instance(), &KCutter::setPowerFreq);
    EXPECT_TRUE(fly(grid));
    EXPECT_TRUE(boxTexts().isEmpty()) << qPrintable(boxTexts().join(' '));

    const QList<QByteArray> all = requests();
    ASSERT_GE(all.size(), 3);
    EXPECT_EQ(all.at(0), QByteArray("FG Z10.0000,20.0000"));
    EXPECT_EQ(all.at(1), QByteArray("open buffer"));
    EXPECT_EQ(all.at(2), QByteArray("R"));
    EXPECT_EQ(all.last(), QByteArray("close buffer"));
    EXPECT_EQ(count("gatgat"), 2);
    EXPECT_EQ(count("open gmbuf"), 2);
    EXPECT_EQ(count("RE"), 2);
    EXPECT_EQ(count("SPWM 30000,40"), 2) << "the PWM lines for every unit";
    EXPECT_EQ(powerFreq.count(), 1) << "one layer: the source is set once";
    EXPECT_GE(count("@M1<PR"), 2);
    // Per unit: the path block, the PWM, the galvo buffer, the hold.
    const int gate = all.indexOf("endgat"), spwm = all.indexOf("SPWM FPS CLOSE"), gm = all.indexOf("open gmbuf");
    EXPECT_LT(gate, spwm);
    EXPECT_LT(spwm, gm);
    EXPECT_LT(gm, all.indexOf("RE", gm));
    // Each poll of the motion programme's lines after a unit ends at 0.
    EXPECT_EQ(sim->programWaiting(), 0);

    // The galvo lines: each segment's start, its marks, the end of the list.
    const QList<QByteArray> g80 = galvoLinesStartingWith("G80X");
    ASSERT_EQ(g80.size(), 6);
    EXPECT_EQ(g80.first(), QByteArray("G80X10.0000")) << "the first segment's machine start";
    EXPECT_EQ(galvoLinesStartingWith("G82").size(), 2) << "each unit's list finished";
    EXPECT_EQ(scanner->count(QStringLiteral("LaserOff")), 6);
    EXPECT_EQ(scanner->only({"NewFile"}).size(), 2);
    EXPECT_EQ(scanner->only({"NewFile"}).first().text, QStringLiteral("BufferStart:1"));
    EXPECT_EQ(scanner->count(QStringLiteral("EndBuffer")), 2);
    EXPECT_EQ(scanner->sequence({"LaserOff", "FinishList", "NewFile", "EndBuffer"}).mid(0, 6),
              (QStringList{"LaserOff", "LaserOff", "LaserOff", "FinishList", "BufferStart:1", "EndBuffer"}));
    EXPECT_EQ(scan.markedPasses(), 6) << "every hole once";
    const auto modes = scanner->only({"SetStreamMode"});
    ASSERT_EQ(modes.size(), 2);
    EXPECT_EQ(modes.first().args, (QVector<double>{1, 1}));
    EXPECT_EQ(modes.last().args, (QVector<double>{0, 1}));

    // The machine: each unit's approach at its feed to the flying start, the
    // hold at the handshake, the laser only after the release.
    QStringList faults;
    const QList<UnitTiming> units = unitTimings(sim->executionLog(), &faults);
    EXPECT_TRUE(faults.isEmpty()) << qPrintable(faults.join('\n'));
    ASSERT_EQ(units.size(), 2);
    EXPECT_EQ(units[0].approachEnd, QPointF(10 - FlyCutPara::instance()->flyAccVelAreaDistX, 25))
        << "the first block's edge less the lead";
    for (const UnitTiming &u : units) {
        EXPECT_NEAR(u.standing.x(), u.approachEnd.x(), 1e-6);
        EXPECT_NEAR(u.standing.y(), u.approachEnd.y(), 1e-6);
        EXPECT_GT(u.releasedAt, u.heldAt) << "the motion programme waits at the handshake";
        EXPECT_GT(u.firstOn, u.releasedAt) << "the laser only after the release";
    }
    // The first approach ran from the origin at the jump feed.
    EXPECT_GE(units[0].heldAt, std::hypot(units[0].approachEnd.x(), units[0].approachEnd.y()) / 300.0 - 1e-3);
    EXPECT_FALSE(sim->laserOn());
}

TEST_F(FlyUnitRun, TheSameJobEndsOnTheLineRatesWithoutPhysicalTiming)
{
    sim->setPhysicalTiming(false);
    EXPECT_TRUE(fly(holeGrid(2, 3)));
    EXPECT_TRUE(boxTexts().isEmpty()) << qPrintable(boxTexts().join(' '));
    EXPECT_EQ(scan.markedPasses(), 6);
    EXPECT_EQ(galvoLinesStartingWith("G80X").size(), 6);
    EXPECT_EQ(count("open gmbuf"), 2);
    EXPECT_EQ(sim->programWaiting(), 0);
    int handshakes = 0;
    for (const CardSimExecution &e : sim->executionLog())
        handshakes += e.buffer == 0 && e.line == "G95";
    EXPECT_EQ(handshakes, 2) << "both path blocks ran through their handshake";
}

TEST_F(FlyUnitRun, LaserSetUpPerLaserType)
{
    setFlyLayer(&LayerParameter::spwmFsInitPluseWide, &LayerParameter::setSpwmFsInitPluseWide, 12.5);
    setFlyLayer(&LayerParameter::spwmFsPluseWideStep, &LayerParameter::setSpwmFsPluseWideStep, 0.25);
    const Grid grid = holeGrid(1, 1);
    struct Case
    {
        int laserType;
        bool fps;
        bool doubleLaser;
        QList<QByteArray> spwm;
        int sources; // setPowerFreq emissions
    };
    const Case cases[] = {
        {2, true, false, {"SPWM FPS OPEN", "SPWM FPS 0,0", "SPWM 30000,40", "SPWM FPS CLOSE"}, 1},
        {0, true, false, {"SPWM FPS OPEN", "SPWM FPS 12.500,0.250", "SPWM 30000,40"}, 1},
        {0, false, true, {"SPWM FPS OPEN", "SPWM FPS 0,0", "SPWM 30000,40", "SPWM FPS CLOSE"}, 2},
        {5, false, false, {"SPWM FPS OPEN", "SPWM FPS 0,0", "SPWM 30000,40", "SPWM FPS CLOSE"}, 1},
    };
    for (const Case &c : cases) {
        LaserSettingParameter::instance()->setLaserType(c.laserType);
        setFlyLayer(&LayerParameter::enableSpwmFps, &LayerParameter::setEnableSpwmFps, c.fps);
        hw->setUseDoubleLaser(c.doubleLaser);
        laser.bursts.clear();
        clearLogs();
        QSignalSpy powerFreq(KCutter::instance(), &KCutter::setPowerFreq);
        EXPECT_TRUE(fly(grid)) << c.laserType;
        EXPECT_EQ(startingWith("SPWM"), c.spwm) << c.laserType;
        ASSERT_EQ(powerFreq.count(), c.sources) << c.laserType;
        EXPECT_EQ(powerFreq.last().at(2).toInt(), c.sources - 1);
        EXPECT_EQ(powerFreq.first().at(0).toDouble(), 40.0);
        EXPECT_EQ(powerFreq.first().at(1).toInt(), 30000);
        ASSERT_EQ(laser.bursts.size(), c.laserType == 5 ? 1 : 0) << c.laserType;
        if (!laser.bursts.isEmpty())
            EXPECT_EQ(laser.bursts.first().count, 7) << "the pulse truncated";
    }
}

// The MOPA fibre laser's burst count goes to the laser through the holder: a
// laser re-initialised ("保存") on the GUI thread while the flying worker's
// call runs waits for the call, and no driver is called after it was deleted
// (the sanitizer build checks it).
TEST_F(FlyUnitRun, TheBurstCallHoldsTheLaserAgainstARebuild)
{
    struct SlowBurstLaser : RecordingLaser
    {
        std::atomic<bool> *entered = nullptr;
        std::atomic<bool> inCall{false};
        std::atomic<int> *freedInCall = nullptr;
        ~SlowBurstLaser() override
        {
            if (inCall)
                ++*freedInCall;
        }
        bool setBurstNumber(int count) override
        {
            inCall = true;
            *entered = true;
            QThread::msleep(50); // the rebuild comes meanwhile
            const bool sent = RecordingLaser::setBurstNumber(count);
            inCall = false;
            return sent;
        }
    };
    // The rebuild takes the type from the laser settings' manager.
    CLaserParaManager::instance()->setLaserType(5);
    LaserSettingParameter::instance()->setLaserType(5);
    const Grid grid = holeGrid(1, 1);
    std::atomic<int> freedInCall{0};
    lasers->laser1 = nullptr; // the fixture's laser is no heap object
    constexpr int rounds = 20;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        lasers->releaseLasers();
        std::atomic<bool> entered{false};
        auto *laser = new SlowBurstLaser;
        laser->entered = &entered;
        laser->freedInCall = &freedInCall;
        lasers->laser1 = laser;
        scan.powerDirty = true; // the burst is sent for this job
        bool flown = false;
        std::thread worker([&] { flown = fly(grid); });
        QElapsedTimer clock;
        clock.start();
        while (!entered && clock.elapsed() < kHangBoundMs)
            QThread::msleep(1);
        EXPECT_TRUE(entered);
        LaserSettingParameter::instance()->laserInit();
        worker.join();
        EXPECT_TRUE(flown);
        EXPECT_EQ(freedInCall, 0) << "the driver was deleted under the call";
        EXPECT_NE(lasers->laser1, nullptr) << "rebuilt";
    }
    lasers->releaseLasers();
}

TEST_F(FlyUnitRun, PassesOfClosedAndOpenEntitiesTurnsAndCoilHoles)
{
    const Grid closed = split("m.add_circle((5, 5), 1.0, dxfattribs={'layer': '1'})\n");
    const Grid open = split("m.add_lwpolyline([(5, 5), (5.5, 5), (5.5, 5.5)], dxfattribs={'layer': '1'})\n");
    const Grid coilPair = split("m.add_circle((3, 5), 0.2, dxfattribs={'layer': '1'})\n"
                                "m.add_circle((7, 5), 1.0, dxfattribs={'layer': '1'})\n");
    struct Case
    {
        const char *name;
        bool turns;
        int count;
        bool coilMode;
        int fewerForTiny;
        const Grid *grid;
        int jumps, markCalls;
        qint64 passes;
    };
    const Case cases[] = {
        {"closed x3", false, 3, false, 0, &closed, 1, 3, 3},
        {"open x3", false, 3, false, 0, &open, 3, 6, 3},
        {"turns 0", true, 0, false, 0, &closed, 0, 0, 0},
        {"coil fewer 1", false, 3, true, 1, &coilPair, 2, 5, 5},
        {"coil fewer 3", false, 3, true, 3, &coilPair, 2, 6, 6},
    };
    for (const Case &c : cases) {
        FlyCutPara::instance()->setUseTurnCnt(c.turns);
        CUserParaConfig::instance()->setUseAutoProcess(c.coilMode);
        hw->setAxisCtrlMode(c.coilMode ? 2 : 0);
        coil.layerValues = !c.coilMode;
        coil.fewerForTiny = c.fewerForTiny;
        coil.repeats = c.count;
        coil.turns = 1;
        coil.speed = 250;
        setFlyLayer(&LayerParameter::repeatCnt, &LayerParameter::setRepeatCnt, c.count);
        setFlyLayer(&LayerParameter::turnCnt, &LayerParameter::setTurnCnt, c.count);
        clearLogs();
        EXPECT_TRUE(fly(*c.grid)) << c.name << ' ' << qPrintable(boxTexts().join(' '));
        EXPECT_EQ(scanner->count(QStringLiteral("JumpTo")), c.jumps) << c.name;
        EXPECT_EQ(scanner->marks(), c.markCalls) << c.name;
        EXPECT_EQ(scan.markedPasses(), c.passes) << c.name;
        EXPECT_EQ(galvoLinesStartingWith("G80X").size(), 1) << c.name;
        EXPECT_EQ(scanner->count(QStringLiteral("LaserOff")), 1) << c.name;
        EXPECT_EQ(laserEverOn(), c.passes > 0) << c.name;
        // The record keeps the laser at the jump for the segment's first mark only.
        QVector<double> keep;
        for (const auto &call : scanner->only({"SetMarkPara"}))
            keep << call.args[1];
        EXPECT_EQ(keep, c.passes ? (QVector<double>{1, 0}) : (QVector<double>{1})) << c.name;
        EXPECT_EQ(scanner->only({"SetMarkPara"}).first().args[0], c.coilMode ? 250.0 : 100.0) << c.name;
        EXPECT_EQ(coil.usedRepeatCnt.load(), c.turns ? 1 : c.count) << c.name;
        EXPECT_EQ(coil.usedTurnCnt.load(), c.turns ? c.count : 1) << c.name;
        EXPECT_EQ(coil.usedMarkSpeed.load(), c.coilMode ? 250 : 100) << c.name;
    }
}

TEST_F(FlyUnitRun, PastTheLineLimitTheWaitRunsOnceAndTheRestIsStillQueued)
{
    // An open zigzag of 8100 lines, then two holes, in one block.
    setFlyLayer(&LayerParameter::markSpeed, &LayerParameter::setMarkSpeed, 2000);
    const Grid grid = split("m.add_lwpolyline([(2 + 0.0007 * k, 4 + 0.5 * (k % 2)) for k in range(8101)],"
                            " dxfattribs={'layer': '1'})\n"
                            "m.add_circle((3, 8), 0.5, dxfattribs={'layer': '1'})\n"
                            "m.add_circle((7, 8), 0.5, dxfattribs={'layer': '1'})\n");
    int linesAtRelease = -1;
    scanner->onCall = [&](const QString &name) {
        if (name == QLatin1String("NewFile"))
            linesAtRelease = driver->GetLineCount();
    };
    EXPECT_TRUE(fly(grid)) << qPrintable(boxTexts().join(' '));
    const QStringList seq = scanner->sequence({"NewFile", "JumpTo", "FinishList"});
    EXPECT_EQ(seq.count(QStringLiteral("BufferStart:8000")), 1) << qPrintable(seq.join(' '));
    EXPECT_EQ(seq.count(QStringLiteral("BufferStart:1")), 0);
    // The entity that passed 8000 lines is the zigzag: the check before the
    // next entity releases, and that entity still follows.
    const int release = seq.indexOf(QStringLiteral("BufferStart:8000"));
    EXPECT_EQ(seq.count(QStringLiteral("JumpTo")), 3);
    EXPECT_EQ(seq.mid(release + 1), (QStringList{"JumpTo", "FinishList"})) << qPrintable(seq.join(' '));
    EXPECT_GT(linesAtRelease, 8000);
    EXPECT_LT(linesAtRelease, 8000 + 8101) << "released at the first check past the limit";
    EXPECT_EQ(scan.markedPasses(), 3);
    EXPECT_EQ(galvoLinesStartingWith("G82").size(), 1) << "the rest reached the card after the release";
}

TEST_F(FlyUnitRun, AUnitOfEmptySegmentsFinishesWaitsAndReleases)
{
    // Turns 0: the segments get their "G80" lines and no mark.
    FlyCutPara::instance()->setUseTurnCnt(true);
    setFlyLayer(&LayerParameter::turnCnt, &LayerParameter::setTurnCnt, 0);
    EXPECT_TRUE(fly(holeGrid(1, 2)));
    EXPECT_EQ(scanner->sequence({"FinishList", "NewFile", "QueryBuffer", "EndBuffer"}).mid(0, 3),
              (QStringList{"FinishList", "BufferStart:1", "QueryBuffer"}));
    EXPECT_EQ(scan.markedPasses(), 0);
    EXPECT_GE(count("@M1<PR"), 1);
    EXPECT_FALSE(laserEverOn());
}

TEST_F(FlyUnitRun, UnitCodesShowTheirMessages)
{
    const Grid grid = holeGrid(1, 1);
    // The galvo buffer refused: the card's answer, then the code-2 message.
    sim->addFault(CardSimFault::answer("open gmbuf", "[ERR]"));
    EXPECT_FALSE(fly(grid));
    EXPECT_EQ(boxTexts(), (QStringList{"[ERR]", "飞行单元1出错！错误代码：[2],打开振镜缓冲区失败！"}));
    EXPECT_TRUE(logged(QStringLiteral("飞行单元1出错！错误代码：[2],打开振镜缓冲区失败！")));
    EXPECT_EQ(scanner->count(QStringLiteral("EndBuffer")), 0);
    EXPECT_EQ(requests().last(), QByteArray("close buffer"));
    sim->clearFaults();

    // An overflow reported with the idle galvo buffer: bits 0 and 2.
    newDialogs();
    clearLogs();
    sim->setGalvoOverflow(5);
    EXPECT_FALSE(fly(grid));
    const auto boxes = drawing.dialogs->messages();
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("振镜X负方向溢出振镜Y负方向溢出"))) << qPrintable(boxes[0].text);
    EXPECT_EQ(boxes[0].icon, QMessageBox::Warning);
    EXPECT_EQ(boxes[1].text, QStringLiteral("飞行单元1出错！错误代码：[6],振镜飞行溢出！"));
    EXPECT_EQ(scanner->count(QStringLiteral("EndBuffer")), 1);

    // The platform held away from the flying start (its approach crawls):
    // the wait's alarm, then code 3 with the positions; nothing released.
    newDialogs();
    clearLogs();
    MotorSettingParameter::instance()->setMeasurePrecisionX(1000.7);
    MotorSettingParameter::instance()->setMeasurePrecisionY(1000);
    FlyCutPara::instance()->setFlyJumpVelX(0.01);
    EXPECT_FALSE(fly(grid));
    const QStringList texts = boxTexts();
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_TRUE(texts.last().startsWith(QStringLiteral("飞行单元1出错！错误代码：[3],未到达飞行开始位置！VIR_POS:(")))
        << qPrintable(texts.last());
    EXPECT_TRUE(texts.last().contains(QStringLiteral(") REL_POS:("))) << qPrintable(texts.last());
    EXPECT_EQ(scanner->count(QStringLiteral("NewFile")), 0);
    EXPECT_FALSE(laserEverOn());
}

TEST_F(FlyUnitRun, AxisPositionTextReadsBothMotors)
{
    MotorSettingParameter::instance()->setMeasurePrecisionX(1000.9);
    MotorSettingParameter::instance()->setMeasurePrecisionY(500);
    standAt(12.5, -3);
    char text[512];
    scan.axisPositionText(text, sizeof text);
    EXPECT_STREQ(text, "VIR_POS:(12500,-3000)<->(12.500,-6.000) REL_POS:(12500,-3000)<->(12.500,-6.000)");
    char small[12];
    scan.axisPositionText(small, sizeof small);
    EXPECT_STREQ(small, "VIR_POS:(12");
    // A reply without the tokens reads 0.
    sim->addFault(CardSimFault::answer("#1V", "[ERR]", -1));
    scan.axisPositionText(text, sizeof text);
    EXPECT_STREQ(text, "VIR_POS:(0,-3000)<->(0.000,-6.000) REL_POS:(0,-3000)<->(0.000,-6.000)");
}

TEST_F(FlyUnitRun, AStopBetweenUnitsEndsTheJobAfterTheSettleTimeWithoutABox)
{
    // Raised as unit 2 of 5 ends: unit 3's planning sees it, units 3 to 5
    // never run.
    std::atomic<bool> stopFlag{false};
    int units = 0;
    scanner->onCall = [&](const QString &name) {
        if (name == QLatin1String("EndBuffer") && ++units == 2)
            stopFlag = true;
    };
    const Grid grid = holeGrid(5, 1);
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(fly(grid, &stopFlag));
    EXPECT_GE(t.elapsed(), KWait::scaled(CFlyScan::stopSettleMs));
    EXPECT_EQ(count("open gmbuf"), 2);
    EXPECT_EQ(count("gatgat"), 2);
    EXPECT_TRUE(boxTexts().isEmpty());
    EXPECT_EQ(requests().last(), QByteArray("close buffer"));
}

TEST_F(FlyUnitRun, AStopWhileWaitingForTheFlyingStartReleasesNothing)
{
    // The approach crawls; the stop comes once the unit's list is finished.
    FlyCutPara::instance()->setFlyJumpVelX(0.01);
    std::atomic<bool> stopFlag{false};
    scanner->onCall = [&](const QString &name) {
        if (name == QLatin1String("FinishList"))
            stopFlag = true;
    };
    EXPECT_FALSE(fly(holeGrid(1, 1), &stopFlag));
    EXPECT_EQ(scanner->count(QStringLiteral("NewFile")), 0) << "no BufferStart text";
    EXPECT_EQ(scanner->count(QStringLiteral("EndBuffer")), 1) << "the galvo buffer ended";
    EXPECT_FALSE(sim->galvoBufferOpen());
    EXPECT_FALSE(laserEverOn());
    EXPECT_TRUE(boxTexts().isEmpty());
}

TEST_F(FlyUnitRun, AStopClearedWithinTheSettleTimeShowsNothing)
{
    // A slow unit stopped while the galvo runs (code 5); the flag cleared
    // again as the buffer ends.
    setFlyLayer(&LayerParameter::markSpeed, &LayerParameter::setMarkSpeed, 2);
    std::atomic<bool> stopFlag{false};
    scanner->onCall = [&](const QString &name) {
        if (name == QLatin1String("QueryBuffer"))
            stopFlag = true;
        else if (name == QLatin1String("EndBuffer"))
            stopFlag = false;
    };
    EXPECT_FALSE(fly(holeGrid(1, 1), &stopFlag));
    EXPECT_EQ(scanner->count(QStringLiteral("NewFile")), 1);
    EXPECT_TRUE(boxTexts().isEmpty()) << qPrintable(boxTexts().join(' '));
}

TEST_F(FlyUnitRun, APauseBetweenUnitsHoldsTheNextUnit)
{
    std::atomic<bool> released{false};
    std::thread releaser;
    scanner->onCall = [&](const QString &name) {
        if (name == QLatin1String("EndBuffer") && !released && !releaser.joinable()) {
            KCutter::instance()->setPause(true);
            releaser = std::thread([&] {
                QThread::msleep(100);
                released = true;
                KCutter::instance()->setPause(false);
            });
        }
    };
    int gmbufAtRelease = -1;
    const Grid grid = holeGrid(2, 1);
    EXPECT_TRUE(fly(grid));
    releaser.join();
    gmbufAtRelease = count("open gmbuf");
    EXPECT_TRUE(released.load()) << "the second unit ran only after the pause was cleared";
    EXPECT_EQ(gmbufAtRelease, 2);
}

TEST_F(FlyUnitRun, RefusedJobsAndADroppedProgrammeBuffer)
{
    const Grid grid = holeGrid(1, 1);
    clearLogs();
    // A mark speed of 0 is refused before anything is sent.
    setFlyLayer(&LayerParameter::markSpeed, &LayerParameter::setMarkSpeed, 0);
    EXPECT_FALSE(fly(grid));
    EXPECT_EQ(boxTexts(), QStringList{"图层1速度参数无效，不能加工"});
    EXPECT_TRUE(requests().isEmpty());
    setFlyLayer(&LayerParameter::markSpeed, &LayerParameter::setMarkSpeed, 100);
    setFlyLayer(&LayerParameter::jumpSpeed, &LayerParameter::setJumpSpeed, std::nan(""));
    EXPECT_FALSE(fly(grid));
    setFlyLayer(&LayerParameter::jumpSpeed, &LayerParameter::setJumpSpeed, 1000.0);
    FlyCutPara::instance()->setFlySegDrillTimeRest(-1);
    EXPECT_FALSE(fly(grid));
    EXPECT_EQ(boxTexts().last(), QStringLiteral("飞行段钻孔时间余量系数无效，不能加工"));
    EXPECT_TRUE(requests().isEmpty());
    EXPECT_TRUE(scanner->calls.isEmpty());
    FlyCutPara::instance()->setFlySegDrillTimeRest(0);

    // The programme buffer dropped: false, the code-1 message, stream mode off.
    newDialogs();
    CardSimFault dropped;
    dropped.kind = CardSimFault::Drop;
    dropped.match = "open buffer";
    sim->addFault(dropped);
    EXPECT_FALSE(fly(grid));
    EXPECT_EQ(boxTexts(), QStringList{"飞行单元1出错！错误代码：[1],打开电机缓冲区失败！"});
    EXPECT_TRUE(logged(QStringLiteral("飞行单元1出错！错误代码：[1],打开电机缓冲区失败！")));
    EXPECT_EQ(scanner->only({"SetStreamMode"}).last().args, (QVector<double>{0, 1}));
    EXPECT_EQ(count("open gmbuf"), 0);
}

TEST_F(FlyUnitRun, GridShapes)
{
    // Along Y, 4 rows and 6 columns: 6 units of 4 blocks.
    FlyCutPara::instance()->setBlockMoveOrderXOrYPrior(false);
    const Grid grid = holeGrid(4, 6, 0.5);
    ASSERT_EQ(grid.rows, 4);
    ASSERT_EQ(grid.cols, 6);
    clearLogs();
    EXPECT_TRUE(fly(grid)) << qPrintable(boxTexts().join(' '));
    EXPECT_EQ(count("open gmbuf"), 6);
    EXPECT_EQ(galvoLinesStartingWith("G80Y").size(), 24);
    EXPECT_EQ(scan.markedPasses(), 24);

    // An empty grid: the zero, the programme buffer with "R", the stream mode.
    clearLogs();
    EXPECT_TRUE(scan.flyCut(nullptr, {}, 0, 0));
    EXPECT_EQ(requests(), (QList<QByteArray>{"FG Z10.0000,20.0000", "open buffer", "R", "close buffer"}));
    EXPECT_EQ(scanner->count(QStringLiteral("SetStreamMode")), 2);
}
