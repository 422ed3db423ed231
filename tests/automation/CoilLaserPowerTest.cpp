// The coil manager's laser power on the simulated card and laser: the check
// at the detectors of the lanes in use, the step-by-step compensation of
// layer 1's power, and the application of layer 1's power and frequency
// after each piece. The meter is the card's analog input 1, answered from
// the power that last reached the laser (a BELLIN on the laser simulator,
// driven through the holder and the cutter) while the laser output is on,
// and from where the platform stands.

#include "automation/CCapTaskMgr.h"
#include "automation/CapPara.h"
#include "layers/CUserParaConfig.h"
#include "layers/LayerParameter.h"
#include "lasers/CLaserHolder.h"
#include "lasers/HILaser.h"
#include "lasers/HILaserBase.h"
#include "machineparams/CHardwareConfig.h"
#include "machineparams/CLaserParaManager.h"
#include "machineparams/LaserSettingParameter.h"
#include "motion/CMotionControlManager.h"
#include "motion/HIScanner.h"
#include "motion/MCC_ORV_SCANSDG.h"
#include "motion/TScannerPara.h"
#include "process/KCutter.h"
#include "tools/lasersim/LaserSimBellin.h"
#include "tools/lasersim/LaserSimResponder.h"
#include "tools/lasersim/LaserSimRunner.h"
#include "vision/CPowerCheckNew.h"

#include "CoilIoMap.h"
#include "ManagerThread.h"
#include "tests/motion/CardFixture.h"
#include "VarnokTest.h"

#include <QMutex>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace {

constexpr int kLaserCom = 3;
constexpr int kMeasuringBit = 1 << 11; // output function 11 on its own port
// The platform's motors on this card record.
constexpr int kMotorX = 5;
constexpr int kMotorY = 6;

CCapTaskMgr *mgr()
{
    return CCapTaskMgr::instance();
}

CPowerCheckNew *meter()
{
    return CPowerCheckNew::instance();
}

// What the card saw when it was asked for a reading.
struct Reading
{
    double x = 0.0, y = 0.0; // motors 1 and 2, machine mm
    int power = -1;          // at the laser
    bool laserOn = false;
    int outputs = 0;         // the output word
};

class CoilLaserPower : public CardFixture
{
protected:
    void SetUp() override
    {
        CardFixture::SetUp();
        KWait::setTimeScale(0.05);
        sim->setTimeScale(0.05);
        ASSERT_TRUE(open(record(0)));
        for (int motor : {kMotorX, kMotorY})
            sim->setIVariable(motor * 100 + 24, 1e6);
        sim->setIVariable(30, 1);
        motion->setCard(&card);
        CHardwareConfig *hardware = CHardwareConfig::instance();
        hardware->setAxisCtrlMode(2);
        hardware->setMaxAnalogVolt(10);
        hardware->setUseDoubleLaser(false);
        wireCoilIo({});

        // The scanner driver switches the laser on the card.
        heldScanner = *HIScanner::instance();
        scanner = std::make_unique<MCC_ORV_SCANSDG>();
        TOrvScanPara p;
        p.pMcc = &card;
        p.bPackLines = true;
        p.nCaliFactor = 1000;
        ASSERT_TRUE(scanner->SetScanPara(p));
        ASSERT_TRUE(scanner->Init());
        *HIScanner::instance() = scanner.get();

        // Laser 0: the holder's BELLIN on the laser simulator, its power and
        // frequency set over the line.
        ASSERT_TRUE(lasers.addLaser(kLaserCom, LaserSimResponder::create(QStringLiteral("bellin"))));
        CLaserParaManager *laser = CLaserParaManager::instance();
        laser->setLaserType(22);
        laser->setLaserPort(kLaserCom);
        laser->setInterfaceMode(0);
        LaserSettingParameter::instance()->syncFromParaManager();
        LaserSettingParameter::instance()->setPowerTurnOver(false);
        ASSERT_TRUE(CLaserHolder::instance()->initLasers());
        CLaserHolder::instance()->withLasers([](HILaser *first, HILaser *) {
            if (auto *model = dynamic_cast<HILaserBase *>(first))
                model->setTriggerMode(false);
        });
        KCutter::instance()->init();

        sim->setHandler("SPWM OPEN", [this](CardSimEngine &, const QByteArray &, CardSimSession &) {
            laserOn = true;
            ++laserOns;
            return CardSimReply::text("OK");
        });
        sim->setHandler("SPWM CLOSE", [this](CardSimEngine &, const QByteArray &, CardSimSession &) {
            laserOn = false;
            return CardSimReply::text("OK");
        });
        sim->setHandler("*EAI1", [this](CardSimEngine &engine, const QByteArray &, CardSimSession &) {
            Reading r;
            r.x = engine.motorPosition(kMotorX) / 1000.0;
            r.y = engine.motorPosition(kMotorY) / 1000.0;
            r.power = laserPower();
            r.laserOn = laserOn;
            r.outputs = engine.gpOut(1);
            QMutexLocker lock(&readingsMutex);
            readings.append(r);
            const double value = r.laserOn && meterModel ? meterModel(r) : 0.0;
            return CardSimReply::text(QByteArray::number(value, 'f', 4));
        });

        motion->setRelZeroByCoord(0, 0);
        CapPara::instance()->setWorkMode(0);
        CUserParaConfig::instance()->setInPlaceTol(0.05);
        setLayer(40, 50000);
        meter()->setPlatform1DetectorX(20);
        meter()->setPlatform1DetectorY(10);
        meter()->setPlatform2DetectorX(60);
        meter()->setPlatform2DetectorY(15);
        meter()->setRefPower(20);
        meter()->setPowerMaxOffset(0.5);
        meter()->setCaliFactor(1);
        meter()->setLaserStabyTime(-400);
        meter()->setPowerAutoOffset(0.3);
        meter()->setUsePowerAutoOffset(true);
        mgr()->stopRequested = false;
        mgr()->powerTooHigh = false;
        sim->clearLog();
        lasers->clearRecords(kLaserCom);
    }
    void TearDown() override
    {
        mgr()->stopRequested = false;
        CLaserHolder::instance()->releaseLasers();
        *HIScanner::instance() = heldScanner;
        motion->setCard(nullptr);
        CHardwareConfig::instance()->setAxisCtrlMode(0);
        LaserSettingParameter::instance()->setPowerTurnOver(false);
        sim->setTimeScale(1.0);
        CardFixture::TearDown();
    }

    static void setLayer(int power, int freq)
    {
        LayerParameter *layers = LayerParameter::instance();
        QList<int> powers = layers->power(), freqs = layers->freq();
        while (powers.size() < 3)
            powers << 0;
        while (freqs.size() < 3)
            freqs << 0;
        powers[1] = power;
        freqs[1] = freq;
        powers[2] = 77; // another layer, never touched
        layers->setPower(powers);
        layers->setFreq(freqs);
    }
    static int layerPower() { return LayerParameter::instance()->power().value(1); }

    // The power the simulated laser was last given.
    int laserPower()
    {
        int power = -1;
        lasers->withResponder(kLaserCom, [&](LaserSimResponder &r) { power = static_cast<LaserSimBellin &>(r).power; });
        return power;
    }
    // The lines the laser received since the last clear.
    QList<QByteArray> laserLines() const
    {
        QList<QByteArray> lines;
        for (const LaserSimExchange &e : lasers->exchanges(kLaserCom))
            lines << e.request.trimmed();
        return lines;
    }
    QList<QByteArray> sent(const QByteArray &prefix) const
    {
        QList<QByteArray> out;
        for (const QByteArray &r : requests())
            if (r.startsWith(prefix))
                out << r;
        return out;
    }
    QList<Reading> takenReadings()
    {
        QMutexLocker lock(&readingsMutex);
        return readings;
    }
    void setModel(std::function<double(const Reading &)> fn)
    {
        QMutexLocker lock(&readingsMutex);
        meterModel = std::move(fn);
    }

    CMotionControlManager *motion = CMotionControlManager::instance();
    std::unique_ptr<MCC_ORV_SCANSDG> scanner;
    HIScanner *heldScanner = nullptr;
    LaserSimRunner lasers;
    std::atomic<bool> laserOn{false};
    std::atomic<int> laserOns{0};
    QMutex readingsMutex;
    QList<Reading> readings;
    std::function<double(const Reading &)> meterModel;
    VarnokTest::MessageCapture log;
};

} // namespace

// One lane: the reading against refPower 20 within 0.5, taken over the
// detector (machine coordinates, with a relative zero in force) with the
// laser on and the measuring output on, which is off again afterwards.
TEST_F(CoilLaserPower, CheckComparesTheReadingAtTheDetectorWithTheReference)
{
    motion->setRelZeroByCoord(5, 2);
    const struct {
        double reading;
        bool passes, tooHigh;
        const char *line;
    } cases[] = {
        {20.4, true, true, "激光头1：实际功率：20.40,参考功率：20.00,差值：0.40"},
        {19.4, false, false, "激光头1：实际功率：19.40,参考功率：20.00,差值：-0.60"},
        {20.6, false, true, "激光头1：实际功率：20.60,参考功率：20.00,差值：0.60"},
        {19.6, true, false, "激光头1：实际功率：19.60,参考功率：20.00,差值：-0.40"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reading);
        setModel([&c](const Reading &) { return c.reading; });
        {
            QMutexLocker lock(&readingsMutex);
            readings.clear();
        }
        sim->clearLog();
        log.clear();
        mgr()->powerTooHigh = !c.tooHigh;
        EXPECT_EQ(onManagerThread<bool>([] { return mgr()->checkPower(); }), c.passes);
        EXPECT_EQ(mgr()->powerTooHigh, c.tooHigh);
        EXPECT_TRUE(log.contains(QString::fromUtf8(c.line))) << log.texts().join('\n').toStdString();
        const QList<Reading> taken = takenReadings();
        ASSERT_EQ(taken.size(), 1);
        EXPECT_TRUE(taken[0].laserOn);
        // The motors stand over the detector: the move took it less the zero.
        EXPECT_NEAR(taken[0].x, 20, 0.05);
        EXPECT_NEAR(taken[0].y, 10, 0.05);
        EXPECT_TRUE(taken[0].outputs & kMeasuringBit);
        EXPECT_FALSE(laserOn);
        EXPECT_FALSE(sim->gpOut(1) & kMeasuringBit);
        // Layer 1's power as the analog power; the laser itself is not set.
        EXPECT_EQ(sent("#3D"), QList<QByteArray>{"#3D4.0000"});
        EXPECT_TRUE(laserLines().isEmpty());
    }
}

// Work mode 1 measures at the platform-2 detector only, work mode 2 at both,
// lane 2 last; powerTurnOver turns the analog power over.
TEST_F(CoilLaserPower, CheckMeasuresTheLanesOfTheWorkMode)
{
    // Over lane 1's detector the laser reads high, over lane 2's low.
    setModel([](const Reading &r) { return r.x < 40 ? 20.3 : 19.8; });
    LaserSettingParameter::instance()->setPowerTurnOver(true);
    setLayer(30, 50000);

    CapPara::instance()->setWorkMode(1);
    EXPECT_TRUE(onManagerThread<bool>([] { return mgr()->checkPower(); }));
    QList<Reading> taken = takenReadings();
    ASSERT_EQ(taken.size(), 1);
    EXPECT_NEAR(taken[0].x, 60, 0.05);
    EXPECT_NEAR(taken[0].y, 15, 0.05);
    EXPECT_FALSE(mgr()->powerTooHigh);
    EXPECT_TRUE(log.contains(QStringLiteral("激光头2：实际功率：19.80")));
    EXPECT_FALSE(log.contains(QStringLiteral("激光头1")));
    EXPECT_EQ(sent("#3D"), QList<QByteArray>{"#3D7.0000"});
    EXPECT_EQ(sent("#4D"), QList<QByteArray>{"#4D7.0000"});

    CapPara::instance()->setWorkMode(2);
    meter()->setPowerMaxOffset(-0.25); // its size counts
    EXPECT_FALSE(onManagerThread<bool>([] { return mgr()->checkPower(); })) << "lane 1 is 0.3 off";
    taken = takenReadings();
    ASSERT_EQ(taken.size(), 3);
    EXPECT_NEAR(taken[1].x, 20, 0.05);
    EXPECT_NEAR(taken[2].x, 60, 0.05);
    EXPECT_FALSE(mgr()->powerTooHigh) << "lane 2 read low";
    EXPECT_TRUE(log.contains(QStringLiteral("激光头1：实际功率：20.30")));
    EXPECT_FALSE(sim->gpOut(1) & kMeasuringBit);
    EXPECT_EQ(laserOns, 3);
}

// The meter's calibration factor applies to the reading compared: a raw 10
// with factor 2 meets a reference of 20.
TEST_F(CoilLaserPower, CheckComparesTheCalibratedReading)
{
    setModel([](const Reading &) { return 10.0; });
    meter()->setCaliFactor(2);
    EXPECT_TRUE(onManagerThread<bool>([] { return mgr()->checkPower(); }));
    EXPECT_FALSE(mgr()->powerTooHigh);
    EXPECT_TRUE(log.contains(QStringLiteral("激光头1：实际功率：20.00,参考功率：20.00,差值：0.00")));
}

// A detector out of reach: no laser there; the check and the compensation
// fail.
TEST_F(CoilLaserPower, AnUnreachedDetectorNeverFiresTheLaser)
{
    setModel([](const Reading &) { return 20.0; });
    sim->setMotorTravel(kMotorX, -1000, 30000);
    meter()->setPlatform1DetectorX(100);
    EXPECT_FALSE(onManagerThread<bool>([] { return mgr()->checkPower(); }));
    EXPECT_TRUE(log.contains(QStringLiteral("功率检测位置未到达，未出光")));
    EXPECT_FALSE(sim->gpOut(1) & kMeasuringBit);
    EXPECT_FALSE(mgr()->compensatePower());
    EXPECT_EQ(laserOns, 0);
    EXPECT_TRUE(takenReadings().isEmpty());
    EXPECT_EQ(layerPower(), 40);
    EXPECT_TRUE(sent("#3D").endsWith("#3D0.0000"));
    sim->clearMotorTravel(kMotorX);
}

// The compensation's tries: the power each sends to the laser, the analog
// power each writes, the power stored in layer 1.
TEST_F(CoilLaserPower, CompensationStepsLayerOnesPowerUntilTheReadingMeetsTheReference)
{
    const struct {
        const char *name;
        int layer;
        bool tooHigh, turnOver, step;
        double offset; // reading = power at the laser + offset
        QList<int> tries;
        bool succeeds;
        const char *analog; // every try's analog write
    } cases[] = {
        // Raising: 41 reads 16, ... 46 reads 21, the first above 20.
        {"raising", 40, false, false, true, -25, {41, 42, 43, 44, 45, 46}, true, "#3D4.0000"},
        // Lowering stops below refPower + 0.3: 53 reads 20.1.
        {"lowering", 55, true, false, true, -32.9, {54, 53}, true, "#3D5.5000"},
        // 100 is not enough and 101 is past the range.
        {"past 100", 99, false, false, true, -90, {100}, false, "#3D9.9000"},
        // Layer percent throughout; the analog writes alone are turned over.
        {"turned over", 30, false, true, true, -13, {31, 32, 33, 34}, true, "#3D7.0000"},
        // No step: one reading, which misses.
        {"no step", 40, false, false, false, -25, {40}, false, "#3D4.0000"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        setLayer(c.layer, 50000);
        LaserSettingParameter::instance()->setPowerTurnOver(c.turnOver);
        meter()->setUsePowerAutoOffset(c.step);
        mgr()->powerTooHigh = c.tooHigh;
        const double offset = c.offset;
        setModel([offset](const Reading &r) { return r.power + offset; });
        sim->clearLog();
        lasers->clearRecords(kLaserCom);
        log.clear();
        laserOns = 0;
        QSignalSpy powerChanged(LayerParameter::instance(), &LayerParameter::powerChanged);

        EXPECT_EQ(onManagerThread<bool>([] { return mgr()->compensatePower(); }), c.succeeds);

        QList<QByteArray> expected;
        for (int p : c.tries)
            expected << "PWF=" + QByteArray::number(p) << "F=50000";
        EXPECT_EQ(laserLines(), expected);
        EXPECT_EQ(laserOns, c.tries.size()) << "one reading per try";
        QList<QByteArray> analog;
        for (int i = 0; i <= c.tries.size(); ++i)
            analog << c.analog;
        analog << "#3D0.0000";
        EXPECT_EQ(sent("#3D"), analog);
        EXPECT_EQ(layerPower(), c.succeeds ? c.tries.last() : c.layer);
        EXPECT_EQ(LayerParameter::instance()->power().value(2), 77);
        EXPECT_EQ(powerChanged.count(), c.succeeds ? 1 : 0);
        EXPECT_EQ(int(mgr()->appliedPower.load()), c.tries.last());
        EXPECT_TRUE(log.contains(QStringLiteral("正在进行功率补偿")));
        EXPECT_TRUE(log.contains(QStringLiteral("激光器功率补偿完成")));
        EXPECT_TRUE(log.contains(c.tooHigh ? QStringLiteral("激光器实际值大于参考值，进行降功率")
                                           : QStringLiteral("激光器实际值小于参考值，进行升功率")));
        EXPECT_TRUE(log.contains(QString::fromStdString(
            "功率补偿PowerPercent " + std::to_string(c.tries.first()) + "  Num =" + (c.tooHigh ? "-1" : "1"))));
        EXPECT_TRUE(sim->gpOut(1) & kMeasuringBit) << "left on";
        const double last = c.tries.last() + c.offset;
        EXPECT_TRUE(log.contains(QString::asprintf("实际功率：%.4f 参考功率：20.0000 偏差值：%.4f", last, last - 20)))
            << log.texts().join('\n').toStdString();
        const QList<Reading> taken = takenReadings();
        ASSERT_FALSE(taken.isEmpty());
        EXPECT_NEAR(taken.last().x, 20, 0.05);
    }
}

// With powerAutoOffset 0 the compensation is off: nothing moves or fires.
TEST_F(CoilLaserPower, CompensationOffDoesNothing)
{
    meter()->setPowerAutoOffset(0);
    EXPECT_TRUE(mgr()->compensatePower());
    EXPECT_TRUE(requests().isEmpty()) << requests().join(' ').toStdString();
    EXPECT_EQ(layerPower(), 40);
}

// A stop from another thread while the platform travels to the detector
// ends the check and the compensation at once, without firing.
TEST_F(CoilLaserPower, AStopDuringTheDetectorMoveEndsAtOnce)
{
    setModel([](const Reading &) { return 20.0; });
    for (int motor : {kMotorX, kMotorY})
        sim->setIVariable(motor * 100 + 24, 1); // seconds to the detector
    meter()->setPlatform1DetectorX(100);
    for (bool check : {true, false}) {
        SCOPED_TRACE(check ? "check" : "compensation");
        mgr()->stopRequested = false;
        std::atomic<bool> stopping{true};
        std::thread stopper([this, &stopping] {
            while (stopping && !sim->isMotorMoving(kMotorX))
                QThread::msleep(2);
            QThread::msleep(50);
            mgr()->stopRequested = true;
        });
        QElapsedTimer t;
        t.start();
        EXPECT_FALSE(onManagerThread<bool>([check] { return check ? mgr()->checkPower() : mgr()->compensatePower(); }));
        stopping = false;
        stopper.join();
        EXPECT_LT(t.elapsed(), 3000) << "the move's time-out was not waited for";
        EXPECT_EQ(laserOns, 0);
        EXPECT_EQ(layerPower(), 40);
        for (int motor : {kMotorX, kMotorY})
            reply(QStringLiteral("#%1j/").arg(motor));
    }
}

// The slot of the GUI thread: the first call sends layer 1's values, later
// ones only what moved past its dead band.
TEST_F(CoilLaserPower, ApplyingSendsLayerOnesPowerAndFrequencyWhenTheyMoved)
{
    QSignalSpy spy(KCutter::instance(), &KCutter::setPowerFreq);
    KCutter::instance()->setLastSetupLayer(0);
    mgr()->powerApplied = false;
    mgr()->setPowerFreq(1);
    EXPECT_TRUE(mgr()->powerApplied);
    ASSERT_TRUE(lasers->waitForExchanges(kLaserCom, 2, 5000));
    EXPECT_EQ(laserLines(), (QList<QByteArray>{"PWF=40", "F=50000"}));
    EXPECT_EQ(sent("#3D"), QList<QByteArray>{"#3D4.0000"});
    EXPECT_EQ(KCutter::instance()->lastSetupLayer(), 1);
    EXPECT_EQ(mgr()->appliedPower.load(), 40.0);
    EXPECT_EQ(mgr()->appliedFreq.load(), 50000);

    const struct {
        const char *name;
        double applied; // appliedPower before the call
        int freq;       // layer 1's frequency
        QList<QVariant> emitted;
        bool analog;
    } cases[] = {
        {"frequency by 8", 40, 50008, {}, false},
        {"frequency by 11", 40, 50011, {40.0, 50011, 0}, false},
        {"power by 0.5", 40.5, 50011, {}, false},
        {"power by 0.6", 40.6, 50011, {40.0, 50011, 0}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        spy.clear();
        sim->clearLog();
        mgr()->appliedPower = c.applied;
        setLayer(40, c.freq);
        mgr()->setPowerFreq(0);
        if (c.emitted.isEmpty()) {
            EXPECT_EQ(spy.count(), 0);
        } else {
            ASSERT_EQ(spy.count(), 1);
            EXPECT_EQ(spy[0], c.emitted);
        }
        EXPECT_EQ(sent("#3D"), c.analog ? QList<QByteArray>{"#3D4.0000"} : QList<QByteArray>{});
    }
    EXPECT_EQ(mgr()->appliedFreq.load(), 50011);
    EXPECT_EQ(mgr()->appliedPower.load(), 40.0);
    EXPECT_EQ(laserPower(), 40);
}
