// The one-axis flying job on the simulated card: the units' card commands,
// the laser set-up, the passes handed to the scanner, the release of the
// galvo programme, the unit result codes with their messages, stops and the
// grid shapes. The scanner records its calls and opens, queries and ends the
// galvo buffer on the card as the driver does. The pulse-fly setting keeps
// the path block out, so the platform stands at the flying start the test
// gives.

#include "FlyCardFixture.h"

#include "entities/KEntityCircle.h"
#include "entities/KEntityPolyline.h"
#include "lasers/CLaserHolder.h"
#include "layers/LayerParameter.h"
#include "machineparams/CHardwareConfig.h"
#include "machineparams/LaserSettingParameter.h"
#include "machineparams/MotorSettingParameter.h"
#include "motion/MCC_ORV_SCANSDG.h"
#include "motion/TScanMarkPara.h"
#include "motion/TScannerPara.h"
#include "tests/jobedit/CoilProductionStandIn.h"
#include "tests/process/RecordingLaser.h"

#include <QSignalSpy>
#include <cmath>
#include <thread>

namespace {

// The recording scanner with the card exchanges of the galvo buffer: "open
// gmbuf" (its answer is the reply, "G…" opens), "PR" for the buffer state and
// its overflow field, "close gmbuf" at the end. Lines queued count one per
// SendLine and motion call, plus what the test adds.
class CardGalvoScanner : public CallRecordingScanner
{
public:
    HIMCCBase *card = nullptr;
    int extraLines = 0;

    bool BeginBuffer(QString &reply, bool fullSetup) override
    {
        card->GetResponseText(QStringLiteral("open gmbuf"), reply);
        calls.append({QStringLiteral("BeginBuffer"), {double(fullSetup)}, reply});
        lines = 0;
        return reply.startsWith(QLatin1Char('G'));
    }
    void EndBuffer() override
    {
        calls.append({QStringLiteral("EndBuffer"), {}, {}});
        card->SendCommand(QStringLiteral("close gmbuf"));
        notify("EndBuffer");
    }
    bool QueryBuffer(int *third, int *fourth, int *) override
    {
        QString reply;
        card->GetResponseText(QStringLiteral("PR"), reply);
        const QStringList f = reply.split(QLatin1Char(','));
        const int waiting = f.value(0).toInt();
        if (third)
            *third = waiting;
        if (fourth)
            *fourth = f.value(3).toInt();
        calls.append({QStringLiteral("QueryBuffer"), {double(f.value(3).toInt())}, reply});
        return waiting > 0;
    }
    bool SendLine(const char *line) override
    {
        ++lines;
        return CallRecordingScanner::SendLine(line);
    }
    bool JumpTo(double x, double y) override { return ++lines, CallRecordingScanner::JumpTo(x, y); }
    bool MarkTo(double x, double y) override { return ++lines, CallRecordingScanner::MarkTo(x, y); }
    bool ArcToAngle(double cx, double cy, double sweep) override
    {
        return ++lines, CallRecordingScanner::ArcToAngle(cx, cy, sweep);
    }
    bool SetMarkPara(const TScanMarkPara &p) override
    {
        calls.append({QStringLiteral("SetMarkPara"), {p.fMarkSpeed, double(p.bKeepLaserAtJump)}, {}});
        return true;
    }
    void LaserOff() override { calls.append({QStringLiteral("LaserOff"), {}, {}}); }
    void FinishList() override { calls.append({QStringLiteral("FinishList"), {}, {}}), notify("FinishList"); }
    bool NewFile(QString marker) override
    {
        calls.append({QStringLiteral("NewFile"), {}, marker});
        notify("NewFile");
        // The line sender starts the galvo programme once it is released.
        card->SendCommand(QStringLiteral("R"));
        return true;
    }
    void SetStreamMode(bool stream, bool useSender) override
    {
        calls.append({QStringLiteral("SetStreamMode"), {double(stream), double(useSender)}, {}});
    }
    int GetLineCount() override { return lines + extraLines; }

    // The lines of SendLine, in order.
    QStringList sentLines() const
    {
        QStringList out;
        for (const Call &c : only({QStringLiteral("SendLine")}))
            out << c.text;
        return out;
    }
    // Names of the calls, in order, keeping only those listed.
    QStringList sequence(const QStringList &names) const
    {
        QStringList out;
        for (const Call &c : only(names))
            out << (c.name == QLatin1String("SendLine") || c.name == QLatin1String("NewFile") ? c.text : c.name);
        return out;
    }

private:
    void notify(const char *name)
    {
        if (onCall)
            onCall(QString::fromLatin1(name));
    }
    int lines = 0;
};

template <class T>
void setLayer(QList<T> (LayerParameter::*get)() const, void (LayerParameter::*set)(const QList<T> &), T value,
              int layer = 1)
{
    LayerParameter *layers = LayerParameter::instance();
    QList<T> list = (layers->*get)();
    while (list.size() < 16)
        list << T();
    list[layer] = value;
    (layers->*set)(list);
}

KEntityHandle hole(double x, double y, double r = 0.2)
{
    KEntityHandle e(new KEntityCircle(x, y, r, 0, false));
    e->setLayer(1);
    return e;
}

KEntityHandle openLine(double x, double y)
{
    KEntityHandle e(new KEntityPolyline({{x, y, 0}, {x + 0.5, y, 0}, {x + 0.5, y + 0.5, 0}}));
    e->setLayer(1);
    return e;
}

class FlyUnitRun : public FlyCardFixture
{
protected:
    static constexpr double startX = 40, startY = 30;

    void SetUp() override
    {
        FlyCardFixture::SetUp();
        card.CloseBuffer(); // flyCut opens it
        fly.card = &card;
        *holder = &fly;
        FlyCutPara *p = FlyCutPara::instance();
        p->setBUsePluseFlyFunction(true);
        p->setBlockMoveOrderXOrYPrior(true);
        p->setFlyDist(10);
        p->setFlyProcVelMaxX(150);
        p->setFlyProcVelMaxY(150);
        p->setFlySegDrillTimeRest(0);
        p->setUseTurnCnt(false);
        setLayer(&LayerParameter::markSpeed, &LayerParameter::setMarkSpeed, 100);
        setLayer(&LayerParameter::jumpSpeed, &LayerParameter::setJumpSpeed, 1000.0);
        setLayer(&LayerParameter::power, &LayerParameter::setPower, 40);
        setLayer(&LayerParameter::freq, &LayerParameter::setFreq, 30000);
        setLayer(&LayerParameter::pulse, &LayerParameter::setPulse, 7.8);
        setLayer(&LayerParameter::repeatCnt, &LayerParameter::setRepeatCnt, 1);
        setLayer(&LayerParameter::turnCnt, &LayerParameter::setTurnCnt, 1);
        setLayer(&LayerParameter::enableSpwmFps, &LayerParameter::setEnableSpwmFps, false);
        LaserSettingParameter::instance()->setLaserType(2);
        hw->setUseDoubleLaser(false);
        hw->setAxisCtrlMode(0);
        coil.mode = 0;
        coil.fewerForTiny = 0;
        KCutter::instance()->setFlyLayer(1);
        KCutter::instance()->setPause(false);
        // The flying start of the units: where the platform stands.
        standAt(startX, startY);
        scan.syncTargetX = startX;
        scan.syncTargetY = startY;
        // The line rates the program starts the simulator with.
        sim->setProgramRate(500);
        sim->setGalvoDrainRate(2000);
        sim->clearLog();
    }

    // A grid of blocks 10 mm wide, one hole at each centre, row after row.
    static QList<KBlockRecordPtr> grid(int rows, int columns, bool rowMajor = true)
    {
        QList<KBlockRecordPtr> out;
        const int outer = rowMajor ? rows : columns, inner = rowMajor ? columns : rows;
        for (int a = 0; a < outer; ++a) {
            for (int b = 0; b < inner; ++b) {
                const int r = rowMajor ? a : b, c = rowMajor ? b : a;
                KBlockRecordPtr block(new KBlockRecord(10, 10, 5 + 10 * c, 5 + 10 * r, r + 1, c + 1));
                block->entities << hole(block->centreX, block->centreY, 1.0);
                out << block;
            }
        }
        return out;
    }
    // One block holding the entities.
    static QList<KBlockRecordPtr> oneBlock(const QList<KEntityHandle> &entities)
    {
        KBlockRecordPtr block(new KBlockRecord(10, 10, 5, 5, 1, 1));
        block->entities = entities;
        return {block};
    }

    QStringList boxTexts() const
    {
        QStringList out;
        for (const auto &m : dialogs->messages())
            out << m.text;
        return out;
    }
    int marks() const { return fly.count(QStringLiteral("MarkTo")) + fly.count(QStringLiteral("ArcToAngle")); }
    // The program's scanner driver on the card in the holder, the logs empty.
    void useDriver(MCC_ORV_SCANSDG &driver)
    {
        TOrvScanPara para;
        para.pMcc = &card;
        para.bPackLines = true;
        para.nCaliFactor = 1000;
        ASSERT_TRUE(driver.SetScanPara(para));
        ASSERT_TRUE(driver.Init());
        *holder = &driver;
        sim->clearLog();
        sim->clearGalvoLines();
        sim->clearExecutionLog();
    }

    CardGalvoScanner fly;
    CoilProductionStandIn &coil = CoilProductionStandIn::plugged();
};

} // namespace

TEST_F(FlyUnitRun, ATwoByThreeGridRunsTwoUnitsAndEndsWithTheStreamModeOff)
{
    QSignalSpy powerFreq(KCutter::instance(), &KCutter::setPowerFreq);
    EXPECT_TRUE(scan.flyCut(nullptr, grid(2, 3), 2, 3));

    const QList<QByteArray> all = requests();
    ASSERT_FALSE(all.isEmpty());
    EXPECT_EQ(all.first(), QByteArray("FG Z10.0000,20.0000"));
    EXPECT_EQ(all.at(1), QByteArray("open buffer"));
    EXPECT_EQ(all.at(2), QByteArray("R"));
    EXPECT_EQ(all.last(), QByteArray("close buffer"));
    EXPECT_EQ(count("open gmbuf"), 2);
    EXPECT_EQ(count("RE"), 2);
    EXPECT_EQ(count("SPWM 30000,40"), 2);
    EXPECT_GE(count("@M1<PR"), 2);
    // Per unit: the laser's PWM, the galvo buffer, the hold, in this order.
    const int gm = all.indexOf("open gmbuf");
    EXPECT_LT(all.indexOf("SPWM FPS CLOSE"), gm);
    EXPECT_GT(all.indexOf("RE"), gm);
    EXPECT_EQ(powerFreq.count(), 1) << "one layer: the source is set once";

    // Each segment of a unit: its "G80X" line, the marks, the laser off; the
    // programme finished, then released.
    EXPECT_EQ(fly.sentLines().filter(QStringLiteral("G80X")).size(), 6);
    EXPECT_EQ(fly.sentLines().filter(QStringLiteral("G80X")).first(), QStringLiteral("G80X10.0000"))
        << "machine start of the first segment";
    const QStringList unitOne = fly.sequence({"LaserOff", "FinishList", "NewFile", "EndBuffer"});
    EXPECT_EQ(unitOne.mid(0, 6),
              (QStringList{"LaserOff", "LaserOff", "LaserOff", "FinishList", "BufferStart:1", "EndBuffer"}))
        << qPrintable(unitOne.join(' '));
    EXPECT_EQ(fly.count(QStringLiteral("NewFile")), 2);
    EXPECT_EQ(fly.only({"NewFile"}).first().text, QStringLiteral("BufferStart:1"));
    EXPECT_EQ(fly.count(QStringLiteral("LaserOff")), 6);
    EXPECT_EQ(fly.count(QStringLiteral("EndBuffer")), 2);
    EXPECT_EQ(scan.markedPasses(), 6);
    const auto modes = fly.only({"SetStreamMode"});
    ASSERT_EQ(modes.size(), 2);
    EXPECT_EQ(modes.first().args, (QVector<double>{1, 1}));
    EXPECT_EQ(modes.last().args, (QVector<double>{0, 1}));
    EXPECT_TRUE(boxTexts().isEmpty());
}

TEST_F(FlyUnitRun, LaserSetUpPerLaserType)
{
    setLayer(&LayerParameter::spwmFsInitPluseWide, &LayerParameter::setSpwmFsInitPluseWide, 12.5);
    setLayer(&LayerParameter::spwmFsPluseWideStep, &LayerParameter::setSpwmFsPluseWideStep, 0.25);
    RecordingLaser *laser = new RecordingLaser;
    CLaserHolder *holderOfLasers = CLaserHolder::instance();
    HILaser *previous = holderOfLasers->laser1;
    holderOfLasers->laser1 = laser;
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
        setLayer(&LayerParameter::enableSpwmFps, &LayerParameter::setEnableSpwmFps, c.fps);
        hw->setUseDoubleLaser(c.doubleLaser);
        laser->bursts.clear();
        sim->clearLog();
        QSignalSpy powerFreq(KCutter::instance(), &KCutter::setPowerFreq);
        EXPECT_TRUE(scan.flyCut(nullptr, grid(1, 1), 1, 1)) << c.laserType;
        QList<QByteArray> spwm;
        for (const QByteArray &r : requests())
            if (r.startsWith("SPWM"))
                spwm << r;
        EXPECT_EQ(spwm, c.spwm) << c.laserType;
        ASSERT_EQ(powerFreq.count(), c.sources) << c.laserType;
        EXPECT_EQ(powerFreq.last().at(2).toInt(), c.sources - 1);
        EXPECT_EQ(powerFreq.first().at(0).toDouble(), 40.0);
        EXPECT_EQ(powerFreq.first().at(1).toInt(), 30000);
        EXPECT_EQ(laser->bursts.size(), c.laserType == 5 ? 1 : 0) << c.laserType;
        if (!laser->bursts.isEmpty())
            EXPECT_EQ(laser->bursts.first().count, 7) << "the pulse truncated";
    }
    holderOfLasers->laser1 = previous;
    delete laser;
}

TEST_F(FlyUnitRun, PassesOfClosedAndOpenEntitiesTurnsAndCoilHoles)
{
    struct Case
    {
        const char *name;
        bool turns;
        int count;
        bool coilMode;
        int fewerForTiny;
        QList<KEntityHandle> entities;
        int jumps, markCalls;
        qint64 passes;
    };
    const QList<KEntityHandle> closed = {hole(5, 5, 1.0)};
    const QList<KEntityHandle> open = {openLine(5, 5)};
    const QList<KEntityHandle> coilPair = {hole(3, 5, 0.2), hole(7, 5, 1.0)};
    const Case cases[] = {
        {"closed x3", false, 3, false, 0, closed, 1, 3, 3},
        {"open x3", false, 3, false, 0, open, 3, 6, 3},
        {"turns 0", true, 0, false, 0, closed, 0, 0, 0},
        {"coil fewer 1", false, 3, true, 1, coilPair, 2, 5, 5},
        {"coil fewer 3", false, 3, true, 3, coilPair, 2, 6, 6},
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
        setLayer(&LayerParameter::repeatCnt, &LayerParameter::setRepeatCnt, c.count);
        setLayer(&LayerParameter::turnCnt, &LayerParameter::setTurnCnt, c.count);
        fly.calls.clear();
        EXPECT_TRUE(scan.flyCut(nullptr, oneBlock(c.entities), 1, 1)) << c.name;
        EXPECT_EQ(fly.count(QStringLiteral("JumpTo")), c.jumps) << c.name;
        EXPECT_EQ(marks(), c.markCalls) << c.name;
        EXPECT_EQ(scan.markedPasses(), c.passes) << c.name;
        EXPECT_EQ(fly.sentLines().filter(QStringLiteral("G80X")).size(), 1) << c.name;
        EXPECT_EQ(fly.count(QStringLiteral("LaserOff")), 1) << c.name;
        // The record keeps the laser at the jump for the segment's first mark only.
        QVector<double> keep;
        for (const auto &call : fly.only({"SetMarkPara"}))
            keep << call.args[1];
        EXPECT_EQ(keep, c.passes ? (QVector<double>{1, 0}) : (QVector<double>{1})) << c.name;
        EXPECT_EQ(fly.only({"SetMarkPara"}).first().args[0], c.coilMode ? 250.0 : 100.0) << c.name;
        EXPECT_EQ(coil.usedRepeatCnt.load(), c.turns ? 1 : c.count) << c.name;
        EXPECT_EQ(coil.usedTurnCnt.load(), c.turns ? c.count : 1) << c.name;
        EXPECT_EQ(coil.usedMarkSpeed.load(), c.coilMode ? 250 : 100) << c.name;
    }
    CUserParaConfig::instance()->setUseAutoProcess(false);
}

TEST_F(FlyUnitRun, PastTheLineLimitTheWaitRunsOnceAndTheRestIsStillQueued)
{
    // 8000 lines already queued: the first entity's check releases at 8000.
    fly.extraLines = 8000;
    EXPECT_TRUE(scan.flyCut(nullptr, oneBlock({hole(3, 5, 1.0), hole(6, 5, 1.0)}), 1, 1));
    const QStringList seq = fly.sequence({"NewFile", "JumpTo", "FinishList"});
    EXPECT_EQ(seq.count(QStringLiteral("BufferStart:8000")), 1);
    EXPECT_EQ(seq.count(QStringLiteral("BufferStart:1")), 0);
    const int release = seq.indexOf(QStringLiteral("BufferStart:8000"));
    EXPECT_EQ(seq.mid(release + 1), (QStringList{"JumpTo", "JumpTo", "FinishList"})) << qPrintable(seq.join(' '));
    EXPECT_EQ(seq.indexOf(QStringLiteral("JumpTo")), release + 1);
}

TEST_F(FlyUnitRun, AUnitOfEmptySegmentsFinishesWaitsAndReleases)
{
    // Turns 0: the segments get their "G80" lines and no mark.
    FlyCutPara::instance()->setUseTurnCnt(true);
    setLayer(&LayerParameter::turnCnt, &LayerParameter::setTurnCnt, 0);
    EXPECT_TRUE(scan.flyCut(nullptr, grid(1, 2), 1, 2));
    EXPECT_EQ(fly.sequence({"FinishList", "NewFile", "QueryBuffer", "EndBuffer"}).mid(0, 3),
              (QStringList{"FinishList", "BufferStart:1", "QueryBuffer"}));
    EXPECT_EQ(scan.markedPasses(), 0);
    EXPECT_GE(count("@M1<PR"), 1);
}

TEST_F(FlyUnitRun, UnitCodesShowTheirMessages)
{
    // The galvo buffer refused: the card's answer, then the code-2 message.
    sim->addFault(CardSimFault::answer("open gmbuf", "[ERR]"));
    EXPECT_FALSE(scan.flyCut(nullptr, grid(1, 1), 1, 1));
    EXPECT_EQ(boxTexts(), (QStringList{"[ERR]", "飞行单元1出错！错误代码：[2],打开振镜缓冲区失败！"}));
    EXPECT_TRUE(log->contains(QStringLiteral("飞行单元1出错！错误代码：[2],打开振镜缓冲区失败！")));
    EXPECT_EQ(fly.count(QStringLiteral("EndBuffer")), 0);
    EXPECT_EQ(requests().last(), QByteArray("close buffer"));

    // An overflow reported with the idle galvo buffer: bits 0 and 2.
    dialogs.reset();
    dialogs = std::make_unique<VarnokTest::ScriptedDialogs>();
    sim->setGalvoOverflow(5);
    EXPECT_FALSE(scan.flyCut(nullptr, grid(1, 1), 1, 1));
    const auto boxes = dialogs->messages();
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("振镜X负方向溢出振镜Y负方向溢出"))) << qPrintable(boxes[0].text);
    EXPECT_EQ(boxes[0].icon, QMessageBox::Warning);
    EXPECT_EQ(boxes[1].text, QStringLiteral("飞行单元1出错！错误代码：[6],振镜飞行溢出！"));
    EXPECT_EQ(fly.count(QStringLiteral("EndBuffer")), 1);

    // The platform held away from the flying start: code 3 with the positions.
    dialogs.reset();
    dialogs = std::make_unique<VarnokTest::ScriptedDialogs>();
    MotorSettingParameter::instance()->setMeasurePrecisionX(1000.7);
    MotorSettingParameter::instance()->setMeasurePrecisionY(1000);
    scan.syncTargetX = startX + 5;
    EXPECT_FALSE(scan.flyCut(nullptr, grid(1, 1), 1, 1));
    const QStringList texts = boxTexts();
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_TRUE(texts.last().startsWith(QStringLiteral("飞行单元1出错！错误代码：[3],未到达飞行开始位置！VIR_POS:(")))
        << qPrintable(texts.last());
    EXPECT_TRUE(texts.last().contains(QStringLiteral(") REL_POS:("))) << qPrintable(texts.last());
    EXPECT_EQ(fly.count(QStringLiteral("NewFile")), 1) << "only the overflow run was released";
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

TEST_F(FlyUnitRun, StopsEndTheJobWithoutABox)
{
    // A stop once unit 2 of 5 has run: false after the settle time, units 3
    // to 5 never run.
    std::atomic<bool> stop{false};
    int units = 0;
    fly.onCall = [&](const QString &name) {
        if (name == QLatin1String("EndBuffer") && ++units == 2)
            stop = true;
    };
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(scan.flyCut(&stop, grid(5, 1), 5, 1));
    EXPECT_GE(t.elapsed(), KWait::scaled(CFlyScan::stopSettleMs));
    EXPECT_EQ(count("open gmbuf"), 2);
    EXPECT_TRUE(boxTexts().isEmpty());
    EXPECT_EQ(requests().last(), QByteArray("close buffer"));

    // A stop during the wait for the flying start: nothing released, the
    // galvo buffer ended, the laser never on.
    stop = false;
    fly.calls.clear();
    scan.syncTargetX = startX + 5;
    fly.onCall = [&](const QString &name) {
        if (name == QLatin1String("FinishList"))
            stop = true;
    };
    EXPECT_FALSE(scan.flyCut(&stop, grid(1, 1), 1, 1));
    EXPECT_EQ(fly.count(QStringLiteral("NewFile")), 0);
    EXPECT_EQ(fly.count(QStringLiteral("EndBuffer")), 1);
    EXPECT_FALSE(sim->laserOn());
    EXPECT_TRUE(boxTexts().isEmpty());

    // A unit ending with code 5 whose stop is cleared within the settle time:
    // a line that never runs keeps the card busy until the stop.
    stop = false;
    scan.syncTargetX = startX;
    fly.calls.clear();
    fly.onCall = [&](const QString &name) {
        if (name == QLatin1String("NewFile")) {
            card.SendLine(QStringLiteral("G04D100000"));
            stop = true;
        } else if (name == QLatin1String("EndBuffer")) {
            stop = false;
        }
    };
    sim->setGalvoDrainRate(0);
    sim->setProgramRate(0);
    EXPECT_FALSE(scan.flyCut(&stop, grid(1, 1), 1, 1));
    EXPECT_EQ(fly.count(QStringLiteral("NewFile")), 1);
    EXPECT_TRUE(boxTexts().isEmpty());
}

TEST_F(FlyUnitRun, APauseBetweenUnitsHoldsTheNextUnit)
{
    std::atomic<bool> released{false};
    fly.onCall = [&](const QString &name) {
        if (name == QLatin1String("EndBuffer") && !released) {
            KCutter::instance()->setPause(true);
            std::thread([&] {
                QThread::msleep(100);
                released = true;
                KCutter::instance()->setPause(false);
            }).detach();
        }
    };
    EXPECT_TRUE(scan.flyCut(nullptr, grid(2, 1), 2, 1));
    EXPECT_TRUE(released.load()) << "the second unit ran only after the pause was cleared";
    EXPECT_EQ(count("open gmbuf"), 2);
}

TEST_F(FlyUnitRun, RefusedJobsAndADroppedProgrammeBuffer)
{
    // A mark speed of 0 is refused before anything is sent.
    setLayer(&LayerParameter::markSpeed, &LayerParameter::setMarkSpeed, 0);
    EXPECT_FALSE(scan.flyCut(nullptr, grid(1, 1), 1, 1));
    EXPECT_EQ(boxTexts(), QStringList{"图层1速度参数无效，不能加工"});
    EXPECT_TRUE(requests().isEmpty());
    setLayer(&LayerParameter::markSpeed, &LayerParameter::setMarkSpeed, 100);
    setLayer(&LayerParameter::jumpSpeed, &LayerParameter::setJumpSpeed, std::nan(""));
    EXPECT_FALSE(scan.flyCut(nullptr, grid(1, 1), 1, 1));
    setLayer(&LayerParameter::jumpSpeed, &LayerParameter::setJumpSpeed, 1000.0);
    FlyCutPara::instance()->setFlySegDrillTimeRest(-1);
    EXPECT_FALSE(scan.flyCut(nullptr, grid(1, 1), 1, 1));
    EXPECT_EQ(boxTexts().last(), QStringLiteral("飞行段钻孔时间余量系数无效，不能加工"));
    EXPECT_TRUE(requests().isEmpty());
    EXPECT_TRUE(fly.calls.isEmpty());
    FlyCutPara::instance()->setFlySegDrillTimeRest(0);

    // The programme buffer dropped: false, the code-1 message, stream mode off.
    dialogs.reset();
    dialogs = std::make_unique<VarnokTest::ScriptedDialogs>();
    CardSimFault dropped;
    dropped.kind = CardSimFault::Drop;
    dropped.match = "open buffer";
    sim->addFault(dropped);
    EXPECT_FALSE(scan.flyCut(nullptr, grid(1, 1), 1, 1));
    EXPECT_EQ(boxTexts(), QStringList{"飞行单元1出错！错误代码：[1],打开电机缓冲区失败！"});
    EXPECT_TRUE(log->contains(QStringLiteral("飞行单元1出错！错误代码：[1],打开电机缓冲区失败！")));
    EXPECT_EQ(fly.only({"SetStreamMode"}).last().args, (QVector<double>{0, 1}));
    EXPECT_EQ(count("open gmbuf"), 0);
}

TEST_F(FlyUnitRun, GridShapes)
{
    // Along Y, 4 rows and 6 columns: 6 units of 4 blocks.
    FlyCutPara::instance()->setBlockMoveOrderXOrYPrior(false);
    EXPECT_TRUE(scan.flyCut(nullptr, grid(4, 6, false), 4, 6));
    EXPECT_EQ(count("open gmbuf"), 6);
    EXPECT_EQ(fly.sentLines().filter(QStringLiteral("G80Y")).size(), 24);
    EXPECT_EQ(scan.markedPasses(), 24);

    // An empty grid: the zero, the programme buffer with "R", the stream mode.
    sim->clearLog();
    fly.calls.clear();
    EXPECT_TRUE(scan.flyCut(nullptr, {}, 0, 0));
    EXPECT_EQ(requests(), (QList<QByteArray>{"FG Z10.0000,20.0000", "open buffer", "R", "close buffer"}));
    EXPECT_EQ(fly.count(QStringLiteral("SetStreamMode")), 2);
}

TEST_F(FlyUnitRun, WithItsPathBlockThePlatformWaitsAtTheFlyingStartUntilTheRelease)
{
    FlyCutPara *p = FlyCutPara::instance();
    p->setBUsePluseFlyFunction(false);
    p->setFlyJumpVelX(300);
    standAt(0, 0);
    // At each release the motion programme stands at its "G95" with the
    // platform at the unit's flying start.
    QList<QByteArray> lastRun;
    QList<QPointF> standing, targets;
    fly.onCall = [&](const QString &name) {
        if (name != QLatin1String("NewFile"))
            return;
        QList<QByteArray> program;
        for (const CardSimExecution &e : sim->executionLog())
            if (e.buffer == 0)
                program << e.line;
        lastRun << program.value(program.size() - 1);
        standing << QPointF(sim->motorPosition(1) / 1000.0, sim->motorPosition(2) / 1000.0);
        targets << QPointF(scan.syncTargetX, scan.syncTargetY);
    };
    EXPECT_TRUE(scan.flyCut(nullptr, grid(2, 3), 2, 3));
    EXPECT_EQ(lastRun, (QList<QByteArray>{"G95", "G95"}));
    EXPECT_EQ(standing, targets);
    ASSERT_EQ(targets.size(), 2);
    EXPECT_EQ(targets[0], QPointF(10 - p->flyAccVelAreaDistX, 25)) << "the first block's edge, less the lead";
    EXPECT_EQ(count("gatgat"), 2);
    EXPECT_EQ(scan.markedPasses(), 6);
    EXPECT_EQ(sim->programWaiting(), 0) << "both paths ran to their end";
    EXPECT_TRUE(boxTexts().isEmpty());
}

// The scanner driver of the program streams the galvo lines to the card.
TEST_F(FlyUnitRun, TheProgramsScannerDriverRunsTheJobOnTheLineRates)
{
    FlyCutPara::instance()->setBUsePluseFlyFunction(false);
    standAt(0, 0);
    MCC_ORV_SCANSDG driver;
    ASSERT_NO_FATAL_FAILURE(useDriver(driver));
    EXPECT_TRUE(scan.flyCut(nullptr, grid(2, 3), 2, 3));
    EXPECT_EQ(scan.markedPasses(), 6);
    QList<QByteArray> g80;
    for (const QByteArray &line : sim->galvoLines())
        if (line.startsWith("G80X"))
            g80 << line;
    EXPECT_EQ(g80.size(), 6);
    EXPECT_EQ(count("open gmbuf"), 2);
    EXPECT_GE(count("@M1<PR"), 2);
    EXPECT_EQ(sim->programWaiting(), 0);
    // Both units' path blocks reached the motion programme and ran through
    // their start handshake.
    int handshakes = 0;
    for (const CardSimExecution &e : sim->executionLog())
        handshakes += e.buffer == 0 && e.line == "G95";
    EXPECT_EQ(handshakes, 2);
    EXPECT_TRUE(boxTexts().isEmpty()) << qPrintable(boxTexts().join(' '));
    *holder = &fly;
}

// With physical timing the platform runs the approach at its feed, waits at
// the start handshake and the galvo marks only after the release; unit after
// unit, the path block following the previous unit's galvo buffer.
TEST_F(FlyUnitRun, ThePhysicalCardRunsEveryUnitFromItsFlyingStart)
{
    FlyCutPara *p = FlyCutPara::instance();
    p->setBUsePluseFlyFunction(false);
    p->setFlyJumpVelX(300);
    standAt(0, 0);
    sim->setPhysicalTiming(true);
    MCC_ORV_SCANSDG driver;
    ASSERT_NO_FATAL_FAILURE(useDriver(driver));
    EXPECT_TRUE(scan.flyCut(nullptr, grid(2, 3), 2, 3));
    EXPECT_TRUE(boxTexts().isEmpty()) << qPrintable(boxTexts().join(' '));
    EXPECT_EQ(scan.markedPasses(), 6);
    EXPECT_EQ(count("open gmbuf"), 2);
    EXPECT_GE(count("@M1<PR"), 2);
    EXPECT_EQ(sim->programWaiting(), 0);

    const QList<CardSimExecution> log = sim->executionLog();
    // Per unit: the approach, its feed, the handshake.
    struct Unit
    {
        double heldAt = 0, releasedAt = -1, firstOn = -1;
    };
    QList<Unit> units;
    double feed = 0;
    const CardSimExecution *previousMotor = nullptr;
    for (int i = 0; i < log.size(); ++i) {
        const CardSimExecution &e = log.at(i);
        if (e.buffer == 0 && e.line.startsWith("G06D"))
            feed = e.line.mid(4).toDouble();
        if (e.buffer == 0 && e.line == "G95") {
            ASSERT_TRUE(previousMotor && previousMotor->line.startsWith("G01"));
            const CardSimExecution &approach = *previousMotor;
            EXPECT_DOUBLE_EQ(feed, 300.0);
            // The platform stands at the approach's end, reached at the feed.
            const int atX = approach.line.indexOf('X'), atY = approach.line.indexOf('Y');
            const double x = approach.line.mid(atX + 1, atY - atX - 1).toDouble();
            const double y = approach.line.mid(atY + 1).toDouble();
            EXPECT_NEAR(e.platform.x(), x, 1e-6);
            EXPECT_NEAR(e.platform.y(), y, 1e-6);
            EXPECT_EQ(x, 10 - p->flyAccVelAreaDistX) << "the first block's edge, less the lead";
            Unit u;
            u.heldAt = e.seconds;
            units << u;
        }
        if (e.buffer == 0) {
            if (previousMotor && previousMotor->line == "G95" && !units.isEmpty())
                units.last().releasedAt = e.began;
            previousMotor = &e;
        }
        if (e.laserOn && !units.isEmpty() && units.last().firstOn < 0)
            units.last().firstOn = e.seconds;
        if (e.laserOn)
            EXPECT_FALSE(units.isEmpty()) << "the laser on before the first flying start, at " << e.seconds;
    }
    ASSERT_EQ(units.size(), 2);
    // The approach ran at its feed: the first one from the origin.
    for (const CardSimExecution &e : log) {
        if (e.buffer == 0 && e.line.startsWith("G01")) {
            const double d = std::hypot(e.platform.x() - 0.0, e.platform.y() - 0.0);
            EXPECT_GE(e.seconds - e.began, d / 300.0 - 1e-4);
            break;
        }
    }
    double galvoStart = -1;
    for (const Unit &u : units) {
        EXPECT_GT(u.releasedAt, u.heldAt) << "the motion programme waits at the handshake";
        // The galvo's first line of the unit runs at the release.
        galvoStart = -1;
        for (const CardSimExecution &e : log)
            if (e.buffer == 1 && e.began >= u.heldAt) {
                galvoStart = e.began;
                break;
            }
        EXPECT_GE(u.releasedAt, galvoStart - 0.001);
        EXPECT_GT(u.firstOn, u.releasedAt) << "the laser only after the release";
    }
    *holder = &fly;
}
