// The editor's set-up file: the four sections written and read back, and
// what missing, partial and broken files do.

#include "editor/KActionDispatch.h"
#include "lasers/KLaserDevice.h"
#include "settings/KDeviceConfig.h"
#include "settings/KUserSetting.h"

#include "tests/support/VarnokTest.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

QString setupPath()
{
    return VarnokTest::workDir() + QLatin1Char('/') + QCoreApplication::applicationName() + QStringLiteral(".json");
}

void writeSetup(const QByteArray &text)
{
    QFile file(setupPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

} // namespace

TEST(KActionDispatchSetup, SavesAndLoadsTheFourSections)
{
    KActionDispatch dispatch;
    KLaserDevice *laser = KLaserDevice::instance();
    laser->setFreq(20000);
    laser->setDuty(50);
    laser->setPower(30);
    KDeviceConfig::instance()->setCutRangeLeft(-123);
    KUserSetting::instance()->setConnectType(7);
    ASSERT_TRUE(dispatch.saveSetup());

    QFile file(setupPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("\n    \"")) << "indented";
    const QJsonObject setup = QJsonDocument::fromJson(text).object();
    EXPECT_EQ(setup.keys(), (QStringList{"deviceConfig", "laserDevice", "processParameter", "userSetting"}));
    EXPECT_EQ(setup.value("laserDevice").toObject(), (QJsonObject{{"freq", 20000}, {"duty", 50}, {"power", 30}}));
    EXPECT_EQ(setup.value("deviceConfig").toObject().value("cutRangeLeft").toDouble(), -123);

    laser->setFreq(1);
    laser->setPower(2);
    KDeviceConfig::instance()->setCutRangeLeft(0);
    QSignalSpy freq(laser, &KLaserDevice::freqChanged);
    QSignalSpy duty(laser, &KLaserDevice::dutyChanged);
    ASSERT_TRUE(dispatch.loadSetup());
    EXPECT_EQ(laser->freq(), 20000.0);
    EXPECT_EQ(laser->duty(), 50.0);
    EXPECT_EQ(laser->power(), 30.0);
    EXPECT_EQ(freq.count(), 1);
    EXPECT_EQ(duty.count(), 0) << "unchanged values are not announced";
    EXPECT_EQ(KDeviceConfig::instance()->cutRangeLeft(), -123);
}

TEST(KActionDispatchSetup, MissingPartialAndBrokenFilesChangeNothingThere)
{
    KActionDispatch dispatch;
    KLaserDevice *laser = KLaserDevice::instance();
    laser->setFreq(5000);
    QSignalSpy freq(laser, &KLaserDevice::freqChanged);

    QFile::remove(setupPath());
    EXPECT_FALSE(dispatch.loadSetup());

    writeSetup(R"({"deviceConfig": {"cutRangeLeft": -77}})");
    EXPECT_TRUE(dispatch.loadSetup());
    EXPECT_EQ(KDeviceConfig::instance()->cutRangeLeft(), -77);

    for (const QByteArray &text : {QByteArray("not json {"), QByteArray(R"({"laserDevice": [1, 2]})"),
                                   QByteArray(R"({"laserDevice": 20000})"), QByteArray("[1, 2, 3]"),
                                   QByteArray(R"({"laserDevice": {"freq": "x"}})"), QByteArray()}) {
        SCOPED_TRACE(text.constData());
        writeSetup(text);
        EXPECT_TRUE(dispatch.loadSetup());
        EXPECT_EQ(laser->freq(), 5000.0);
    }
    EXPECT_EQ(freq.count(), 0);
    EXPECT_EQ(KDeviceConfig::instance()->cutRangeLeft(), -77);
}

TEST(KActionDispatchSetup, ASaveThatCannotBeWrittenSaysSo)
{
    KActionDispatch dispatch;
    QFile::remove(setupPath());
    ASSERT_TRUE(QDir().mkpath(setupPath()));
    EXPECT_FALSE(dispatch.saveSetup());
    EXPECT_TRUE(QFileInfo(setupPath()).isDir());
}
