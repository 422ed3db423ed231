// The motor and platform settings against the card simulator: writing the
// axes and speeds to the card, limits and positions taken from it, the saves,
// the processing range and the galvo correction line.

#include "common/KNotifyChannel.h"
#include "machineparams/CHardwareConfig.h"
#include "machineparams/CameraSettingParameter.h"
#include "machineparams/GalvoSettingParameter.h"
#include "machineparams/Preferences.h"
#include "settings/KDeviceConfig.h"

#include "tests/motion/CardSettingsFixture.h"
#include "VarnokTest.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

// Changes values in the motor manager only and checks what mccInit makes of them: axis definitions
// and speeds go to the card, while the soft limits are just taken over into the settings object.
TEST_F(CardSettings, MccInitRedefinesAxesAndSendsSpeeds)
{
    // 777 and 778 occur in no other value used here, so finding either in a request would mean
    // that a soft limit was sent.
    motorManager->setSoftPosLimitX2(777);
    motorManager->setSoftNegLimitW2(-778);
    motorManager->setMeasurePrecisionZ2(2500.0);
    motor->mccInit();
    const QList<QByteArray> sent = (*sim)->requests();
    // The precision set above becomes the scale in the definition of motor 7, 2500 counts; motor 8
    // keeps 1000.
    EXPECT_TRUE(sent.contains("#7->2500Z2")) << "Z2 and W2 are defined again";
    EXPECT_TRUE(sent.contains("#8->1000W2"));
    EXPECT_EQ(speedCommands(), defaultSpeeds);
    EXPECT_EQ(sent.mid(sent.size() - 16), defaultSpeeds); // the speeds close the sequence
    for (const QByteArray &r : sent)
        EXPECT_FALSE(r.contains("777") || r.contains("778")) << r.constData();
    EXPECT_EQ(motor->softPosLimitX2(), 777); // taken over from the manager

    // A text that is no plain number is left out; the rest still go.
    const struct
    {
        const char *text;
        // Accepted are digits with an optional minus sign and one decimal point. An exponent or a
        // trailing blank is refused, although "1e3" and "5 " could be read as numbers by a more
        // lenient conversion.
        bool sent;
    } cases[] = {{"12.5", true}, {"-2", true}, {"abc", false}, {"1e3", false}, {"1.2.3", false}, {"5 ", false}};
    for (const auto &c : cases) {
        motorManager->setMotorManualSpeedY(QString::fromLatin1(c.text));
        (*sim)->clearLog();
        motor->mccInit();
        const QList<QByteArray> speeds = speedCommands();
        // A refused text drops its own command alone: 15 of the 16 speeds remain, with I224
        // missing and I124 still first.
        EXPECT_EQ(speeds.size(), c.sent ? 16 : 15) << c.text;
        EXPECT_EQ(speeds.contains("I224=" + QByteArray(c.text)), c.sent) << c.text;
        EXPECT_EQ(speeds.first(), QByteArray("I124=100"));
    }
}

TEST_F(CardSettings, HardwareCheckAsksTheCard)
{
    VarnokTest::ScriptedDialogs dialogs;
    EXPECT_TRUE(motor->hardwareCheck());
    EXPECT_TRUE((*sim)->requests().contains("ver"));
    EXPECT_TRUE(dialogs.messages().isEmpty());
    // With the simulator gone the card no longer answers, so the same check must now fail and say
    // so in one box.
    sim.reset();
    EXPECT_FALSE(motor->hardwareCheck());
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().at(0).text, QStringLiteral("MCC连接已断开!电机初始化参数写入失败！"));
    EXPECT_TRUE(dialogs.messages().at(0).title.isEmpty());
}

// A limit is the motor's position in whole units, at 1000 counts each, cut off towards zero:
// -12700 counts are -12.7 and give -12, not -13, and 999 counts give 0.
TEST_F(CardSettings, SoftLimitsFromThePosition)
{
    const struct
    {
        double counts;
        int limit;
    } cases[] = {{-12700.0, -12}, {12700.0, 12}, {999.0, 0}, {-999.0, 0}, {250000.0, 250}};
    for (const auto &c : cases) {
        (*sim)->setMotorPosition(1, c.counts);
        (*sim)->setMotorPosition(4, c.counts);
        // No case results in 55, so a call that left the limit alone would be noticed.
        motor->setSoftPosLimitX(55);
        motor->setSoftNegLimitW(55);
        motor->getSoftPosLimitX();
        motor->getSoftNegLimitW();
        EXPECT_EQ(motor->softPosLimitX(), c.limit) << c.counts;
        EXPECT_EQ(motor->softNegLimitW(), c.limit) << c.counts;
    }
    // An axis the card does not define, or a card that is down, leaves the value.
    ASSERT_TRUE(card()->SendCommand(QStringLiteral("#2->0J")));
    motor->setSoftPosLimitY(33);
    motor->getSoftPosLimitY();
    EXPECT_EQ(motor->softPosLimitY(), 33);
    card()->Close();
    motor->getSoftNegLimitX();
    EXPECT_EQ(motor->softNegLimitX(), 0);
    // The first read could only show that 0 stayed 0. Starting from -40 shows that a failed read
    // does not write a zero.
    motor->setSoftNegLimitX(-40);
    motor->getSoftNegLimitX();
    EXPECT_EQ(motor->softNegLimitX(), -40);
}

TEST_F(CardSettings, MotorSaveConfirmsEveryWrite)
{
    VarnokTest::ScriptedDialogs dialogs;
    // Has to come back as exactly 1000.0, in the settings object as well as in the stored table,
    // so the value is rounded and not merely shown that way.
    motorManager->setMeasurePrecisionX(1000.0004);
    QSignalSpy scale(motor, &MotorSettingParameter::measurePrecisionXChanged);
    motor->saveSetup();
    motor->saveSetup(); // nothing changed: confirmed all the same
    ASSERT_EQ(dialogs.messages().size(), 2);
    EXPECT_EQ(dialogs.messages().at(0).text, QStringLiteral("保存成功"));
    EXPECT_EQ(dialogs.messages().at(1).text, QStringLiteral("保存成功"));
    EXPECT_EQ(motor->measurePrecisionX(), 1000.0);
    EXPECT_GE(scale.count(), 1);
    EXPECT_EQ(ParamTest::storedTable(QStringLiteral("VarnokDeviceParaData"))
                  .value(QStringLiteral("motorParameter")).toObject().value(QStringLiteral("measurePrecisionX")).toDouble(),
              1000.0);

    // Removing the table behind the program's back makes the next save fail, which must bring the
    // error text in place of the confirmation.
    ParamTest::python(QStringLiteral("import sqlite3, sys\n"
                                     "c = sqlite3.connect(sys.argv[1])\n"
                                     "c.execute('drop table VarnokDeviceParaData')\n"
                                     "c.commit()\n"));
    motor->saveSetup();
    ASSERT_EQ(dialogs.messages().size(), 3);
    EXPECT_EQ(dialogs.messages().at(2).text, QStringLiteral("参数保存失败！"));
}

// The range sent to the device configuration is the platform's own range minus the relative zero,
// so moving the zero shifts all four edges without changing the size.
TEST_F(CardSettings, ProcessingRangeFollowsTheZero)
{
    KDeviceConfig *config = KDeviceConfig::instance();
    QStringList order;
    QObject::connect(config, &KDeviceConfig::cutRangeLeftChanged, [&] { order << "left"; });
    QObject::connect(config, &KDeviceConfig::cutRangeRightChanged, [&] { order << "right"; });
    QObject::connect(config, &KDeviceConfig::cutRangeBottomChanged, [&] { order << "bottom"; });
    QObject::connect(config, &KDeviceConfig::cutRangeTopChanged, [&] { order << "top"; });
    QObject::connect(KNotifyChannel::instance(), &KNotifyChannel::notifyUpdate, [&] { order << "canvas"; });

    CMotionControlManager::instance()->setRelZeroByCoord(100.0, 50.0);
    plat->updateProcArange();
    // The canvas is notified last, once all four edges have their new values; an earlier notice
    // would let it draw a mixture of old and new ones.
    EXPECT_EQ(order, (QStringList{"left", "right", "bottom", "top", "canvas"}));
    // Platform 1 ranges from 0 to 500 on both axes: with the zero at 100 and 50 that gives 0 - 100
    // = -100 and 500 - 100 = 400, then 0 - 50 = -50 and 500 - 50 = 450.
    EXPECT_EQ(config->cutRangeLeft(), -100.0);
    EXPECT_EQ(config->cutRangeRight(), 400.0);
    EXPECT_EQ(config->cutRangeBottom(), -50.0);
    EXPECT_EQ(config->cutRangeTop(), 450.0);

    // Platform 2: its own range and zero, the same four values.
    platform(2);
    plat->setCutRangeLeft2(10.0);
    plat->setCutRangeRight2(210.0);
    plat->setCutRangeBottom2(20.0);
    plat->setCutRangeTop2(320.0);
    CMotionControlManager::instance()->setRelZeroByCoord(5.0, 7.0);
    plat->updateProcArange();
    // Left 10 - 5, right 210 - 5, bottom 20 - 7 and top 320 - 7. The results land in the same four
    // values that platform 1 used.
    EXPECT_EQ(config->cutRangeLeft(), 5.0);
    EXPECT_EQ(config->cutRangeRight(), 205.0);
    EXPECT_EQ(config->cutRangeBottom(), 13.0);
    EXPECT_EQ(config->cutRangeTop(), 313.0);

    // A save logs the change once and clears the flag.
    platform(1);
    VarnokTest::ScriptedDialogs dialogs;
    VarnokTest::MessageCapture log;
    plat->saveSetup();
    EXPECT_EQ(log.count(QStringLiteral("修改加工范围")), 1);
    EXPECT_FALSE(plat->updateProceArange());
    ASSERT_FALSE(dialogs.messages().isEmpty());
    EXPECT_EQ(dialogs.messages().at(0).text, QStringLiteral("保存成功"));
    const QJsonObject stored = ParamTest::storedTable(QStringLiteral("VarnokDeviceParaData"))
                                   .value(QStringLiteral("platformParameter")).toObject();
    EXPECT_FALSE(stored.isEmpty());
    // These members belong to the settings object but must not reach the stored record.
    for (const char *key : {"curPlatNo", "ctrlEnable", "updateProceArange", "getAbsPosType"})
        EXPECT_FALSE(stored.contains(QLatin1String(key))) << key;

    ParamTest::python(QStringLiteral("import sqlite3, sys\n"
                                     "c = sqlite3.connect(sys.argv[1])\n"
                                     "c.execute('drop table VarnokDeviceParaData')\n"
                                     "c.commit()\n"));
    plat->saveSetup();
    EXPECT_EQ(dialogs.messages().last().text, QStringLiteral("参数保存失败！"));
    // The capture has been running since before the first save, so 2 means that the failed save
    // added a line of its own.
    EXPECT_EQ(log.count(QStringLiteral("修改加工范围")), 2);
}

TEST_F(CardSettings, PositionsTakenFromTheMachine)
{
    (*sim)->setMotorPosition(1, 123456.78);
    (*sim)->setMotorPosition(2, -7000.4);
    plat->getLocPosAbs();
    // Counts are divided by 1000 and rounded to three decimals: 123456.78 becomes 123.457 and
    // -7000.4 becomes -7.0.
    EXPECT_EQ(plat->locPosAbsX(), 123.457);
    EXPECT_EQ(plat->locPosAbsY(), -7.0);

    // The relative zero is added back: the pair is absolute.
    CMotionControlManager::instance()->setRelZeroByCoord(3.0, 4.0);
    plat->getFetchPosAbs();
    // Without adding the zero back, X would read 120.457 and Y -11.0.
    EXPECT_EQ(plat->fetchPosAbsX(), 123.457);
    EXPECT_EQ(plat->fetchPosAbsY(), -7.0);

    // Camera position on platform 2 of machine type 1 without multiCCDLocation:
    // the first camera's offsets.
    CHardwareConfig::instance()->setAxisCtrlMode(1);
    // Hands the changed machine type to the card object in a new record. The motor numbers used
    // further down apply to this mode.
    ASSERT_TRUE(card()->SetPara(CMotionControlManager::cardRecord()));
    CameraSettingParameter *camera = CameraSettingParameter::instance();
    camera->setMultiCCDLocation(false);
    camera->setOBSC_X(1.5);
    camera->setOBSC_Y(-2.5);
    // Far from the first camera's offsets, so a result built from the wrong pair cannot be
    // mistaken for the right one.
    camera->setOBSC_X2(100.0);
    camera->setOBSC_Y2(100.0);
    platform(2);
    CMotionControlManager::instance()->setRelZeroByCoord(0.0, 0.0);
    (*sim)->setMotorPosition(1, 10000.0); // platform 2's X is motor 1 in this mode
    (*sim)->setMotorPosition(4, 20000.0); // and its Y motor 4
    plat->setGetAbsPosType(1);
    plat->getLoadPosAbs();
    // Position plus the first camera's offset: 10 + 1.5 = 11.5 and 20 - 2.5 = 17.5. With
    // multiCCDLocation set, the second pair counts instead: 10 + 100 = 110 and 20 + 100 = 120.
    EXPECT_EQ(plat->loadPosAbsX2(), 11.5);
    EXPECT_EQ(plat->loadPosAbsY2(), 17.5);
    camera->setMultiCCDLocation(true);
    plat->getLoadPosAbs();
    EXPECT_EQ(plat->loadPosAbsX2(), 110.0);
    EXPECT_EQ(plat->loadPosAbsY2(), 120.0);

    // A card that is down leaves the pair.
    card()->Close();
    plat->getLoadPosAbs();
    EXPECT_EQ(plat->loadPosAbsX2(), 110.0);
    EXPECT_EQ(plat->loadPosAbsY2(), 120.0);
}

TEST_F(CardSettings, MoveToAbsolutePosition)
{
    CMotionControlManager::instance()->setRelZeroByCoord(10.0, 20.0);
    (*sim)->clearLog();
    plat->moveToAbs(30.0, 25.0);
    // In work coordinates (30 - 10, 25 - 20), to which the card object adds the zero.
    EXPECT_EQ((*sim)->requests(), (QList<QByteArray>{"#1j=30000.0000", "#2j=25000.0000"}));
    double x = 0, y = 0;
    // Both motors have to stand still before the position is read, or it would be one from the
    // middle of the move.
    ASSERT_TRUE(waitStill(1) && waitStill(2));
    ASSERT_TRUE(CMotionControlManager::instance()->getPositionAbs(&x, &y));
    EXPECT_EQ(QPointF(x, y), QPointF(30.0, 25.0));
}

// Compares the whole correction line as text, so the order of the fields, the three decimals and
// the blanks between them are all part of what is checked.
TEST_F(CardSettings, GalvoCorrectionLine)
{
    GalvoSettingParameter *galvo = GalvoSettingParameter::instance();
    galvo->sendCorrectionParameters(1, false);
    EXPECT_EQ((*sim)->requests().last(),
              QByteArray("SGCP 1 BSX50.000 BSY50.000 LF50.000 KNX1.000 KPX1.000 KNY1.000 KPY1.000 DNX0.000 DPX0.000 "
                         "DNY0.000 DPY0.000 TNX0.000 TPX0.000 TNY0.000 TPY0.000 SWT0 RVX0 RVY0"));

    // Setters ending in 2 belong to head 2 and the others in this group to head 1, while the block
    // width and the focus set below them appear in the lines of both heads.
    galvo->setGalvoCaliRvx(true);
    galvo->setGalvoCaliSwtXY(true);
    galvo->setGalvoCaliKnx2(1.25);
    galvo->setGalvoCaliTpy2(-0.25);
    galvo->setGalvoCaliRvy2(true);
    galvo->setMaxBlockWidth(60.0);
    galvo->setLaserFocus(163.5);
    const struct
    {
        int head;
        // When false, SWT, RVX and RVY are sent as 0 whatever is set: the first two cases differ
        // only in SWT1 and RVX1. For head 2 just RVY is 1, because its other two switches were
        // never turned on.
        bool switches;
        const char *line;
    } cases[] = {
        {1, false, "SGCP 1 BSX60.000 BSY50.000 LF163.500 KNX1.000 KPX1.000 KNY1.000 KPY1.000 DNX0.000 DPX0.000 "
                   "DNY0.000 DPY0.000 TNX0.000 TPX0.000 TNY0.000 TPY0.000 SWT0 RVX0 RVY0"},
        {1, true, "SGCP 1 BSX60.000 BSY50.000 LF163.500 KNX1.000 KPX1.000 KNY1.000 KPY1.000 DNX0.000 DPX0.000 "
                  "DNY0.000 DPY0.000 TNX0.000 TPX0.000 TNY0.000 TPY0.000 SWT1 RVX1 RVY0"},
        {2, true, "SGCP 2 BSX60.000 BSY50.000 LF163.500 KNX1.250 KPX1.000 KNY1.000 KPY1.000 DNX0.000 DPX0.000 "
                  "DNY0.000 DPY0.000 TNX0.000 TPX0.000 TNY0.000 TPY-0.250 SWT0 RVX0 RVY1"},
    };
    for (const auto &c : cases) {
        galvo->sendCorrectionParameters(c.head, c.switches);
        EXPECT_EQ((*sim)->requests().last(), QByteArray(c.line)) << c.head << c.switches;
    }
}
