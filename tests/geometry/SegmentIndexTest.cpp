/*
 * Checks a packed box tree from its memory layout up to its search results. The usual order is to
 * construct an index for a fixed count, add that many boxes and pack it; then a test either reads
 * the raw box and index arrays or collects item numbers through queries. Layout tests pin down 16
 * children per node and the Hilbert order of the leaves, and random boxes compare queries with a
 * linear scan. The last test ties item numbers to polyline segments.
 */
#include "geometry/SegmentIndex.h"
#include "OffsetTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

// The order of the hits is not relied on: callers expecting several items sort them or check only
// their number.
std::vector<std::size_t> queryAll(const SegmentIndex &index, const BoxD &box)
{
    std::vector<std::size_t> out;
    std::vector<std::size_t> stack;
    stack.reserve(8);
    index.query(box, out, stack);
    return out;
}

} // namespace

TEST(SegmentIndex, LevelLayout)
{
    struct Case
    {
        std::size_t n;
        // Counts doubles, four per box, summed from the leaves up to the root. For 17 items the
        // leaves end at 17 * 4 = 68, two parents bring it to 76 and the root to 80. Even a single
        // item gets a root above it.
        std::vector<std::size_t> levelEnds;
    };
    const Case cases[] = {
        {1, {4, 8}},
        {16, {64, 68}},
        {17, {68, 76, 80}},
        {256, {1024, 1088, 1092}},
        {257, {1028, 1096, 1104, 1108}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.n);
        SegmentIndex index(c.n);
        // Read before the first add, so the layout must follow from the constructor's count alone.
        EXPECT_EQ(index.levelEnds(), c.levelEnds);
        EXPECT_EQ(index.nodeCount() * 4, c.levelEnds.back());
        for (std::size_t i = 0; i < c.n; ++i)
            index.add(double(i), 0, double(i) + 0.5, 1);
        index.pack();
        ASSERT_TRUE(index.isPacked());
        // The root is the last box and spans everything.
        const std::vector<double> &b = index.boxes();
        EXPECT_EQ(b[b.size() - 4], 0.0);
        EXPECT_EQ(b[b.size() - 2], double(c.n - 1) + 0.5);
        // Its index is the position of its first child.
        const std::size_t levels = c.levelEnds.size();
        // For 17 items the root's children start at 68, which is levelEnds[0]. With only two
        // levels the children are the leaves, which start at 0.
        EXPECT_EQ(index.indices().back(), levels > 2 ? c.levelEnds[levels - 3] : 0u);
        EXPECT_EQ(queryAll(index, index.bounds()).size(), c.n);
    }
    // Up to 16 items stay in insertion order.
    SegmentIndex small(16);
    // Item 0 lies at (15, 15) and item 15 at (0, 0), the start of the Hilbert curve. A sort by key
    // would bring item 15 to the front, so unchanged numbers show that none took place.
    for (int i = 15; i >= 0; --i)
        small.add(i, i, i, i);
    small.pack();
    for (std::size_t i = 0; i < 16; ++i)
        EXPECT_EQ(small.indices()[i], i);
}

TEST(SegmentIndex, HilbertAnchors)
{
    EXPECT_EQ(SegmentIndex::hilbertKey(0, 0), 0u);
    EXPECT_EQ(SegmentIndex::hilbertKey(1, 0), 1u);
    EXPECT_EQ(SegmentIndex::hilbertKey(1, 1), 2u);
    EXPECT_EQ(SegmentIndex::hilbertKey(0, 1), 3u);
    // The far corners split the key range in thirds: 0x55555555 is 0xFFFFFFFF / 3.
    EXPECT_EQ(SegmentIndex::hilbertKey(0, 65535), 0x55555555u);
    EXPECT_EQ(SegmentIndex::hilbertKey(65535, 65535), 0xAAAAAAAAu);
    EXPECT_EQ(SegmentIndex::hilbertKey(65535, 0), 0xFFFFFFFFu);
    // Neighbouring keys are neighbouring cells.
    std::mt19937 rng(3);
    std::uniform_int_distribution<std::uint32_t> cell(0, 65535);
    for (int i = 0; i < 2000; ++i) {
        const std::uint32_t x = cell(rng);
        const std::uint32_t y = cell(rng);
        const std::uint32_t k = SegmentIndex::hilbertKey(x, y);
        // The last cell of the curve has no successor, and k + 1 would wrap to 0.
        if (k == 0xFFFFFFFFu)
            continue;
        // Find the successor cell among the four neighbours.
        int found = 0;
        const int dx[] = {1, -1, 0, 0};
        const int dy[] = {0, 0, 1, -1};
        for (int j = 0; j < 4; ++j) {
            // Signed values let a step left of cell 0 become -1, which the range check drops
            // before the cast to unsigned.
            const long nx = long(x) + dx[j];
            const long ny = long(y) + dy[j];
            if (nx < 0 || ny < 0 || nx > 65535 || ny > 65535)
                continue;
            found += SegmentIndex::hilbertKey(std::uint32_t(nx), std::uint32_t(ny)) == k + 1;
        }
        ASSERT_EQ(found, 1) << x << "," << y;
    }
}

TEST(SegmentIndex, PackedLeavesFollowTheHilbertOrderPerBlock)
{
    // A 20 x 20 grid of unit cells: every block of 16 leaves holds keys that
    // are all below the keys of the next block.
    SegmentIndex index(400);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            index.add(x, y, x + 1, y + 1);
    index.pack();
    // Recomputes a leaf's key from its box centre, scaled from the grid's extent of 20 to 65535. A
    // centre at 0.5 gives 1638.375, floored to 1638.
    auto key = [&](std::size_t leaf) {
        const double *b = &index.boxes()[4 * leaf];
        const double cx = (b[0] + b[2]) / 2, cy = (b[1] + b[3]) / 2;
        return SegmentIndex::hilbertKey(std::uint32_t(std::floor(cx * 65535 / 20)),
                                        std::uint32_t(std::floor(cy * 65535 / 20)));
    };
    // 400 leaves make 25 blocks, hence 24 neighbouring pairs. The order inside a block is left
    // open.
    for (std::size_t block = 0; block + 1 < 25; ++block) {
        std::uint32_t maxHere = 0, minNext = 0xFFFFFFFFu;
        for (std::size_t i = 0; i < 16; ++i) {
            maxHere = std::max(maxHere, key(block * 16 + i));
            minNext = std::min(minNext, key((block + 1) * 16 + i));
        }
        EXPECT_LT(maxHere, minNext);
    }
    // Leaf item numbers still point at the boxes they were added with.
    for (std::size_t leaf = 0; leaf < 400; ++leaf) {
        const std::size_t item = index.indices()[leaf];
        EXPECT_EQ(index.boxes()[4 * leaf], double(item % 20));
        EXPECT_EQ(index.boxes()[4 * leaf + 1], double(item / 20));
    }
}

TEST(SegmentIndex, QueriesEdgesAndStops)
{
    SegmentIndex one(1);
    one.add(0, 0, 1, 1);
    one.pack();
    EXPECT_EQ(queryAll(one, {1, 1, 2, 2}), std::vector<std::size_t>{0}); // corner touch
    EXPECT_TRUE(queryAll(one, {1.0000001, 0, 2, 1}).empty());

    SegmentIndex grid(100);
    for (int i = 0; i < 100; ++i)
        grid.add(i % 10, i / 10, i % 10 + 1, i / 10 + 1);
    grid.pack();
    // Touching an edge from outside reports the boxes of that column.
    std::vector<std::size_t> r = queryAll(grid, {10, 0.5, 11, 0.6});
    EXPECT_EQ(r, std::vector<std::size_t>{9});

    std::vector<std::size_t> stack;
    int calls = 0;
    // The box covers all 100 items, so a single call shows that returning false ends the whole
    // traversal.
    grid.visitOverlaps(
        -1, -1, 20, 20,
        [&](std::size_t) {
            ++calls;
            return false;
        },
        stack);
    EXPECT_EQ(calls, 1);

    // All boxes on one vertical line: zero width of the bounds.
    SegmentIndex line(40);
    for (int i = 0; i < 40; ++i)
        line.add(5, i, 5, i + 0.5);
    line.pack();
    // Box i spans y from i to i + 0.5, so the range 10.2 to 12 cuts boxes 10 and 11 and just
    // touches the lower end of box 12.
    r = queryAll(line, {4, 10.2, 6, 12});
    std::sort(r.begin(), r.end());
    EXPECT_EQ(r, (std::vector<std::size_t>{10, 11, 12}));

    // Empty and incomplete indexes answer nothing.
    SegmentIndex empty(0);
    empty.pack();
    EXPECT_TRUE(queryAll(empty, {-1e9, -1e9, 1e9, 1e9}).empty());
    SegmentIndex partial(20);
    partial.add(0, 0, 1, 1);
    partial.pack();
    EXPECT_FALSE(partial.isPacked());
    EXPECT_TRUE(queryAll(partial, {-1e9, -1e9, 1e9, 1e9}).empty());
}

TEST(SegmentIndex, QueriesEqualBruteForce)
{
    std::mt19937 rng(99);
    std::uniform_real_distribution<double> coord(0, 1000);
    std::uniform_real_distribution<double> size(0, 30);
    // Between leaves and root, 5 items need no further level, 17 need one, 300 need two and 5000
    // need three.
    for (std::size_t n : {5u, 17u, 300u, 5000u}) {
        std::vector<BoxD> boxes;
        SegmentIndex index(n);
        for (std::size_t i = 0; i < n; ++i) {
            const double x = coord(rng), y = coord(rng);
            boxes.push_back({x, y, x + size(rng), y + size(rng)});
            index.add(boxes.back());
        }
        index.pack();
        std::vector<std::size_t> got, stack;
        stack.reserve(8);
        const int queries = n == 5000 ? 10000 : 500;
        for (int q = 0; q < queries; ++q) {
            const double x = coord(rng), y = coord(rng);
            const BoxD qb{x, y, x + 3 * size(rng), y + 3 * size(rng)};
            got.clear();
            index.query(qb, got, stack);
            std::sort(got.begin(), got.end());
            std::vector<std::size_t> want;
            for (std::size_t i = 0; i < n; ++i) {
                const BoxD &b = boxes[i];
                // Boxes are apart only with a real gap on some axis, so shared edges count as
                // hits, as they do in the index.
                if (!(qb.maxX < b.minX || qb.maxY < b.minY || qb.minX > b.maxX || qb.minY > b.maxY))
                    want.push_back(i);
            }
            ASSERT_EQ(got, want) << "n=" << n << " query " << q;
        }
    }
}

TEST(SegmentIndex, BuildFromPolyline)
{
    const BulgePolyline p = OffsetTest::poly(true, {{0, 0, 0}, {10, 0, 1}, {10, 10, 0}, {0, 10, 0}});
    const SegmentIndex index = buildSegmentIndex(p);
    EXPECT_EQ(index.itemCount(), 4u);
    // The half circle from (10,0) to (10,10) bulges out to x = 15.
    EXPECT_DOUBLE_EQ(index.maxX(), 15.0);
    std::vector<std::size_t> r = queryAll(index, {14, 5, 16, 6});
    EXPECT_EQ(r, std::vector<std::size_t>{1});
    r = queryAll(index, {-1, 5, 0, 6}); // the closing segment is the last item
    EXPECT_EQ(r, std::vector<std::size_t>{3});
    // An open polyline has one segment fewer than it has vertices, so a lone vertex gives an empty
    // index.
    EXPECT_EQ(buildSegmentIndex(OffsetTest::poly(false, {{0, 0, 0}, {1, 0, 0}})).itemCount(), 1u);
    EXPECT_EQ(buildSegmentIndex(OffsetTest::poly(false, {{0, 0, 0}})).itemCount(), 0u);
}
