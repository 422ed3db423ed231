// Whole or cut: what a block takes whole, how outlines are cut at its
// borders and prolonged past them, and how pieces are joined again.

#include "BlockTestSupport.h"

#include "jobedit/KBlockSplitter.h"

#include <QLineF>
#include <gtest/gtest.h>

using namespace BlockTest;

namespace {

// Two 10 x 10 blocks side by side: the markers fix the job's box to 20 x 10.
KBlockGrid splitBesideMarkers(const KEntityHandle &entity, double bandX)
{
    KBlockSplitter splitter(10, 10, 0.02);
    splitter.setBandX(bandX);
    KBlockGrid g;
    EXPECT_TRUE(splitter.splitIntoBlocks(g, {square(0, 0, 0.1), entity, square(19.9, 9.9, 0.1)}, 0.0005, 0.02));
    EXPECT_EQ(g.cols, 2);
    EXPECT_EQ(g.rows, 1);
    return g;
}

// The entities of the block other than the marker squares.
QList<KEntityHandle> content(const KBlockGrid &g, int block)
{
    QList<KEntityHandle> out;
    for (const KEntityHandle &e : g.blocks[block]->entities) {
        const QRectF box = e->boundingRect();
        if (!qFuzzyCompare(box.width(), 0.1) || !qFuzzyCompare(box.height(), 0.1))
            out << e;
    }
    return out;
}

double distance(const QPointF &a, const QPointF &b)
{
    return QLineF(a, b).length();
}

} // namespace

TEST(KBlockSplitterCut, WholeOrCut)
{
    // A vertical segment has a box without width, yet is taken whole.
    {
        const KBlockGrid g = splitBesideMarkers(line(4, 2, 4, 8), 0);
        ASSERT_EQ(content(g, 0).size(), 1);
        EXPECT_EQ(content(g, 0)[0]->type(), KEntity::Line);
        EXPECT_TRUE(content(g, 1).isEmpty());
    }
    // A circle on the border between the blocks goes whole to the first
    // block within its band.
    {
        const KBlockGrid g = splitBesideMarkers(circle(10, 5, 1), 1);
        ASSERT_EQ(content(g, 0).size(), 1);
        EXPECT_EQ(content(g, 0)[0]->type(), KEntity::Circle);
        EXPECT_TRUE(content(g, 1).isEmpty());
    }
    // A polyline sticking 0.5 past the right border: whole within a band of
    // 1, cut with 0.3 (block 1 keeps both ends, block 2 gets the tip).
    const KEntityHandle tip = polyline({{6, 3}, {10.5, 5}, {6, 7}});
    {
        const KBlockGrid g = splitBesideMarkers(tip, 1);
        ASSERT_EQ(content(g, 0).size(), 1);
        EXPECT_EQ(vertices(content(g, 0)[0]), vertices(tip));
        EXPECT_TRUE(content(g, 1).isEmpty());
    }
    {
        const KBlockGrid g = splitBesideMarkers(tip, 0.3);
        const QList<KEntityHandle> left = content(g, 0), right = content(g, 1);
        ASSERT_EQ(left.size(), 2);
        ASSERT_EQ(right.size(), 1);
        const std::vector<QPointF> a = vertices(left[0]), b = vertices(left[1]), c = vertices(right[0]);
        ASSERT_EQ(a.size(), 3u);
        ASSERT_EQ(b.size(), 3u);
        EXPECT_EQ(a[0], QPointF(6, 3));
        EXPECT_EQ(a[1].x(), 10);
        EXPECT_NEAR(distance(a[1], a[2]), 0.02, 1e-12);
        EXPECT_GT(a[2].x(), 10);
        EXPECT_EQ(b[1].x(), 10);
        EXPECT_EQ(b[2], QPointF(6, 7));
        EXPECT_EQ(c, (std::vector<QPointF>{a[1], {10.5, 5}, b[1]}));
    }
    // Cut with no band: the left half prolonged along the outline past both
    // crossings, the right half from crossing to crossing.
    {
        const KEntityHandle input = circle(10, 5, 1);
        const KBlockGrid g = splitBesideMarkers(input, 0);
        const QList<KEntityHandle> left = content(g, 0), right = content(g, 1);
        ASSERT_EQ(left.size(), 1);
        ASSERT_EQ(right.size(), 1);
        const std::vector<QPointF> a = vertices(left[0]), b = vertices(right[0]);
        ASSERT_GT(a.size(), 40u);
        EXPECT_FALSE(left[0]->isClosed());
        const std::size_t n = a.size();
        EXPECT_EQ(a[1].x(), 10);
        EXPECT_EQ(a[n - 2].x(), 10);
        EXPECT_NEAR(distance(a[0], a[1]), 0.02, 1e-12);
        EXPECT_NEAR(distance(a[n - 1], a[n - 2]), 0.02, 1e-12);
        EXPECT_GT(a[0].x(), 10);
        EXPECT_GT(a[n - 1].x(), 10);
        for (std::size_t i = 1; i + 1 < n; ++i)
            EXPECT_LE(a[i].x(), 10);
        EXPECT_EQ(b.front().x(), 10);
        EXPECT_EQ(b.back().x(), 10);
        for (const QPointF &p : b)
            EXPECT_GE(p.x(), 10);
        // The crossings are shared; together the halves are the sampled circle.
        EXPECT_TRUE((b.front() == a[n - 2] && b.back() == a[1]) || (b.front() == a[1] && b.back() == a[n - 2]));
        const double whole = length(input->toPoints(0.0005));
        EXPECT_NEAR(length(a) - 0.04 + length(b), whole, 1e-9);
        EXPECT_NEAR(length(b), whole / 2, 0.01);
    }
}

TEST(KBlockSplitterCut, LineThroughBottomAndTop)
{
    KBlockSplitter splitter(10, 10, 0.02);
    QList<KEntityHandle> inside, outside;
    const KEntityHandle piece = polyline({{-1, -10}, {3, 12}}, 4);
    splitter.clipToBlock(piece, QRectF(0, 0, 10, 10), 0.02, inside, outside);
    ASSERT_EQ(inside.size(), 1);
    ASSERT_EQ(outside.size(), 2);
    const std::vector<QPointF> run = vertices(inside[0]);
    ASSERT_EQ(run.size(), 4u);
    EXPECT_EQ(run[1].y(), 0);
    EXPECT_NEAR(run[1].x(), -1 + 4 * 10.0 / 22, 1e-12);
    EXPECT_EQ(run[2].y(), 10);
    EXPECT_NEAR(run[2].x(), -1 + 4 * 20.0 / 22, 1e-12);
    EXPECT_NEAR(distance(run[0], run[1]), 0.02, 1e-12);
    EXPECT_NEAR(distance(run[2], run[3]), 0.02, 1e-12);
    EXPECT_LT(run[0].y(), 0);
    EXPECT_GT(run[3].y(), 10);
    EXPECT_EQ(inside[0]->layer(), 4);
    EXPECT_EQ(vertices(outside[0]), (std::vector<QPointF>{{-1, -10}, run[1]}));
    EXPECT_EQ(vertices(outside[1]), (std::vector<QPointF>{run[2], {3, 12}}));
}

TEST(KBlockSplitterCut, ProlongPoint)
{
    KBlockSplitter splitter(10, 10, 0.5);
    EXPECT_EQ(splitter.prolongPoint({1, 1}, {4, 5}), QPointF(1.3, 1.4));
    EXPECT_EQ(splitter.prolongPoint({1, 1}, {1.2, 1}), QPointF(1.2, 1)); // nearer than the overlap
    EXPECT_EQ(splitter.prolongPoint({0.0004, 3}, {0.0004, 9}), QPointF(0, 3.5));
    EXPECT_EQ(splitter.prolongPoint({5, -0.5}, {5, 9}), QPointF(5, 0));
}

TEST(KBlockSplitterCut, ChainingOpenPieces)
{
    struct Row
    {
        const char *what;
        std::vector<QPointF> b;
        std::vector<std::vector<QPointF>> chains;
    };
    const std::vector<QPointF> a{{0, 0}, {1, 0}};
    const Row table[] = {
        {"end to start", {{1.015, 0}, {2, 0}}, {{{0, 0}, {1.015, 0}, {2, 0}}}},
        {"end to end", {{2, 0}, {1.015, 0}}, {{{0, 0}, {1.015, 0}, {2, 0}}}},
        {"start to start", {{-0.015, 0}, {-1, 0}}, {{{-1, 0}, {0, 0}, {1, 0}}}},
        {"start to end", {{-1, 0}, {-0.015, 0}}, {{{-1, 0}, {0, 0}, {1, 0}}}},
        {"diagonal gap", {{1.0106, 0.0106}, {2, 1}}, {{{0, 0}, {1.0106, 0.0106}, {2, 1}}}},
        {"gap 0.025", {{1.025, 0}, {2, 0}}, {{{0, 0}, {1, 0}}, {{1.025, 0}, {2, 0}}}},
    };
    for (const Row &row : table) {
        SCOPED_TRACE(row.what);
        const KEntityHandle first = polyline(a, 3), second = polyline(row.b, 3);
        first->setUserValue("li", QVariantMap{{"t", 1}});
        second->setUserValue("lo", QVariantMap{{"t", 1}});
        const QList<KEntityHandle> out = KBlockSplitter::chainOpenPieces({first, second}, 0.02);
        ASSERT_EQ(out.size(), int(row.chains.size()));
        for (int k = 0; k < out.size(); ++k) {
            EXPECT_EQ(vertices(out[k]), row.chains[std::size_t(k)]);
            EXPECT_EQ(out[k]->layer(), 3);
            EXPECT_FALSE(out[k]->hasUserValue("li"));
            EXPECT_FALSE(out[k]->hasUserValue("lo"));
        }
    }
    // Several pieces, shuffled and some reversed, make one chain; one that
    // closes the loop becomes a closed polyline.
    const QList<KEntityHandle> ring{polyline({{1, 1}, {0, 1}}), polyline({{1, 0}, {1, 1}}), polyline({{0, 1}, {0, 0}}),
                                    polyline({{1, 0}, {0, 0}})};
    const QList<KEntityHandle> out = KBlockSplitter::chainOpenPieces(ring, 0.02);
    ASSERT_EQ(out.size(), 1);
    EXPECT_TRUE(out[0]->isClosed());
    EXPECT_EQ(vertices(out[0]).size(), 5u);
}

TEST(KBlockSplitterCut, JoiningByLayer)
{
    KBlockGrid g;
    KBlockRecordPtr block(new KBlockRecord(10, 10, 5, 5, 1, 1));
    const KEntityHandle closed = square(1, 1, 2, 1);
    const KEntityHandle touching = polyline({{3, 3}, {5, 5}}, 1); // starts on the square's corner
    const KEntityHandle otherLayer = polyline({{5, 5.01}, {6, 8}}, 2);
    const KEntityHandle joined = polyline({{5, 5.005}, {4, 8}}, 1);
    const KEntityHandle lone = polyline({{7, 7}, {8, 8}}, 3);
    const KEntityHandle foreign = polyline({{7, 1}, {8, 1}}, 25);
    const KEntityHandle c = circle(5, 5, 1), l = line(0, 9, 1, 9);
    block->entities << lone << c << foreign << touching << closed << l << otherLayer << joined;
    g.blocks << block;
    KBlockSplitter::joinByLayer(g, 0.02);
    const QList<KEntityHandle> &out = block->entities;
    ASSERT_EQ(out.size(), 7);
    EXPECT_EQ(out[0], c);
    EXPECT_EQ(out[1], l);
    EXPECT_EQ(out[2], closed); // closed first, never joined
    EXPECT_EQ(vertices(out[3]), (std::vector<QPointF>{{3, 3}, {5, 5.005}, {4, 8}}));
    EXPECT_EQ(out[4], otherLayer);
    EXPECT_EQ(out[5], lone);
    EXPECT_EQ(out[6], foreign);
    EXPECT_EQ(out[6]->layer(), 25);
    // One entry is left as it is.
    EXPECT_EQ(KBlockSplitter::joinOpenPieces({touching}, 0.02), QList<KEntityHandle>{touching});
}

TEST(KBlockSplitterCut, NearlyEqual)
{
    EXPECT_TRUE(KBlockSplitter::nearlyEqual(1e6, 1e6 + 1e-7));
    EXPECT_FALSE(KBlockSplitter::nearlyEqual(1e6, 1e6 + 1e-5));
    EXPECT_TRUE(KBlockSplitter::nearlyEqual(0, 1e-13));
    EXPECT_FALSE(KBlockSplitter::nearlyEqual(0, 1e-11));
    EXPECT_FALSE(KBlockSplitter::nearlyEqual(1e-13, 2e-13)); // relative once neither is 0
}
