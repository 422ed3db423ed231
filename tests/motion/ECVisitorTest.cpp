// The limit watcher: axes on a limit during manual operation.

#include "HomingFixture.h"

#include "motion/CMotionCtrl.h"
#include "motion/ECVisitor.h"
#include "process/CProcessAction.h"

#include <QSignalSpy>

class LimitWatcher : public HomingFixture
{
protected:
    // The receive bound is read from the environment by every exchange: it is
    // set before any thread talks to the card.
    void start(bool quickTimeout = false)
    {
        if (quickTimeout)
            qputenv("VARNOK_MCC_RECV_TIMEOUT_MS", "40");
        startManager(0);
        giveTravel(1);
    }
    void TearDown() override
    {
        EXPECT_TRUE(watcher.stopWatching());
        HomingFixture::TearDown();
    }
    // X at its positive end, or back in the middle.
    void onLimit(bool on) { sim->setMotorPosition(1, on ? 2000.0 : 0.0); }
    // Long enough for many passes of the watcher.
    static void passes() { QThread::msleep(150); }

    ECVisitor watcher;
    VarnokTest::ScriptedDialogs boxes;
};

TEST_F(LimitWatcher, RaisesOncePerArrivalAndProcessControlStopsTheAxis)
{
    start();
    ECVisitor::init(&watcher);
    QSignalSpy alarms(&watcher, &ECVisitor::motionLimitAlarm);

    onLimit(true);
    ASSERT_TRUE(waitFor([&] { return alarms.count() == 1; }));
    EXPECT_EQ(alarms.at(0).at(0).toInt(), 1);
    ASSERT_TRUE(waitFor([&] { return !boxes.messages().isEmpty(); }));
    const KInteraction::MessageRequest box = boxes.messages().last();
    EXPECT_EQ(box.text, QStringLiteral("1轴移动过程中碰到极限了，停止运动"));
    EXPECT_EQ(box.timeoutMs, 1500);
    EXPECT_EQ(box.icon, QMessageBox::Warning);
    EXPECT_TRUE(requests().contains("#1j/"));

    passes();
    QCoreApplication::processEvents();
    EXPECT_EQ(alarms.count(), 1); // still on the limit: nothing new

    onLimit(false);
    passes();
    onLimit(true);
    ASSERT_TRUE(waitFor([&] { return alarms.count() == 2; }));
}

TEST_F(LimitWatcher, ClosedGatesRaiseNothing)
{
    start();
    ECVisitor::init(&watcher);
    QSignalSpy alarms(&watcher, &ECVisitor::motionLimitAlarm);
    CProcessAction *process = CProcessAction::instance();
    CMotionCtrl *console = CMotionCtrl::instance();
    const QList<std::pair<std::function<void()>, std::function<void()>>> gates{
        {[&] { process->setEnableProcessBtnCtrl(false); }, [&] { process->setEnableProcessBtnCtrl(true); }},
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
    ASSERT_TRUE(waitFor([this] { return requests().count("ver") >= 4; }));
    onLimit(true);
    ASSERT_TRUE(waitFor([&] { return alarms.count() == 1; }));
    EXPECT_EQ(log.count(QStringLiteral("限位监控：板卡未响应，等待连接")), 1);
}
