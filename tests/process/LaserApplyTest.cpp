// The laser settings applied through the program's cutter: power and
// frequency reach the lasers, the card's analog outputs and the cutter.

#include "tests/lasers/LaserHolderFixture.h"

#include "lasers/LASER_PHONY.h"
#include "process/KCutter.h"

#include <QSignalSpy>
#include <limits>

// Applies the laser parameters with two lasers, with none and with one that refuses a burst, and
// compares what the lasers, the KCutter::setPowerFreq signal and the card's "#" requests receive.
// Each test connects its spy first, since a spy records nothing emitted before it exists, then
// sets the configuration that initLasers or applyPara goes by.
TEST_F(LaserHolder, ApplyParaSendsPowerAndFrequencyEverywhere)
{
    QSignalSpy spy(KCutter::instance(), &KCutter::setPowerFreq);
    CLaserParaManager *m = CLaserParaManager::instance();
    m->setPowerPercent(30);
    // Turned over, 30 percent becomes 100 - 30 = 70 for the lasers, the signal and the analog
    // outputs.
    m->setPowerTurnOver(true);
    m->setLaserFreq(40000.9);
    settings(0, true);
    EXPECT_TRUE(CLaserHolder::instance()->initLasers());
    auto *first = dynamic_cast<LASER_PHONY *>(CLaserHolder::instance()->laser1);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->power(), 70);
    EXPECT_EQ(first->frequency(), 40000);
    auto *second = dynamic_cast<LASER_PHONY *>(CLaserHolder::instance()->laser2);
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->laserIndex());
    EXPECT_EQ(second->frequency(), 0) << "applyPara drives laser 1 only";

    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy[0], (QList<QVariant>{70.0, 40000, 0}));
    EXPECT_EQ(spy[1], (QList<QVariant>{70.0, 40000, 1}));
    // 70 percent goes out as 7.0000 on both outputs, once although two lasers were signalled.
    EXPECT_EQ(sentCommands(requests(), "#"), (QStringList{"#3D7.0000", "#4D7.0000"}));

    spy.clear();
    CHardwareConfig::instance()->setUseDoubleLaser(false);
    LaserSettingParameter::instance()->applyPara();
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(LaserHolder, ApplyParaWithoutLaserStillReachesCutterAndAnalogOutput)
{
    QSignalSpy spy(KCutter::instance(), &KCutter::setPowerFreq);
    CLaserParaManager::instance()->setPowerPercent(120);
    CLaserParaManager::instance()->setLaserFreq(1e12);
    settings(2);
    ASSERT_EQ(CLaserHolder::instance()->laser1, nullptr);
    LaserSettingParameter::instance()->applyPara();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy[0][1].toInt(), std::numeric_limits<int>::max()) << "no overflow on a huge frequency";
    // 120 percent is held at full scale, 10.0000 instead of 12.0000.
    EXPECT_EQ(sentCommands(requests(), "#"), (QStringList{"#3D10.0000", "#4D10.0000"}));
}

TEST_F(LaserHolder, ApplyParaGoesOnWhenTheGrace355RefusesTheBurst)
{
    QSignalSpy spy(KCutter::instance(), &KCutter::setPowerFreq);
    settings(9);
    EXPECT_TRUE(CLaserHolder::instance()->initLasers());
    ASSERT_TRUE(CLaserHolder::instance()->laser1);
    EXPECT_FALSE(CLaserHolder::instance()->laser1->setBurstNumber(3));
    // The refused burst adds no signal: the single one comes from initLasers.
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(sentCommands(requests(), "#").size(), 2);
}
