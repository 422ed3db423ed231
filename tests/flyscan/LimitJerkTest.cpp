// Jerk limiting: what must pass through untouched, the clipped trajectory's
// jerk and end state, and the process-wide gain (checked in a process of its
// own, so that the first call there computes it).

#include "flyscan/LimitJerk.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

using NS_ORV_OFS2::JerkCompensationGain;
using NS_ORV_OFS2::LimitJerk;
using NS_ORV_OFS2::TPathPoint;

namespace {

constexpr double kDt = 0.001;
constexpr double kGain = 1.1056338;

// n samples starting at (1, 2) with velocity v (mm/s), and the accelerations
// ax, ay (mm/s^2) during samples from .. to - 1.
std::vector<TPathPoint> trajectory(int n, double vx, double vy, int from = 0, int to = 0, double ax = 0,
                                   double ay = 0)
{
    std::vector<TPathPoint> p(static_cast<size_t>(n));
    p[0] = {1, 2};
    double dx = vx * kDt, dy = vy * kDt;
    for (int k = 1; k < n; ++k) {
        if (k >= from && k < to) {
            dx += ax * kDt * kDt;
            dy += ay * kDt * kDt;
        }
        p[size_t(k)] = {p[size_t(k) - 1].x + dx, p[size_t(k) - 1].y + dy};
    }
    return p;
}

// The gain is set once per process and earlier tests of this one may have set
// it: body runs in a fresh start of the test binary (a threadsafe death test)
// and answers an empty text when all is well, else what went wrong.
template <typename Body>
void inFreshProcess(Body body)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const std::string fault = body();
            std::fputs(fault.c_str(), stderr);
            std::exit(fault.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

std::string unequal(const char *what, double seen, double expected, double tolerance = 0)
{
    if (std::fabs(seen - expected) <= tolerance)
        return {};
    char text[160];
    std::snprintf(text, sizeof text, "%s: %.9g, expected %.9g\n", what, seen, expected);
    return text;
}

double third(const std::vector<TPathPoint> &p, size_t k, double TPathPoint::*c)
{
    return (p[k].*c - 3 * (p[k - 1].*c) + 3 * (p[k - 2].*c) - p[k - 3].*c);
}

void expectSame(const std::vector<TPathPoint> &a, const std::vector<TPathPoint> &b, double tolerance)
{
    ASSERT_EQ(a.size(), b.size());
    for (size_t k = 0; k < a.size(); ++k) {
        EXPECT_NEAR(a[k].x, b[k].x, tolerance) << k;
        EXPECT_NEAR(a[k].y, b[k].y, tolerance) << k;
    }
}

} // namespace

TEST(LimitJerk, PassesThroughWhatItMustNotChange)
{
    // 91 points leave no sample to scan, even with a jerk far over the limit.
    std::vector<TPathPoint> shortRun = trajectory(91, 50, -20, 40, 50, 5000, 3000);
    const std::vector<TPathPoint> shortIn = shortRun;
    LimitJerk(shortRun, kDt);
    expectSame(shortRun, shortIn, 1e-12);

    std::vector<TPathPoint> steady = trajectory(92, 120, -35);
    const std::vector<TPathPoint> steadyIn = steady;
    LimitJerk(steady, kDt);
    expectSame(steady, steadyIn, 1e-12);

    std::vector<TPathPoint> none;
    LimitJerk(none, kDt);
    EXPECT_TRUE(none.empty());
    std::vector<TPathPoint> single{{3, 4}};
    LimitJerk(single, kDt);
    EXPECT_EQ(single.front(), (TPathPoint{3, 4}));

    // A step of 20 ms gives no outer window.
    std::vector<TPathPoint> coarse = trajectory(600, 10, 0, 295, 305, 2000, 0);
    const std::vector<TPathPoint> coarseIn = coarse;
    LimitJerk(coarse, 0.02);
    expectSame(coarse, coarseIn, 0.0);
    for (double dt : {0.0, -0.001, std::nan("")}) {
        LimitJerk(coarse, dt);
        expectSame(coarse, coarseIn, 0.0);
    }
}

TEST(LimitJerk, ClipsJerkAndKeepsTheEndState)
{
    std::vector<TPathPoint> p = trajectory(600, 100, 40, 295, 305, 2000, -1500);
    const std::vector<TPathPoint> in = p;
    LimitJerk(p, kDt);
    EXPECT_NEAR(JerkCompensationGain(), kGain, 1e-7);

    const double limit = 80000 * kDt * kDt * kDt;
    bool changed = false;
    for (size_t k = 0; k < p.size(); ++k)
        changed = changed || std::abs(p[k].x - in[k].x) > 1e-6;
    EXPECT_TRUE(changed);
    EXPECT_EQ(p.front(), in.front());
    // The scanned range k = 46 ... 553.
    for (size_t k = 46; k + 46 < p.size(); ++k) {
        EXPECT_LE(std::abs(third(p, k, &TPathPoint::x)), limit + 1e-12) << k;
        EXPECT_LE(std::abs(third(p, k, &TPathPoint::y)), limit + 1e-12) << k;
    }
    const size_t n = p.size();
    for (double TPathPoint::*c : {&TPathPoint::x, &TPathPoint::y}) {
        EXPECT_NEAR(p[n - 1].*c, in[n - 1].*c, 1e-9);
        EXPECT_NEAR(p[n - 1].*c - p[n - 2].*c, in[n - 1].*c - in[n - 2].*c, 1e-9);
        EXPECT_NEAR(p[n - 1].*c - 2 * (p[n - 2].*c) + p[n - 3].*c,
                    in[n - 1].*c - 2 * (in[n - 2].*c) + in[n - 3].*c, 1e-9);
    }
}

TEST(LimitJerk, GainIsComputedOnceAndKeptForOtherSteps)
{
    inFreshProcess([] {
        std::string fault = unequal("gain before any call", JerkCompensationGain(), 1.0);
        std::vector<TPathPoint> p = trajectory(200, 10, 0);
        LimitJerk(p, 0.02); // no window: the gain stays untouched
        fault += unequal("gain after a call without windows", JerkCompensationGain(), 1.0);
        LimitJerk(p, kDt);
        const double gain = JerkCompensationGain();
        fault += unequal("gain at 1 ms", gain, kGain, 1e-7);

        // At 2 ms the windows are 5 and 17 samples, whose own gain differs.
        std::vector<TPathPoint> q = trajectory(600, 100, 40, 295, 305, 2000, -1500);
        LimitJerk(q, 0.002);
        return fault + unequal("gain after a call at 2 ms", JerkCompensationGain(), gain);
    });
}

TEST(LimitJerk, ThreadsStartingTogetherShareOneGain)
{
    inFreshProcess([] {
        constexpr int kThreads = 8;
        std::atomic<int> ready{0};
        std::vector<double> seen(kThreads, 0.0);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                std::vector<TPathPoint> p = trajectory(300, 20 * t, 5, 140, 150, 2000, 500);
                ++ready;
                while (ready.load() < kThreads) {
                }
                LimitJerk(p, kDt);
                seen[size_t(t)] = JerkCompensationGain();
            });
        }
        for (std::thread &t : threads)
            t.join();
        std::string fault;
        for (double k : seen)
            fault += unequal("gain seen by a thread", k, seen.front());
        return fault + unequal("gain", seen.front(), kGain, 1e-7);
    });
}
