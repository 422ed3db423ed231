/*
 * Checks that one process-wide factor scales waits, that bad factors are ignored and results stay
 * within int, and that the event-loop wait still delivers events.
 */
#include "common/KWait.h"

#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Puts the scale back even when a test returns early, since later tests share it.
struct ScaleGuard
{
    double saved = KWait::timeScale();
    ~ScaleGuard() { KWait::setTimeScale(saved); }
};

} // namespace

TEST(KWait, ScaledWaits)
{
    ScaleGuard guard;
    KWait::setTimeScale(0.5);
    EXPECT_EQ(KWait::scaled(100), 50);
    // 3 * 0.5 = 1.5, which becomes 2.
    EXPECT_EQ(KWait::scaled(3), 2); // rounded
    EXPECT_EQ(KWait::scaled(-40), 0);
    KWait::setTimeScale(-1.0); // ignored
    KWait::setTimeScale(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(KWait::timeScale(), 0.5);
    KWait::setTimeScale(1e12);
    // 1000 * 1e12 does not fit an int, so the result stops at the maximum.
    EXPECT_EQ(KWait::scaled(1000), std::numeric_limits<int>::max());

    KWait::setTimeScale(0.0);
    QElapsedTimer t;
    t.start();
    KWait::sleep(10000);
    KWait::eventLoop(10000);
    EXPECT_LT(t.elapsed(), 1000);

    KWait::setTimeScale(0.1);
    t.restart();
    KWait::sleep(200);
    // 200 ms at scale 0.1 leaves 20 ms.
    EXPECT_GE(t.elapsed(), 20);
}

TEST(KWait, EventLoopDeliversEvents)
{
    ScaleGuard guard;
    KWait::setTimeScale(1.0);
    bool delivered = false;
    QTimer::singleShot(0, [&] { delivered = true; });
    QElapsedTimer t;
    t.start();
    KWait::eventLoop(20);
    EXPECT_GE(t.elapsed(), 19);
    EXPECT_TRUE(delivered);
}
