// The input watcher: its poll loop over the simulated card's input word, the
// motor status check and the handlers of its events, with process control
// played by the test.

#include "InputWatcherFixture.h"
#include "RecordingProcessControl.h"

#include "machineparams/MotorSettingParameter.h"
#include "motion/HIMCCBase.h"
#include "motion/KCardLink.h"

#include <atomic>
#include <memory>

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

TEST_F(InputWatcher, SafetyInputsActiveAtStartAreSeenAtTheFirstPoll)
{
    inputs[3] = 2; // door
    inputs[4] = 3; // emergency stop
    inputs[9] = 4; // water alarm: an edge input, no signal for its state at start
    EXPECT_FALSE(CInputCheckCallback::emergencyHeld());
    setInput(2, true);
    setInput(3, true);
    setInput(4, true);
    start();
    ASSERT_TRUE(waitEntries(2));
    cycles();
    EXPECT_EQ(log->entries(), (QStringList{QStringLiteral("door(0)"), QStringLiteral("estop(0)")}));
    EXPECT_TRUE(CInputCheckCallback::emergencyHeld());
    EXPECT_TRUE(CInputCheckCallback::doorOpen());

    setInput(2, false);
    setInput(3, false);
    ASSERT_TRUE(waitEntries(4));
    EXPECT_FALSE(CInputCheckCallback::emergencyHeld());
    EXPECT_FALSE(CInputCheckCallback::doorOpen());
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

// A card that stops answering is no motor fault: its unanswered status reads
// are neither published nor examined, and once it answers again the motors are
// what they were.
TEST_F(InputWatcher, ACardThatDoesNotAnswerRaisesNoMotorAlarm)
{
    qputenv("VARNOK_MCC_RECV_TIMEOUT_MS", "200");
    for (int n = 1; n <= 8; ++n)
        sim->setIVariable(n * 100 + 2, 1);
    start();
    const QList<int> words = manager->motorState();
    CardSimFault drop;
    drop.kind = CardSimFault::Drop;
    drop.times = -1;
    sim->addFault(drop);
    ASSERT_TRUE(waitFor([] { return KCardLink::instance()->isLost(); }));
    cycles();
    EXPECT_EQ(manager->motorState(), words);
    EXPECT_FALSE(manager->cardResponding());
    sim->clearFaults();
    ASSERT_TRUE(waitFor([] { return !KCardLink::instance()->isLost(); }));
    cycles();
    EXPECT_TRUE(log->entries().filter(QStringLiteral("motor(")).isEmpty()) << log->entries().join('\n').toStdString();
    qunsetenv("VARNOK_MCC_RECV_TIMEOUT_MS");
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

class InputDriveReset : public InputHandling, public ::testing::WithParamInterface<int>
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

namespace {

// What runs, as process control answers it.
enum class Work { Idle, Job, TestCut, ArrayIdle, ArrayRun };

const char *nameOf(Work work)
{
    static const char *const names[] = {"idle", "job", "test cut", "array idle", "array run"};
    return names[int(work)];
}

} // namespace

// The handlers against process control played by the test: what they ask
// and what they command, in order, on the GUI thread.
class InputHandlerCalls : public InputHandling
{
protected:
    void setWork(Work work)
    {
        process.arrayMode = work == Work::ArrayIdle || work == Work::ArrayRun;
        process.start = work != Work::Job && work != Work::TestCut;
        process.testCutRuns = work == Work::TestCut;
        process.arrayStart = work != Work::ArrayRun;
    }
    // The commands that driving the input gave; an edge that raises no
    // signal is given a few cycles.
    QStringList commandsOf(int port, bool high, bool signalled = true)
    {
        process.clear();
        if (signalled) {
            drive(port, high);
        } else {
            setInput(port, high);
            cycles();
            QCoreApplication::processEvents();
        }
        return process.commands();
    }

    RecordingProcessControl process;
};

TEST_F(InputHandlerCalls, InitBuildsProcessControlFirst)
{
    start(true);
    EXPECT_EQ(process.commands(), QStringList{QStringLiteral("build")});
}

TEST_F(InputHandlerCalls, ButtonsAndDoorFollowTheRunningWork)
{
    inputs[0] = 0;
    inputs[1] = 1;
    inputs[3] = 2;
    start(true);
    const struct
    {
        Work work;
        QStringList start, stop, doorOpen, doorClosed;
    } cases[] = {
        {Work::Idle, {"startProcess"}, {}, {}, {}},
        {Work::Job, {}, {"stopProcess"}, {"stopProcess", "signalAlarm(安全门打开，停止加工)"}, {}},
        {Work::TestCut, {}, {"stopTestCut"}, {"stopTestCut", "signalAlarm(安全门打开，停止加工)"}, {}},
        {Work::ArrayIdle, {"startArrayCut"}, {}, {}, {}},
        {Work::ArrayRun, {}, {"stopArrayCut"}, {"stopArrayCut", "signalAlarm(安全门打开，停止加工)"}, {}},
    };
    // The door opened while work runs halts lasing on the watcher's thread
    // first and stops the work; closed again, it restarts nothing.
    for (const auto &c : cases) {
        setWork(c.work);
        EXPECT_EQ(commandsOf(0, true), c.start) << nameOf(c.work);
        EXPECT_TRUE(commandsOf(0, false, false).isEmpty()) << nameOf(c.work);
        EXPECT_EQ(commandsOf(1, true), c.stop) << nameOf(c.work);
        EXPECT_TRUE(commandsOf(1, false, false).isEmpty()) << nameOf(c.work);
        EXPECT_EQ(commandsOf(2, true), c.doorOpen) << nameOf(c.work);
        EXPECT_EQ(process.halts(), c.doorOpen.isEmpty() ? QStringList() : QStringList{"haltLasing(false)"})
            << nameOf(c.work);
        EXPECT_EQ(commandsOf(2, false), c.doorClosed) << nameOf(c.work);
    }

    // The door check switched off: the door is not acted on.
    global->setSafetyDoorCheck(false);
    setWork(Work::Job);
    EXPECT_TRUE(commandsOf(2, true).isEmpty());
    EXPECT_TRUE(commandsOf(2, false).isEmpty());
    EXPECT_TRUE(process.commandsOnBuildingThread());
}

TEST_F(InputHandlerCalls, AlarmsStopTheWorkBeforeTheirAlarm)
{
    const struct
    {
        int function;
        const char *text;
    } alarms[] = {{7, "激光器报警，停止加工"}, {9, "水箱报警，停止加工"}, {10, "气压报警，停止加工"}};
    for (int i = 0; i < 3; ++i)
        inputs[alarms[i].function] = i;
    start(true);
    const struct
    {
        Work work;
        QStringList stop;
    } works[] = {{Work::Idle, {}},
                 {Work::Job, {"stopProcess"}},
                 {Work::TestCut, {"stopTestCut"}},
                 {Work::ArrayIdle, {}},
                 {Work::ArrayRun, {"stopArrayCut"}}};
    for (const auto &w : works) {
        setWork(w.work);
        for (int i = 0; i < 3; ++i) {
            const QString alarm = QStringLiteral("signalAlarm(%1)").arg(QString::fromUtf8(alarms[i].text));
            EXPECT_EQ(commandsOf(i, true), w.stop + QStringList{alarm}) << nameOf(w.work) << " " << alarms[i].text;
            EXPECT_TRUE(commandsOf(i, false).isEmpty()) << alarms[i].text;
        }
        // The PLC alarm has no input of its own: its slot is called.
        process.clear();
        watcher->onPlcAlarm(0);
        EXPECT_EQ(process.commands(), w.stop + QStringList{QStringLiteral("signalAlarm(PLC报警，停止加工)")})
            << nameOf(w.work);
    }
    EXPECT_TRUE(process.commandsOnBuildingThread());
}

TEST_F(InputHandlerCalls, MotorAlarmStopsTheTestCutThenLogsItsTextsBeforeTheAlarm)
{
    sim->setIVariable(102, 1);
    start(true);
    setWork(Work::TestCut);
    process.clear();
    VarnokTest::MessageCapture messages;
    manager->card()->SendCommand(QStringLiteral("#1k"));
    ASSERT_TRUE(waitEntries(1));
    ASSERT_TRUE(waitFor([&] { return !process.commands().isEmpty(); }));
    EXPECT_EQ(process.commands(),
              (QStringList{QStringLiteral("stopTestCut"), QStringLiteral("signalAlarm(电机异常停止加工)")}));
    EXPECT_TRUE(messages.contains(QStringLiteral("1轴掉使能，请检查电机")));
}

TEST_F(InputHandlerCalls, EmergencyStopLocksTheControlsBeforeTheAlarm)
{
    inputs[4] = 3;
    // The motors off from the start: their alarm comes once, before the
    // emergency stop, whose kills then raise none.
    beforeWatcher = [this] {
        for (int n = 1; n <= 8; ++n)
            manager->card()->SendCommand(QStringLiteral("#%1k").arg(n));
        waitFor([this] { return manager->motorState().value(7) == 16; });
    };
    start(true);
    ASSERT_TRUE(waitEntries(1));
    QCoreApplication::processEvents();
    setWork(Work::Job);
    sim->clearLog();
    EXPECT_EQ(commandsOf(3, true),
              (QStringList{QStringLiteral("stopProcess"), QStringLiteral("setControlsEnabled(false)"),
                           QStringLiteral("signalAlarm(急停按下，请处理)")}));
    // Lasing halted with the laser sources off, on the watcher's thread.
    EXPECT_EQ(process.halts(), QStringList{QStringLiteral("haltLasing(true)")});
    for (int n = 1; n <= 8; ++n)
        EXPECT_TRUE(requests().contains("#" + QByteArray::number(n) + "k")) << n;

    sim->clearLog();
    EXPECT_EQ(commandsOf(3, false), QStringList{QStringLiteral("setControlsEnabled(true)")});
    EXPECT_TRUE(requests().contains("a"));
}

TEST_F(InputHandlerCalls, EmergencyStopSwitchedOffDoesNothingButSaysSoOnce)
{
    global->setHaveEmergencyStop(false);
    inputs[4] = 3;
    VarnokTest::MessageCapture messages;
    start(true);
    setWork(Work::Job);
    EXPECT_TRUE(commandsOf(3, true).isEmpty());
    EXPECT_TRUE(commandsOf(3, false).isEmpty());
    EXPECT_TRUE(process.halts().isEmpty());
    EXPECT_EQ(messages.count(QStringLiteral("急停检测未启用，急停按钮不受监控")), 1);
    for (const QByteArray &r : requests())
        EXPECT_FALSE(r.endsWith("k") || r == "a") << r.constData();
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join(QLatin1Char(',')).toStdString();
}

TEST_F(InputHandlerCalls, ManualMaterialPullJogsAndStopsW)
{
    inputs[27] = 5;
    start(true);
    EXPECT_EQ(commandsOf(5, true), QStringList{QStringLiteral("moveToPosLimitW")});
    EXPECT_EQ(commandsOf(5, false), QStringList{QStringLiteral("stopMove(4)")});
}

TEST_F(InputHandlerCalls, LightCurtain)
{
    inputs[2] = 6;
    start(true);

    // Idle, no motor moving: nothing.
    EXPECT_TRUE(commandsOf(6, true).isEmpty());
    EXPECT_TRUE(commandsOf(6, false).isEmpty());
    EXPECT_FALSE(requests().contains("a"));
    EXPECT_TRUE(boxTexts().isEmpty());

    // Motor 1 active, and moving and out of place whatever is sent.
    sim->setIVariable(100, 1);
    for (const char *variable : {"M107", "M105"})
        sim->addFault(CardSimFault::answer(variable, "0", -1));
    const QString paused = QStringLiteral("signalAlarm(光栅打开，暂停加工)");
    const QString stopped = QStringLiteral("signalAlarm(光栅打开，停止加工)");
    const struct
    {
        Work work;
        int mode;
        QStringList opened;
        int aborts; // "a" sent, the abort's own among them
        QStringList closed;
    } cases[] = {
        {Work::Idle, 0, {paused}, 2, {}},
        {Work::Job, 0, {"pauseProcess", paused}, 3, {"resumeProcess"}},
        {Work::ArrayRun, 0, {"pauseArrayCut", paused}, 2, {"resumeArrayCut"}},
        // Cutting in process mode 2 with a motor out of place: the work stops.
        {Work::Idle, 2, {stopped}, 1, {}},
        {Work::Job, 2, {"stopProcess", stopped}, 2, {"resumeProcess"}},
        {Work::ArrayRun, 2, {"stopArrayCut", stopped}, 2, {"resumeArrayCut"}},
    };
    for (const auto &c : cases) {
        setWork(c.work);
        process.mode = c.mode;
        sim->clearLog();
        EXPECT_EQ(commandsOf(6, true), c.opened) << nameOf(c.work) << ", mode " << c.mode;
        EXPECT_EQ(requests().count("a"), c.aborts) << nameOf(c.work) << ", mode " << c.mode;
        EXPECT_EQ(commandsOf(6, false), c.closed) << nameOf(c.work) << ", mode " << c.mode;
        EXPECT_EQ(boxTexts().last(), QStringLiteral("光栅关闭"));
    }
    EXPECT_TRUE(process.commandsOnBuildingThread());
}

// Without process control plugged in the machine is idle with nothing to
// command: the press of the material pull moves nothing, its release still
// stops W on the card.
class InputHandlersUnplugged : public InputHandling
{
};

TEST_F(InputHandlersUnplugged, ReleasingThePullStillStopsW)
{
    inputs[27] = 5;
    start(true);
    drive(5, true);
    for (const QByteArray &r : requests())
        EXPECT_FALSE(r.startsWith("#4j")) << r.constData();
    drive(5, false);
    EXPECT_TRUE(requests().contains("#4j/"));
}
