// The input watcher: its poll loop over the simulated card's input word, the
// motor status check and the handlers of its events.

#include "HomingFixture.h"

#include "documents/KDocumentManager.h"
#include "entities/KEntityCircle.h"
#include "layers/CArrayProcess.h"
#include "machineparams/CGlobalParameter.h"
#include "machineparams/MotorSettingParameter.h"
#include "motion/CInputCheckCallback.h"
#include "motion/HIMCCBase.h"
#include "process/CProcessAction.h"
#include "process/CutTest.h"

#include <QMutex>
#include <QSignalSpy>
#include <atomic>
#include <memory>

namespace {

// Every signal of a watcher as "name(w)" (driveReset with its port), in order.
class SignalLog
{
public:
    explicit SignalLog(CInputCheckCallback *w)
    {
        auto add = [this](const QString &text) {
            QMutexLocker lock(&m_mutex);
            m_entries << text;
        };
        auto one = [&](void (CInputCheckCallback::*signal)(int), const char *name) {
            QObject::connect(w, signal, w, [add, name](int v) { add(QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(v)); },
                             Qt::DirectConnection);
        };
        one(&CInputCheckCallback::startProcess, "start");
        one(&CInputCheckCallback::stop, "stop");
        one(&CInputCheckCallback::safeDoor, "door");
        one(&CInputCheckCallback::emergencyStop, "estop");
        one(&CInputCheckCallback::laserAlarm, "laser");
        one(&CInputCheckCallback::waterAlarm, "water");
        one(&CInputCheckCallback::safeOpticalgratin, "curtain");
        one(&CInputCheckCallback::airPressAlarm, "air");
        one(&CInputCheckCallback::plcAlarm, "plc");
        one(&CInputCheckCallback::manualMaterialPull, "pull");
        QObject::connect(w, &CInputCheckCallback::driveReset, w,
                         [add](int v, int port) { add(QStringLiteral("reset(%1,%2)").arg(v).arg(port)); },
                         Qt::DirectConnection);
        QObject::connect(w, &CInputCheckCallback::motorStatusAlarm, w,
                         [add](int v, const QStringList &texts) {
                             add(QStringLiteral("motor(%1,%2)").arg(v).arg(texts.join(QLatin1Char('|'))));
                         },
                         Qt::DirectConnection);
    }
    QStringList entries() const
    {
        QMutexLocker lock(&m_mutex);
        return m_entries;
    }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_entries.clear();
    }

private:
    mutable QMutex m_mutex;
    QStringList m_entries;
};

QList<int> unassigned(int n)
{
    return QVector<int>(n, -1).toList();
}

} // namespace

class InputWatcher : public HomingFixture
{
protected:
    void SetUp() override
    {
        HomingFixture::SetUp();
        inputs = unassigned(31);
        levels = QVector<int>(31, 1).toList();
        outputs = unassigned(21);
    }
    void TearDown() override
    {
        if (watcher) {
            EXPECT_TRUE(watcher->stopWatching());
        }
        HomingFixture::TearDown();
    }
    // The IO map, the manager, and the watcher: its loop alone (signals only)
    // or with its handlers connected (init).
    void start(bool handlers = false)
    {
        hw->setGpioInput(inputs);
        hw->setGpioInputlevel(levels);
        hw->setGpioOutput(outputs);
        startManager(hw->axisCtrlMode());
        if (beforeWatcher)
            beforeWatcher();
        // The motors' states are known before the watcher looks at them.
        ASSERT_TRUE(waitFor([this] { return manager->motorState().value(0) != 0; }));
        watcher = std::make_unique<CInputCheckCallback>();
        log = std::make_unique<SignalLog>(watcher.get());
        if (handlers)
            CInputCheckCallback::init(watcher.get());
        else
            watcher->start();
        // Its first cycle (the motor check asks I102) comes after the snapshot.
        ASSERT_TRUE(waitFor([this] { return requests().contains("I102"); }));
    }
    void setInput(int port, bool high)
    {
        quint16 word = sim->gpIn(1);
        word = high ? quint16(word | (1u << port)) : quint16(word & ~(1u << port));
        sim->setGpIn(1, word);
    }
    // Long enough for several cycles of the watcher.
    static void cycles() { QThread::msleep(120); }
    bool waitEntries(int n) { return waitFor([&] { return log->entries().size() >= n; }); }
    bool waitRequest(const QByteArray &r) { return waitFor([&] { return requests().contains(r); }); }

    QList<int> inputs, levels, outputs;
    std::function<void()> beforeWatcher; // card set up, watcher not yet started
    std::unique_ptr<CInputCheckCallback> watcher;
    std::unique_ptr<SignalLog> log;
    VarnokTest::ScriptedDialogs boxes;
};

TEST_F(InputWatcher, EdgesOfTheWatchedFunctions)
{
    const struct
    {
        int function;
        const char *on;
        const char *off; // empty: nothing on deactivation
    } cases[] = {
        {0, "start(0)", ""},           {1, "stop(0)", ""},         {3, "door(0)", "door(1)"},
        {4, "estop(0)", "estop(1)"},   {7, "laser(0)", "laser(1)"}, {9, "water(0)", "water(1)"},
        {2, "curtain(0)", "curtain(1)"}, {10, "air(0)", "air(1)"}, {28, "reset(0,8)", "reset(1,8)"},
        {27, "pull(0)", "pull(1)"},
    };
    for (int i = 0; i < 10; ++i)
        inputs[cases[i].function] = i == 8 ? 8 : i;
    start();
    cycles();
    EXPECT_TRUE(log->entries().isEmpty());
    for (int i = 0; i < 10; ++i) {
        const int port = inputs[cases[i].function];
        log->clear();
        setInput(port, true);
        ASSERT_TRUE(waitEntries(1)) << cases[i].on;
        setInput(port, false);
        cycles();
        QStringList expected{QString::fromLatin1(cases[i].on)};
        if (*cases[i].off)
            expected << QString::fromLatin1(cases[i].off);
        EXPECT_EQ(log->entries(), expected) << cases[i].on;
    }
}

TEST_F(InputWatcher, PolarityPortsAndSharedPorts)
{
    inputs[0] = 0;
    levels[0] = 0; // start: active on a low input
    inputs[3] = 2; // door and emergency stop on one port: the door is polled first
    inputs[4] = 2;
    inputs[7] = 20; // beyond the 16-bit word: reads 0, active with polarity 0
    levels[7] = 0;
    inputs[9] = 3; // active already at the snapshot: no edge
    levels[9] = 0;
    inputs[10] = 300; // no port: ignored
    start();
    ASSERT_TRUE(waitEntries(1));
    cycles();
    EXPECT_EQ(log->entries(), QStringList{QStringLiteral("laser(0)")});

    log->clear();
    setInput(0, true); // start released (inactive)
    setInput(2, true);
    cycles();
    setInput(0, false); // pressed
    ASSERT_TRUE(waitEntries(2));
    cycles();
    EXPECT_EQ(log->entries(), (QStringList{QStringLiteral("door(0)"), QStringLiteral("start(0)")}));
}

TEST_F(InputWatcher, ASharedPortThatChangesBetweenTwoReadsStillGoesToTheFirstFunction)
{
    inputs[0] = 0;
    inputs[3] = 2; // door and emergency stop on one port
    inputs[4] = 2;
    // The port flips right after the k-th input read from now: for some k,
    // between the door's read and the one the emergency stop would make.
    // Shared with the handler: the watcher reads on until the fixture stops it.
    const auto countdown = std::make_shared<std::atomic<int>>(0);
    sim->setHandler("M69", [countdown](CardSimEngine &engine, const QByteArray &, CardSimSession &) {
        const quint16 word = engine.gpIn(1);
        if (countdown->fetch_sub(1) == 1)
            engine.setGpIn(1, quint16(word ^ (1u << 2)));
        return CardSimReply::text(QByteArray::number(word));
    });
    start();
    cycles();
    for (int k = 1; k <= 6; ++k) {
        log->clear();
        *countdown = k;
        ASSERT_TRUE(waitEntries(1)) << "flip after read " << k;
        cycles();
        EXPECT_EQ(log->entries(), QStringList{k % 2 ? QStringLiteral("door(0)") : QStringLiteral("door(1)")})
            << "flip after read " << k;
    }
}

TEST_F(InputWatcher, AdsorptionDrivesTheVacuumOutput)
{
    inputs[6] = 10;
    outputs[4] = 5;
    start();
    setInput(10, true);
    ASSERT_TRUE(waitFor([this] { return sim->gpOut(1) & (1 << 5); }));
    setInput(10, false);
    ASSERT_TRUE(waitFor([this] { return !(sim->gpOut(1) & (1 << 5)); }));
    EXPECT_TRUE(log->entries().isEmpty());
}

TEST_F(InputWatcher, AdsorptionWithoutVacuumOutputSwitchesNothing)
{
    inputs[6] = 10;
    start();
    setInput(10, true);
    cycles();
    setInput(10, false);
    cycles();
    for (const QByteArray &r : requests())
        EXPECT_FALSE(r.startsWith("M39=")) << r.constData();
}

TEST_F(InputWatcher, MotorAlarmOncePerEpisode)
{
    for (int n = 1; n <= 8; ++n)
        sim->setIVariable(n * 100 + 2, 1); // loops closed by their mode variable
    start();
    cycles();
    EXPECT_TRUE(log->entries().isEmpty());

    manager->card()->SendCommand(QStringLiteral("#3k"));
    ASSERT_TRUE(waitEntries(1));
    EXPECT_EQ(log->entries().first(), QStringLiteral("motor(0,3轴掉使能，请检查电机)"));
    manager->card()->SendCommand(QStringLiteral("#2k"));
    cycles();
    EXPECT_EQ(log->entries().size(), 1);

    manager->card()->SendCommand(QStringLiteral("#2J/"));
    manager->card()->SendCommand(QStringLiteral("#3J/"));
    cycles();
    manager->card()->SendCommand(QStringLiteral("#1k"));
    ASSERT_TRUE(waitEntries(2));
    EXPECT_EQ(log->entries().at(1), QStringLiteral("motor(0,1轴掉使能，请检查电机)"));
}

struct MotorCheckCase
{
    const char *name;
    int mode;
    bool ccd, z, z2, w;
    QList<int> axes; // whose enable-lost text is reported
};

void PrintTo(const MotorCheckCase &c, std::ostream *os)
{
    *os << c.name;
}

class InputWatcherAxes : public InputWatcher, public ::testing::WithParamInterface<MotorCheckCase>
{
};

TEST_P(InputWatcherAxes, ExaminesTheAxesOfTheMachine)
{
    const MotorCheckCase &c = GetParam();
    hw->setAxisCtrlMode(c.mode);
    hw->setHaveCCDAxis(c.ccd);
    hw->setHaveAxisZ(c.z);
    hw->setHaveAxisZ2(c.z2);
    hw->setHaveAxisW(c.w);
    for (int n = 1; n <= 8; ++n)
        sim->setIVariable(n * 100 + 2, 1);
    // Every motor off before the first cycle, so it reports them all.
    beforeWatcher = [this] {
        for (int n = 1; n <= 8; ++n)
            manager->card()->SendCommand(QStringLiteral("#%1k").arg(n));
        waitFor([this] { return manager->motorState().value(7) == 16; });
    };
    start();
    ASSERT_TRUE(waitEntries(1));
    QStringList texts;
    for (int axis : c.axes)
        texts << QStringLiteral("%1轴掉使能，请检查电机").arg(axis);
    EXPECT_EQ(log->entries().first(), QStringLiteral("motor(0,%1)").arg(texts.join(QLatin1Char('|'))));
}

INSTANTIATE_TEST_SUITE_P(
    Table, InputWatcherAxes,
    ::testing::Values(MotorCheckCase{"ModeZero", 0, false, true, true, true, {1, 2, 3}},
                      MotorCheckCase{"ModeZeroWithoutZ", 0, false, false, true, true, {1, 2}},
                      MotorCheckCase{"CameraAxis", 1, true, true, true, true, {1, 2, 3, 4, 7, 8}},
                      MotorCheckCase{"CameraAxisWithoutZ2", 3, true, true, false, false, {1, 2, 3, 8}},
                      MotorCheckCase{"ModeOneWithoutW", 1, false, true, true, false, {1, 2, 3, 4}},
                      MotorCheckCase{"OtherModeWithoutW", 3, false, true, true, false, {1, 2, 3}},
                      MotorCheckCase{"OtherModeWithW", 3, false, true, true, true, {1, 2, 3, 4}}),
    [](const ::testing::TestParamInfo<MotorCheckCase> &info) { return std::string(info.param.name); });

TEST_F(InputWatcher, OpenLoopAndTheGantrysDriveAlarm)
{
    MotorSettingParameter::instance()->setDragonDoorDoubleDriver(true);
    CGlobalParameter::instance()->setCheckDriverAlarm(true);
    sim->setIVariable(102, 1);
    sim->setIVariable(202, 1);
    sim->setIVariable(217, 6);
    start();
    cycles();
    EXPECT_TRUE(log->entries().isEmpty()); // "0.0000" but the loop closed: no text

    sim->setMotorStatusBits(6, 0x400, true);
    ASSERT_TRUE(waitEntries(1));
    EXPECT_EQ(log->entries().first(), QStringLiteral("motor(0,6轴驱动器报警，请检查电机)"));
    sim->setMotorStatusBits(6, 0x400, false);
    cycles();
    manager->card()->SendCommand(QStringLiteral("#3k"));
    ASSERT_TRUE(waitEntries(2));
    EXPECT_EQ(log->entries().at(1), QStringLiteral("motor(0,3轴开环，请检查电机|3轴掉使能，请检查电机)"));
}

TEST_F(InputWatcher, StopRequestEndsTheLoop)
{
    start();
    cycles();
    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(watcher->stopWatching());
    EXPECT_LT(t.elapsed(), kHangBoundMs);
    EXPECT_FALSE(watcher->isRunning());
}

TEST_F(InputWatcher, CardThatAnswersLateIsWatchedOnceItDoes)
{
    qputenv("VARNOK_MCC_RECV_TIMEOUT_MS", "40");
    KWait::setTimeScale(0.05);
    inputs[1] = 4;
    hw->setGpioInput(inputs);
    startManager(0);
    CardSimFault silent;
    silent.kind = CardSimFault::Silence;
    silent.match = "ver";
    silent.times = 3;
    sim->addFault(silent);
    VarnokTest::MessageCapture messages;
    watcher = std::make_unique<CInputCheckCallback>();
    log = std::make_unique<SignalLog>(watcher.get());
    watcher->start();
    ASSERT_TRUE(waitFor([this] { return requests().count("ver") >= 4; }));
    cycles();
    setInput(4, true);
    ASSERT_TRUE(waitEntries(1));
    EXPECT_EQ(log->entries().first(), QStringLiteral("stop(0)"));
    EXPECT_EQ(messages.count(QStringLiteral("输入监控：板卡未响应，等待连接")), 1);
}

// --- handlers ---------------------------------------------------------------

class InputHandlers : public InputWatcher
{
protected:
    void SetUp() override
    {
        InputWatcher::SetUp();
        outputs[0] = 12; // red
        outputs[1] = 13; // yellow
        outputs[2] = 14; // green
        outputs[3] = 15; // buzzer
        global->setHaveEmergencyStop(true);
        global->setSafetyDoorCheck(true);
        global->setOpticalGrating(true);
    }
    // A job runs (as process control shows it).
    void jobRuns() { process->setStartBtn(false); }
    QStringList boxTexts() const
    {
        QStringList texts;
        for (const auto &m : boxes.messages())
            texts << m.text;
        return texts;
    }
    // Presses (or releases) the input and lets its handler run here.
    void drive(int port, bool high)
    {
        const int before = log->entries().size();
        setInput(port, high);
        ASSERT_TRUE(waitEntries(before + 1));
        QCoreApplication::processEvents();
    }

    CGlobalParameter *global = CGlobalParameter::instance();
    CProcessAction *process = CProcessAction::instance();
    CArrayProcess *array = CArrayProcess::instance();
};

TEST_F(InputHandlers, EmergencyStopTurnsTheControlsOffBeforeItsBox)
{
    inputs[4] = 3;
    inputs[0] = 0;
    start(true);
    QSignalSpy started(process, &CProcessAction::startTotalTime);
    VarnokTest::MessageCapture messages;
    bool controlsAtBox = true;
    const KInteraction::MessageHandler scripted = KInteraction::setMessageHandler([&](const KInteraction::MessageRequest &r) {
        if (r.text == QStringLiteral("急停按下，请处理")) {
            controlsAtBox = process->startBtn() || process->enableProcessBtnCtrl() || process->emergencyStopCtrl()
                            || process->enableMarkLocateBtnCtrl() || array->startBtn() || array->enableMainBtnCtrl();
            // The start input pressed while the box shows.
            setInput(0, true);
            waitFor([&] { return messages.contains(QStringLiteral("按钮按下开始")); });
        }
        return QMessageBox::Ok;
    });

    drive(3, true);
    ASSERT_TRUE(waitFor([&] { return messages.contains(QStringLiteral("按钮按下开始")); }));
    KInteraction::setMessageHandler(scripted);
    for (int n = 1; n <= 8; ++n)
        EXPECT_TRUE(requests().contains("#" + QByteArray::number(n) + "k")) << n;
    EXPECT_FALSE(controlsAtBox);
    EXPECT_EQ(started.count(), 0);
    EXPECT_TRUE(messages.contains(QStringLiteral("急停按钮按下")));

    sim->clearLog();
    drive(3, false);
    EXPECT_TRUE(requests().contains("a"));
    EXPECT_TRUE(process->startBtn() && process->enableProcessBtnCtrl() && process->emergencyStopCtrl()
                && process->enableMarkLocateBtnCtrl() && array->startBtn() && array->enableMainBtnCtrl());
}

TEST_F(InputHandlers, EmergencyStopSwitchedOffDoesNothing)
{
    global->setHaveEmergencyStop(false);
    inputs[4] = 3;
    start(true);
    drive(3, true);
    drive(3, false);
    for (const QByteArray &r : requests())
        EXPECT_FALSE(r.endsWith("k") || r == "a") << r.constData();
    EXPECT_TRUE(process->startBtn());
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join(QLatin1Char(',')).toStdString();
}

class InputDriveReset : public InputHandlers, public ::testing::WithParamInterface<int>
{
};

TEST_P(InputDriveReset, PulsesTheDrivesByThePolarity)
{
    const int level = GetParam();
    inputs[28] = 8;
    levels[28] = level;
    start(true);
    if (level == 0)
        drive(8, true); // released first: active is low
    VarnokTest::MessageCapture messages;
    sim->clearLog();
    drive(8, level == 1);
    ASSERT_TRUE(waitFor([&] { return messages.contains(QStringLiteral("驱动器复位，清除报警")); }));
    QList<QByteArray> pulses;
    for (const QByteArray &r : requests())
        if (r.startsWith('#') && r.contains('R'))
            pulses << r;
    QList<QByteArray> expected;
    for (const char *state : {level ? "R0" : "R1", level ? "R1" : "R0"})
        for (int n = 1; n <= 8; ++n)
            expected << "#" + QByteArray::number(n) + state;
    EXPECT_EQ(pulses, expected);
}

INSTANTIATE_TEST_SUITE_P(Polarity, InputDriveReset, ::testing::Values(1, 0));

TEST_F(InputHandlers, LightCurtain)
{
    inputs[2] = 6;
    start(true);

    // Idle, no motor moving: nothing.
    drive(6, true);
    drive(6, false);
    EXPECT_FALSE(requests().contains("a"));
    EXPECT_TRUE(boxes.messages().isEmpty());

    // A motor moving outside a job: the motion is aborted, nothing paused.
    sim->setIVariable(100, 1);
    manager->card()->SendCommand(QStringLiteral("#1j+"));
    sim->clearLog();
    drive(6, true);
    EXPECT_EQ(requests().count("a"), 2); // "a" and the abort
    EXPECT_FALSE(process->continueBtn());
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("光栅打开，暂停加工")});

    // Cleared during a job: the box, then the job resumes.
    jobRuns();
    drive(6, false);
    EXPECT_EQ(boxTexts().last(), QStringLiteral("光栅关闭"));
    EXPECT_TRUE(process->pauseBtn());
    EXPECT_FALSE(process->continueBtn());
}

TEST_F(InputHandlers, LightCurtainStopsHomingFirst)
{
    inputs[2] = 6;
    hw->setHaveAxisZ(false);
    start(true);
    sim->setIVariable(100, 1); // motor 1 active: its move counts
    sim->setLimitFlagDelay(1, -1); // homing goes on until stopped
    ASSERT_TRUE(manager->returnHome(false));
    ASSERT_TRUE(waitFor([this] { return requests().contains("#1j-"); }));
    drive(6, true);
    EXPECT_EQ(boxTexts(), (QStringList{QStringLiteral("光栅打开，停止回零"), QStringLiteral("光栅打开，暂停加工")}));
    EXPECT_TRUE(waitFor([this] { return !manager->isReturningHome(); }));
    EXPECT_EQ(manager->strReturnHome(), QStringLiteral("   回    零"));
}

TEST_F(InputHandlers, ButtonsAndDoor)
{
    inputs[0] = 0;
    inputs[1] = 1;
    inputs[3] = 2;
    start(true);
    QSignalSpy started(process, &CProcessAction::startTotalTime);
    QSignalSpy stopped(process, &CProcessAction::stopTotalTime);
    VarnokTest::MessageCapture messages;

    drive(1, true); // stop while idle: logged only
    EXPECT_TRUE(messages.contains(QStringLiteral("按钮按下停止")));
    EXPECT_EQ(stopped.count(), 0);

    jobRuns();
    drive(0, true); // start while a job runs: logged only
    EXPECT_TRUE(messages.contains(QStringLiteral("按钮按下开始")));
    EXPECT_EQ(started.count(), 0);

    // The door during an array run pauses it, closed it resumes it.
    process->setArrayProcessMode(true);
    array->setStartBtn(false);
    drive(2, true);
    EXPECT_TRUE(array->continueBtn());
    EXPECT_FALSE(array->pauseBtn());
    drive(2, false);
    EXPECT_TRUE(array->pauseBtn());
    EXPECT_FALSE(array->continueBtn());

    global->setSafetyDoorCheck(false);
    array->pauseArrayCut();
    drive(2, true);
    drive(2, false);
    EXPECT_TRUE(array->continueBtn()); // untouched
}

TEST_F(InputHandlers, StartStartsTheJobWhenIdle)
{
    inputs[0] = 0;
    for (int motor = 1; motor <= 3; ++motor)
        sim->setMVariable(motor * 100 + 3, 1); // homed, as the start checks
    // A block job, which the start checks ask for.
    KEntityHandle frame(new KEntityCircle(0, 0, 10, 0, false));
    frame->setLayer(CGlobalParameter::instance()->blockLayer);
    KDocumentManager::instance()->addEntity(frame);
    start(true);
    QSignalSpy started(process, &CProcessAction::startTotalTime);
    drive(0, true);
    EXPECT_EQ(started.count(), 1) << boxTexts().join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(sim->gpOut(1) & (1 << 14)); // green
    EXPECT_FALSE(sim->gpOut(1) & (1 << 13));
    // The run it started ends before the test does.
    EXPECT_TRUE(process->repeatWorker->waitHandlingEvents(kHangBoundMs));
    KDocumentManager::instance()->clearEntities();
}

TEST_F(InputHandlers, AlarmsStopTheJobAndShowTheirBoxes)
{
    const struct
    {
        int function;
        const char *text;
    } cases[] = {{7, "激光器报警，停止加工"}, {9, "水箱报警，停止加工"}, {10, "气压报警，停止加工"}};
    for (int i = 0; i < 3; ++i)
        inputs[cases[i].function] = i;
    start(true);
    for (int i = 0; i < 3; ++i) {
        jobRuns();
        QSignalSpy stopped(process, &CProcessAction::stopTotalTime);
        int redDuringBox = -1;
        const KInteraction::MessageHandler scripted = KInteraction::setMessageHandler([&](const KInteraction::MessageRequest &) {
            redDuringBox = sim->gpOut(1) & (1 << 12) ? 1 : 0;
            return QMessageBox::Ok;
        });
        drive(i, true);
        EXPECT_EQ(stopped.count(), 1) << cases[i].text;
        EXPECT_TRUE(process->startBtn());
        EXPECT_EQ(redDuringBox, 1) << cases[i].text;
        // After the box: idle lamps, buzzer off.
        EXPECT_EQ(sim->gpOut(1) & 0xF000, 1 << 13) << cases[i].text;
        KInteraction::setMessageHandler(scripted);
        drive(i, false); // clearing does nothing
        EXPECT_EQ(stopped.count(), 1);
    }
}

TEST_F(InputHandlers, MotorAlarmDuringATestCutStopsIt)
{
    sim->setIVariable(102, 1);
    start(true);
    jobRuns();
    CutTest::instance()->setTestCut(true);
    VarnokTest::MessageCapture messages;
    bool loggedBeforeBox = false;
    const KInteraction::MessageHandler scripted = KInteraction::setMessageHandler([&](const KInteraction::MessageRequest &r) {
        if (r.text == QStringLiteral("电机异常停止加工"))
            loggedBeforeBox = messages.contains(QStringLiteral("1轴掉使能，请检查电机"));
        return QMessageBox::Ok;
    });
    manager->card()->SendCommand(QStringLiteral("#1k"));
    ASSERT_TRUE(waitEntries(1));
    ASSERT_TRUE(waitFor([&] { return !CutTest::instance()->testCut(); }));
    QCoreApplication::processEvents();
    KInteraction::setMessageHandler(scripted);
    EXPECT_TRUE(loggedBeforeBox);
    EXPECT_TRUE(process->startBtn());
}
