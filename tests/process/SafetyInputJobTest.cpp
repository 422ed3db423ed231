// The safety inputs on the job road: a job of twelve blocks on the simulated
// card with the status poll, the input watcher and the limit watcher live
// (emergency stop on input 9, door on 10, start on 11, active high, both
// checks on). Whatever the input, no galvo line is lit once the watcher has
// had its poll after it, nothing restarts by itself, the lamps stay red while
// the input is held and the job never reports "切割完成". One process runs
// each case (the watchers keep the card's state process-wide).

#include "ProcessRunFixture.h"

#include "motion/CInputCheckCallback.h"
#include "motion/ECVisitor.h"
#include "process/GalvoDirectionTest.h"

#include <QElapsedTimer>
#include <QMutex>
#include <atomic>
#include <ostream>
#include <thread>

namespace {

constexpr int blockCount = 12;
constexpr int triggerBlock = 3;
constexpr int emergencyPort = 9;
constexpr int doorPort = 10;
constexpr int startPort = 11;
// From the input to the last lit line: a poll cycle of the watcher, and the
// scheduling of a loaded machine.
constexpr qint64 haltBoundMs = CInputCheckCallback::cycleMs + 230;
// Long enough for the old pause-and-resume and the queued reaction to show.
constexpr int guiStallMs = 1000;

enum class Input { EmergencyHeldAtStart, EmergencyMidJob, DoorOpenedAndClosed, LimitDuringMove };

struct SafetyCase
{
    const char *name;
    Input input;
    bool guiStalls; // the GUI thread busy for a second after the input
};

void PrintTo(const SafetyCase &c, std::ostream *out)
{
    *out << c.name;
}

double blockX(int index)
{
    return 100.0 + 20.0 * index;
}

} // namespace

class SafetyInputJob : public ProcessRunFixture, public ::testing::WithParamInterface<SafetyCase>
{
protected:
    void SetUp() override
    {
        ProcessRunFixture::SetUp();
        QList<int> inputs = hw->gpioInput();
        inputs[4] = emergencyPort;
        inputs[3] = doorPort;
        inputs[0] = startPort;
        hw->setGpioInput(inputs);
        CGlobalParameter::instance()->setHaveEmergencyStop(true);
        CGlobalParameter::instance()->setSafetyDoorCheck(true);
        // Marking slow enough that the job would still lase long after the
        // input (on the simulator's time scale: about 50 lines a second).
        sim->setGalvoDrainRate(0.05);
        sim->setGpIn(1, 0);
        // Homing is not running (as after the manager's start-up).
        manager->setStrReturnHome(CMotionControlManager::tr("   回    零"));
    }
    void TearDown() override
    {
        endRun();
        EXPECT_TRUE(CCardWatcherThread::stopWatchers({&inputWatcher, &limitWatcher}));
        stopPoll = true;
        if (poll.joinable())
            poll.join();
        stopMonitor = true;
        if (monitor.joinable())
            monitor.join();
        sim->setGpIn(1, 0);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        ProcessRunFixture::TearDown();
        CGlobalParameter::instance()->setHaveEmergencyStop(false);
    }

    // The status poll and both watchers, their handlers on this thread.
    void startWatchers()
    {
        // The motors enabled, as after homing: the status words are clean.
        for (int n = 1; n <= 8; ++n) {
            QString reply;
            card.GetResponseText(QStringLiteral("#%1j/").arg(n), reply);
        }
        poll = std::thread([this] {
            while (!stopPoll) {
                manager->pollCycle();
                QThread::msleep(CMotionControlManager::pollIntervalMs);
            }
        });
        ASSERT_TRUE(pumpUntil([&] { return manager->motorState().value(0) & 0x20; }));
        CInputCheckCallback::init(&inputWatcher);
        ECVisitor::init(&limitWatcher);
        // The first polls of the input watcher are done.
        const int before = requests().count("M69");
        ASSERT_TRUE(pumpUntil([&] { return requests().count("M69") >= before + 4; }));
    }
    // Counts the lit galvo lines as the card runs them, with the time of the
    // last one that came.
    void startMonitor()
    {
        clock.start();
        monitor = std::thread([this] {
            int seen = 0;
            while (!stopMonitor) {
                const int lit = litLines();
                if (lit != seen) {
                    seen = lit;
                    lastLitMs = clock.elapsed();
                }
                QThread::msleep(1);
            }
        });
    }
    int litLines() const
    {
        int n = 0;
        for (const CardSimExecution &e : sim->executionLog())
            n += e.buffer == 1 && e.laserOn && e.line.startsWith("G01") ? 1 : 0;
        return n;
    }
    // At the platform move to the trigger block the card's state changes
    // (input or limit) as the move arrives.
    void atTheTriggerBlock(std::function<void(CardSimEngine &, double target)> change)
    {
        sim->setPrefixHandler("#1j=", [this, change](CardSimEngine &engine, const QByteArray &request,
                                                     CardSimSession &) {
            const double target = request.mid(4).toDouble();
            engine.setMotorPosition(1, target);
            if (++moves == triggerBlock) {
                change(engine, target);
                changedMs = clock.elapsed();
            }
            return CardSimReply::text("OK");
        });
    }
    static void press(CardSimEngine &engine, int port, bool on)
    {
        const quint16 word = engine.gpIn(1);
        engine.setGpIn(1, on ? quint16(word | (1u << port)) : quint16(word & ~(1u << port)));
    }
    bool redLamp() const { return outputWord() & redBit; }

    CInputCheckCallback inputWatcher;
    ECVisitor limitWatcher;
    std::thread poll, monitor;
    std::atomic<bool> stopPoll{false}, stopMonitor{false};
    QElapsedTimer clock;
    std::atomic<qint64> lastLitMs{-1}, changedMs{-1};
    std::atomic<int> moves{0};
};

TEST_P(SafetyInputJob, NoLasingAfterTheInputAndNoRestart)
{
    const SafetyCase c = GetParam();
    for (int i = 0; i < blockCount; ++i)
        addBlock(blockX(i), 50, i);
    const bool emergency = c.input == Input::EmergencyHeldAtStart || c.input == Input::EmergencyMidJob;
    startMonitor();

    if (c.input == Input::EmergencyHeldAtStart) {
        sim->setGpIn(1, quint16(1u << emergencyPort));
        changedMs = 0;
        startWatchers();
        ASSERT_TRUE(pumpUntil([&] { return boxTexts().contains(QStringLiteral("急停按下，请处理")); }));
        EXPECT_TRUE(CInputCheckCallback::emergencyHeld());
        // Started from the screen and from the start input: both refused.
        process->startProcess();
        EXPECT_TRUE(boxTexts().contains(QStringLiteral("急停按下，不能加工！")));
        sim->setGpIn(1, quint16((1u << emergencyPort) | (1u << startPort)));
        ASSERT_TRUE(pumpUntil([&] { return log.contains(QStringLiteral("按钮按下开始")); }));
        // No other laser command either: the galvo direction figure is refused.
        const int boxesBefore = boxTexts().size();
        markGalvoDirectionFigure(false);
        EXPECT_EQ(boxTexts().mid(boxesBefore), QStringList{QStringLiteral("急停按下，不能加工！")});
        EXPECT_FALSE(requests().contains("open gmbuf"));
    } else {
        startWatchers();
        atTheTriggerBlock([c](CardSimEngine &engine, double target) {
            switch (c.input) {
            case Input::EmergencyMidJob: press(engine, emergencyPort, true); break;
            case Input::DoorOpenedAndClosed: press(engine, doorPort, true); break;
            default: engine.setMotorTravel(1, -1e9, target); break; // X stands on its positive limit
            }
        });
        process->startProcess();
        ASSERT_TRUE(pumpUntil([&] { return changedMs >= 0; }));
        if (c.guiStalls)
            QThread::msleep(guiStallMs); // the stop must not wait for the GUI thread
        // (The emergency stop keeps the controls locked until it is released.)
        ASSERT_TRUE(pumpUntil([&] { return !process->cutRunning(); }))
            << "running " << process->cutRunning() << ", log: " << log.texts().join(QLatin1Char('|')).toStdString()
            << ", boxes: " << boxTexts().join(QLatin1Char('|')).toStdString();
    }
    const char *box = c.input == Input::DoorOpenedAndClosed ? "安全门打开，停止加工"
                      : c.input == Input::LimitDuringMove   ? "1轴限位，停止加工"
                                                            : "急停按下，请处理";
    ASSERT_TRUE(pumpUntil([&] { return boxTexts().contains(QString::fromUtf8(box)); }));
    if (c.input != Input::LimitDuringMove) {
        // The box is closed, the input still held: the alarm stands.
        ASSERT_TRUE(pumpUntil([&] { return redLamp(); }));
    }

    // Released (the door closed): the watcher sees it, nothing restarts.
    if (c.input != Input::LimitDuringMove) {
        sim->setGpIn(1, 0);
        const QString released = emergency ? QStringLiteral("急停按钮弹起") : QStringLiteral("安全门关闭");
        ASSERT_TRUE(pumpUntil([&] { return log.contains(released); }));
        EXPECT_FALSE(redLamp());
    }
    const int before = requests().count("M69");
    ASSERT_TRUE(pumpUntil([&] { return requests().count("M69") >= before + 10; }));
    stopMonitor = true;
    monitor.join();

    if (c.input == Input::EmergencyHeldAtStart)
        EXPECT_EQ(litLines(), 0);
    else
        EXPECT_GT(litLines(), 0) << "the job lased before the input";
    EXPECT_LT(lastLitMs - changedMs, haltBoundMs)
        << "lit lines ran until " << lastLitMs << " ms, the input came at " << changedMs << " ms";
    EXPECT_TRUE(process->startBtn());
    EXPECT_FALSE(process->cutRunning());
    EXPECT_EQ(log.count(QStringLiteral("切割完成")), 0);
    EXPECT_FALSE(log.contains(QStringLiteral("安全门关闭，继续加工")));
    if (emergency) {
        // Its own axis kill is no motor fault; the laser source is off.
        EXPECT_FALSE(boxTexts().contains(QStringLiteral("电机异常停止加工")));
        EXPECT_FALSE(log.contains(QStringLiteral("1轴掉使能，请检查电机")));
        for (int n = 1; n <= 8; ++n)
            EXPECT_TRUE(requests().contains("#" + QByteArray::number(n) + "k")) << n;
        EXPECT_GE(laser.diodeOffs, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, SafetyInputJob,
                         ::testing::Values(SafetyCase{"EmergencyStopHeldAtStart", Input::EmergencyHeldAtStart, false},
                                           SafetyCase{"EmergencyStopMidJobWithTheGuiBlocked", Input::EmergencyMidJob, true},
                                           SafetyCase{"DoorOpenedAndClosedMidJob", Input::DoorOpenedAndClosed, false},
                                           SafetyCase{"DoorOpenedWithTheGuiBlocked", Input::DoorOpenedAndClosed, true},
                                           SafetyCase{"LimitSwitchDuringAPlatformMove", Input::LimitDuringMove, false}),
                         [](const ::testing::TestParamInfo<SafetyCase> &info) { return info.param.name; });
