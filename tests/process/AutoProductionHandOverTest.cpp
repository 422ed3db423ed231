// Process control with automatic production switched on: the start hands
// the job to the production of the machine type after the checks, the
// running lamps and the total time; pause, continue and stop go to the same
// production, followed by their lamps. The productions are a recording
// stand-in (the real ones lie above this folder); the card is the simulator.

#include "AutoProductionStandIn.h"
#include "MarkLocatingStandIn.h"
#include "ProcessControlFixture.h"
#include "ProcessTestSupport.h"

#include <QSignalSpy>

namespace {

class AutoHandOver : public ProcessControl
{
protected:
    void SetUp() override
    {
        ProcessControl::SetUp();
        production.clear();
        production.holdsCutter = false;
        // What the machine shows at each call: the tower lamps and the
        // total time's signals so far.
        production.observer = [this] { return lamps() + QStringLiteral(" t%1/%2").arg(started).arg(stopped); };
        QObject::connect(process, &CProcessAction::startTotalTime, &context, [this] { ++started; });
        QObject::connect(process, &CProcessAction::stopTotalTime, &context, [this] { ++stopped; });
        CUserParaConfig::instance()->setUseAutoProcess(true);
        hw->setHaveAxisW(false);
    }
    void TearDown() override
    {
        production.observer = nullptr;
        KCutter::instance()->setPause(false);
        hw->setHaveAxisW(false);
        hw->setAxisCtrlMode(0);
        ProcessControl::TearDown();
    }

    // The tower lamps as the card has them now.
    QString lamps() const
    {
        const int word = sim->gpOut(1) & (redBit | greenBit | yellowBit);
        return word == greenBit ? QStringLiteral("running") : word == yellowBit ? QStringLiteral("idle")
                                                                                 : QString::number(word);
    }
    void machine(int mode, bool axisW)
    {
        hw->setAxisCtrlMode(mode);
        hw->setHaveAxisW(axisW);
    }

    AutoProductionStandIn &production = AutoProductionStandIn::plugged();
    QObject context;
    int started = 0;
    int stopped = 0;
};

// Each machine type's production gets the job after the running lamps and
// the restarted total time; the process run of a plain job is not reached.
TEST_F(AutoHandOver, StartHandsTheJobToTheProductionOfTheMachineType)
{
    struct Case
    {
        int mode;
        bool axisW;
        QStringList calls;
    };
    const Case cases[] = {
        {1, false, {"start 1 running t1/0"}}, {2, false, {"start 2 running t1/0"}}, {4, true, {}},
        {3, true, {"start 3 running t1/0"}},  {0, true, {"start 3 running t1/0"}},  {5, true, {"start 3 running t1/0"}},
        {1, true, {"start 1 running t1/0"}},
    };
    const Buttons idle{true, false, false, false};
    MarkLocatingStandIn &locator = MarkLocatingStandIn::plugged();
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("mode %1, W %2").arg(c.mode).arg(c.axisW).toStdString());
        baseline();
        CUserParaConfig::instance()->setUseAutoProcess(true);
        freshDialogs();
        machine(c.mode, c.axisW);
        production.clear();
        started = stopped = 0;
        sim->setGpOut(1, yellowBit | cutFinishedBit);
        // A plain start would clear both pauses and run the worker.
        KCutter::instance()->setPause(true);
        locator.paused = true;
        setButtons(idle);
        QSignalSpy runStarts(process, &CProcessAction::startTime);
        QSignalSpy closing(process, &CProcessAction::process);

        process->startProcess();
        deliver();

        EXPECT_EQ(production.events(), c.calls);
        EXPECT_TRUE(boxes().isEmpty());
        EXPECT_EQ(started, 1);
        EXPECT_EQ(stopped, 0);
        EXPECT_EQ(lamps(), QStringLiteral("running"));
        EXPECT_EQ(sim->gpOut(1) & cutFinishedBit, 0);
        EXPECT_TRUE(timer("totalTimer")->isActive());
        // The buttons are the production's to switch.
        EXPECT_EQ(buttons(), idle);
        EXPECT_TRUE(KCutter::instance()->isPaused());
        EXPECT_TRUE(locator.paused);
        EXPECT_FALSE(process->repeatWorker->isRunning());
        EXPECT_EQ(runStarts.count(), 0);
        EXPECT_EQ(closing.count(), 0);
    }
}

// A refused check hands nothing over and leaves the machine as it was.
TEST_F(AutoHandOver, FailedPreStartCheckHandsNothingOver)
{
    struct Case
    {
        const char *name;
        std::function<void()> arrange;
        QString text;
    };
    const Case checks[] = {
        {"emergency stop pressed", [&] { process->setEmergencyStopCtrl(false); }, QStringLiteral("急停按下，不能加工！")},
        {"no block frames", [&] { KDocumentManager::instance()->clearEntities(); },
         QStringLiteral("不是块模式不能加工！")},
    };
    for (const Case &c : checks) {
        for (int mode : {1, 2, 3}) {
            SCOPED_TRACE(QStringLiteral("%1, mode %2").arg(QLatin1String(c.name)).arg(mode).toStdString());
            baseline();
            CUserParaConfig::instance()->setUseAutoProcess(true);
            machine(mode, true);
            c.arrange();
            freshDialogs();
            production.clear();
            started = stopped = 0;
            process->startProcess();
            deliver();
            EXPECT_TRUE(production.events().isEmpty());
            ASSERT_EQ(boxes().size(), 1);
            EXPECT_EQ(boxes().first().text, c.text);
            EXPECT_TRUE(outputWrites().isEmpty());
            EXPECT_EQ(started, 0);
            EXPECT_EQ(stopped, 0);
            EXPECT_FALSE(timer("totalTimer")->isActive());
        }
    }
}

// The coil automatic cut pulls with the W axis: without one the start is
// refused once the machine already shows a run, and then it shows idle again.
TEST_F(AutoHandOver, CoilCutWithoutWAxisIsRefusedAndTheMachineReturnsToIdle)
{
    for (int mode : {3, 0, 5}) {
        SCOPED_TRACE(mode);
        baseline();
        CUserParaConfig::instance()->setUseAutoProcess(true);
        machine(mode, false);
        freshDialogs();
        production.clear();
        started = stopped = 0;
        // What the machine shows while the box is open.
        QStringList atTheBox;
        const KInteraction::MessageHandler scripted =
            KInteraction::setMessageHandler([&](const KInteraction::MessageRequest &r) {
                atTheBox << lamps() + QStringLiteral(" t%1/%2").arg(started).arg(stopped);
                return scripted(r);
            });
        const Buttons idle{true, false, false, false};
        setButtons(idle);

        process->startProcess();
        deliver();
        KInteraction::setMessageHandler(scripted);

        EXPECT_TRUE(production.events().isEmpty());
        ASSERT_EQ(boxes().size(), 1);
        const KInteraction::MessageRequest box = boxes().first();
        EXPECT_EQ(box.text, QStringLiteral("没有启用拉料不能进行自动化加工！"));
        EXPECT_TRUE(box.title.isEmpty());
        EXPECT_EQ(box.icon, QMessageBox::Warning);
        EXPECT_TRUE(box.modal);
        EXPECT_TRUE(box.textButtons.isEmpty());
        EXPECT_EQ(box.buttons, QMessageBox::Ok);
        EXPECT_EQ(atTheBox, QStringList{QStringLiteral("running t1/0")});
        EXPECT_EQ(lamps(), QStringLiteral("idle"));
        EXPECT_EQ(started, 1);
        EXPECT_EQ(stopped, 1);
        EXPECT_FALSE(timer("totalTimer")->isActive());
        EXPECT_EQ(buttons(), idle);
        EXPECT_FALSE(process->repeatWorker->isRunning());
    }
}

// Pause, continue and stop go to the machine type's production (none for
// type 4) and leave the cutter's and the locator's flags and the buttons to
// it; process control shows idle, running and idle lamps, and stops the
// total time before the stop is handed over.
TEST_F(AutoHandOver, PauseContinueAndStopGoToTheProduction)
{
    MarkLocatingStandIn &locator = MarkLocatingStandIn::plugged();
    KCutter *cutter = KCutter::instance();
    const Buttons running{false, true, true, false};
    for (int mode : {1, 2, 3, 0, 4}) {
        SCOPED_TRACE(mode);
        machine(mode, true);
        const QString id = mode == 4 ? QString() : QString::number(mode == 1 || mode == 2 ? mode : 3);
        // Each call, with the lamps and total-time signals at that moment.
        auto expected = [&](const char *call, const char *shown) {
            return id.isEmpty() ? QStringList()
                                : QStringList{QStringLiteral("%1 %2 %3").arg(QLatin1String(call), id, QLatin1String(shown))};
        };
        process->setProcessStopRequested(false);
        locator.paused = false;
        locator.stopRequested = false;
        process->onStartTotalTime();
        setButtons(running);
        sim->setGpOut(1, greenBit);
        sim->clearLog();
        production.clear();
        started = stopped = 0;

        process->pauseProcess();
        EXPECT_EQ(production.events(), expected("pause", "running t0/0"));
        EXPECT_FALSE(cutter->isPaused());
        EXPECT_FALSE(locator.paused);
        EXPECT_FALSE(process->pausePending());
        EXPECT_EQ(buttons(), running);
        EXPECT_EQ(lamps(), QStringLiteral("idle"));

        production.clear();
        process->resumeProcess();
        EXPECT_EQ(production.events(), expected("resume", "idle t0/0"));
        EXPECT_EQ(buttons(), running);
        EXPECT_EQ(lamps(), QStringLiteral("running"));

        production.clear();
        sim->clearLog();
        process->stopProcess();
        EXPECT_EQ(production.events(), expected("stop", "running t0/1"));
        EXPECT_EQ(stopped, 1);
        EXPECT_FALSE(timer("totalTimer")->isActive());
        EXPECT_FALSE(process->processStopRequested());
        EXPECT_FALSE(cutter->stopRequested());
        EXPECT_FALSE(locator.stopRequested);
        EXPECT_EQ(buttons(), running);
        EXPECT_EQ(countPrefix("I124="), 0); // no manual speeds either
        EXPECT_EQ(lamps(), QStringLiteral("idle"));
    }
}

// A production that pauses the cutter: an idle cutter holds at once (while
// the production pauses), so the paused lamps come with the pause.
TEST_F(AutoHandOver, PauseOfAProductionThatHoldsTheCutter)
{
    production.holdsCutter = true;
    machine(1, false);
    sim->setGpOut(1, greenBit);
    QSignalSpy pending(process, &CProcessAction::pausePendingChanged);
    process->pauseProcess();
    EXPECT_EQ(production.events(), QStringList{"pause 1 idle t0/0"});
    EXPECT_TRUE(KCutter::instance()->isHeld());
    EXPECT_FALSE(process->pausePending());
    EXPECT_EQ(pending.count(), 2);
    EXPECT_EQ(lamps(), QStringLiteral("idle"));
    process->resumeProcess();
    EXPECT_FALSE(KCutter::instance()->isPaused());
    EXPECT_EQ(lamps(), QStringLiteral("running"));
}

// The run a production starts for its piece ends on the repeat worker's own
// failure road (here nothing to cut): its stop reaches the production.
TEST_F(AutoHandOver, WorkerFailureStopsTheProduction)
{
    machine(1, false);
    process->startProcess();
    deliver();
    ASSERT_EQ(production.events(), QStringList{"start 1 running t1/0"});
    production.clear();
    KDocumentManager::instance()->clearEntities();
    EXPECT_TRUE(process->runProcess());
    EXPECT_TRUE(process->repeatWorker->waitHandlingEvents(30000));
    deliver();
    ASSERT_EQ(production.events().size(), 1);
    EXPECT_TRUE(production.events().first().startsWith(QStringLiteral("stop 1")));
    EXPECT_EQ(stopped, 1);
    EXPECT_EQ(lamps(), QStringLiteral("idle"));
    EXPECT_FALSE(boxes().isEmpty());
}

} // namespace
