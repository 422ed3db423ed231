// Joining a thread at shutdown with a deadline: a thread that ends in time,
// one that never ran, and one that misses the deadline.

#include "VarnokTest.h"

#include "common/KThreadStop.h"

#include <QSemaphore>
#include <QThread>
#include <gtest/gtest.h>

TEST(KThreadStop, JoinsAThreadThatEndsAndCountsOnlyMissedDeadlines)
{
    VarnokTest::MessageCapture log;
    const int missedBefore = KThreadStop::missedCount();

    QThread never;
    EXPECT_TRUE(KThreadStop::join(&never, QStringLiteral("never")));
    EXPECT_TRUE(KThreadStop::join(nullptr, QStringLiteral("none")));

    QSemaphore release;
    QThread *stuck = QThread::create([&release] { release.acquire(); });
    stuck->start();
    EXPECT_FALSE(KThreadStop::join(stuck, QStringLiteral("stuck"), 50));
    EXPECT_TRUE(stuck->isRunning());
    EXPECT_EQ(KThreadStop::missedCount(), missedBefore + 1);
    EXPECT_EQ(log.count(QStringLiteral("线程退出超时：stuck")), 1);

    // Once it is let go it ends within the deadline: no second warning.
    release.release();
    EXPECT_TRUE(KThreadStop::join(stuck, QStringLiteral("stuck")));
    EXPECT_FALSE(stuck->isRunning());
    EXPECT_EQ(KThreadStop::missedCount(), missedBefore + 1);
    EXPECT_EQ(log.count(QStringLiteral("线程退出超时：")), 1);
    delete stuck;
}
