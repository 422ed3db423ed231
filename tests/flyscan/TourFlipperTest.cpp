/*
 * Runs the same flips on a TourFlipper and on a plain array model, then compares the neighbours of
 * the nodes and the answers to order queries. The model reverses a path one swap at a time, so its
 * result is easy to trust as the reference, and both sides must receive each flip in the same
 * order or they drift apart. The random engines have fixed seeds, so a failing run repeats
 * exactly. Undoing is checked in two ways: by flipping the reversed path back, and through the
 * journal, where the model is put back from a snapshot.
 */
#include "flyscan/TourFlipper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

using namespace NS_ORV_OFS2;

namespace {

// The tour as a plain array: flip reverses the forward path element by element.
struct ArrayTour
{
    // pos is the inverse of order: pos[order[i]] == i. The cycle must therefore be a permutation
    // of 0 to n-1, because node numbers serve as indices into pos.
    explicit ArrayTour(const std::vector<int32_t> &cycle) : order(cycle), pos(cycle.size())
    {
        for (size_t i = 0; i < order.size(); ++i)
            pos[size_t(order[i])] = int32_t(i);
    }
    int32_t n() const { return int32_t(order.size()); }
    int32_t next(int32_t x) const { return order[size_t((pos[size_t(x)] + 1) % n())]; }
    // n is added before the modulo, so position 0 wraps to n-1 instead of giving a negative index.
    int32_t prev(int32_t x) const { return order[size_t((pos[size_t(x)] + n() - 1) % n())]; }
    // True when a forward walk from a meets b no later than c. In the cycle 3 1 4 0 5 2 with a =
    // 0, node 2 is 2 steps ahead and node 1 is 4, so sequence(0, 2, 1) holds and sequence(0, 1, 2)
    // does not.
    bool sequence(int32_t a, int32_t b, int32_t c) const
    {
        const auto ahead = [&](int32_t z) { return (pos[size_t(z)] - pos[size_t(a)] + n()) % n(); };
        return ahead(b) <= ahead(c);
    }
    // The path may wrap past the end of the array. In 3 1 4 0 5 2, flip(5, 1) has i = 4, j = 1 and
    // len = 4; two swaps turn the path 5 2 3 1 into 1 3 2 5.
    void flip(int32_t x, int32_t y)
    {
        int32_t i = pos[size_t(x)];
        int32_t j = pos[size_t(y)];
        int32_t len = (j - i + n()) % n() + 1;
        // With an odd length the middle node stays where it is, and flip(x, x) has length 1 and
        // swaps nothing.
        for (int32_t k = 0; k < len / 2; ++k) {
            std::swap(order[size_t(i)], order[size_t(j)]);
            pos[size_t(order[size_t(i)])] = i;
            pos[size_t(order[size_t(j)])] = j;
            i = (i + 1) % n();
            j = (j + n() - 1) % n();
        }
    }
    std::vector<int32_t> order;
    std::vector<int32_t> pos;
};

// An ASSERT here returns from this helper alone, so callers in a loop test HasFatalFailure
// themselves to stop.
void expectSame(const TourFlipper &list, const ArrayTour &model)
{
    for (int32_t x = 0; x < model.n(); ++x) {
        ASSERT_EQ(list.Next(x), model.next(x)) << "next of " << x;
        ASSERT_EQ(list.Prev(x), model.prev(x)) << "prev of " << x;
    }
}

} // namespace

TEST(TourFlipper, SmallestTourHasOneNodePerSegmentAndNoCutoff)
{
    const std::vector<int32_t> cycle{3, 1, 4, 0, 5, 2};
    TourFlipper list;
    ASSERT_TRUE(list.Build(cycle.data(), 6));
    // sqrt(6) / 2 is about 1.22 and truncates to 1, so six nodes make six segments.
    EXPECT_EQ(list.GroupSize(), 1);
    EXPECT_EQ(list.SegmentCount(), 6);
    EXPECT_EQ(list.Cutoff(), 0);
    expectSame(list, ArrayTour(cycle));

    TourFlipper larger;
    std::vector<int32_t> big(1000);
    std::iota(big.begin(), big.end(), 0);
    ASSERT_TRUE(larger.Build(big.data(), 1000));
    EXPECT_EQ(larger.GroupSize(), 15);  // trunc(sqrt(1000) / 2)
    // 66 groups of 15 would hold just 990 of the 1000 nodes.
    EXPECT_EQ(larger.SegmentCount(), 67);
    EXPECT_EQ(larger.Cutoff(), 4);
}

TEST(TourFlipper, RandomFlipsAgreeWithAnArrayAndUndoThemselves)
{
    for (int32_t n : {6, 7, 100, 1000}) {
        SCOPED_TRACE(n);
        std::mt19937 rng(uint32_t(n) * 7919u);
        std::vector<int32_t> cycle(static_cast<size_t>(n));
        std::iota(cycle.begin(), cycle.end(), 0);
        std::shuffle(cycle.begin(), cycle.end(), rng);
        TourFlipper list;
        ASSERT_TRUE(list.Build(cycle.data(), n));
        ArrayTour model(cycle);
        std::uniform_int_distribution<int32_t> node(0, n - 1);
        for (int step = 0; step < 10000; ++step) {
            const int32_t x = node(rng);
            // Short paths too, so in-segment rewrites get their share.
            int32_t y = node(rng);
            if (step % 3 == 0) {
                y = x;
                for (int32_t k = node(rng) % 6; k > 0; --k)
                    y = model.next(y);
            }
            list.Flip(x, y);
            model.flip(x, y);
            // A full comparison walks all n nodes, so larger tours get it every 50th step. The
            // other steps check the two links at the ends of the reversed path: x now leads to
            // what followed y, and y comes after what preceded x.
            if (step % 50 == 0 || n < 100) {
                expectSame(list, model);
                if (HasFatalFailure())
                    return;
            } else {
                ASSERT_EQ(list.Next(x), model.next(x));
                ASSERT_EQ(list.Prev(y), model.prev(y));
            }
            for (int k = 0; k < 4; ++k) {
                const int32_t a = node(rng), b = node(rng), c = node(rng);
                ASSERT_EQ(list.Sequence(a, b, c), model.sequence(a, b, c)) << a << ' ' << b << ' ' << c;
            }
            if (step % 97 == 0) {
                // The path from y to x is the one just reversed.
                list.Flip(y, x);
                model.flip(y, x);
                // Building from order alone computes pos afresh, so this comparison does not rest
                // on the positions that flip updated in place.
                ArrayTour before(model.order);
                expectSame(list, before);
                list.Flip(x, y);
                model.flip(x, y);
            }
        }
        expectSame(list, model);
    }
}

TEST(TourFlipper, FlipThenReverseFlipRestoresEveryLink)
{
    const int32_t n = 300;
    std::vector<int32_t> cycle(n);
    std::iota(cycle.begin(), cycle.end(), 0);
    TourFlipper list;
    ASSERT_TRUE(list.Build(cycle.data(), n));
    std::mt19937 rng(5);
    ArrayTour model(cycle);
    for (int step = 0; step < 2000; ++step) {
        const int32_t x = int32_t(rng() % n);
        const int32_t y = int32_t(rng() % n);
        // The copy is taken before both flips, and the model itself moves on only after the
        // comparison.
        ArrayTour saved = model;
        list.Flip(x, y);
        list.Flip(y, x);
        expectSame(list, saved);
        if (HasFatalFailure())
            return;
        list.Flip(x, y); // keep a moving state for the next round
        model.flip(x, y);
    }
}

TEST(TourFlipper, JournalTakesBackWhatItRecordedAndNothingBefore)
{
    for (int32_t n : {8, 1000}) {
        SCOPED_TRACE(n);
        std::mt19937 rng{uint32_t(n)};
        std::vector<int32_t> cycle(static_cast<size_t>(n));
        std::iota(cycle.begin(), cycle.end(), 0);
        TourFlipper list;
        ASSERT_TRUE(list.Build(cycle.data(), n));
        ArrayTour model(cycle);
        for (int round = 0; round < 50; ++round) {
            // Flips before the journal stay.
            for (int k = 0; k < 5; ++k) {
                const int32_t x = int32_t(rng() % uint32_t(n)), y = int32_t(rng() % uint32_t(n));
                list.Flip(x, y);
                model.flip(x, y);
            }
            // The model has no journal, so this copy stands for the tour that UndoJournal must
            // bring back.
            const ArrayTour kept = model;
            list.BeginJournal();
            for (int k = 0; k < 40; ++k) {
                const int32_t x = int32_t(rng() % uint32_t(n)), y = int32_t(rng() % uint32_t(n));
                list.Flip(x, y);
                model.flip(x, y);
                if (k % 4 == 0) { // a flip straight back, as the tour's steps undo a try
                    list.Flip(y, x);
                    model.flip(y, x);
                }
            }
            if (round % 2 == 0) {
                list.UndoJournal();
                model = kept;
            } else {
                list.EndJournal();
            }
            expectSame(list, model);
            if (HasFatalFailure())
                return;
        }
        // After EndJournal nothing is recorded: an undo changes nothing.
        list.Flip(0, n / 2);
        model.flip(0, n / 2);
        // The last round, 49, is odd and so closed its journal with EndJournal; the flip just made
        // must survive this call.
        list.UndoJournal();
        expectSame(list, model);
    }
}
