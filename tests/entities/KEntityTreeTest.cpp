/*
 * Fills a spatial index from a list of entities and queries it by box. compensateCutPathTree()
 * empties the tree, flattens the entities and stores each leaf with the box of its outline, and
 * queryTree() returns the stored pairs whose box meets the query. The tests compare results as
 * sets of entity pointers, because the order of hits is not fixed.
 */
#include "entities/KEntityCircle.h"
#include "entities/KEntityGroup.h"
#include "entities/KEntityLine.h"
#include "entities/KEntityPoint.h"
#include "entities/KEntityTree.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace {
KEntityHandle line(double x1, double y1, double x2, double y2)
{
    return KEntityHandle(new KEntityLine(x1, y1, x2, y2));
}

// Equal pointers collapse into one, so this shows which entities were hit but not whether one was
// returned twice.
std::set<KEntity *> handles(const std::vector<KTreeValue> &values)
{
    std::set<KEntity *> out;
    for (const KTreeValue &v : values)
        out.insert(v.second.data());
    return out;
}
} // namespace

TEST(KEntityTree, CutOutlineTreeHoldsFlattenedLeavesWithOutlineBoxes)
{
    const KEntityHandle a = line(0, 0, 10, 0);
    const KEntityHandle b = line(20, 20, 30, 25);
    const KEntityHandle c = line(50, 50, 60, 60);
    const KEntityHandle circle(new KEntityCircle(100, 100, 5, 0, false));
    const KEntityHandle group(new KEntityGroup({b, c}));

    KEntityTree tree;
    tree.insert(KTreeValue(treeBox(-1000, -1000, 1000, 1000), a)); // stale content must go
    KEntityTree &same = compensateCutPathTree(tree, {a, group, circle});
    EXPECT_EQ(&same, &tree);
    // The line, the two group members and the circle. The entry with the huge box inserted above
    // would make it five and would also match the later queries.
    ASSERT_EQ(tree.size(), 4u);

    // The group itself is not in the tree, its members are.
    for (const KTreeValue &v : queryTree(tree, treeBox(-1e9, -1e9, 1e9, 1e9)))
        EXPECT_NE(v.second->type(), int(KEntity::Group));

    // The circle's box comes from its sampled outline (tolerance 0.05).
    const auto hits = queryTree(tree, treeBox(90, 90, 110, 110));
    ASSERT_EQ(hits.size(), 1u);
    const KTreeBox &box = hits.front().first;
    EXPECT_NEAR(box.min_corner().x(), 95, 0.06);
    EXPECT_NEAR(box.min_corner().y(), 95, 0.06);
    EXPECT_NEAR(box.max_corner().x(), 105, 0.06);
    EXPECT_NEAR(box.max_corner().y(), 105, 0.06);

    // Touching counts; reversed corners are normalised.
    EXPECT_EQ(handles(queryTree(tree, treeBox(10, 5, 20, 0))).size(), 1u);
    // The query starts exactly at the end (30, 25) of the second line, which counts as a hit, and
    // ends 0.01 before the third line begins at (50, 50).
    EXPECT_EQ(handles(queryTree(tree, treeBox(30, 25, 49.99, 49.99))), std::set<KEntity *>{b.data()});
    EXPECT_TRUE(queryTree(tree, treeBox(70, 70, 80, 80)).empty());

    EXPECT_EQ(compensateCutPathTree(tree, {}).size(), 0u);
}

TEST(KEntityTree, NullHandlesAreSkippedAndPointsKeepTheirPlace)
{
    KEntityTree tree;
    compensateCutPathTree(tree, {KEntityHandle(new KEntityPoint(1, 2)), KEntityHandle(), line(5, 5, 6, 6)});
    // Two of the three handles remain. The point's box has neither width nor height, yet a query
    // around (1, 2) must still find it.
    ASSERT_EQ(tree.size(), 2u);
    const auto hits = queryTree(tree, treeBox(0, 0, 2, 3));
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits.front().second->type(), int(KEntity::Point));
}

TEST(KEntityTree, QueryMatchesBruteForceOnRandomLines)
{
    std::mt19937 rng(14);
    // Signed lengths let the lines run in all directions, so their boxes have to be normalised
    // before they are stored. The fixed seed repeats the same sequence on each run.
    std::uniform_real_distribution<double> coord(-500, 500), len(-40, 40);
    QList<KEntityHandle> lines;
    for (int i = 0; i < 600; ++i) {
        const double x = coord(rng), y = coord(rng);
        lines.append(line(x, y, x + len(rng), y + len(rng)));
    }
    KEntityTree tree;
    compensateCutPathTree(tree, lines);
    ASSERT_EQ(tree.size(), size_t(lines.size()));
    for (int q = 0; q < 200; ++q) {
        const double x = coord(rng), y = coord(rng), w = std::abs(len(rng)) * 2, h = std::abs(len(rng)) * 2;
        std::set<KEntity *> expected;
        for (const KEntityHandle &l : lines) {
            const QRectF r = l->boundingRect();
            // The comparisons include equality because a touching box counts as a hit in the tree.
            // Windows reach up to 80 on a side, so some hold several lines and others none.
            if (r.left() <= x + w && r.right() >= x && r.top() <= y + h && r.bottom() >= y)
                expected.insert(l.data());
        }
        EXPECT_EQ(handles(queryTree(tree, treeBox(x, y, x + w, y + h))), expected);
    }
}
