#include "interpolation/core/SmoothingFilters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using interp::Point;
using interp::Polyline;

namespace {

Polyline straightLine(size_t n, double spacing)
{
    Polyline line;
    for (size_t i = 0; i < n; ++i)
        line.push_back({i * spacing, 0.5 * i * spacing});
    return line;
}

Polyline wavyRun(size_t n)
{
    Polyline run;
    for (size_t i = 0; i < n; ++i) {
        const double t = double(i);
        run.push_back({0.2 * t, std::sin(0.3 * t) * 0.4 + ((i * 7919) % 13) * 1e-3});
    }
    return run;
}

} // namespace

TEST(MovingAverage, AveragesInteriorPointsAndKeepsEnds)
{
    Polyline p{{0, 0}, {3, 3}, {0, 6}, {3, 9}, {6, 0}};
    interp::movingAverage(p, 1);
    const Polyline expected{{0, 0}, {1, 3}, {2, 6}, {3, 5}, {6, 0}};
    for (size_t i = 0; i < p.size(); ++i) {
        EXPECT_NEAR(p[i][0], expected[i][0], 1e-12) << i;
        EXPECT_NEAR(p[i][1], expected[i][1], 1e-12) << i;
    }

    Polyline run = wavyRun(50);
    const Polyline before = run;
    interp::movingAverage(run, 20);
    EXPECT_EQ(run.front(), before.front());
    EXPECT_EQ(run.back(), before.back());

    Polyline two{{0, 0}, {1, 1}};
    interp::movingAverage(two, 5);
    EXPECT_EQ(two, (Polyline{{0, 0}, {1, 1}}));
}

TEST(TwicingSmooth, KeepsEndsAndShortListsSmoothTwice)
{
    Polyline run = wavyRun(60);
    const Polyline before = run;
    interp::twicingSmooth(run, 30);
    EXPECT_EQ(run.front(), before.front());
    EXPECT_EQ(run.back(), before.back());

    // Eight points or fewer: two plain smoothings, no combination step.
    Polyline small = wavyRun(8);
    Polyline twice = small;
    interp::movingAverage(twice, 3);
    interp::movingAverage(twice, 3);
    interp::twicingSmooth(small, 3);
    EXPECT_EQ(small, twice);

    // Longer lists: the combination step keeps more of the shape than plain smoothing.
    Polyline plain = before;
    interp::movingAverage(plain, 30);
    interp::movingAverage(plain, 30);
    double plainError = 0, twicedError = 0;
    for (size_t i = 10; i < 40; ++i) {
        plainError += std::fabs(plain[i][1] - before[i][1]);
        twicedError += std::fabs(run[i][1] - before[i][1]);
    }
    EXPECT_LT(twicedError, plainError);
}

TEST(SmoothJerk, ShortListsAndStraightLinesAreLeftAlone)
{
    for (size_t n : {0u, 1u, 2u, 20u, 36u}) {
        Polyline p = wavyRun(n);
        const Polyline before = p;
        EXPECT_TRUE(interp::smoothJerk(p, 0.01, 2, true)) << n;
        ASSERT_EQ(p.size(), before.size());
        for (size_t i = 0; i < n; ++i) {
            EXPECT_NEAR(p[i][0], before[i][0], 1e-12);
            EXPECT_NEAR(p[i][1], before[i][1], 1e-12);
        }
    }
    Polyline line = straightLine(300, 0.2);
    const Polyline before = line;
    EXPECT_TRUE(interp::smoothJerk(line, 0.01, 2, false));
    for (size_t i = 0; i < line.size(); ++i)
        EXPECT_NEAR(interp::distance(line[i], before[i]), 0.0, 1e-10);

    // A threshold above every third difference changes nothing.
    Polyline rough = wavyRun(200);
    const Polyline roughBefore = rough;
    EXPECT_TRUE(interp::smoothJerk(rough, 1e-9, 1e9, true));
    for (size_t i = 0; i < rough.size(); ++i)
        EXPECT_NEAR(interp::distance(rough[i], roughBefore[i]), 0.0, 1e-10);
}

TEST(SmoothJerk, DisplacedPointOnlyMovesItsWindows)
{
    const double jerkFactor = 10; // threshold 1.5e-4 per step³
    const size_t n = 200, displaced = 100;
    const double offset = 2.5e-4;  // third differences of offset and 3·offset exceed the threshold,
                                   // their spread shares stay below it
    for (bool ownPosition : {true, false}) {
        Polyline p = straightLine(n, 0.05);
        p[displaced][1] += offset;
        const Polyline before = p;
        EXPECT_TRUE(interp::smoothJerk(p, 0.01, jerkFactor, ownPosition));

        // Third differences at displaced .. displaced + 3 are corrected, each
        // window reaching 18 points to either side.
        const size_t first = displaced - 18, last = displaced + 3 + 18;
        size_t moved = 0;
        for (size_t i = 0; i < n; ++i) {
            const double shift = interp::distance(p[i], before[i]);
            if (i < first || i > last)
                EXPECT_LT(shift, 1e-12) << "point " << i << " outside the windows moved";
            else if (shift > 1e-9)
                ++moved;
        }
        EXPECT_GT(moved, 10u);
        // The bump is spread out: the displaced point moved back towards the line.
        EXPECT_LT(std::fabs(p[displaced][1] - 0.5 * displaced * 0.05), offset * 0.5);

        // The same correction against a tolerance smaller than the moves fails.
        Polyline strict = before;
        EXPECT_FALSE(interp::smoothJerk(strict, 1e-7, jerkFactor, ownPosition));
    }
}

TEST(SmoothJerk, WindowsNearTheStartKeepTheEndInPlace)
{
    // Rough third differences from index 18 on: the windows around them reach
    // the start of the list; everything after them stays, the end included.
    for (size_t displaced : {18u, 19u, 20u}) {
        Polyline p = straightLine(400, 0.05);
        p[displaced][1] += 2.5e-4;
        const Polyline before = p;
        interp::smoothJerk(p, 0.01, 10, false);
        for (size_t i = displaced + 3 + 19; i < p.size(); ++i)
            ASSERT_LT(interp::distance(p[i], before[i]), 1e-12) << displaced << " point " << i;
        EXPECT_EQ(p.front(), before.front());
    }
}

TEST(SmoothJerk, SameResultFromEightThreads)
{
    Polyline input = wavyRun(3000);
    Polyline reference = input;
    const bool referenceResult = interp::smoothJerk(reference, 0.01, 2, false);

    std::vector<Polyline> results(8, input);
    std::vector<char> verdicts(8, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round) {
                Polyline copy = input;
                verdicts[t] = interp::smoothJerk(copy, 0.01, 2, false);
                results[t] = copy;
            }
        });
    }
    for (std::thread &t : threads)
        t.join();
    for (int t = 0; t < 8; ++t) {
        EXPECT_EQ(bool(verdicts[t]), referenceResult);
        EXPECT_EQ(results[t], reference);
    }
}
