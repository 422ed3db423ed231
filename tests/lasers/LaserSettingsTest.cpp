// The laser settings' operator controls: current ramps and their guard, single
// commands, one-key sequences, the fiber laser's card commands, the timed shot,
// saving, and rebuilding the lasers; against a recording laser, a simulated
// laser on a pty and the simulated card.

#include "tests/machineparams/ParamTestSupport.h"

#include "common/CLocaleFormat.h"
#include "lasers/CLaserHolder.h"
#include "lasers/LASERUV_OPTOWAVE_UV12.h"
#include "lasers/LASER_AIO_DSH355.h"
#include "lasers/LASER_FIBER.h"
#include "lasers/LASER_PHONY.h"
#include "machineparams/CHardwareConfig.h"
#include "machineparams/CLaserParaManager.h"
#include "machineparams/LaserSettingParameter.h"
#include "machineparams/Preferences.h"
#include "motion/CMotionControlManager.h"
#include "tests/lasers/RecordingScanner.h"
#include "tests/motion/CardFixture.h"
#include "tests/support/VarnokTest.h"
#include "tools/lasersim/LaserSimAioDsh355.h"
#include "tools/lasersim/LaserSimRunner.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The log line an entry leaves when it is refused during a ramp.
// NestedEntriesAreRefusedDuringARamp counts one per refused call, so the wording has to match the
// page's own text.
const QString busyText = QStringLiteral("激光器正在调节电流，请稍候");

// A laser that records what it is told; a hook runs on every current.
class RecordingLaser : public LASER_PHONY
{
public:
    // Commands in the order they came, as "name on" or "name off". A current is entered as plain
    // "current" and its value goes to currents, so a sequence can be compared without spelling out
    // the amperes.
    QStringList calls;
    QList<double> currents;
    // Runs inside setCurrent, after the value is recorded. A test can therefore stop the ramp or
    // re-enter the page with the ramp still on the stack, and the value that triggered it is
    // already in currents.
    std::function<void(double)> onCurrent;

    bool setCurrent(double amperes) override
    {
        currents << amperes;
        calls << QStringLiteral("current");
        if (onCurrent)
            onCurrent(amperes);
        // Success whatever the value, so a ramp in these tests ends early only through stop().
        return true;
    }
    bool setDiode(bool on) override { return record(QStringLiteral("diode"), on); }
    bool setShutter(bool open) override { return record(QStringLiteral("shutter"), open); }
    bool setQSwitch(bool on) override { return record(QStringLiteral("qswitch"), on); }
    bool setPC(bool on) override { return record(QStringLiteral("pc"), on); }
    bool setAOM(bool on) override { return record(QStringLiteral("aom"), on); }
    bool setTriggerMode(bool external) override { return record(QStringLiteral("external"), external); }

private:
    bool record(const QString &name, bool on)
    {
        calls << name + (on ? QStringLiteral(" on") : QStringLiteral(" off"));
        return true;
    }
};

// A scanner that records the laser output switching with the time of each.
class OutputScanner : public RecordingScanner
{
public:
    QStringList output;
    QElapsedTimer clock;
    // at[i] is the time of output[i], in ms on clock. The clock has to be started before the first
    // switch, which SetUp does.
    QList<qint64> at;
    bool OpenLaser() override { return note(QStringLiteral("open")); }
    bool CloseLaser() override { return note(QStringLiteral("close")); }

private:
    bool note(const QString &what)
    {
        output << what;
        at << clock.elapsed();
        return true;
    }
};

} // namespace

// Puts the settings page between a recording laser, a recording scanner and the simulated card,
// with the operator's answers scripted and the log captured. The page, the laser holder and the
// motion manager are reached through instance() and outlive a single test, so SetUp plugs the
// fixture's objects into them and TearDown has to take them out again. A test sets its parameters
// in the manager, syncs the page where needed, calls one of the page's entries and compares what
// the laser, scanner or card recorded.
class LaserSettings : public CardFixture
{
protected:
    void SetUp() override
    {
        CardFixture::SetUp();
        ASSERT_TRUE(open());
        CMotionControlManager::instance()->setCard(&card);
        scanner.clock.start();
        *HIScanner::instance() = &scanner;
        // The holder frees this object when its lasers are released or rebuilt. A test that calls
        // releaseLasers or laserInit must look at the holder's laser1 from then on and leave this
        // pointer alone.
        laser = new RecordingLaser;
        CLaserHolder::instance()->laser1 = laser;
        p = LaserSettingParameter::instance();
        // The fiber button labels live in the page and would carry over from an earlier test;
        // FiberControls counts on the initial ones.
        p->initFiberLaserTexts();
        // The context object is p, which outlives the fixture, so Qt does not drop this connection
        // when the fixture goes. TearDown disconnects it, or a later test's ramp would write into
        // a destroyed list.
        QObject::connect(p, &LaserSettingParameter::progressBarPercentChanged, p,
                         [this] { percents << int(p->progressBarPercent()); });
    }
    void TearDown() override
    {
        CLaserHolder::instance()->releaseLasers();
        CMotionControlManager::instance()->setCard(nullptr);
        *HIScanner::instance() = nullptr;
        // With a null slot this removes every connection from this signal to p, which is how the
        // lambda, having no name to pass, can be disconnected.
        QObject::disconnect(p, &LaserSettingParameter::progressBarPercentChanged, p, nullptr);
        // SilentCardNeverHangs shortens this timeout for the whole process. Unsetting it here,
        // even after a failed assertion, keeps the 50 ms out of the tests that follow.
        qunsetenv("VARNOK_MCC_RECV_TIMEOUT_MS");
        CardFixture::TearDown();
    }

    // Goes through the manager and then the sync, the way a stored parameter reaches the page, so
    // both hold the same current before a ramp starts.
    static void setCurrent(double amperes)
    {
        CLaserParaManager::instance()->setLaserIS(amperes);
        LaserSettingParameter::instance()->syncFromParaManager();
    }
    // The ramp's currents in 0.5 A steps, both ends included when the distance is a multiple of
    // 0.5. halfSteps(0.5, 34.0) gives 68 values and halfSteps(33.5, 0.0) also 68, downwards. Equal
    // ends give the one value.
    static QList<double> halfSteps(double from, double to)
    {
        QList<double> out;
        const double step = from < to ? 0.5 : -0.5;
        // Multiples of 0.5 are exact in binary, so the sums do not drift. The 1e-9 keeps the end
        // value in should an end ever be inexact.
        for (double a = from; step > 0 ? a <= to + 1e-9 : a >= to - 1e-9; a += step)
            out << a;
        return out;
    }
    // The card's requests since sim->clearLog(), as text and in order. Tests clear the log just
    // before the action so that earlier traffic does not count.
    QStringList sent()
    {
        QStringList out;
        for (const QByteArray &r : requests())
            out << QString::fromUtf8(r);
        return out;
    }

    LaserSettingParameter *p = nullptr;
    RecordingLaser *laser = nullptr; // owned by the holder
    OutputScanner scanner;
    QList<int> percents;
    VarnokTest::ScriptedDialogs dialogs;
    VarnokTest::MessageCapture log;
};

// ---------------------------------------------------------------- ramps

TEST_F(LaserSettings, RampUpTable)
{
    // After the half-ampere steps the target itself is set once more. 34.0 A therefore appears
    // twice at the end, 34.7 A follows 34.5 A, and 0.3 A lies below the first step and is the only
    // current sent.
    const struct
    {
        double target;
        QList<double> currents;
    } rows[] = {
        {34.0, halfSteps(0.5, 34.0) << 34.0},
        {34.7, halfSteps(0.5, 34.5) << 34.7},
        {0.3, {0.3}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.target);
        setCurrent(row.target);
        // The previous row left the bar at 100. Resetting it signals a change that lands in
        // percents, so the list is cleared after this and not before.
        p->setProgressBarPercent(0);
        laser->calls.clear();
        laser->currents.clear();
        percents.clear();
        dialogs.answerNextMessage(QMessageBox::Yes);
        p->laserStart();
        EXPECT_EQ(laser->currents, row.currents);
        EXPECT_EQ(laser->calls.first(), QStringLiteral("diode on"));
        EXPECT_TRUE(p->startAccepted());
        EXPECT_FALSE(p->rampRunning());
        ASSERT_FALSE(percents.isEmpty());
        EXPECT_EQ(percents.first(), 10);
        EXPECT_EQ(percents.last(), 100);
        // Strictly rising: a step that does not change the whole percent must not signal again.
        for (int i = 1; i < percents.size(); ++i)
            EXPECT_GT(percents[i], percents[i - 1]);
        EXPECT_EQ(p->progressBarPercent(), 100.0);
    }
    // percents still holds the last row, 0.3 A: the 10 at the start and the 100 at the end, with
    // nothing between.
    EXPECT_EQ(percents, (QList<int>{10, 100})) << "0.3 A: no step";
    EXPECT_EQ(dialogs.messages().last().text, QStringLiteral("电流增加到:0.3 A ..."));
    EXPECT_TRUE(log.contains(QStringLiteral("增加电流")));
}

TEST_F(LaserSettings, RampUpPercentSequence)
{
    setCurrent(34.0);
    dialogs.answerNextMessage(QMessageBox::Yes);
    p->laserStart();
    // 0 is where it starts; then 10, and every whole percent of 90 × i ÷ 68 + 10.
    EXPECT_EQ(percents.mid(0, 3), (QList<int>{10, 11, 12}));
    // One entry for the 10 and one for each of the 68 steps. A step is worth 90 ÷ 68, about 1.32
    // percent, so no two steps share a whole percent: 11.32 shows as 11, 12.65 as 12, and step 68
    // gives 100.
    EXPECT_EQ(percents.size(), 69);
    EXPECT_EQ(dialogs.messages().first().text, QStringLiteral("电流增加到:34.0 A ..."));
}

TEST_F(LaserSettings, RampDownFrom34)
{
    setCurrent(34.0);
    QStringList texts;
    QObject::connect(p, &LaserSettingParameter::progressBarTextChanged, p,
                     [&] { texts << p->progressBarText(); });
    dialogs.answerNextMessage(QMessageBox::Yes);
    p->laserShutdown();
    // The first value is already one step below the 34.0 A named in the question, and the ramp
    // ends with an explicit 0 A. The diode goes off only after that.
    EXPECT_EQ(laser->currents, halfSteps(33.5, 0.0));
    EXPECT_EQ(laser->calls.last(), QStringLiteral("diode off"));
    EXPECT_EQ(texts.first(), QStringLiteral("Current drops :33.5 A..."));
    EXPECT_EQ(texts.last(), QStringLiteral("Close current.."));
    EXPECT_EQ(percents.last(), 100);
    EXPECT_TRUE(p->shutdownAccepted());
    EXPECT_EQ(dialogs.messages().first().text, QStringLiteral("电流从34.0降到0A和关闭电流?"));
}

TEST_F(LaserSettings, AnsweredNoSendsNothingAndStillWaits)
{
    KWait::setTimeScale(0.1);
    setCurrent(34.0);
    dialogs.answerNextMessage(QMessageBox::No);
    QElapsedTimer clock;
    clock.start();
    p->laserStart();
    // Refusing does not skip the page's wait. At a time scale of 0.1, 140 ms stand for at least
    // 1400 ms on the machine.
    EXPECT_GE(clock.elapsed(), 140);
    EXPECT_TRUE(laser->calls.isEmpty());
    EXPECT_FALSE(p->startAccepted());
    dialogs.answerNextMessage(QMessageBox::No);
    p->laserShutdown();
    EXPECT_TRUE(laser->calls.isEmpty());
    EXPECT_FALSE(p->shutdownAccepted());
}

TEST_F(LaserSettings, StoppedRampLeavesPercentAndShutdownStartsBelowIt)
{
    setCurrent(34.0);
    // An exact comparison works here because 10.0 is reached in steps of 0.5, which binary holds
    // exactly.
    laser->onCurrent = [this](double a) {
        if (a == 10.0)
            p->stop();
    };
    dialogs.answerNextMessage(QMessageBox::Yes);
    p->laserStart();
    // The current being set when stop() arrives still counts, so 10.0 is the last value. The
    // closing repeat of the target is left out, since it would jump to 34.0 A.
    EXPECT_EQ(laser->currents, halfSteps(0.5, 10.0));
    EXPECT_FALSE(p->startAccepted());
    EXPECT_TRUE(p->rampAborted());
    EXPECT_FALSE(p->rampRunning());
    const int stoppedAt = percents.last();
    EXPECT_LT(stoppedAt, 100);
    // The bar stays where the ramp stopped. The property holds a whole percent, which is why it
    // equals the truncated value in percents.
    EXPECT_EQ(p->progressBarPercent(), stoppedAt);

    laser->onCurrent = nullptr;
    laser->currents.clear();
    dialogs.answerNextMessage(QMessageBox::Yes);
    p->laserShutdown();
    ASSERT_FALSE(laser->currents.isEmpty());
    EXPECT_EQ(laser->currents.first(), 9.5);
    // Shutdown goes on from the 10.0 A the stopped ramp reached, not from the configured 34.0 A.
    // Starting at 33.5 A would raise the current of a laser that is being switched off; the
    // maximum catches such a jump at any point of the ramp.
    EXPECT_EQ(*std::max_element(laser->currents.begin(), laser->currents.end()), 9.5);
    EXPECT_EQ(dialogs.messages().last().text, QStringLiteral("电流从10.0降到0A和关闭电流?"));
}

TEST_F(LaserSettings, NestedEntriesAreRefusedDuringARamp)
{
    setCurrent(3.0);
    CLaserParaManager::instance()->setPowerPercent(33);
    HILaser *before = CLaserHolder::instance()->laser1;
    // The six entries run synchronously from within the laser's own setCurrent. If laserInit went
    // through here, the holder would delete the laser whose method is still on the stack.
    laser->onCurrent = [this](double a) {
        if (a != 1.0)
            return;
        p->laserShutdown();
        p->laserStart();
        p->oneKeyOpen();
        p->applyPara();
        p->fiberApplyPara();
        p->laserInit();
    };
    dialogs.answerNextMessage(QMessageBox::Yes);
    sim->clearLog();
    p->laserStart();
    // 0.5 to 3.0 and the repeated target, just as without the nested calls: a refused entry must
    // not disturb the ramp it interrupted.
    EXPECT_EQ(laser->currents, (QList<double>{0.5, 1.0, 1.5, 2.0, 2.5, 3.0, 3.0}));
    EXPECT_EQ(log.count(busyText), 6);
    EXPECT_EQ(CLaserHolder::instance()->laser1, before) << "laserInit refused";
    // The manager already holds 33, so a power still at 0 shows that applyPara never got to the
    // driver. The same call after the ramp brings the 33.
    EXPECT_EQ(laser->power(), 0) << "applyPara refused";
    EXPECT_TRUE(sent().isEmpty()) << "fiberApplyPara refused";
    EXPECT_EQ(dialogs.messages().size(), 1) << "no further question";
    // Afterwards the entries work again.
    p->applyPara();
    EXPECT_EQ(laser->power(), 33);
}

TEST_F(LaserSettings, StopReachesARunningRampThroughTheEventLoop)
{
    // A scale of 0.2 turns the 1000 ms wait into 200 ms, and the stop at 100 ms falls in its
    // middle. The timer can fire there only because the wait keeps the event loop running.
    KWait::setTimeScale(0.2);
    setCurrent(2.0);
    dialogs.answerNextMessage(QMessageBox::Yes);
    // During the pump's 1000 ms wait (200 ms here) the operator presses "中止".
    QTimer::singleShot(100, p, [this] { p->stop(); });
    p->laserStart();
    // The stop comes before the first step, so no current is set and the bar never gets past its
    // initial 10.
    EXPECT_TRUE(laser->currents.isEmpty());
    EXPECT_TRUE(p->rampAborted());
    EXPECT_FALSE(p->startAccepted());
    EXPECT_EQ(percents, (QList<int>{10}));
}

TEST_F(LaserSettings, RampOnTheSimulatedPiLaser)
{
    LaserSimRunner lasers;
    ASSERT_TRUE(lasers.addLaser(3, LaserSimResponder::create(QStringLiteral("aio-dsh355"))));
    CLaserParaManager *m = CLaserParaManager::instance();
    m->setLaserType(10);
    m->setLaserPort(3);
    p->syncFromParaManager();
    // Swaps the recording laser for the driver that type 10 selects, connected to the simulator on
    // port 3. From here on the fixture's laser pointer is stale.
    CLaserHolder::instance()->releaseLasers();
    CLaserHolder::instance()->initLasers();
    ASSERT_TRUE(dynamic_cast<LASER_AIO_DSH355 *>(CLaserHolder::instance()->laser1));
    setCurrent(34.0);
    // Opening the driver has already exchanged frames with the simulator; clearing leaves those of
    // the ramp.
    lasers->clearRecords(3);
    dialogs.answerNextMessage(QMessageBox::Yes);
    p->laserStart();
    // A pattern to pick the current setpoints out of the traffic. Its value of 0 does not matter,
    // since only the first eight bytes are compared and the value comes after them.
    const QByteArray currentFrame = LASER_AIO_DSH355::frame(0x00, 0, LASER_AIO_DSH355::CurrentSetpoint, 0, 2);
    QList<QByteArray> frames;
    for (const LaserSimExchange &e : lasers->exchanges(3))
        if (e.request.left(8) == currentFrame.left(8))
            frames << e.request;
    QList<QByteArray> expected;
    QList<double> currents = halfSteps(0.5, 34.0);
    currents << 34.0;
    // The setpoint goes out in hundredths of an ampere: 0.5 A as 50, 34.0 A as 3400. As in
    // RampUpTable the target closes the list a second time.
    for (double a : currents)
        expected << LASER_AIO_DSH355::frame(0x00, 0, LASER_AIO_DSH355::CurrentSetpoint, quint32(a * 100), 2);
    EXPECT_EQ(frames, expected);
    quint32 last = 0;
    // The responder belongs to the simulator's thread, so its value is copied out inside the
    // callback and checked afterwards.
    lasers->withResponder(3, [&](LaserSimResponder &r) {
        last = static_cast<LaserSimAioDsh355 &>(r).value(LASER_AIO_DSH355::CurrentSetpoint);
    });
    EXPECT_EQ(last, 3400u);
}

// ---------------------------------------------------------------- single commands and sequences

TEST_F(LaserSettings, SingleCommandsLogAndCallLaserOne)
{
    const struct
    {
        void (*slot)(LaserSettingParameter *);
        const char *log;
        const char *call;
    } rows[] = {
        {[](LaserSettingParameter *q) { q->shutterOn(); }, "打开光闸", "shutter on"},
        {[](LaserSettingParameter *q) { q->shutterOff(); }, "关闭光闸", "shutter off"},
        {[](LaserSettingParameter *q) { q->openQson(); }, "打开Q开关", "qswitch on"},
        {[](LaserSettingParameter *q) { q->closeQson(); }, "关闭Q开关", "qswitch off"},
        {[](LaserSettingParameter *q) { q->openPC(); }, "打开PC", "pc on"},
        {[](LaserSettingParameter *q) { q->closePC(); }, "关闭PC", "pc off"},
        {[](LaserSettingParameter *q) { q->openAOM(); }, "打开AOM", "aom on"},
        {[](LaserSettingParameter *q) { q->closeAOM(); }, "关闭AOM", "aom off"},
        {[](LaserSettingParameter *q) { q->externTrigger(); }, "激光器设置为外部触发", "external on"},
        {[](LaserSettingParameter *q) { q->internTrigger(); }, "激光器设置为内部触发", "external off"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.log);
        laser->calls.clear();
        log.clear();
        row.slot(p);
        // Comparing the whole list also proves that the entry sends nothing besides its one
        // command.
        EXPECT_EQ(laser->calls, QStringList{QString::fromUtf8(row.call)});
        EXPECT_TRUE(log.contains(QString::fromUtf8(row.log)));
    }
    // Without laser 1 only the log line remains.
    CLaserHolder::instance()->releaseLasers();
    log.clear();
    // The recorder went with the release, so the log is the one trace left to check; the call must
    // also get by without a laser.
    p->shutterOn();
    EXPECT_TRUE(log.contains(QStringLiteral("打开光闸")));
}

TEST_F(LaserSettings, OneKeySequences)
{
    // At 1.0 A a start sends 0.5, 1.0 and the repeated 1.0, hence three "current" entries, and a
    // shutdown sends 0.5 and 0.0, hence two.
    setCurrent(1.0);
    const struct
    {
        void (*slot)(LaserSettingParameter *);
        // A sequence with a ramp asks twice, once for itself and once for the ramp. The ByOthers
        // ones leave the current alone and ask once.
        int questions; // yes answers the sequence needs
        QStringList calls;
        const char *box;
    } rows[] = {
        // Each close follows its open: a shutdown starts from the current the last ramp left.
        {[](LaserSettingParameter *q) { q->oneKeyOpen(); }, 2,
         {"shutter on", "qswitch on", "diode on", "current", "current", "current"}, "一键设置成功!"},
        {[](LaserSettingParameter *q) { q->oneKeyClose(); }, 2, {"shutter off", "qswitch off", "current", "current", "diode off"},
         "一键关闭成功!"},
        {[](LaserSettingParameter *q) { q->oneKeyOpenByOthers(); }, 1, {"shutter on", "qswitch on"}, "一键设置成功!"},
        {[](LaserSettingParameter *q) { q->oneKeyCloseByOthers(); }, 1, {"shutter off", "qswitch off"}, "一键关闭成功!"},
        {[](LaserSettingParameter *q) { q->oneKeyOpenByPI(); }, 2,
         {"shutter on", "pc on", "aom on", "diode on", "current", "current", "current"}, "一键设置成功!"},
        {[](LaserSettingParameter *q) { q->oneKeyCloseByPI(); }, 2,
         {"shutter off", "pc off", "aom off", "current", "current", "diode off"}, "一键关闭成功!"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.box);
        laser->calls.clear();
        VarnokTest::ScriptedDialogs boxes;
        for (int i = 0; i < row.questions; ++i)
            boxes.answerNextMessage(QMessageBox::Yes);
        row.slot(p);
        EXPECT_EQ(laser->calls, row.calls);
        // The questions plus the closing success box, which goes away by itself after 1200 ms.
        ASSERT_EQ(boxes.messages().size(), row.questions + 1);
        EXPECT_EQ(boxes.messages().last().text, QString::fromUtf8(row.box));
        EXPECT_EQ(boxes.messages().last().timeoutMs, 1200);
        // Answered "否": nothing happens.
        laser->calls.clear();
        // The newest dialog script takes the messages, so this one sees just the refused question.
        // The refusal sends nothing and leaves the current as it was for the next row.
        VarnokTest::ScriptedDialogs refused;
        refused.answerNextMessage(QMessageBox::No);
        row.slot(p);
        EXPECT_TRUE(laser->calls.isEmpty());
        EXPECT_EQ(refused.messages().size(), 1);
    }
}

TEST_F(LaserSettings, OneKeyOpenShowsNoSuccessAfterAStop)
{
    setCurrent(5.0);
    laser->onCurrent = [this](double a) {
        if (a == 2.0)
            p->stop();
    };
    VarnokTest::ScriptedDialogs boxes;
    boxes.answerNextMessage(QMessageBox::Yes);
    boxes.answerNextMessage(QMessageBox::Yes);
    p->oneKeyOpen();
    EXPECT_EQ(laser->currents.last(), 2.0);
    // Both messages are the questions. The stopped ramp has to reach the sequence as a failure, or
    // it would report success at 2.0 A of 5.0 A.
    EXPECT_EQ(boxes.messages().size(), 2) << "no success box";
}

TEST_F(LaserSettings, LaserOutputOnAndOff)
{
    VarnokTest::ScriptedDialogs boxes;
    boxes.answerNextMessage(QMessageBox::Yes);
    p->laserOn();
    // Shutter and scanner output are recorded in separate lists, so this test does not fix which
    // of the two comes first.
    EXPECT_EQ(laser->calls, QStringList{"shutter on"});
    EXPECT_EQ(scanner.output, QStringList{"open"});
    EXPECT_TRUE(log.contains(QStringLiteral("激光器出光")));
    p->laserOff();
    EXPECT_EQ(laser->calls, (QStringList{"shutter on", "shutter off"}));
    EXPECT_EQ(scanner.output, (QStringList{"open", "close"}));
    // Switching on asks first; switching off acts at once and only reports it, so the operator
    // never has to confirm an off.
    ASSERT_EQ(boxes.messages().size(), 2);
    EXPECT_EQ(boxes.messages()[0].text, QStringLiteral("是否要打开激光？"));
    EXPECT_EQ(boxes.messages()[1].text, QStringLiteral("激光器已关闭！"));
    EXPECT_EQ(boxes.messages()[1].title, QString());
}

// ---------------------------------------------------------------- timed shot

TEST_F(LaserSettings, TimedShotEndsByTimerWhileTheGuiRuns)
{
    // The shot's length is measured against a real clock, so the waits must not be scaled down.
    KWait::setTimeScale(1.0);
    CLaserParaManager *m = CLaserParaManager::instance();
    m->setLaserOnTimes(200);
    m->setEnableLaserOnTimes(true);
    p->syncFromParaManager();
    int ticks = 0;
    QTimer gui;
    // Counts turns of the event loop. A shot that blocked the GUI thread for its 200 ms would
    // leave the count near zero.
    QObject::connect(&gui, &QTimer::timeout, [&] { ++ticks; });
    gui.start(10);
    const qint64 start = scanner.clock.elapsed();
    p->fixedFireOnTimes();
    EXPECT_EQ(scanner.output, QStringList{"open"}) << "the call returns with the output on";
    QElapsedTimer bound;
    bound.start();
    // Waits for the close through the event loop, which the shot's timer needs in order to fire,
    // and gives up at the bound instead of hanging.
    while (scanner.output.size() < 2 && bound.elapsed() < kHangBoundMs)
        QTest::qWait(5);
    ASSERT_EQ(scanner.output, (QStringList{"open", "close"}));
    // 10 ms of slack below the 200 ms, because a coarse Qt timer may fire up to 5 percent early.
    EXPECT_GE(scanner.at[1] - start, 190);
    EXPECT_GE(ticks, 5) << "the GUI thread kept running";
}

TEST_F(LaserSettings, TimedShotIsCutShortOrEndedEarly)
{
    KWait::setTimeScale(1.0);
    CLaserParaManager *m = CLaserParaManager::instance();
    // Far beyond the longest shot allowed. The page warns and cuts it to maxShotMs, so a mistyped
    // length cannot keep the output on for days.
    m->setLaserOnTimes(1e9);
    m->setEnableLaserOnTimes(true);
    p->syncFromParaManager();
    VarnokTest::ScriptedDialogs boxes;
    p->fixedFireOnTimes();
    ASSERT_EQ(boxes.messages().size(), 1);
    EXPECT_EQ(boxes.messages()[0].icon, QMessageBox::Warning);
    // The shot timer is a child of the page and is reused, so this pointer stays good for the
    // later shots in this test.
    QTimer *shot = p->findChild<QTimer *>();
    ASSERT_TRUE(shot);
    EXPECT_TRUE(shot->isActive());
    EXPECT_GT(shot->remainingTime(), 59000);
    EXPECT_LE(shot->remainingTime(), LaserSettingParameter::maxShotMs);
    p->fixedFireOff();
    EXPECT_EQ(scanner.output, (QStringList{"open", "close"}));
    // Switching off by hand must also stop the timer; left running, it would close the output of a
    // later shot too early.
    EXPECT_FALSE(shot->isActive());

    m->setLaserOnTimes(-5000); // its absolute value
    p->syncFromParaManager();
    p->fixedFireOnTimes();
    // -5000 is taken as 5000 ms. An inactive timer reports -1, so this also shows that the timer
    // was started again.
    EXPECT_GT(shot->remainingTime(), 4000);
    // stop() ends a timed shot as well as a ramp: output closed and timer stopped.
    p->stop();
    EXPECT_EQ(scanner.output, (QStringList{"open", "close", "open", "close"}));
    EXPECT_FALSE(shot->isActive());

    m->setEnableLaserOnTimes(false);
    p->syncFromParaManager();
    p->fixedFireOnTimes();
    QTest::qWait(50);
    EXPECT_EQ(scanner.output.last(), QStringLiteral("open")) << "without a length the output stays on";
    p->fixedFireOn();
    p->fixedFireOff();
    // Five switches came before: two shots of open and close, and the open without a length.
    // mid(5) leaves the last pair.
    EXPECT_EQ(scanner.output.mid(5), (QStringList{"open", "close"}));
}

// ---------------------------------------------------------------- fiber laser

TEST_F(LaserSettings, FiberControls)
{
    sim->clearLog();
    EXPECT_EQ(p->fiberLaserOpenText(), QStringLiteral("开激光"));
    p->clickedPACtrl();
    // The label names what the next press will do, so it flips with each press: after PA,1 it
    // offers to switch off.
    EXPECT_EQ(p->fiberLaserOpenText(), QStringLiteral("关激光"));
    p->clickedPACtrl();
    EXPECT_EQ(p->fiberLaserOpenText(), QStringLiteral("开激光"));
    EXPECT_EQ(sent(), (QStringList{"FLC PA,1", "FLC PA,0"}));

    sim->clearLog();
    log.clear();
    p->clickedESCtrl();
    EXPECT_EQ(p->fiberLaserESText(), QStringLiteral("关急停"));
    p->clickedESCtrl();
    EXPECT_EQ(p->fiberLaserESText(), QStringLiteral("开急停"));
    p->clickedMOCtrl();
    EXPECT_EQ(p->fiberLaserMOText(), QStringLiteral("关主振荡器"));
    p->clickedMOCtrl();
    EXPECT_EQ(p->fiberLaserMOText(), QStringLiteral("开主振荡器"));
    EXPECT_EQ(sent(), (QStringList{"FLC ES,1", "FLC ES,0", "FLC MO,1", "FLC MO,0"}));
    // The log names the action just done, the opposite of the label shown afterwards. The filter
    // drops the lines that echo the commands and the card's answers.
    EXPECT_EQ(log.texts().filter(QRegularExpression(QStringLiteral("急停|主振荡器"))),
              (QStringList{"开急停", "关急停", "开主振荡器", "关主振荡器"}));

    sim->clearLog();
    log.clear();
    // redLight sends the status as it was set and does not toggle it, so false gives RL,0.
    p->setRedLightStatus(false);
    p->redLight();
    EXPECT_EQ(sent(), QStringList{"FLC RL,0"});
    EXPECT_TRUE(log.contains(QStringLiteral("输入指令:FLC RL,0")));
    EXPECT_TRUE(log.contains(QStringLiteral("指令反馈:")));

    sim->clearLog();
    // A power other than 0, so that the reset by fiberLaserInit shows.
    p->setPowerPercent(40);
    p->fiberLaserInit();
    EXPECT_EQ(p->powerPercent(), 0.0);
    EXPECT_EQ(sent(), (QStringList{"FLC PW,0", "FLC PA,0", "FLC ES,0", "FLC MO,0", "FLC CL"}));
    EXPECT_TRUE(log.contains(QStringLiteral("光纤激光初始化")));
}

TEST_F(LaserSettings, FiberOneKeySetUp)
{
    CLaserParaManager *m = CLaserParaManager::instance();
    const struct
    {
        double power, frequency;
        QStringList tail; // after the pulse reset
        bool success;
    } rows[] = {
        {50, 50000, {"SPWM 50000,50.0000", "FLC PW,128"}, true},
        {120, 50000, {"SPWM 50000,50.0000"}, false},
        {50, 500, {}, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.frequency);
        m->setPowerPercent(row.power);
        m->setLaserFreq(row.frequency);
        m->setDutyCycle(50);
        m->setLaserPulse(6);
        p->syncFromParaManager();
        sim->clearLog();
        VarnokTest::ScriptedDialogs boxes;
        boxes.answerNextMessage(QMessageBox::Yes);
        p->clickedAutoSet();
        // Sent in every accepted run, even when a later value is refused. The first SPWM carries
        // the duty cycle as a whole number, the one in the tail with four decimals, so the two
        // texts cannot be merged.
        const QStringList head{QString::fromStdString(formatC("SPWM %d,50", int(row.frequency))), "FLC ES,1",
                               "FLC MO,1", "FLC PW,0", "FLC PA,0", "FLC QW,6"};
        EXPECT_EQ(sent(), head + row.tail);
        EXPECT_EQ(boxes.messages().last().text == QStringLiteral("一键设置成功!"), row.success);
    }
    sim->clearLog();
    VarnokTest::ScriptedDialogs refused;
    refused.answerNextMessage(QMessageBox::No);
    p->clickedAutoSet();
    EXPECT_TRUE(sent().isEmpty());
}

// ---------------------------------------------------------------- save and rebuild

TEST_F(LaserSettings, SaveStoresTheLaserSection)
{
    ParamTest::createStore();
    // Set in the manager without a sync: saving must store the manager's values and not an older
    // copy in the page.
    CLaserParaManager::instance()->setLaserFreq(65000);
    VarnokTest::ScriptedDialogs boxes;
    p->saveSetup();
    const QJsonObject stored = ParamTest::storedTable(VarnokFile::tableName(1)).value(QStringLiteral("laserParameter")).toObject();
    EXPECT_EQ(stored.value(QStringLiteral("laserFreq")).toDouble(), 65000.0);
    // The number of fields in the stored section. A parameter that is added or dropped has to be
    // reflected here.
    EXPECT_EQ(stored.size(), 22);
    // The stored key differs from the parameter's name; renaming it would lose the value in
    // existing stores.
    EXPECT_TRUE(stored.contains(QStringLiteral("pulse")));
    EXPECT_FALSE(stored.contains(QStringLiteral("laserPulse")));
    ASSERT_EQ(boxes.messages().size(), 1);
    EXPECT_EQ(boxes.messages()[0].text, QStringLiteral("保存成功"));

    // Dropping the table behind the page's back makes the second save fail, which the operator
    // must be told.
    ParamTest::python(QStringLiteral("import sqlite3, sys\n"
                                     "c = sqlite3.connect(sys.argv[1])\n"
                                     "c.execute('drop table %1')\n"
                                     "c.commit()\n").arg(VarnokFile::tableName(1)));
    p->saveSetup();
    ASSERT_EQ(boxes.messages().size(), 2);
    EXPECT_EQ(boxes.messages()[1].text, QStringLiteral("参数保存失败！"));
}

TEST_F(LaserSettings, LaserInitRebuildsAndApplies)
{
    CLaserParaManager *m = CLaserParaManager::instance();
    m->setLaserType(0);
    m->setPowerPercent(44);
    m->setLaserFreq(20000);
    m->setPowerTurnOver(false);
    p->laserInit();
    auto *phony = dynamic_cast<LASER_PHONY *>(CLaserHolder::instance()->laser1);
    ASSERT_TRUE(phony);
    // RecordingLaser derives from LASER_PHONY, so the cast above would also succeed on the old
    // object. This one shows that it was replaced.
    EXPECT_EQ(dynamic_cast<RecordingLaser *>(phony), nullptr) << "a new driver";
    EXPECT_EQ(phony->power(), 44);
    EXPECT_EQ(phony->frequency(), 20000);

    m->setLaserType(5);
    m->setDutyCycle(50);
    m->setLaserPulse(2);
    sim->clearLog();
    p->laserInit();
    ASSERT_TRUE(dynamic_cast<LASER_FIBER *>(CLaserHolder::instance()->laser1));
    const QStringList s = sent();
    EXPECT_TRUE(s.contains(QStringLiteral("FLC QW,2")));
    EXPECT_TRUE(s.contains(QStringLiteral("SPWM 20000,50.0000")));
    // The power goes out last, after pulse and frequency; 44 percent becomes 113 with the power
    // not turned over.
    EXPECT_EQ(s.last(), QStringLiteral("FLC PW,113"));
}

// ---------------------------------------------------------------- presses during a command

// The operator's second press arrives while "打开光闸" runs on a real driver
// (its exchange, then the page's pause): "保存" (store and rebuild, as the
// page's button does it) and "关闭光闸" are refused, the driver is never
// deleted under the call, and both work once the command has ended.
TEST_F(LaserSettings, PressesDuringAShutterCommandAreRefused)
{
    ParamTest::createStore();
    LaserSimRunner lasers;
    ASSERT_TRUE(lasers.addLaser(3, LaserSimResponder::create(QStringLiteral("uv"))));
    CLaserParaManager *m = CLaserParaManager::instance();
    m->setLaserType(2);
    m->setLaserPort(3);
    p->laserInit();
    HILaser *driver = CLaserHolder::instance()->laser1;
    ASSERT_TRUE(driver);
    ASSERT_TRUE(dynamic_cast<LASERUV_OPTOWAVE_UV12 *>(driver));
    lasers->clearRecords(3);

    KWait::setTimeScale(1.0); // the page's pause runs as on the machine
    QSignalSpy running(p, &LaserSettingParameter::commandRunningChanged);
    VarnokTest::ScriptedDialogs boxes;
    bool pressed = false;
    bool runningAtPress = false;
    // Three entries per press, and shutterOn lets them in through the event loop while it waits.
    // saveSetup and laserInit together are what the page's save button does.
    const auto press = [&] {
        pressed = true;
        runningAtPress = p->commandRunning();
        p->shutterOff();
        p->saveSetup();
        p->laserInit();
    };
    // Early in the exchange's 250 ms wait, and again in the page's pause after it.
    QTimer::singleShot(20, p, press);
    QTimer::singleShot(400, p, press);
    p->shutterOn();
    EXPECT_TRUE(pressed) << "the presses came while the command ran";
    EXPECT_TRUE(runningAtPress);
    EXPECT_FALSE(p->commandRunning());
    // One change each way: the refused entries must not touch the flag of the command that is
    // running.
    EXPECT_EQ(running.count(), 2) << "on, then off";
    EXPECT_EQ(CLaserHolder::instance()->laser1, driver) << "not rebuilt under the call";
    EXPECT_TRUE(boxes.messages().isEmpty()) << "nothing saved";
    EXPECT_EQ(lasers->received(3), QByteArray("SHT=1\r\n")) << "only the first command reached the laser";
    // Two presses of three entries each. The count also proves that both timers fired before
    // shutterOn returned.
    EXPECT_EQ(log.count(QStringLiteral("refused")), 6);

    // Afterwards the page works again.
    lasers->clearRecords(3);
    p->shutterOff();
    EXPECT_EQ(lasers->received(3), QByteArray("SHT=0\r\n"));
    p->saveSetup();
    ASSERT_EQ(boxes.messages().size(), 1);
    EXPECT_EQ(boxes.messages()[0].text, QStringLiteral("保存成功"));
}

// ---------------------------------------------------------------- a silent machine

TEST_F(LaserSettings, SilentLaserNeverHangs)
{
    LaserSimRunner lasers;
    ASSERT_TRUE(lasers.addLaser(3, LaserSimResponder::create(QStringLiteral("uv"))));
    LaserSimFault silent;
    silent.kind = LaserSimFault::Silence;
    // -1 keeps the fault in place for every request, and without a match it applies to all of
    // them.
    silent.times = -1;
    lasers->addFault(3, silent);
    CLaserParaManager *m = CLaserParaManager::instance();
    m->setLaserType(2);
    m->setLaserPort(3);
    m->setLaserIS(1.0);
    QElapsedTimer clock;
    clock.start();
    p->laserInit();
    ASSERT_TRUE(CLaserHolder::instance()->laser1);
    VarnokTest::ScriptedDialogs boxes;
    // One answer each for start, shutdown and the two ByOthers sequences.
    for (int i = 0; i < 4; ++i)
        boxes.answerNextMessage(QMessageBox::Yes);
    p->laserStart();
    // The ramp does not depend on the driver's replies: without any answer it still counts as
    // completed.
    EXPECT_TRUE(p->startAccepted()) << "the ramp runs to its end";
    p->laserShutdown();
    EXPECT_TRUE(p->shutdownAccepted());
    p->shutterOn();
    p->externTrigger();
    p->oneKeyOpenByOthers();
    p->oneKeyCloseByOthers();
    // The clock started before laserInit, so connecting, both ramps and the single commands share
    // one bound.
    EXPECT_LT(clock.elapsed(), kHangBoundMs);
}

TEST_F(LaserSettings, SilentCardNeverHangs)
{
    // Keeps each unanswered card request to 50 ms, so that the many requests below add up to far
    // less than the bound.
    qputenv("VARNOK_MCC_RECV_TIMEOUT_MS", "50");
    CardSimFault quiet;
    quiet.kind = CardSimFault::Silence;
    quiet.times = -1;
    sim->addFault(quiet);
    QElapsedTimer clock;
    clock.start();
    p->clickedPACtrl();
    p->fiberLaserInit();
    p->redLight();
    VarnokTest::ScriptedDialogs boxes;
    boxes.answerNextMessage(QMessageBox::Yes);
    p->clickedAutoSet();
    p->applyPara();
    // Only the return within the bound is checked; what the entries report about a silent card is
    // left open here.
    EXPECT_LT(clock.elapsed(), kHangBoundMs);
}
