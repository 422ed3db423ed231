// The laser power check on the simulated card with the real scanner driver:
// the meter reading through the analog input, the factor and reference
// power, and the one-click run to the detector, with the laser kept off
// where the platform did not reach the detector.

#include "tests/motion/GalvoCardFixture.h"

#include "layers/CUserParaConfig.h"
#include "machineparams/JQFile.h"
#include "machineparams/CLaserParaManager.h"
#include "vision/CPowerCheckNew.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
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
        JQFile::instance()->closeDatabase();
        QFile::remove(QStringLiteral("VarnokCut.db"));
        GalvoCard::SetUp();
        for (int motor = 1; motor <= 3; ++motor)
            (*sim)->setIVariable(motor * 100 + 24, 1e6);
        CHardwareConfig::instance()->setAxisCtrlMode(0);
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

    CPowerCheckNew *check = CPowerCheckNew::instance();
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
    (*sim)->clearMotorTravel(1);
    (*sim)->clearMotorTravel(5);
}
