// The limit watcher: axes on a limit during manual operation, with process
// control played by the test.

#include "LimitWatcherFixture.h"
#include "RecordingProcessControl.h"

#include "motion/CMotionCtrl.h"

#include <QSignalSpy>

class LimitWatcherCalls : public LimitWatcher
{
protected:
    RecordingProcessControl process;
};

TEST_F(LimitWatcherCalls, RaisesOncePerArrivalToProcessControl)
{
    start();
    ECVisitor::init(&watcher);
    // Building process control is already one recorded command, so the sizes awaited below are one
    // more than the number of alarms.
    EXPECT_EQ(process.commands(), QStringList{QStringLiteral("build")});
    QSignalSpy alarms(&watcher, &ECVisitor::motionLimitAlarm);

    onLimit(true);
    ASSERT_TRUE(waitFor([&] { return process.commands().size() == 2; }));
    EXPECT_EQ(alarms.count(), 1);
    EXPECT_EQ(alarms.at(0).at(0).toInt(), 1);
    EXPECT_EQ(process.commands().last(), QStringLiteral("motionLimitAlarm(1)"));
    EXPECT_TRUE(process.commandsOnBuildingThread());

    // Events are run after the passes so that an alarm still queued for this thread would be
    // delivered and counted.
    passes();
    QCoreApplication::processEvents();
    EXPECT_EQ(alarms.count(), 1); // still on the limit: nothing new
    EXPECT_EQ(process.commands().size(), 2);

    onLimit(false);
    // A pass has to see the axis off the limit before it returns. Without it the watcher could
    // miss the change and the second arrival would not count as new.
    passes();
    onLimit(true);
    ASSERT_TRUE(waitFor([&] { return process.commands().size() == 3; }));
    EXPECT_EQ(alarms.count(), 2);
}

TEST_F(LimitWatcher, UnpluggedTheCardStillStopsTheAxis)
{
    start();
    ECVisitor::init(&watcher);
    onLimit(true);
    // No process control is played here, so the stop command to the card is the only reaction
    // expected, without a message box.
    ASSERT_TRUE(waitFor([&] { return requests().contains("#1j/"); }));
    EXPECT_TRUE(boxes.messages().isEmpty());
}

TEST_F(LimitWatcherCalls, ClosedGatesRaiseNothing)
{
    start();
    ECVisitor::init(&watcher);
    QSignalSpy alarms(&watcher, &ECVisitor::motionLimitAlarm);
    CMotionCtrl *console = CMotionCtrl::instance();
    // Each pair closes one gate and opens it again, so every gate is tested with the other two
    // open.
    const QList<std::pair<std::function<void()>, std::function<void()>>> gates{
        {[&] { process.processControls = false; }, [&] { process.processControls = true; }},
        {[&] { console->setStrReturnHome(QStringLiteral("停止回零")); },
         [&] { console->setStrReturnHome(QStringLiteral("单轴回零")); }},
        {[&] { manager->setStrReturnHome(QStringLiteral("   停    止")); },
         [&] { manager->setStrReturnHome(QStringLiteral("   回    零")); }},
    };
    for (const auto &gate : gates) {
        gate.first();
        passes(); // a pass begun before the gate closed has ended
        onLimit(true);
        passes();
        EXPECT_EQ(alarms.count(), 0);
        // The limit is released while the gate is still closed. Opening the gate first would show
        // the watcher an axis on its limit and raise the alarm.
        onLimit(false);
        gate.second();
        passes();
    }
    EXPECT_EQ(alarms.count(), 0);
}

TEST_F(LimitWatcher, CardThatAnswersLateIsWatchedOnceItDoes)
{
    start(true);
    KWait::setTimeScale(0.05);
    CardSimFault silent;
    silent.kind = CardSimFault::Silence;
    silent.match = "ver";
    silent.times = 3;
    sim->addFault(silent);
    VarnokTest::MessageCapture log;

    ECVisitor::init(&watcher);
    QSignalSpy alarms(&watcher, &ECVisitor::motionLimitAlarm);
    // Three requests go unanswered, so the fourth "ver" is the first that gets a reply.
    ASSERT_TRUE(waitFor([this] { return requests().count("ver") >= 4; }));
    onLimit(true);
    ASSERT_TRUE(waitFor([&] { return alarms.count() == 1; }));
    // Three failed attempts leave one message: the notice belongs to the wait, not to each
    // attempt.
    EXPECT_EQ(log.count(QStringLiteral("限位监控：板卡未响应，等待连接")), 1);
}
