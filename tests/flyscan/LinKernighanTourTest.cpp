/*
 * Runs LinKernighanTour on random, circular, sparse and clustered point sets and checks the cycle,
 * its length, the console text and the behaviour on failure. An Instance holds the points and the
 * edge list; runTour passes them on and gathers the outcome in a Result, which is measured against
 * the start, the known hull or the exact optimum from heldKarp. Two random sources are in play: a
 * local mt19937 builds the instances, while the tour depends on the global std::rand. Hence
 * std::srand must come right before a run whose tour is to be repeatable.
 */
#include "flyscan/LinKernighanTour.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace NS_ORV_OFS2;

namespace {

// Edge k joins pairs[2k] and pairs[2k + 1] and weighs lengths[k], so pairs is twice as long as
// lengths. The list may cover only some of the node pairs, and a test may give an edge a weight
// that differs from the distance between its points.
struct Instance
{
    std::vector<double> x, y;
    std::vector<int32_t> pairs;
    std::vector<int32_t> lengths;
    int32_t n() const { return int32_t(x.size()); }
    // Rounded to whole numbers, so tour lengths add up exactly in a double and the tests can
    // compare them with EXPECT_EQ.
    int32_t length(int32_t a, int32_t b) const { return int32_t(std::lround(std::hypot(x[a] - x[b], y[a] - y[b]))); }
    // The modulo adds the closing edge from the last node to the first. It measures the points,
    // not the edge list, so it is wrong for tests that change the weights by hand.
    double cycleLength(const std::vector<int32_t> &c) const
    {
        double sum = 0;
        for (size_t i = 0; i < c.size(); ++i)
            sum += length(c[i], c[(i + 1) % c.size()]);
        return sum;
    }
    // Call it once the points are in place. It lists n(n - 1) / 2 edges, 28 for 8 points, with the
    // smaller node first; the search for the held pair further down relies on that order.
    void allPairs()
    {
        pairs.clear();
        lengths.clear();
        for (int32_t i = 0; i < n(); ++i)
            for (int32_t j = i + 1; j < n(); ++j) {
                pairs.push_back(i);
                pairs.push_back(j);
                lengths.push_back(length(i, j));
            }
    }
};

Instance randomInstance(int n, std::mt19937 &rng, double side = 100000)
{
    std::uniform_real_distribution<double> d(0, side);
    Instance in;
    for (int i = 0; i < n; ++i) {
        in.x.push_back(d(rng));
        in.y.push_back(d(rng));
    }
    in.allPairs();
    return in;
}

// Points on a circle, numbered in a shuffled order so the hull order is not
// the identity.
Instance circleInstance(int n, std::mt19937 &rng, std::vector<int32_t> *hullOrder)
{
    std::vector<int32_t> label(static_cast<size_t>(n));
    std::iota(label.begin(), label.end(), 0);
    std::shuffle(label.begin(), label.end(), rng);
    Instance in;
    in.x.resize(size_t(n));
    in.y.resize(size_t(n));
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n;
        in.x[size_t(label[size_t(i)])] = 1e6 * std::cos(a);
        in.y[size_t(label[size_t(i)])] = 1e6 * std::sin(a);
    }
    *hullOrder = label;
    in.allPairs();
    return in;
}

// The defaults differ from what a successful run leaves: its code is 0 and its length is not
// negative.
struct Result
{
    int code = -1;
    std::vector<int32_t> cycle;
    double length = -1;
    std::string out;
};

// The start needs one entry per node, as its size also sets that of the output. The cycle is
// filled with -7, which is no node number, so entries left unwritten fail the permutation checks.
Result runTour(const Instance &in, const std::vector<int32_t> &start, const TLkOptions *options = nullptr)
{
    Result r;
    r.cycle.assign(start.size(), -7);
    testing::internal::CaptureStdout();
    r.code = LinKernighanTour(in.n(), int64_t(in.lengths.size()), in.pairs.data(), in.lengths.data(), r.cycle.data(),
                              &r.length, start.data(), nullptr, options);
    r.out = testing::internal::GetCapturedStdout();
    return r;
}

// Exact shortest tour by dynamic programming over node sets. best[set][last] is the shortest path
// that starts at node 0, visits just the nodes in set and ends at last. The table has n * 2^n
// entries, 49152 for 12 nodes, so this suits small instances only.
double heldKarp(const Instance &in)
{
    const int n = in.n();
    const double inf = 1e300;
    std::vector<double> dp(size_t(1) << n, inf);
    std::vector<std::vector<double>> best(size_t(1) << n, std::vector<double>(size_t(n), inf));
    best[1][0] = 0;
    // Each path contains node 0, so only odd sets matter. Adding a node gives a larger number, so
    // counting upwards finishes a set before it is extended: set 1 with node 2 leads to set 5.
    for (uint32_t set = 1; set < (1u << n); set += 2)
        for (int last = 0; last < n; ++last) {
            const double v = best[set][size_t(last)];
            if (v >= inf || !(set & (1u << last)))
                continue;
            for (int next = 1; next < n; ++next)
                if (!(set & (1u << next))) {
                    double &t = best[set | (1u << next)][size_t(next)];
                    t = std::min(t, v + in.length(last, next));
                }
        }
    // The full set gives open paths, so the edge back to node 0 is added here. At least two nodes
    // are needed, or the result stays at inf.
    double opt = inf;
    for (int last = 1; last < n; ++last)
        opt = std::min(opt, best[(1u << n) - 1][size_t(last)] + in.length(last, 0));
    return opt;
}

// The offset 19 is the length of the searched text, so parsing starts at the number. A missing
// line gives -1, which no tour length equals.
double reportedBest(const std::string &out)
{
    const size_t at = out.find("Best cycle length: ");
    return at == std::string::npos ? -1 : std::stod(out.substr(at + 19));
}

} // namespace

TEST(LinKernighanTour, SeededRunsGiveAPermutationNoLongerThanTheStartWithTheirConsoleLines)
{
    std::mt19937 rng(11);
    for (int n : {6, 7, 9, 13, 40, 120, 500}) {
        SCOPED_TRACE(n);
        std::srand(unsigned(n));
        const Instance in = randomInstance(n, rng);
        std::vector<int32_t> start(static_cast<size_t>(n));
        std::iota(start.begin(), start.end(), 0);
        std::shuffle(start.begin(), start.end(), rng);
        const Result r = runTour(in, start);
        ASSERT_EQ(r.code, 0);
        // The cycle comes back rotated to begin at node 0, wherever the start began.
        EXPECT_EQ(r.cycle[0], 0);
        std::vector<int32_t> sorted = r.cycle;
        std::sort(sorted.begin(), sorted.end());
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(sorted[size_t(i)], i);
        const double len = in.cycleLength(r.cycle);
        EXPECT_LE(len, in.cycleLength(start));
        // Exact equality holds because the sums are whole numbers. The returned length, the
        // printed one and the one recomputed from the points must all agree.
        EXPECT_EQ(r.length, len);
        EXPECT_EQ(reportedBest(r.out), len);
        EXPECT_EQ(r.out.find("off by"), std::string::npos) << r.out;

        // Each search starts where the last one hit, so the lines must be present and in this
        // order.
        size_t at = 0;
        for (const char *line : {"Default Edge Length: ", "Starting Cycle: ", "LK Cycle: ", "Best cycle length: ",
                                 "Lin-Kernighan Running Time: 0.00\n"}) {
            const size_t found = r.out.find(line, at);
            ASSERT_NE(found, std::string::npos) << line << " in\n" << r.out;
            at = found;
        }
    }
}

TEST(LinKernighanTour, SameSeedSameTour)
{
    std::mt19937 rng(3);
    const Instance in = randomInstance(200, rng);
    std::vector<int32_t> start(200);
    std::iota(start.begin(), start.end(), 0);
    std::srand(77);
    const Result a = runTour(in, start);
    // Without this second call the run would draw on from where the first one left the generator,
    // and the tours could differ.
    std::srand(77);
    const Result b = runTour(in, start);
    EXPECT_EQ(a.cycle, b.cycle);
}

TEST(LinKernighanTour, ALocallyOptimalCycleComesBackRotated)
{
    std::mt19937 rng(5);
    for (int n : {6, 31, 150}) {
        SCOPED_TRACE(n);
        std::vector<int32_t> hull;
        const Instance in = circleInstance(n, rng, &hull);
        std::srand(1);
        const Result r = runTour(in, hull);
        ASSERT_EQ(r.code, 0);
        // The expected result is the hull turned to begin at node 0 in the same direction: {2, 0,
        // 3, 1} has zero = 1 and becomes {0, 3, 1, 2}. A reversed cycle has the same length but
        // would fail here.
        const size_t zero = size_t(std::find(hull.begin(), hull.end(), 0) - hull.begin());
        std::vector<int32_t> rotated(hull.begin() + long(zero), hull.end());
        rotated.insert(rotated.end(), hull.begin(), hull.begin() + long(zero));
        EXPECT_EQ(r.cycle, rotated);
    }
}

TEST(LinKernighanTour, ConvexPointsFromAShuffledCycleFindTheHull)
{
    std::mt19937 rng(9);
    for (int n : {8, 25, 60, 200}) {
        SCOPED_TRACE(n);
        std::vector<int32_t> hull;
        const Instance in = circleInstance(n, rng, &hull);
        // Counting upwards is a scrambled start, since the labels were shuffled round the circle.
        std::vector<int32_t> start(static_cast<size_t>(n));
        std::iota(start.begin(), start.end(), 0);
        std::srand(unsigned(n));
        const Result r = runTour(in, start);
        ASSERT_EQ(r.code, 0);
        EXPECT_LE(in.cycleLength(r.cycle), in.cycleLength(hull) * 1.005);
    }
}

TEST(LinKernighanTour, SmallRandomToursAreNearTheHeldKarpOptimum)
{
    std::mt19937 rng(2024);
    double sumRatio = 0;
    double worst = 0;
    const int cases = 200;
    for (int k = 0; k < cases; ++k) {
        // Sizes run from 8 to 12, small enough for heldKarp to solve 200 of them.
        const int n = 8 + k % 5;
        const Instance in = randomInstance(n, rng);
        std::vector<int32_t> start(static_cast<size_t>(n));
        std::iota(start.begin(), start.end(), 0);
        std::shuffle(start.begin(), start.end(), rng);
        std::srand(unsigned(k));
        const Result r = runTour(in, start);
        ASSERT_EQ(r.code, 0);
        const double ratio = in.cycleLength(r.cycle) / heldKarp(in);
        // No tour beats the optimum, so a ratio below 1 means that one of the two lengths is
        // wrong. The margin only absorbs rounding in the division.
        ASSERT_GE(ratio, 1.0 - 1e-12);
        sumRatio += ratio;
        worst = std::max(worst, ratio);
    }
    EXPECT_LE(sumRatio / cases, 1.005);
    // A start only removes the edge to its successor, and an improvement
    // queues only the ends of the edges it changed: a node whose edges a later
    // improvement left alone is not tried again, though its successor may have
    // changed sides. One case of these 200 (k = 70) stops 5.9 % above that way,
    // with the one improving move open only from such a node; a broken flip or
    // gain ends far beyond.
    EXPECT_LE(worst, 1.07);
}

TEST(LinKernighanTour, LargeLengthsInASparseSetUseTheCappedDefault)
{
    // A ring of long edges and nothing else: every other pair costs the default.
    Instance in;
    const int n = 10;
    // The points only give the instance its node count. All weights are set by hand, so length()
    // and cycleLength() do not apply to this test. The last pair is (9, 0), with the larger node
    // first.
    for (int i = 0; i < n; ++i) {
        in.x.push_back(i);
        in.y.push_back(0);
        in.pairs.push_back(i);
        in.pairs.push_back((i + 1) % n);
        in.lengths.push_back(1000000);
    }
    std::vector<int32_t> start(n);
    std::iota(start.begin(), start.end(), 0);
    std::srand(4);
    Result r;
    r.cycle.assign(n, -1);
    testing::internal::CaptureStdout();
    r.code = LinKernighanTour(n, n, in.pairs.data(), in.lengths.data(), r.cycle.data(), &r.length, start.data());
    r.out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(r.code, 0);
    // By the rule n * (largest + 1) the default would be 10 * 1000001 = 10000010. That is above
    // the cap of 8388607, so the cap is used and the warning printed.
    EXPECT_NE(r.out.find("WARNING: Large edge lengths in sparse graph\nDefault Edge Length: 8388607\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.length, 10.0 * 1000000); // the ring itself is the best tour
    EXPECT_EQ(r.cycle, start);

    // A start that crosses: (0, 2) and (1, 3) are no pairs and cost the default.
    std::vector<int32_t> crossed = start;
    // The start is now 0, 2, 1, 3, 4 and so on. Edges 0-2 and 1-3 take the default while 2-1 and
    // the other seven lie on the ring, so it costs 8000000 + 16777214 = 24777214. The run must
    // still get back to the plain ring.
    std::swap(crossed[1], crossed[2]);
    testing::internal::CaptureStdout();
    r.code = LinKernighanTour(n, n, in.pairs.data(), in.lengths.data(), r.cycle.data(), &r.length, crossed.data());
    r.out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(r.code, 0);
    EXPECT_NE(r.out.find("Starting Cycle: " + std::to_string(8 * 1000000 + 2 * 8388607) + "\n"), std::string::npos)
        << r.out;
    EXPECT_EQ(r.length, 10.0 * 1000000);

    // Small lengths: n times the largest length plus one.
    in.lengths.assign(n, 7);
    testing::internal::CaptureStdout();
    r.code = LinKernighanTour(n, n, in.pairs.data(), in.lengths.data(), r.cycle.data(), &r.length, start.data());
    r.out = testing::internal::GetCapturedStdout();
    EXPECT_NE(r.out.find("Default Edge Length: 80\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("WARNING"), std::string::npos);
}

TEST(LinKernighanTour, FailedAllocationsAndBadCyclesLeaveTheOutputAlone)
{
    std::mt19937 rng(1);
    const Instance in = randomInstance(50, rng);
    std::vector<int32_t> start(50);
    std::iota(start.begin(), start.end(), 0);
    // Both counters are static so that the hook, a lambda without captures, can reach them.
    static int failAt;
    static int seen;
    // Each round lets failAt allocations through and fails the next one: with failAt = 2 the third
    // fails. The loop ends at the first round that makes no more than failAt allocations, which
    // leaves failAt at the number a full run needs.
    for (failAt = 0; failAt < 12; ++failAt) {
        SCOPED_TRACE(failAt);
        seen = 0;
        SetLkAllocationHook([](size_t) { return seen++ == failAt; });
        std::vector<int32_t> out(50, -5);
        double length = -3;
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        const int code = LinKernighanTour(50, int64_t(in.lengths.size()), in.pairs.data(), in.lengths.data(),
                                          out.data(), &length, start.data());
        testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        // Removed before the checks so that no later run inherits a failing allocation.
        SetLkAllocationHook(nullptr);
        if (seen <= failAt) { // fewer allocations than that: the run succeeded
            EXPECT_EQ(code, 0);
            break;
        }
        EXPECT_NE(code, 0);
        EXPECT_NE(err.find("Out of memory. Asked for "), std::string::npos) << err;
        // The caller's buffers must keep their markers -5 and -3, so a failed run leaves no
        // half-written cycle.
        EXPECT_EQ(out, std::vector<int32_t>(50, -5));
        EXPECT_EQ(length, -3);
    }
    EXPECT_GE(failAt, 8); // every structure of the run was made to fail once

    // Node 4 now appears twice and node 3 not at all, so the start has the right size but is no
    // permutation.
    std::vector<int32_t> twice = start;
    twice[3] = 4;
    std::vector<int32_t> out(50, -5);
    double length = -3;
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    EXPECT_NE(LinKernighanTour(50, int64_t(in.lengths.size()), in.pairs.data(), in.lengths.data(), out.data(), &length,
                               twice.data()),
              0);
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, std::vector<int32_t>(50, -5));
}

TEST(LinKernighanTour, KicksNeverLengthenTheDescentAndKeepTheHeldPair)
{
    // As the drill ordering hands them over: a nearest-neighbour path closed
    // by its two ends at weight 1.
    // Random points, and clusters far apart, whose long edges make the tour
    // reorder its stretches between clusters before the kicks.
    std::mt19937 rng(17);
    // A negative entry asks for that many clusters of 15 points: -12 gives 180 nodes. Once they
    // are built, n is overwritten with the real count, so the code below sees a positive size.
    for (int n : {8, 30, 150, -12}) {
        SCOPED_TRACE(n);
        Instance in;
        if (n > 0) {
            in = randomInstance(n, rng);
        } else {
            std::uniform_real_distribution<double> at(0, 1000000);
            std::normal_distribution<double> spread(0, 5000);
            for (int c = 0; c < -n; ++c) {
                const double cx = at(rng), cy = at(rng);
                for (int k = 0; k < 15; ++k) {
                    in.x.push_back(cx + spread(rng));
                    in.y.push_back(cy + spread(rng));
                }
            }
            in.allPairs();
            n = in.n();
        }
        // Goes from node 0 to the nearest unused node each time; on a tie the lower number wins,
        // as only a strictly shorter edge replaces the candidate.
        std::vector<int32_t> path{0};
        std::vector<char> used(size_t(n), 0);
        used[0] = 1;
        for (int k = 1; k < n; ++k) {
            int32_t best = -1;
            for (int32_t j = 0; j < n; ++j)
                if (!used[size_t(j)] && (best < 0 || in.length(path.back(), j) < in.length(path.back(), best)))
                    best = j;
            used[size_t(best)] = 1;
            path.push_back(best);
        }
        // Ordered so that a < b, as allPairs() stores its edges; otherwise the loop below would
        // not find the pair and its weight would stay.
        const int32_t a = std::min(path.front(), path.back()), b = std::max(path.front(), path.back());
        for (size_t k = 0; k < in.lengths.size(); ++k)
            if (in.pairs[2 * k] == a && in.pairs[2 * k + 1] == b)
                in.lengths[k] = 1;
        // Stands in for cycleLength(), which knows nothing of the weight 1 on the held pair and
        // would disagree with the returned length.
        const auto length = [&](const std::vector<int32_t> &c) {
            double sum = 0;
            for (size_t i = 0; i < c.size(); ++i) {
                const int32_t x = std::min(c[i], c[(i + 1) % c.size()]), y = std::max(c[i], c[(i + 1) % c.size()]);
                sum += x == a && y == b ? 1 : in.length(x, y);
            }
            return sum;
        };
        const auto holds = [&](const std::vector<int32_t> &c) {
            for (size_t i = 0; i < c.size(); ++i)
                if (std::min(c[i], c[(i + 1) % c.size()]) == a && std::max(c[i], c[(i + 1) % c.size()]) == b)
                    return true;
            return false;
        };
        for (unsigned seed : {1u, 2u, 3u}) {
            SCOPED_TRACE(seed);
            std::srand(seed);
            const Result descent = runTour(in, path);
            TLkOptions options;
            options.nKickWork = 5000 * int64_t(n);
            options.nKeepA = a;
            options.nKeepB = b;
            // The same seed as for the descent, so that both runs draw the same random numbers and
            // the kicked tour can be held against the plain one.
            std::srand(seed);
            const Result kicked = runTour(in, path, &options);
            ASSERT_EQ(kicked.code, 0);
            std::vector<int32_t> sorted = kicked.cycle;
            std::sort(sorted.begin(), sorted.end());
            for (int i = 0; i < n; ++i)
                ASSERT_EQ(sorted[size_t(i)], i);
            EXPECT_EQ(kicked.cycle[0], 0);
            EXPECT_LE(length(kicked.cycle), length(descent.cycle));
            EXPECT_EQ(kicked.length, length(kicked.cycle));
            EXPECT_EQ(reportedBest(kicked.out), kicked.length);
            EXPECT_NE(kicked.out.find("Kicked Cycle: "), std::string::npos) << kicked.out;
            EXPECT_EQ(kicked.out.find("off by"), std::string::npos) << kicked.out;
            // The kicks must not break the held pair, but the descent is free to drop it. The
            // check therefore applies only if the plain run still has the pair.
            if (holds(descent.cycle)) {
                EXPECT_TRUE(holds(kicked.cycle));
            }
            // The same seed gives the same tour.
            std::srand(seed);
            EXPECT_EQ(runTour(in, path, &options).cycle, kicked.cycle);
        }
    }
}

TEST(LinKernighanTour, KickedSmallToursReachTheHeldKarpOptimum)
{
    // The descent alone stops up to 7 % above on these (the test above it).
    std::mt19937 rng(2024);
    for (int k = 0; k < 40; ++k) {
        const int n = 8 + k % 5;
        const Instance in = randomInstance(n, rng);
        std::vector<int32_t> start(static_cast<size_t>(n));
        std::iota(start.begin(), start.end(), 0);
        std::shuffle(start.begin(), start.end(), rng);
        TLkOptions options;
        options.nKickWork = 10000 * int64_t(n);
        std::srand(unsigned(k));
        const Result r = runTour(in, start, &options);
        ASSERT_EQ(r.code, 0);
        // Equality, not a ratio: with 10000 units of work per node, each of these tours must reach
        // the exact optimum.
        EXPECT_EQ(in.cycleLength(r.cycle), heldKarp(in)) << k;
    }
}


namespace {

// The context is the Instance set as pContext, which must outlive the run.
int32_t starLength(void *context, int32_t a, int32_t b)
{
    return static_cast<const Instance *>(context)->length(a, b);
}

} // namespace

TEST(LinKernighanTour, StretchesBetweenFarClustersAreReorderedBeforeTheKicks)
{
    // Twelve rows of 20 points round a circle, each point paired only with
    // the 8 nearest of its own row, so no move of the descent can link two
    // rows; the start visits the rows in the order of a twelve-pointed star.
    // Only the tour of the stretches' ends (its lengths from the fallback)
    // can bring them round the circle.
    Instance in;
    const int rows = 12, per = 20;
    for (int r = 0; r < rows; ++r) {
        // Each row starts on a circle of radius 1e6 and runs 19000 along the tangent in steps of
        // 1000. Neighbouring rows start about 517600 apart, far more than a row is long.
        const double a = 2 * M_PI * r / rows;
        for (int k = 0; k < per; ++k) {
            in.x.push_back(1e6 * std::cos(a) + 1000.0 * k * -std::sin(a));
            in.y.push_back(1e6 * std::sin(a) + 1000.0 * k * std::cos(a));
        }
    }
    // Per row this gives 19 + 18 + 17 + 16 = 70 edges, 840 in all, out of 28680 possible pairs.
    for (int32_t i = 0; i < in.n(); ++i)
        for (int32_t j = i + 1; j < in.n(); ++j)
            if (i / per == j / per && std::abs(i - j) <= 4) {
                in.pairs.push_back(i);
                in.pairs.push_back(j);
                in.lengths.push_back(in.length(i, j));
            }
    std::vector<int32_t> start;
    // Steps of 5 modulo 12 visit the rows as 0, 5, 10, 3, 8, 1, 6, 11, 4, 9, 2, 7. Since 5 and 12
    // share no factor, each row comes up once.
    for (int r = 0; r < rows; ++r)
        for (int k = 0; k < per; ++k)
            start.push_back((r * 5 % rows) * per + k);
    // Supplies real distances for pairs outside the edge list. The returned length can therefore
    // be compared with cycleLength(), which a flat default weight would not allow.
    TLkLengthFallback fallback;
    fallback.pfnLength = starLength;
    fallback.pContext = &in;
    const auto run = [&](int64_t work) {
        Result r;
        r.cycle.assign(start.size(), -7);
        TLkOptions options;
        options.nKickWork = work;
        std::srand(9);
        testing::internal::CaptureStdout();
        r.code = LinKernighanTour(in.n(), int64_t(in.lengths.size()), in.pairs.data(), in.lengths.data(),
                                  r.cycle.data(), &r.length, start.data(), &fallback, &options);
        r.out = testing::internal::GetCapturedStdout();
        return r;
    };
    // The runs differ only in their budget. One unit is the smallest that is not zero, so the gain
    // has to come from reordering the stretches rather than from long kicking.
    const Result descent = run(0);
    const Result chained = run(1);
    ASSERT_EQ(descent.code, 0);
    ASSERT_EQ(chained.code, 0);
    std::vector<int32_t> sorted = chained.cycle;
    std::sort(sorted.begin(), sorted.end());
    for (int32_t i = 0; i < in.n(); ++i)
        ASSERT_EQ(sorted[size_t(i)], i);
    EXPECT_EQ(chained.length, in.cycleLength(chained.cycle));
    EXPECT_EQ(chained.out.find("off by"), std::string::npos) << chained.out;
    // Round the circle: twelve chords of 30 degrees and the rows themselves.
    const double round = rows * 2e6 * std::sin(M_PI / rows) + rows * (per - 1) * 1000.0;
    EXPECT_GT(descent.length, 2 * round);
    EXPECT_LE(chained.length, round * 1.02) << descent.length;
}

TEST(LinKernighanTour, KicksEndOnceTheirPatienceBringsNothing)
{
    // A budget that would take hours: the kicks end after 200 000 of work in
    // a row without a shorter tour, with a tour as good as a run of a fixed
    // 2 million.
    std::mt19937 rng(31);
    const Instance in = randomInstance(40, rng);
    std::vector<int32_t> start(40);
    std::iota(start.begin(), start.end(), 0);
    TLkOptions options;
    // 2^50 is about 1.1e15, so the run returns in reasonable time only if the patience limit ends
    // it.
    options.nKickWork = int64_t(1) << 50;
    options.nKickPatience = 200000;
    std::srand(3);
    const Result r = runTour(in, start, &options);
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.length, in.cycleLength(r.cycle));
    TLkOptions plain;
    plain.nKickWork = 2000000;
    // Seeded as before, so the two runs differ only in what stops them. The 1 % margin allows for
    // the fixed budget finding a slightly shorter tour.
    std::srand(3);
    EXPECT_LE(r.length, runTour(in, start, &plain).length * 1.01);
}
