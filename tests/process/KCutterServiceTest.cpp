// The cutter's machine services against the card simulator: tower lamps and
// the buzzer, alarms, pause, platform and head selection, laser requests.

#include "CutterFixture.h"
#include "ProcessTestSupport.h"
#include "VarnokTest.h"

#include "lasers/CLaserHolder.h"
#include "lasers/LASER_PHONY.h"
#include "machineparams/CameraSettingParameter.h"
#include "machineparams/GalvoSettingParameter.h"
#include "machineparams/PlatformSettingParameter.h"
#include "settings/KDeviceConfig.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <thread>

namespace {

// Bits of the output word read with gpOut(1). A write carries the whole word, so lamps and buzzer
// appear combined: red with buzzer is 1 + 8 = 9.
constexpr int red = 1 << 0;
constexpr int yellow = 1 << 1;
constexpr int green = 1 << 2;
constexpr int buzzer = 1 << 3;

} // namespace

class CutterService : public CutterFixture
{
};

TEST_F(CutterService, SignalAlarmLightsRedAndBeepsUntilTheBoxIsClosed)
{
    // Green and yellow are lit beforehand so that switching them off leaves a visible trace in the
    // writes.
    sim->setGpOut(1, quint16(green | yellow));
    sim->clearLog();
    QSignalSpy started(&cutter, &KCutter::startTimer);
    QSignalSpy stopped(&cutter, &KCutter::stopTimer);
    QList<KInteraction::MessageRequest> boxes;
    QList<int> writesAtBox;
    int startsAtBox = -1, stopsAtBox = -1;
    // signalAlarm returns only after the box is closed and the lamps are set back, so the state
    // with the box open can only be taken inside this handler. Returning Ok closes the box.
    const auto previous = KInteraction::setMessageHandler([&](const KInteraction::MessageRequest &r) {
        boxes << r;
        writesAtBox = outputWrites();
        startsAtBox = started.count();
        stopsAtBox = stopped.count();
        return QMessageBox::Ok;
    });
    cutter.signalAlarm(true, true, QStringLiteral("x"));
    // The earlier handler goes back before any assertion can leave the test, because this one
    // refers to local variables.
    KInteraction::setMessageHandler(previous);

    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, QStringLiteral("x"));
    EXPECT_TRUE(boxes[0].title.isEmpty());
    EXPECT_EQ(boxes[0].icon, QMessageBox::Warning);
    // Red on, green off, yellow off while the box is open, the beep started.
    EXPECT_EQ(writesAtBox, (QList<int>{red | green | yellow, red | yellow, red}));
    EXPECT_EQ(startsAtBox, 1);
    EXPECT_EQ(stopsAtBox, 0);
    // Closed: red off, green off, yellow on, buzzer off, beep stopped.
    EXPECT_EQ(outputWrites().mid(3), (QList<int>{0, 0, yellow, yellow, yellow}));
    EXPECT_EQ(sim->gpOut(1), yellow);
    EXPECT_EQ(stopped.count(), 1);
}

TEST_F(CutterService, BeepTogglesTheBuzzerOnTheGuiThreadUntilStopped)
{
    // A worker asks for the beep: the timer runs on this (GUI) thread.
    std::thread worker([this] { cutter.signalAlarm(true, false, QString()); });
    worker.join();
    EXPECT_EQ(sim->gpOut(1) & (red | green | yellow), red);
    QElapsedTimer t;
    t.start();
    bool sawOn = false, sawOffAfterOn = false;
    while (!sawOffAfterOn && t.elapsed() < kHangBoundMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        const bool on = sim->gpOut(1) & buzzer;
        // Taken before sawOn is updated, so the buzzer must have been on in an earlier round and
        // be off now. The silence before the first beep does not count.
        sawOffAfterOn = sawOn && !on;
        sawOn = sawOn || on;
    }
    EXPECT_TRUE(sawOffAfterOn) << "the buzzer sounds and pauses";

    cutter.timeBeep(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(sim->gpOut(1) & buzzer, 0);
    sim->clearLog();
    t.restart();
    // Events keep running through this time, so a timer that was still alive could tick and would
    // leave a write in the log.
    while (t.elapsed() < 1200)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(outputWrites().isEmpty()) << "no tick after the beep stopped";
}

TEST_F(CutterService, AlarmPulsesRedAndBuzzerOrTheBuzzerAlone)
{
    // The durations are measured, so the waits have to run in real time.
    KWait::setTimeScale(1.0);
    QElapsedTimer t;
    t.start();
    // Negative times count by their size: -200 is 200 ms of sound and -300 is 300 ms of rest. Two
    // pulses last 2 * (200 + 300) = 1000 ms, and the bound of 980 leaves room for timer tolerance.
    cutter.alarm(TAlarmType(1), -200, 2, -300);
    const qint64 twoPulses = t.elapsed();
    // Red on, buzzer on, 200 ms, red off, buzzer off, 300 ms; twice.
    EXPECT_EQ(outputWrites(), (QList<int>{red, red | buzzer, buzzer, 0, red, red | buzzer, buzzer, 0}));
    EXPECT_GE(twoPulses, 980);
    EXPECT_LT(twoPulses, kHangBoundMs);

    sim->clearLog();
    t.restart();
    cutter.alarm(AlarmBuzzerOnly);
    EXPECT_EQ(outputWrites(), (QList<int>{buzzer, 0}));
    EXPECT_GE(t.elapsed(), 1480) << "1000 ms of sound, then 500 ms";

    sim->clearLog();
    t.restart();
    // A count of zero or below gives no pulse: nothing is sent and none of the 1000 ms is waited.
    cutter.alarm(AlarmLampAndBuzzer, 1000, 0);
    cutter.alarm(AlarmLampAndBuzzer, 1000, -3, 1000);
    EXPECT_LT(t.elapsed(), 500);
    EXPECT_TRUE(requests().isEmpty());
}

TEST_F(CutterService, PauseIsSentToTheCardOnlyInTheCardDrivenModes)
{
    for (int mode = 0; mode <= 3; ++mode) {
        cutter.setProcessMode(mode);
        // In modes 2 and 3 the card is told, with RE for the pause and R for the resume. In modes
        // 0 and 1 the cutter only keeps the state itself, so no request may appear.
        const bool card = mode >= 2;
        sim->clearLog();
        cutter.setPause(true);
        EXPECT_TRUE(cutter.isPaused()) << mode;
        EXPECT_EQ(requests(), card ? QList<QByteArray>{"RE"} : QList<QByteArray>{}) << mode;
        sim->clearLog();
        cutter.setPause(false);
        EXPECT_FALSE(cutter.isPaused()) << mode;
        EXPECT_EQ(requests(), card ? QList<QByteArray>{"R"} : QList<QByteArray>{}) << mode;
    }
}

TEST_F(CutterService, WaitWhilePausedReturnsOnceResumed)
{
    KWait::setTimeScale(1.0);
    cutter.setPause(true);
    std::thread resume([this] {
        QThread::msleep(100);
        cutter.setPause(false);
    });
    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(cutter.waitWhilePaused());
    resume.join();
    // The clock starts after the resuming thread, which may already have slept a little of its 100
    // ms, hence the bound of 90.
    EXPECT_GE(t.elapsed(), 90);
    EXPECT_FALSE(cutter.isPaused());
}

TEST_F(CutterService, SwitchPlatformSetsEveryPlaceByMachineMode)
{
    struct Case
    {
        int mode;
        int number;
        bool show;
        int platform;
        int scanner;
    };
    // Number 2 selects platform 2 and every other number here, 3 and -7 included, platform 1. The
    // scanner follows the platform in modes 2 and 4 and stays at 1 in modes 1 and 3.
    const Case cases[] = {
        {0, 3, true, 1, 1}, {2, 3, true, 1, 1}, {2, 2, false, 2, 2}, {4, 2, false, 2, 2},
        {1, 2, false, 2, 1}, {3, 2, true, 2, 1}, {4, 1, false, 1, 1}, {0, -7, false, 1, 1},
    };
    GalvoSettingParameter *galvo = GalvoSettingParameter::instance();
    CameraSettingParameter *camera = CameraSettingParameter::instance();
    PlatformSettingParameter *plat = PlatformSettingParameter::instance();
    // Different left edges for the two platforms show from the resulting range which platform it
    // was computed for.
    plat->setCutRangeLeft(100.0);
    plat->setCutRangeLeft2(200.0);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " number " << c.number);
        hw->setAxisCtrlMode(c.mode);
        // Everything points elsewhere first.
        const int other = c.platform == 1 ? 2 : 1;
        // Starting from the other platform, and from scanner 3 which no case expects, makes every
        // switch a real change, so each signal must come exactly once. The spies are created after
        // this, so they do not count the preparation.
        cutter.switchPlatform(other);
        galvo->setScannerNo(3);
        plat->setUpdateProceArange(true);
        QSignalSpy scannerSpy(galvo, &GalvoSettingParameter::scannerNoChanged);
        QSignalSpy cameraSpy(camera, &CameraSettingParameter::curPlatNoChanged);
        QSignalSpy platSpy(plat, &PlatformSettingParameter::curPlatNoChanged);
        QSignalSpy managerSpy(manager, &CMotionControlManager::curPlatNoChanged);
        QSignalSpy rangeFlagSpy(plat, &PlatformSettingParameter::updateProceArangeChanged);
        QSignalSpy switched(&cutter, &KCutter::switchPlat);
        VarnokTest::MessageCapture log;

        cutter.switchPlatform(c.number, c.show);
        EXPECT_EQ(cutter.getCurPlatNo(), c.platform);
        EXPECT_EQ(camera->curPlatNo(), c.platform);
        EXPECT_EQ(plat->curPlatNo(), c.platform);
        EXPECT_EQ(manager->curPlatNo(), c.platform);
        EXPECT_EQ(galvo->scannerNo(), c.scanner);
        EXPECT_EQ(scannerSpy.count(), 1);
        EXPECT_EQ(cameraSpy.count(), 1);
        EXPECT_EQ(platSpy.count(), 1);
        EXPECT_EQ(managerSpy.count(), 1);
        EXPECT_FALSE(plat->updateProceArange());
        EXPECT_EQ(rangeFlagSpy.count(), 1);
        // The flag was cleared before the range was recomputed: no range log.
        EXPECT_FALSE(log.contains(QStringLiteral("修改加工范围")));
        // The range is kept relative to the manager's zero, so its x is taken off the platform's
        // own edge.
        EXPECT_EQ(KDeviceConfig::instance()->cutRangeLeft(),
                  (c.platform == 1 ? 100.0 : 200.0) - manager->getRelZero().x());
        // The log line and the switchPlat signal carry the number that was asked for, not the
        // platform chosen: asking for 3 selects platform 1 but reports 3.
        const QString line = QStringLiteral("切换到平台%1").arg(c.number);
        EXPECT_EQ(log.contains(line), c.show);
        if (c.show) {
            for (const VarnokTest::LoggedMessage &m : log.messages()) {
                if (m.text == line) {
                    EXPECT_EQ(m.type, QtInfoMsg);
                }
            }
        }
        ASSERT_EQ(switched.count(), 1);
        EXPECT_EQ(switched[0][0].toInt(), c.number);

        // The same platform again: no setting changes.
        cutter.switchPlatform(c.number);
        EXPECT_EQ(cameraSpy.count(), 1);
        EXPECT_EQ(platSpy.count(), 1);
        EXPECT_EQ(managerSpy.count(), 1);
        EXPECT_EQ(scannerSpy.count(), 1);
        // The switch itself is announced again although no setting changed, so listeners hear of
        // each request.
        EXPECT_EQ(switched.count(), 2);
    }
}

TEST_F(CutterService, HeadAndMarkLocatingPlatformTakeOneOrTwo)
{
    // Pairs of the number asked for and the number taken: 2 stays 2, anything else becomes 1.
    const int numbers[][2] = {{2, 2}, {1, 1}, {5, 1}, {0, 1}, {-2, 1}};
    for (const auto &n : numbers) {
        cutter.switchCutHead(n[0]);
        EXPECT_EQ(cutter.getCurCutHeadNo(), n[1]) << n[0];
        cutter.switchMarkLocPlatform(n[0]);
        EXPECT_EQ(cutter.getCurMarkLocPlatNo(), n[1]) << n[0];
    }
}

TEST_F(CutterService, InitWiresTimeoutsAndLaserRequestsOnceAndResetsSelections)
{
    // All three selections are moved away from 1 first, as otherwise the reset by init could not
    // be seen.
    cutter.switchCutHead(2);
    cutter.switchMarkLocPlatform(2);
    cutter.switchPlatform(2);
    cutter.init();
    cutter.init();
    EXPECT_EQ(cutter.getCurCutHeadNo(), 1);
    EXPECT_EQ(cutter.getCurPlatNo(), 1);
    EXPECT_EQ(cutter.getCurMarkLocPlatNo(), 1);

    EXPECT_FALSE(cutter.stopRequested());
    emit cutter.inPlaceTimeout();
    EXPECT_TRUE(cutter.stopRequested());
    // The stop flag of the first cutter is already set, so a fresh one is needed to see that
    // fly2DHitsLimit sets it too.
    KCutter other;
    other.init();
    EXPECT_FALSE(other.stopRequested());
    emit other.fly2DHitsLimit();
    EXPECT_TRUE(other.stopRequested());

    CLaserHolder *holder = CLaserHolder::instance();
    auto *first = new LASER_PHONY;
    holder->laser1 = first;
    ASSERT_EQ(holder->laser2, nullptr);
    // From a worker: carried out on this thread once its events run.
    std::thread worker([this] { emit cutter.setPowerFreq(42.0, 30000, 0); });
    worker.join();
    EXPECT_EQ(first->frequency(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(first->power(), 42);
    EXPECT_EQ(first->frequency(), 30000);

    // An empty slot or another number calls nothing.
    emit cutter.setPowerFreq(10.0, 1000, 1);
    emit cutter.setPowerFreq(10.0, 1000, 2);
    emit cutter.setPowerFreq(10.0, 1000, -1);
    QCoreApplication::processEvents();
    // The laser still has its 42 and 30000. A request that reached it by mistake would have left
    // 10 and 1000.
    EXPECT_EQ(first->power(), 42);
    EXPECT_EQ(first->frequency(), 30000);
    // The holder is one shared object, so its lasers are released here and not left for the next
    // test.
    holder->releaseLasers();
}

TEST_F(CutterService, PropertiesSignalOnlyOnChange)
{
    QSignalSpy rom(&cutter, &KCutter::romChanged);
    QSignalSpy contour(&cutter, &KCutter::isContourCutChanged);
    QSignalSpy mark(&cutter, &KCutter::markListChanged);
    // Each property is set twice to the same value. The second write must be silent, so every spy
    // ends at one signal.
    cutter.setProperty("rom", QStringLiteral("A"));
    cutter.setProperty("rom", QStringLiteral("A"));
    cutter.setProperty("isContourCut", true);
    cutter.setProperty("isContourCut", true);
    cutter.setProperty("markList", QPointF(1, 2));
    cutter.setProperty("markList", QPointF(1, 2));
    EXPECT_EQ(rom.count(), 1);
    EXPECT_EQ(contour.count(), 1);
    EXPECT_EQ(mark.count(), 1);
    EXPECT_EQ(cutter.property("rom").toString(), QStringLiteral("A"));
    EXPECT_TRUE(cutter.isContourCut());
    EXPECT_EQ(cutter.markList(), QPointF(1, 2));
}

TEST_F(CutterService, StartCutRunsTheThreadAndReportsItsEnd)
{
    QSignalSpy finished(&cutter, &KCutter::finishedCut);
    cutter.startCut();
    ASSERT_TRUE(finished.wait(kHangBoundMs));
    // The end signal is sent from within the run, so the thread may still be finishing when it
    // arrives. isCutting is asked only after the thread has ended.
    EXPECT_TRUE(cutter.wait(kHangBoundMs));
    EXPECT_FALSE(cutter.isCutting());
    // Pollers see a finished cutter as stopped; nothing was cut, which is
    // not a completed run.
    EXPECT_TRUE(cutter.stopRequested());
    EXPECT_EQ(finished[0][0].toInt(), KCutter::RunFailed);
    // Releasing a cutter whose thread has already ended must return as well, with no run left to
    // stop.
    cutter.release();
}
