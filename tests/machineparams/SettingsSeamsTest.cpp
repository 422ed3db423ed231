// The settings back-ends against the seams they own: what they hand the
// motion control, the scanner, the laser and the layers above, in which order,
// and what they do while nothing is plugged in. Small recording answers stand
// in for the devices; the real ones are tested where they answer.

#include "machineparams/CCameraParaManager.h"
#include "machineparams/CGalvoParaManager.h"
#include "machineparams/CHardwareConfig.h"
#include "machineparams/CLaserParaManager.h"
#include "machineparams/CMotorParaManager.h"
#include "machineparams/CameraSettingParameter.h"
#include "machineparams/GalvoSettingParameter.h"
#include "machineparams/LaserLink.h"
#include "machineparams/LaserSettingParameter.h"
#include "machineparams/MotionControlLink.h"
#include "machineparams/MotorSettingParameter.h"
#include "machineparams/PlatformSettingParameter.h"
#include "machineparams/ScannerLink.h"
#include "common/KWait.h"
#include "settings/KDeviceConfig.h"

#include "ParamTestSupport.h"
#include "VarnokTest.h"

#include <QMessageBox>
#include <QSignalSpy>

#include <functional>

#include <gtest/gtest.h>

namespace {

// Every call of the motion control, the scanner and the laser, in order.
QStringList calls;

void plugRecorders(bool cardAnswers = true)
{
    calls.clear();
    MotionControlLink::Functions motion;
    motion.sendCommand = [cardAnswers](const QString &line) {
        calls << QStringLiteral("card ") + line;
        return cardAnswers;
    };
    motion.sendDirect = [](const std::string &line) { calls << QStringLiteral("direct ") + QString::fromStdString(line); };
    motion.consoleCommand = [](const QString &line) { calls << QStringLiteral("console ") + line; };
    motion.initAxes = [](const MotorSettingParameter *motor) {
        calls << QStringLiteral("axes %1").arg(motor->measurePrecisionX());
    };
    motion.positionAbs = [](double *x, double *y) {
        *x = 10.12345;
        *y = -2.5;
        return true;
    };
    motion.relZero = [](double &x, double &y) {
        x = 1.0;
        y = 2.0;
    };
    motion.moveToAbs = [](double x, double y) { calls << QStringLiteral("move %1 %2").arg(x).arg(y); };
    MotionControlLink::plug(motion);

    ScannerLink::Functions scanner;
    scanner.applySettings = [] { calls << QStringLiteral("scanner settings"); };
    scanner.openLaser = [] { calls << QStringLiteral("scanner open"); };
    scanner.closeLaser = [] { calls << QStringLiteral("scanner close"); };
    scanner.loadCorTable = [](int head) {
        calls << QStringLiteral("table %1").arg(head);
        return true;
    };
    scanner.setSoftLimits = [](double half) { calls << QStringLiteral("limits %1").arg(half); };
    ScannerLink::plug(scanner);

    LaserLink::Functions laser;
    laser.present = [] { return true; };
    laser.setPower = [](double percent) { calls << QStringLiteral("power %1").arg(percent); };
    laser.setFrequency = [](int hertz) { calls << QStringLiteral("frequency %1").arg(hertz); };
    laser.setBurstNumber = [](int count) { calls << QStringLiteral("burst %1").arg(count); };
    laser.setControlMode = [](bool power, bool pulse, bool frequency, bool onOff) {
        calls << QStringLiteral("control %1%2%3%4").arg(power).arg(pulse).arg(frequency).arg(onOff);
    };
    laser.setSwitch = [](LaserLink::Switch which, bool on) { calls << QStringLiteral("switch %1 %2").arg(which).arg(on); };
    laser.restart = [] { calls << QStringLiteral("restart"); };
    LaserLink::plug(laser);
}

} // namespace

TEST(GalvoSeams, CorrectionLineGoesToTheCard)
{
    plugRecorders();
    GalvoSettingParameter::instance()->sendCorrectionParameters(1, false);
    EXPECT_EQ(calls, QStringList{"card SGCP 1 BSX50.000 BSY50.000 LF50.000 KNX1.000 KPX1.000 KNY1.000 KPY1.000 "
                                 "DNX0.000 DPX0.000 DNY0.000 DPY0.000 TNX0.000 TPX0.000 TNY0.000 TPY0.000 SWT0 "
                                 "RVX0 RVY0"});
}

// The save's steps after the store: the calibration's save, "ver" and only on
// an answer the scanner's settings, the standard table, the travel limits of
// half the larger block edge; then the confirmation.
TEST(GalvoSeams, SaveRunsTheDeviceStepsInOrder)
{
    ParamTest::createStore();
    GalvoSettingParameter::setCalibrationSteps(
        [] {
            calls << QStringLiteral("calibration save");
            return true;
        },
        [] {
            calls << QStringLiteral("standard table");
            return true;
        });
    CGalvoParaManager::instance()->setMaxBlockWidth(70);
    for (const bool answers : {true, false}) {
        plugRecorders(answers);
        VarnokTest::ScriptedDialogs dialogs;
        GalvoSettingParameter::instance()->saveSetup();
        QStringList expected{"calibration save", "card ver", "scanner settings", "standard table", "limits 35"};
        if (!answers)
            expected.removeAll(QStringLiteral("scanner settings"));
        EXPECT_EQ(calls, expected) << answers;
        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_EQ(dialogs.messages().at(0).text, QStringLiteral("保存成功"));
    }
}

TEST(GalvoSeams, SaveWithoutTheDevicesStillStoresAndConfirms)
{
    ParamTest::createStore();
    VarnokTest::ScriptedDialogs dialogs;
    GalvoSettingParameter::instance()->saveSetup();
    EXPECT_TRUE(ParamTest::storedTable(QStringLiteral("VarnokDeviceParaData")).contains("galvoParameter"));
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().at(0).text, QStringLiteral("保存成功"));
}

// The slots hand the figure the direction switch; a press while the figure
// runs (its wait runs the event loop) does not start a second one.
TEST(GalvoSeams, DirectionTestReachesTheFigureOnce)
{
    static QList<bool> marked;
    marked.clear();
    GalvoSettingParameter::setDirectionFigureMarker([](bool withSwitches) {
        marked << withSwitches;
        GalvoSettingParameter::instance()->confirmationCaliDirection();
    });
    GalvoSettingParameter::instance()->testCaliDirection();
    GalvoSettingParameter::instance()->confirmationCaliDirection();
    EXPECT_EQ(marked, (QList<bool>{false, true}));
    GalvoSettingParameter::setDirectionFigureMarker(nullptr);
    GalvoSettingParameter::instance()->testCaliDirection(); // nothing plugged in: nothing marked
    EXPECT_EQ(marked.size(), 2);
}

TEST(GalvoSeams, ImportedFileGoesToTheScannerTable)
{
    ParamTest::createStore();
    plugRecorders();
    const QString path = VarnokTest::writeFile(QStringLiteral("Head2.txt"), "0 0\n");
    VarnokTest::ScriptedDialogs dialogs;
    dialogs.answerNextFile(path);
    GalvoSettingParameter::instance()->loadCaliFile2();
    EXPECT_EQ(calls, QStringList{"table 2"});
    EXPECT_EQ(GalvoSettingParameter::instance()->ownFile2(), path);
}

// Applying the laser parameters: power and frequency to laser 1, the cutter
// told for each laser and the analog power, then burst and control switches
// for the models that take them.
TEST(LaserSeams, ApplyParaReachesLaserAndCutter)
{
    plugRecorders();
    LaserSettingParameter *p = LaserSettingParameter::instance();
    QSignalSpy powerFreq(p, &LaserSettingParameter::powerFreqApplied);
    QSignalSpy analog(p, &LaserSettingParameter::analogPowerApplied);
    CLaserParaManager *m = CLaserParaManager::instance();
    m->setPowerPercent(30);
    m->setLaserFreq(40000.7);
    m->setLaserType(11);
    m->setLaserPulse(12.7);
    m->setPowerCtrl(true);
    CHardwareConfig::instance()->setUseDoubleLaser(true);
    p->applyPara();
    EXPECT_EQ(calls, (QStringList{"power 30", "frequency 40000", "burst 12", "control 1000"}));
    ASSERT_EQ(powerFreq.count(), 2);
    EXPECT_EQ(powerFreq.at(0), (QList<QVariant>{30.0, 40000, 0}));
    EXPECT_EQ(powerFreq.at(1), (QList<QVariant>{30.0, 40000, 1}));
    ASSERT_EQ(analog.count(), 1);
    EXPECT_EQ(analog.at(0).at(0).toDouble(), 30.0);

    // Without a laser the cutter is still told.
    LaserLink::plug({});
    calls.clear();
    powerFreq.clear();
    CHardwareConfig::instance()->setUseDoubleLaser(false);
    p->applyPara();
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(powerFreq.count(), 1);
    EXPECT_EQ(analog.count(), 2);
}

TEST(LaserSeams, SwitchesOutputsAndCardLines)
{
    plugRecorders();
    LaserSettingParameter *p = LaserSettingParameter::instance();
    VarnokTest::ScriptedDialogs dialogs;
    VarnokTest::MessageCapture log;
    KWait::setTimeScale(0.0);
    p->shutterOn();
    p->closeQson();
    p->openPC();
    p->closeAOM();
    p->externTrigger();
    p->fixedFireOn();
    p->fixedFireOff();
    p->laserInit();
    p->setRedLightStatus(true);
    p->redLight();
    p->fiberLaserInit();
    EXPECT_EQ(calls, (QStringList{"switch 0 1", "switch 1 0", "switch 2 1", "switch 3 0", "switch 4 1",
                                  "scanner open", "scanner close", "restart", "console FLC RL,1",
                                  "direct FLC PW,0", "direct FLC PA,0", "direct FLC ES,0", "direct FLC MO,0",
                                  "direct FLC CL"}));
    EXPECT_EQ(log.count(QStringLiteral("打开光闸")), 1);

    // Nothing plugged in: the texts are logged, nothing is sent.
    LaserLink::plug({});
    ScannerLink::plug({});
    MotionControlLink::plug({});
    calls.clear();
    p->shutterOff();
    p->fixedFireOn();
    p->fiberLaserInit();
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(log.count(QStringLiteral("关闭光闸")), 1);
}

// While the watcher reports a held emergency stop or an open door, no command
// of the laser page makes light; closing commands still run.
TEST(LaserSeams, NothingMakesLightWhileASafetyInputForbidsIt)
{
    plugRecorders();
    MotionControlLink::Functions motion;
    motion.lasingForbidden = [] { return QStringLiteral("急停按下，不能加工！"); };
    const MotionControlLink::Functions recorders = MotionControlLink::plug(motion);
    LaserSettingParameter *p = LaserSettingParameter::instance();
    VarnokTest::ScriptedDialogs dialogs;
    KWait::setTimeScale(0.0);
    p->setEnableLaserOnTimes(false);
    const std::pair<const char *, std::function<void()>> makers[] = {
        {"laserOn", [p] { p->laserOn(); }},           {"shutterOn", [p] { p->shutterOn(); }},
        {"openQson", [p] { p->openQson(); }},         {"openPC", [p] { p->openPC(); }},
        {"openAOM", [p] { p->openAOM(); }},           {"laserStart", [p] { p->laserStart(); }},
        {"fixedFireOn", [p] { p->fixedFireOn(); }},   {"fixedFireOnTimes", [p] { p->fixedFireOnTimes(); }},
        {"oneKeyOpen", [p] { p->oneKeyOpen(); }},
    };
    for (const auto &maker : makers) {
        SCOPED_TRACE(maker.first);
        calls.clear();
        dialogs.answerNextMessage(QMessageBox::Yes); // a question, if one came, would be answered
        const int before = dialogs.messages().size();
        maker.second();
        EXPECT_TRUE(calls.isEmpty()) << calls.join(", ").toStdString();
        ASSERT_GT(dialogs.messages().size(), before);
        EXPECT_EQ(dialogs.messages().last().text, QStringLiteral("急停按下，不能加工！"));
    }
    calls.clear();
    p->shutterOff();
    p->fixedFireOff();
    EXPECT_EQ(calls, (QStringList{"switch 0 0", "scanner close"})) << "closing is never refused";
    MotionControlLink::plug(recorders);
    LaserLink::plug({});
    ScannerLink::plug({});
    MotionControlLink::plug({});
}

TEST(MotorPlatformSeams, CardAxesPositionsAndMoves)
{
    plugRecorders();
    CMotorParaManager::instance();
    MotorSettingParameter *motor = MotorSettingParameter::instance();
    motor->mccInit();
    EXPECT_EQ(calls, QStringList{QStringLiteral("axes %1").arg(motor->measurePrecisionX())});
    EXPECT_TRUE(motor->hardwareCheck());

    PlatformSettingParameter *platform = PlatformSettingParameter::instance();
    platform->setCurPlatNo(1);
    platform->setGetAbsPosType(0);
    platform->getLocPosAbs();
    EXPECT_EQ(platform->locPosAbsX(), 10.123);
    EXPECT_EQ(platform->locPosAbsY(), -2.5);
    platform->setCutRangeLeft(5.0);
    platform->updateProcArange();
    EXPECT_EQ(KDeviceConfig::instance()->cutRangeLeft(), 4.0); // less the relative zero
    calls.clear();
    platform->moveToAbs(3.5, 4.5);
    EXPECT_EQ(calls, QStringList{"move 3.5 4.5"});

    // Without the motion control no card answers and no position is taken.
    MotionControlLink::plug({});
    VarnokTest::ScriptedDialogs dialogs;
    EXPECT_FALSE(motor->hardwareCheck());
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().at(0).text, QStringLiteral("MCC连接已断开!电机初始化参数写入失败！"));
    platform->setLocPosAbsX(1.0);
    platform->getLocPosAbs();
    EXPECT_EQ(platform->locPosAbsX(), 1.0);
}
