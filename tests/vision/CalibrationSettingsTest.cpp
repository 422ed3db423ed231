/*
 * Drives two settings objects through construction, fromJson, a setter and toJson, and checks what
 * survives each step. A JSON value whose kind does not fit its property is passed over and the old
 * value stays, so one bad entry does not spoil the rest of a section. After toJson both the stored
 * number and the property hold three decimals.
 */
#include "machineparams/CGalvoParaManager.h"
#include "machineparams/GalvoSettingParameter.h"
#include "vision/CGalvoCalib.h"
#include "vision/CPowerCheckNew.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

TEST(CGalvoCalib, FieldSizeAndStoredSection)
{
    // Set before calib is constructed, since its initial field size has to come out as 70.5, the
    // larger of the two.
    GalvoSettingParameter::instance()->setMaxBlockWidth(60.0);
    GalvoSettingParameter::instance()->setMaxBlockHeight(70.5);
    CGalvoCalib calib;
    EXPECT_EQ(calib.fieldSize(), 70.5);
    EXPECT_EQ(calib.markSpeed(), 150.0);
    EXPECT_EQ(calib.caliValue(), 0.01);

    QSignalSpy fieldSize(&calib, &CGalvoCalib::fieldSizeChanged);
    // 80 fits a real-valued property; 1.5 for the whole-number testShape and 1 for the flag
    // relZero do not, so both keep their defaults.
    calib.fromJson({{"fieldSize", 80}, {"testShape", 1.5}, {"relZero", 1}, {"autoCali", true}, {"unknown", 3}});
    EXPECT_EQ(calib.fieldSize(), 80.0);
    EXPECT_EQ(fieldSize.count(), 1);
    EXPECT_EQ(calib.testShape(), 0);
    EXPECT_FALSE(calib.relZero());
    EXPECT_TRUE(calib.autoCali());
    calib.fromJson({});
    EXPECT_EQ(calib.fieldSize(), 80.0); // absent keys keep their values

    calib.setTestShapeSize(0.65432);
    const QJsonObject stored = calib.toJson();
    EXPECT_EQ(stored.keys(), (QStringList{"autoCali", "caliValue", "fieldSize", "freq", "markSpeed", "power", "relZero",
                                          "skipScan", "testShape", "testShapeSize"}));
    EXPECT_EQ(stored.value("testShapeSize").toDouble(), 0.654);
    EXPECT_EQ(calib.testShapeSize(), 0.654);
    EXPECT_TRUE(stored.value("testShape").isDouble());
}

TEST(CPowerCheckNew, StoredSection)
{
    CPowerCheckNew check;
    EXPECT_EQ(check.caliFactor(), 1.0);
    EXPECT_EQ(check.curPower(), 1.0);
    // Again 2.5 is no whole number and "yes" is no flag.
    check.fromJson({{"refPower", 20.5}, {"laserStabyTime", 2.5}, {"powerCheckFreq", 3}, {"processPowerCheck", true},
                    {"usePowerAutoOffset", "yes"}});
    EXPECT_EQ(check.refPower(), 20.5);
    EXPECT_EQ(check.laserStabyTime(), 0);
    EXPECT_EQ(check.powerCheckFreq(), 3);
    EXPECT_TRUE(check.processPowerCheck());
    EXPECT_FALSE(check.usePowerAutoOffset());

    check.setPlatform2DetectorY(-100.12345);
    const QJsonObject stored = check.toJson();
    // A property added to the stored section changes this count.
    EXPECT_EQ(stored.size(), 15);
    EXPECT_EQ(stored.value("platform2DetectorY").toDouble(), -100.123);
    EXPECT_EQ(check.platform2DetectorY(), -100.123);
    EXPECT_EQ(stored.value("powerCheckFreq").toInt(), 3);
}
