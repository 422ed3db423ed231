// The direct laser layer's back-end: its device map, the device operations
// as pool tasks one at a time, and its set-up section.

#include "lasers/KLaserDevice.h"
#include "lasers/Laser_QCW150.h"
#include "motion/KMotionManager.h"
#include "settings/KUserSetting.h"
#include "tools/lasersim/LaserSimQcw150.h"
#include "tools/lasersim/LaserSimRunner.h"

#include "tests/support/VarnokTest.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QSignalSpy>
#include <QThread>
#include <QThreadPool>
#include <clocale>
#include <gtest/gtest.h>

namespace {

// Has to agree with the COM3 passed to connect and with the connect type 3 put into the settings.
constexpr int kCom = 3;

// Device operations run on the global thread pool, so a test must call this before it looks at
// their results. The ASSERT ends only this helper: after a hang the calling test is marked failed
// but goes on.
void waitForTasks()
{
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(int(kHangBoundMs)));
}

// The whole lines of hex text the laser received, in order; "?" for bytes
// that do not make whole lines.
QList<QByteArray> receivedLines(LaserSimRunner &sim)
{
    // Text that ends in a carriage return splits into its lines plus an empty last piece, which is
    // dropped below. A last piece that is not empty is a line cut short, and the added "?" makes
    // the comparison fail. No bytes at all give an empty list.
    QList<QByteArray> lines;
    for (const QByteArray &line : sim->received(kCom).split('\r'))
        lines.append(line);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    else
        lines.append("?");
    return lines;
}

} // namespace

TEST(KLaserDevice, StartsEmptyAndMakesOnlyKnownDevices)
{
    KLaserDevice device;
    EXPECT_EQ(device.deviceTypes(), QStringList{QStringLiteral("QCW150")});
    EXPECT_FALSE(device.device());
    EXPECT_FALSE(device.isConnect());
    EXPECT_EQ(device.freq(), 0.0);
    EXPECT_FALSE(device.isProcessing());

    const QSharedPointer<LaserInterFace> first = device.createDevice(QStringLiteral("QCW150"));
    ASSERT_TRUE(first);
    EXPECT_TRUE(first.dynamicCast<Laser_QCW150>());
    EXPECT_EQ(device.device(), first);
    // An unknown name yields null and leaves the current device in place. Upper and lower case
    // count as different.
    EXPECT_FALSE(device.createDevice(QStringLiteral("X")));
    EXPECT_FALSE(device.createDevice(QStringLiteral("qcw150")));
    EXPECT_EQ(device.device(), first);
    const QSharedPointer<LaserInterFace> second = device.createDevice(QStringLiteral("QCW150"));
    // The old device is still held by first, so its address cannot be reused and the inequality
    // proves a new object.
    EXPECT_NE(second, first);
    EXPECT_EQ(device.device(), second);
}

TEST(KLaserDevice, OperationsWithoutADeviceChangeNothing)
{
    KLaserDevice device;
    // Without a device this has no effect, whereas the gate value of the next line is kept.
    device.setIsConnect(true);
    device.setLaserGate(true);
    device.connect(QStringLiteral("COM3"));
    device.setGate();
    device.setFreq();
    device.setFpd();
    waitForTasks();
    EXPECT_FALSE(device.isConnect());
    EXPECT_TRUE(device.laserGate());
    EXPECT_FALSE(device.isProcessing());
}

TEST(KLaserDevice, TasksRunOneAtATimeOnTheDevice)
{
    LaserSimRunner sim;
    ASSERT_TRUE(sim.addLaser(kCom, std::make_unique<LaserSimQcw150>()));
    KLaserDevice device;
    device.createDevice(QStringLiteral("QCW150"));
    // Capture and spy must exist before connect, since the message and the signal arise while its
    // task runs.
    VarnokTest::MessageCapture log;
    QSignalSpy connected(&device, &KLaserDevice::isConnectChanged);
    device.connect(QStringLiteral("COM3"));
    waitForTasks();
    EXPECT_TRUE(device.isConnect());
    EXPECT_EQ(connected.count(), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("QCW150 连接成功 ")));

    // isProcessing holds while a slow gate answer is awaited.
    sim->setReplyDelay(kCom, 150);
    QSignalSpy processing(&device, &KLaserDevice::isProcessingChanged);
    // setLaserGate stores the value; setGate() starts the task that carries it to the laser.
    device.setLaserGate(true);
    device.setGate();
    QElapsedTimer clock;
    clock.start();
    // The task starts on another thread, so isProcessing may still be false here. Polling each
    // millisecond fits well into the 150 ms reply delay, and the clock ends the loop if the task
    // does not start.
    while (!device.isProcessing() && clock.elapsed() < kHangBoundMs)
        QThread::msleep(1);
    EXPECT_TRUE(device.isProcessing());
    waitForTasks();
    EXPECT_FALSE(device.isProcessing());
    // One change to true and one back to false.
    EXPECT_EQ(processing.count(), 2);
    EXPECT_TRUE(device.laserGate());
    sim->setReplyDelay(kCom, 0);

    // Two frequency tasks started together: two whole lines, one after the
    // other. The device hands only the frequency; duty and power are the driver's.
    sim->clearRecords(kCom);
    // With an argument setFreq stores the value; without one it starts a task. Duty and power get
    // values other than 0 so that handing them on would change the line.
    device.setFreq(20000);
    device.setDuty(50);
    device.setPower(30);
    device.setFreq();
    device.setFreq();
    waitForTasks();
    sim->waitForExchanges(kCom, 2, int(kHangBoundMs));
    // Duty and power are 0 in the expected frame, not the stored 50 and 30. The last character is
    // cut off because receivedLines drops the carriage return as well.
    const QByteArray line =
        Laser_QCW150::lineText(Laser_QCW150::frame(0x60, Laser_QCW150::parameterData(20000, 0, 0))).chopped(1);
    EXPECT_EQ(receivedLines(sim), (QList<QByteArray>{line, line}));

    // setFpd hands frequency, power and duty in that order.
    device.setPower(40);
    device.setDuty(60);
    device.setFpd();
    waitForTasks();
    // The two frequency exchanges still count, so setFpd makes the third.
    sim->waitForExchanges(kCom, 3, int(kHangBoundMs));
    sim->withResponder(kCom, [](LaserSimResponder &r) {
        // The cast holds because addLaser put a LaserSimQcw150 on this port. Power 40 and duty 60
        // differ, so a swap would show.
        auto &laser = static_cast<LaserSimQcw150 &>(r);
        EXPECT_EQ(laser.frequency, 20000);
        EXPECT_EQ(laser.power, 40);
        EXPECT_EQ(laser.duty, 60);
    });
}

TEST(KLaserDevice, InitialisationConnectsThePortOfTheSettings)
{
    LaserSimRunner sim;
    ASSERT_TRUE(sim.addLaser(kCom, std::make_unique<LaserSimQcw150>()));
    KLaserDevice device;
    KUserSetting *setting = KUserSetting::instance();
    // Type 1 has no device behind it, so initDevice fails and creates nothing; type 0 below gives
    // the QCW150.
    setting->setLaserDeviceType(1);
    EXPECT_FALSE(device.initDevice());
    EXPECT_FALSE(device.device());

    setting->setLaserDeviceType(0);
    // Connect type 3 becomes the port name COM3, which initDevice writes to the settings.
    // Connecting is a pool task, so isConnect is read only after the wait.
    setting->setConnectType(3);
    QSignalSpy info(setting, &KUserSetting::laserDeviceConnectInfoChanged);
    EXPECT_TRUE(device.initDevice());
    waitForTasks();
    EXPECT_EQ(setting->laserDeviceConnectInfo(), QStringLiteral("COM3"));
    EXPECT_EQ(info.count(), 1);
    EXPECT_TRUE(device.isConnect());
}

TEST(KLaserDevice, JsonCarriesFrequencyDutyAndPower)
{
    KLaserDevice device;
    QSignalSpy freq(&device, &KLaserDevice::freqChanged);
    QSignalSpy duty(&device, &KLaserDevice::dutyChanged);
    QSignalSpy power(&device, &KLaserDevice::powerChanged);
    device.fromJson(QJsonObject{{"freq", 20000}, {"duty", 0}, {"power", 30.5}});
    EXPECT_EQ(device.freq(), 20000.0);
    EXPECT_EQ(device.power(), 30.5);
    EXPECT_EQ(freq.count(), 1);
    EXPECT_EQ(duty.count(), 0) << "duty was 0 already";
    EXPECT_EQ(power.count(), 1);
    EXPECT_EQ(device.toJson(), (QJsonObject{{"freq", 20000}, {"duty", 0}, {"power", 30.5}}));

    // Absent keys and values that are not numbers keep what is there.
    device.fromJson(QJsonObject{{"freq", "fast"}, {"duty", QJsonValue()}, {"other", 1}});
    EXPECT_EQ(device.freq(), 20000.0);
    // Still the one signal from the first fromJson, as the text value was ignored.
    EXPECT_EQ(freq.count(), 1);
}

// The card is not connected here: the commands reach only its command log.
TEST(KLaserDevice, LaserOnAndOffSwitchTheCardPwm)
{
    // The German locale writes a decimal comma while the expected commands have points, so number
    // formatting that follows the C locale would fail here.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "de_DE.UTF-8 is not installed (tools/install-deps generates it)";
    KMotionManager *motion = KMotionManager::instance();
    ASSERT_FALSE(motion->client().isConnected());
    KLaserDevice device;
    device.setPower(30);
    device.setFreq(20000);
    device.setDuty(50);
    QSignalSpy on(&device, &KLaserDevice::isLaserOnChanged);
    device.laserOn();
    EXPECT_TRUE(device.isLaserOn());
    device.laserOff();
    EXPECT_FALSE(device.isLaserOn());
    EXPECT_EQ(on.count(), 2);
    // Restored before the ASSERT on the file, which would leave the test at once with the German
    // locale still set.
    std::setlocale(LC_NUMERIC, "C");
    QFile log(QStringLiteral("cmd.txt"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The whole log is compared, so a command written to it earlier would fail the test. Switching
    // on sends the power, the mode, then frequency and duty with two decimals, and opens the PWM
    // last; switching off sets the power to 0 before it closes.
    EXPECT_EQ(log.readAll().toStdString(), std::string("#3d30.000000\r\nSPWM MODE\r\nSPWM20000.00,50.00\r\nSPWM OPEN\r\n"
                                                       "#3d0\r\nSPWM CLOSE\r\n"));
}
