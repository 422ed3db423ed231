// The laser power check on the simulated card with the real scanner driver:
// the meter reading through the analog input, the factor and reference
// power, and the one-click run to the detector, with the laser kept off
// where the platform did not reach the detector.

#include "tests/motion/GalvoCardFixture.h"

#include "lasers/CLaserHolder.h"
#include "layers/CUserParaConfig.h"
#include "process/KCutter.h"
#include "tests/process/RecordingLaser.h"
#include "machineparams/VarnokFile.h"
#include "machineparams/CLaserParaManager.h"
#include "vision/CPowerCheckNew.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QThread>

#include <functional>

namespace {

bool waitFor(const std::function<bool()> &condition, qint64 ms = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents();
        QThread::msleep(2);
    }
    return true;
}

} // namespace

class PowerCheckTest : public GalvoCard
{
protected:
    void SetUp() override
    {
        // A fresh store for each case, as the card fixture creates its tables.
        VarnokFile::instance()->closeDatabase();
        QFile::remove(QStringLiteral("VarnokCut.db"));
        GalvoCard::SetUp();
        for (int motor = 1; motor <= 3; ++motor)
            (*sim)->setIVariable(motor * 100 + 24, 1e6);
        CHardwareConfig::instance()->setAxisCtrlMode(0);
        CHardwareConfig::instance()->setUseDoubleLaser(false);
        CLaserParaManager *laser = CLaserParaManager::instance();
        laser->setPowerPercent(40);
        laser->setLaserFreq(20000);
        laser->setPowerTurnOver(false);
        laser->setLaserType(0);
        savedLaser = CLaserHolder::instance()->laser1;
        CLaserHolder::instance()->laser1 = &recordingLaser;
        CUserParaConfig::instance()->setInPlaceTol(0.05);
        check->setCaliFactor(1);
        check->setLaserStabyTime(-500);
        check->setMeterSource(1);
        check->setPower(0);
        check->initBtnGetText();
        KWait::setTimeScale(0.05);
    }
    void TearDown() override
    {
        check->requestStop();
        check->wait(20000);
        check->initBtnGetText();
        CLaserHolder::instance()->laser1 = savedLaser;
        CHardwareConfig::instance()->setAxisCtrlMode(0);
        CHardwareConfig::instance()->setUseDoubleLaser(false);
        CLaserParaManager::instance()->setLaserType(0);
        CLaserParaManager::instance()->setPowerTurnOver(false);
        GalvoCard::TearDown();
    }
    bool runOnce()
    {
        check->oneClickedGet();
        return waitFor([this] { return !check->isRunning(); }, 60000); // the manager's time-out included
    }

    QByteArray lastOutputWord() const
    {
        const QList<QByteArray> words = sent("M39=");
        return words.isEmpty() ? QByteArray() : words.last();
    }

    // The output word's bits as the card last saw them.
    int outputBits() const { return lastOutputWord().mid(4).toInt(); }

    CPowerCheckNew *check = CPowerCheckNew::instance();
    RecordingLaser recordingLaser;
    HILaser *savedLaser = nullptr;
};

// The raw reading is the reply's leading number; the factor scales it for
// refPower only, and a zero reading gives a zero factor, not infinity.
TEST_F(PowerCheckTest, MeterReadingFactorAndReferencePower)
{
    EXPECT_EQ(check->getPowerValue(1), 0.0); // never set
    (*sim)->setAnalogIn(1, 1.2345);
    check->setCaliFactor(2);
    EXPECT_DOUBLE_EQ(check->getPowerValue(1), 1.2345);
    check->getPower();
    EXPECT_DOUBLE_EQ(check->refPower(), 2.469);

    check->setCurPower(5);
    (*sim)->setAnalogIn(1, 2);
    check->getPower2();
    EXPECT_DOUBLE_EQ(check->caliFactor(), 2.5);
    (*sim)->setAnalogIn(1, 0);
    check->getPower2();
    EXPECT_EQ(check->caliFactor(), 0.0);

    (*sim)->addFault(CardSimFault::answer("*EAI1", QByteArrayLiteral("abc")));
    EXPECT_EQ(check->getPowerValue(1), 0.0);

    EXPECT_EQ(check->toJson().size(), 15);
    EXPECT_FALSE(check->toJson().contains(QStringLiteral("power")));
    EXPECT_EQ(check->btnGetText(), QStringLiteral("一键获取"));
}

// The run moves to the detector minus the zero, fires for |stabilisation|
// and stores the reading; a detector out of travel keeps the laser off.
TEST_F(PowerCheckTest, OneClickRunMeasuresOnlyOverAReachedDetector)
{
    (*sim)->setAnalogIn(1, 3.25);
    check->setPlatform1DetectorX(20);
    check->setPlatform1DetectorY(10);
    check->setPlatformDetectorZ(0);
    CMotionControlManager::instance()->setCurPlatNo(1);
    CMotionControlManager::instance()->setRelZeroByCoord(5, 2);
    (*sim)->clearLog();
    QElapsedTimer t;
    t.start();
    check->oneClickedGet();
    EXPECT_EQ(check->btnGetText(), QStringLiteral("停止"));
    ASSERT_TRUE(waitFor([this] { return !check->isRunning(); }));
    EXPECT_EQ(check->btnGetText(), QStringLiteral("一键获取"));
    EXPECT_DOUBLE_EQ(check->power(), 3.25);
    double x = 0, y = 0;
    ASSERT_TRUE(CMotionControlManager::instance()->getPositionAbs(&x, &y));
    EXPECT_NEAR(x, 20, 0.05);
    EXPECT_NEAR(y, 10, 0.05);
    // The detector's position is absolute: the move went to it less the zero.
    ASSERT_TRUE(CMotionControlManager::instance()->getPosition(&x, &y));
    EXPECT_NEAR(x, 15, 0.05);
    EXPECT_NEAR(y, 8, 0.05);
    const QList<QByteArray> log = requests();
    const int open = log.indexOf("SPWM OPEN");
    ASSERT_GE(open, 0);
    EXPECT_GT(log.indexOf("SPWM CLOSE"), open);
    int move = 0;
    while (move < log.size() && !log[move].endsWith("j=20000.0000"))
        ++move;
    ASSERT_LT(move, log.size());
    EXPECT_LT(log.indexOf("M39=2"), move); // output bit 1 on before the move
    EXPECT_EQ(lastOutputWord(), "M39=0");
    EXPECT_GE(t.elapsed(), KWait::scaled(500));
    CMotionControlManager::instance()->setRelZeroByCoord(0, 0);

    // Out of the X travel: no laser, nothing stored.
    // X is motor 1 or 5, by the current platform.
    (*sim)->setMotorTravel(1, -1000, 30000);
    (*sim)->setMotorTravel(5, -1000, 30000);
    check->setPower(0);
    check->setPlatform1DetectorX(100);
    (*sim)->clearLog();
    ASSERT_TRUE(runOnce());
    ASSERT_TRUE(CMotionControlManager::instance()->getPositionAbs(&x, &y));
    EXPECT_LT(x, 31);
    EXPECT_EQ(lastOutputWord(), "M39=0"); // output bit 1 off at the end
    EXPECT_FALSE(requests().contains("SPWM OPEN"));
    EXPECT_EQ(check->power(), 0.0);
    EXPECT_EQ(check->btnGetText(), QStringLiteral("一键获取"));
    EXPECT_TRUE(this->log.contains(QStringLiteral("功率检测位置未到达，未出光")));
    (*sim)->clearMotorTravel(1);
    (*sim)->clearMotorTravel(5);
}

// A meter that does not answer while the laser fires (the card's input
// never set: 0, an error or no number in the reply, no meter source) is named
// after the run, once per detector, instead of a silent 0.000; a meter that
// reads gives its power and no box. The buttons "获取" and "计算" name a card
// that gives no number (a reading of 0 without the laser is a reading).
TEST_F(PowerCheckTest, ASilentMeterIsNamedInsteadOfAZeroPower)
{
    VarnokTest::ScriptedDialogs dialogs;
    check->setPlatform1DetectorX(5);
    check->setPlatform1DetectorY(5);
    check->setPlatform2DetectorX(8);
    check->setPlatform2DetectorY(5);
    check->setLaserStabyTime(-100);
    const QString silent = QStringLiteral("功率计无响应");
    const struct
    {
        const char *what;
        int mode;
        int source;
        QByteArray reply; // empty: the card's own answer
        double input;
        QStringList boxes;
        double power;
    } cases[] = {
        {"input never set", 0, 1, {}, 0.0, {silent}, 0.0},
        {"error reply", 0, 1, "[ERR]", 3.0, {silent}, 0.0},
        {"reply without a number", 0, 1, "abc", 3.0, {silent}, 0.0},
        {"no meter source", 0, 0, {}, 3.0, {silent}, 0.0},
        {"a reading", 0, 1, {}, 2.5, {}, 2.5},
        {"both detectors of mode 2", 2, 1, {}, 0.0,
         {QStringLiteral("平台1探头的功率计无响应"), QStringLiteral("平台2探头的功率计无响应")}, 0.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        CHardwareConfig::instance()->setAxisCtrlMode(c.mode);
        check->initPlatformSelection();
        check->setMeterSource(c.source);
        check->setPower(-1);
        (*sim)->setAnalogIn(1, c.input);
        (*sim)->clearFaults();
        if (!c.reply.isEmpty())
            (*sim)->addFault(CardSimFault::answer("*EAI1", c.reply, -1));
        const int before = dialogs.messages().size();
        log.clear();
        ASSERT_TRUE(runOnce());
        QStringList boxes;
        for (const KInteraction::MessageRequest &r : dialogs.messages().mid(before))
            boxes << r.text;
        EXPECT_EQ(boxes, c.boxes);
        for (const QString &text : c.boxes)
            EXPECT_TRUE(log.contains(text)) << text.toStdString();
        EXPECT_DOUBLE_EQ(check->power(), c.power);
        EXPECT_EQ(check->btnGetText(), QStringLiteral("一键获取"));
        EXPECT_EQ(outputBits() & 2, 0);
    }
    (*sim)->clearFaults();
    CHardwareConfig::instance()->setAxisCtrlMode(0);
    check->initPlatformSelection();
    check->setMeterSource(1);

    const int before = dialogs.messages().size();
    (*sim)->setAnalogIn(1, 0);
    check->getPower();
    check->getPower2();
    EXPECT_EQ(dialogs.messages().size(), before) << "a reading of 0 is an answer";
    (*sim)->addFault(CardSimFault::answer("*EAI1", "[ERR]", 2));
    check->getPower();
    check->getPower2();
    ASSERT_EQ(dialogs.messages().size(), before + 2);
    EXPECT_EQ(dialogs.messages().last().text, silent);
    EXPECT_EQ(check->refPower(), 0.0);
    EXPECT_EQ(check->caliFactor(), 0.0);
}

// The laser is set up before the move: the power for laser 0 (and laser 1 on
// a machine of two lasers), turned over where the output is inverted, and the
// burst count of the MOPA fiber laser (type 5) only.
TEST_F(PowerCheckTest, TheRunSetsUpThePowerOfEachLaserAndTheBurstOfTheFiberLaser)
{
    const struct
    {
        bool turnOver;
        bool doubleLaser;
        int laserType;
        double power;
        QList<int> lasers;
        QList<int> bursts;
    } cases[] = {
        {false, false, 0, 40, {0}, {}},
        {true, false, 2, 60, {0}, {}},
        {true, true, 5, 60, {0, 1}, {7}},
        {false, false, 5, 40, {0}, {7}},
    };
    CLaserParaManager *laser = CLaserParaManager::instance();
    laser->setLaserPulse(7);
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "turnOver " << c.turnOver << ", double " << c.doubleLaser << ", type "
                                        << c.laserType);
        laser->setPowerTurnOver(c.turnOver);
        laser->setLaserType(c.laserType);
        CHardwareConfig::instance()->setUseDoubleLaser(c.doubleLaser);
        recordingLaser.bursts.clear();
        QSignalSpy powers(KCutter::instance(), &KCutter::setPowerFreq);
        ASSERT_TRUE(runOnce());
        QList<int> lasers;
        for (const QList<QVariant> &args : powers) {
            EXPECT_DOUBLE_EQ(args.at(0).toDouble(), c.power);
            EXPECT_EQ(args.at(1).toInt(), 20000);
            lasers << args.at(2).toInt();
        }
        EXPECT_EQ(lasers, c.lasers);
        QList<int> bursts;
        for (const RecordingLaser::Burst &b : recordingLaser.bursts)
            bursts << b.count;
        EXPECT_EQ(bursts, c.bursts);
    }
}

// A stop while the platform is on its way: the caption is back at once, the
// run ends without the laser and with output bit 1 off, nothing stored.
TEST_F(PowerCheckTest, AStopDuringTheMoveEndsTheRunWithoutTheLaser)
{
    for (int motor : {1, 2, 5, 6})
        (*sim)->setIVariable(motor * 100 + 24, 0); // never arrives
    (*sim)->setAnalogIn(1, 3.25);
    check->setPlatform1DetectorX(20);
    check->setPlatform1DetectorY(10);
    check->setLaserStabyTime(-100000);
    (*sim)->clearLog();
    check->oneClickedGet();
    ASSERT_TRUE(waitFor([this] { return !sent("#1j=").isEmpty() || !sent("#5j=").isEmpty(); }))
        << requests().join(' ').constData();
    EXPECT_TRUE(check->isRunning());
    check->oneClickedGet();
    EXPECT_EQ(check->btnGetText(), QStringLiteral("一键获取"));
    QElapsedTimer t;
    t.start();
    ASSERT_TRUE(waitFor([this] { return !check->isRunning(); }, 5000));
    EXPECT_FALSE(requests().contains("SPWM OPEN"));
    EXPECT_EQ(outputBits() & 2, 0);
    EXPECT_EQ(check->power(), 0.0);
    EXPECT_FALSE(log.contains(QStringLiteral("功率检测位置未到达，未出光"))) << "a stop is no miss";
}

// A stop during the stabilisation time closes the laser at once and stores
// no reading taken before the laser was stable.
TEST_F(PowerCheckTest, AStopWhileTheLaserSettlesClosesItAndStoresNothing)
{
    (*sim)->setAnalogIn(1, 3.25);
    check->setPlatform1DetectorX(5);
    check->setPlatform1DetectorY(5);
    check->setLaserStabyTime(-100000);
    KWait::setTimeScale(1);
    (*sim)->clearLog();
    check->oneClickedGet();
    ASSERT_TRUE(waitFor([this] { return requests().contains("SPWM OPEN"); }));
    check->oneClickedGet();
    ASSERT_TRUE(waitFor([this] { return !check->isRunning(); }, 5000));
    EXPECT_TRUE(requests().contains("SPWM CLOSE"));
    EXPECT_EQ(check->power(), 0.0);
    EXPECT_EQ(outputBits() & 2, 0);
}

// Axis-control mode 2: both detectors by default; the detector moves take no
// Z, and output bit 0 (platform 2's detector in) goes on with detector 1 and
// off with detector 2. A run over both stores both readings.
TEST_F(PowerCheckTest, InAxisControlModeTwoBothDetectorsAreMeasured)
{
    CHardwareConfig::instance()->setAxisCtrlMode(0);
    check->initPlatformSelection();
    EXPECT_EQ(check->platformSelection(), 0);
    CHardwareConfig::instance()->setAxisCtrlMode(2);
    check->initPlatformSelection();
    EXPECT_EQ(check->platformSelection(), 2);

    check->setPlatform1DetectorX(20);
    check->setPlatform1DetectorY(10);
    check->setPlatform2DetectorX(30);
    check->setPlatform2DetectorY(5);
    check->setPlatformDetectorZ(4);
    CMotionControlManager::instance()->setCurPlatNo(1);
    (*sim)->clearLog();
    check->movePos1();
    EXPECT_EQ(outputBits() & 1, 1);
    EXPECT_TRUE(requests().contains("#1j=20000.0000") && requests().contains("#2j=10000.0000"));
    for (const QByteArray &r : requests())
        EXPECT_FALSE(r.startsWith("#3")) << "no Z in mode 2: " << r.constData();
    (*sim)->clearLog();
    check->movePos2();
    EXPECT_EQ(outputBits() & 1, 0);
    EXPECT_TRUE(requests().contains("#1j=30000.0000") && requests().contains("#2j=5000.0000"));

    (*sim)->setAnalogIn(1, 1.5);
    ASSERT_TRUE(runOnce());
    EXPECT_DOUBLE_EQ(check->power(), 1.5);
    EXPECT_DOUBLE_EQ(check->power2(), 1.5);
    EXPECT_EQ(requests().count("SPWM OPEN"), 2);
    EXPECT_EQ(outputBits() & 2, 0);
    check->setPlatformSelection(0);
}
