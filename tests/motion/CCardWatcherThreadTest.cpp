// The shutdown's stop of the card watchers (input and limit watcher): asked
// together, joined with a deadline, and a watcher held in a card exchange
// that misses it.

#include "HomingFixture.h"

#include "motion/CInputCheckCallback.h"
#include "motion/ECVisitor.h"

class WatcherStop : public HomingFixture
{
protected:
    void TearDown() override
    {
        input.stopWatching();
        limits.stopWatching();
        HomingFixture::TearDown();
    }

    CInputCheckCallback input;
    ECVisitor limits;
    VarnokTest::ScriptedDialogs boxes;
};

TEST_F(WatcherStop, BothWatchersEndWithinTheDeadline)
{
    VarnokTest::MessageCapture log;
    startManager(0);
    const int missedBefore = KThreadStop::missedCount();
    CInputCheckCallback::init(&input);
    ECVisitor::init(&limits);
    // Both are past their wait for the card and polling.
    ASSERT_TRUE(waitFor([&] { return sim->requests().count("ver") >= 2; }));

    EXPECT_TRUE(CCardWatcherThread::stopWatchers({&input, &limits}));
    EXPECT_FALSE(input.isRunning());
    EXPECT_FALSE(limits.isRunning());
    EXPECT_EQ(KThreadStop::missedCount(), missedBefore);
    EXPECT_FALSE(log.contains(QStringLiteral("线程退出超时：")));
}

TEST_F(WatcherStop, AWatcherHeldInAnExchangeMissesItsDeadlineAndEndsAfterTheReply)
{
    VarnokTest::MessageCapture log;
    startManager(0);
    // The poll stays out of the way: the watcher's own first question is the one held.
    ASSERT_TRUE(manager->stopPoll());
    CardSimFault fault;
    fault.kind = CardSimFault::Delay;
    fault.match = "ver";
    fault.delayMs = 3000;
    sim->addFault(fault);
    const int missedBefore = KThreadStop::missedCount();
    CInputCheckCallback::init(&input);
    ASSERT_TRUE(waitFor([&] { return sim->requests().contains("ver"); }));

    EXPECT_FALSE(CCardWatcherThread::stopWatchers({&input, &limits}, 200));
    EXPECT_TRUE(input.isRunning()); // still held in the exchange
    EXPECT_EQ(KThreadStop::missedCount(), missedBefore + 1);
    EXPECT_EQ(log.count(QStringLiteral("线程退出超时：CInputCheckCallback")), 1);
    EXPECT_EQ(log.count(QStringLiteral("线程退出超时：")), 1);

    // The stop request stands: the reply comes and the loop ends on its own.
    EXPECT_TRUE(input.wait(kHangBoundMs));
}
