// Outlines whose edges run along block borders or just beside them, split
// with the program's own split settings: every piece must stay in its block
// (within the overhang offsets), and the pieces together must cut the outline
// once, no part lost.

#include "BlockTestSupport.h"

#include "jobedit/KBlockSplitter.h"
#include "machineparams/CUserParaManager.h"
#include "tests/documents/DxfTestSupport.h"

#include <QLineF>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace BlockTest;

namespace {

constexpr double kSampleTol = 0.0005;

// The split settings a new installation starts with.
struct Defaults
{
    CUserParaManager user;

    KBlockSplitter splitter(bool centred) const
    {
        KBlockSplitter s(user.blockWidth(), user.blockHeight(), user.blockOverlap());
        s.setMargins(user.topMargin(), user.bottomMargin(), user.leftMargin(), user.rightMargin());
        s.setCentred(centred);
        s.setBandX(user.leftAndRightOffset());
        s.setBandY(user.topAndBottomOffset());
        return s;
    }
    double joinTol() const { return user.dataJoinOffset(); }
};

// A closed rectangle from (x0, y0) to (x1, y1), from any corner, either way round.
KEntityHandle rectangle(double x0, double y0, double x1, double y1, int firstCorner, bool clockwise)
{
    std::vector<QPointF> corners{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    if (clockwise)
        std::reverse(corners.begin(), corners.end());
    std::rotate(corners.begin(), corners.begin() + firstCorner, corners.end());
    corners.push_back(corners.front());
    return polyline(corners);
}

double distanceToPath(const QPointF &p, const std::vector<QPointF> &path)
{
    return path.empty() ? 1e300 : DxfTest::distanceToPolyline(p, path);
}

// Points every step along the path, its vertices included.
std::vector<QPointF> walk(const std::vector<QPointF> &path, double step)
{
    std::vector<QPointF> out;
    for (std::size_t i = 1; i < path.size(); ++i) {
        const QLineF segment(path[i - 1], path[i]);
        const int n = std::max(1, int(std::ceil(segment.length() / step)));
        for (int k = 0; k < n; ++k)
            out.push_back(segment.pointAt(double(k) / n));
    }
    if (!path.empty())
        out.push_back(path.back());
    return out;
}

// Checks the split of outlines (each given by its points) against its grid:
// returns the first fault found, empty when there is none. Classification
// merges a point closer than 0.001 to a crossing into it, and joining two
// pieces whose ends lie within the join tolerance moves one of those ends by
// as much: pieces and outline lie on one another within the join tolerance.
std::string checkPieces(const KBlockGrid &g, const std::vector<std::vector<QPointF>> &outlines, double bandX,
                        double bandY, double overlap, double joinTol)
{
    // The band rules keep up to 0.001 more than the band; the overlap comes on top.
    const double reachX = bandX + overlap + 0.001 + 1e-9, reachY = bandY + overlap + 0.001 + 1e-9;
    std::vector<std::vector<QPointF>> pieces;
    double cutLength = 0;
    for (const KBlockRecordPtr &b : g.blocks) {
        const std::string where = "block row " + std::to_string(b->rowIndex) + " col " + std::to_string(b->colIndex);
        const QRectF allowed = b->rect().adjusted(-reachX, -reachY, reachX, reachY);
        std::vector<QPointF> ends;
        for (const KEntityHandle &e : b->entities) {
            const std::vector<QPointF> p = e->toPoints(kSampleTol);
            for (const QPointF &q : p) {
                if (!allowed.contains(q))
                    return where + " has a piece reaching (" + std::to_string(q.x()) + ", " + std::to_string(q.y())
                        + ")";
            }
            cutLength += length(p);
            pieces.push_back(p);
            if (!e->isClosed() && !p.empty()) {
                ends.push_back(p.front());
                ends.push_back(p.back());
            }
        }
        // The pieces of a block that meet are joined into one cut path.
        for (std::size_t i = 0; i < ends.size(); ++i)
            for (std::size_t j = i + 1 + (i % 2 == 0); j < ends.size(); ++j)
                if (QLineF(ends[i], ends[j]).length() < 0.01)
                    return where + " has pieces meeting at (" + std::to_string(ends[i].x()) + ", "
                        + std::to_string(ends[i].y()) + ") that are not joined";
    }
    const double near = std::max(0.001, joinTol);
    double outlineLength = 0;
    for (const std::vector<QPointF> &outline : outlines) {
        outlineLength += length(outline);
        for (const QPointF &q : walk(outline, 0.25)) {
            const bool cut = std::any_of(pieces.begin(), pieces.end(),
                                         [&](const std::vector<QPointF> &p) { return distanceToPath(q, p) < near; });
            if (!cut)
                return "(" + std::to_string(q.x()) + ", " + std::to_string(q.y()) + ") is not cut";
        }
    }
    for (const std::vector<QPointF> &p : pieces) {
        for (const QPointF &q : p) {
            const bool on = std::any_of(outlines.begin(), outlines.end(),
                                        [&](const std::vector<QPointF> &o) { return distanceToPath(q, o) < near; });
            if (!on)
                return "a piece leaves the outline at (" + std::to_string(q.x()) + ", " + std::to_string(q.y()) + ")";
        }
    }
    // Cut once: only the overlaps past the crossings are cut twice.
    const double twice = cutLength - outlineLength;
    const double merged = (0.002 + 2 * joinTol) * double(pieces.size());
    if (twice < -merged || twice > 2 * overlap * double(pieces.size()) + 1e-6)
        return "cut length " + std::to_string(cutLength) + " for an outline of " + std::to_string(outlineLength);
    return {};
}

// The column and row borders of a grid.
void borders(const KBlockGrid &g, std::vector<double> &xs, std::vector<double> &ys)
{
    xs.clear();
    ys.clear();
    for (const KBlockRecordPtr &b : g.blocks) {
        if (b->rowIndex == 1)
            xs.push_back(b->rect().left());
        if (b->colIndex == 1)
            ys.push_back(b->rect().top());
    }
    xs.push_back(g.blocks.last()->rect().right());
    ys.push_back(g.blocks.last()->rect().bottom());
}

} // namespace

// Without centring the grid starts 2 mm (the margin) left of and below the
// job: with 40 mm blocks its borders lie at x and y = 38, 78, 118, 158.
TEST(KBlockSplitterBorder, RectanglesOnAndBesideTheBordersOfAnUncentredGrid)
{
    const Defaults defaults;
    const KBlockSplitter splitter = defaults.splitter(false);
    ASSERT_EQ(splitter.blockWidth(), 40);
    ASSERT_EQ(splitter.marginLeft(), 2);
    const double widths[] = {118, 38, 78, 158, 117, 119, 117.999, 118.001, 40, 20};
    const double heights[] = {88, 118, 78, 38, 87, 117.99, 158.0005, 20};
    for (double w : widths) {
        for (double h : heights) {
            for (int corner = 0; corner < 4; ++corner) {
                for (bool clockwise : {false, true}) {
                    SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h) + " from corner "
                                 + std::to_string(corner) + (clockwise ? " clockwise" : ""));
                    const KEntityHandle outline = rectangle(0, 0, w, h, corner, clockwise);
                    KBlockGrid g;
                    ASSERT_TRUE(splitter.splitIntoBlocks(g, {outline}, kSampleTol, defaults.joinTol()));
                    EXPECT_EQ(checkPieces(g, {vertices(outline)}, splitter.bandX(), splitter.bandY(),
                                          splitter.blockOverlap(), defaults.joinTol()),
                              "");
                }
            }
        }
    }
}

// A centred grid puts the job's own edges off the borders; a plate with a
// cut-out whose edges lie on the inner borders, or just beside them.
TEST(KBlockSplitterBorder, CutOutsOnAndBesideTheBordersOfACentredGrid)
{
    const Defaults defaults;
    const KBlockSplitter splitter = defaults.splitter(true);
    const KEntityHandle plate = rectangle(0, 0, 200, 160, 0, false);
    KBlockGrid empty;
    ASSERT_TRUE(splitter.splitIntoBlocks(empty, {plate}, kSampleTol, defaults.joinTol()));
    std::vector<double> xs, ys;
    borders(empty, xs, ys);
    ASSERT_EQ(xs.size(), 7u); // 6 columns from x = -20
    ASSERT_EQ(ys.size(), 6u); // 5 rows from y = -20
    ASSERT_DOUBLE_EQ(xs[1], 20);
    ASSERT_DOUBLE_EQ(ys[1], 20);
    const double besides[] = {0, 0.0004, -0.0004, 0.01, -0.01, 1, -1, 2.48, -2.48, 3, -3};
    for (double dx : besides) {
        for (double dy : besides) {
            for (bool clockwise : {false, true}) {
                SCOPED_TRACE("cut-out beside the borders by " + std::to_string(dx) + ", " + std::to_string(dy)
                             + (clockwise ? " clockwise" : ""));
                // Its left edge on the second border, its right on the fourth,
                // bottom and top on the second and the fifth row border.
                const KEntityHandle hole = rectangle(xs[1] + dx, ys[1] + dy, xs[3] + dx, ys[4] + dy, 1, clockwise);
                KBlockGrid g;
                ASSERT_TRUE(splitter.splitIntoBlocks(g, {plate, hole}, kSampleTol, defaults.joinTol()));
                ASSERT_EQ(g.cols, 6);
                EXPECT_EQ(checkPieces(g, {vertices(plate), vertices(hole)}, splitter.bandX(), splitter.bandY(),
                                      splitter.blockOverlap(), defaults.joinTol()),
                          "");
            }
        }
    }
}

// Split lines laid by hand through the outline's edges, and a circle and a
// slot whose extremes touch them.
TEST(KBlockSplitterBorder, SplitLinesThroughTheEdges)
{
    const Defaults defaults;
    const KBlockSplitter splitter = defaults.splitter(false);
    const QList<double> xs{-2, 30, 59, 118, 150}, ys{-2, 44, 88, 120};
    KEntityHandle slot(new KEntityPolyline({{70, 20, 0}, {100, 20, 1}, {100, 44, 0}, {70, 44, 1}, {70, 20, 0}}));
    slot->setLayer(1);
    const QList<KEntityHandle> job{rectangle(0, 0, 118, 100, 0, false), circle(30, 60, 16), slot,
                                   rectangle(30, 44, 59, 88, 2, true)};
    std::vector<std::vector<QPointF>> outlines;
    for (const KEntityHandle &e : job)
        outlines.push_back(e->toPoints(kSampleTol));
    KBlockGrid g;
    ASSERT_TRUE(splitter.splitAlongLines(g, job, xs, ys, kSampleTol, defaults.joinTol()));
    ASSERT_EQ(g.blocks.size(), 12);
    // The sampled curves are cut along their points, which lie within the
    // sampling tolerance of the curve.
    EXPECT_EQ(checkPieces(g, outlines, splitter.bandX(), splitter.bandY(), splitter.blockOverlap(), defaults.joinTol()),
              "");
}

// Bar outlines (bars of random widths and heights standing on one side)
// whose edges lie on the grid lines or beside them, the bars standing on each
// of the four sides, in grids with and without bands.
TEST(KBlockSplitterBorder, SeededBarOutlinesOnTheGridLines)
{
    std::mt19937 random(2130);
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    int failed = 0;
    for (int round = 0; round < 400 && failed < 3; ++round) {
        const double band = std::vector<double>{0, 1, 2.48, 4.99}[std::size_t(pick(4))];
        KBlockSplitter splitter(40, 40, 0.02);
        splitter.setMargins(2, 2, 2, 2);
        splitter.setBandX(band);
        splitter.setBandY(band);
        // On a line 38 + 40k of the uncentred grid, or a little, a band or a
        // quarter block beside it.
        auto place = [&](double least) {
            const double besides[] = {0, 0, 0, 10, -10, band, -band, 0.01, -0.01};
            return std::max(least, 38 + 40 * pick(4) + besides[pick(9)]);
        };
        // Bars along x from 0, standing on y = 0: the base, then back over
        // the bars' tops.
        std::vector<QPointF> tops;
        double x = 0;
        for (int bars = 1 + pick(4); bars > 0; --bars) {
            const double height = place(1);
            tops.emplace_back(x, height);
            x = place(x + 1);
            tops.emplace_back(x, height);
        }
        std::vector<QPointF> ring{{0, 0}, {x, 0}};
        ring.insert(ring.end(), tops.rbegin(), tops.rend());
        ring.emplace_back(0, 0);
        // Standing on the left, the top or the right side instead, turned
        // within a job whose box the two markers fix to 0 .. 196: the turn
        // keeps the grid lines where they were.
        const int side = pick(4);
        const double far = 196;
        for (QPointF &p : ring) {
            if (side % 2)
                p = QPointF(p.y(), p.x());
            if (side >= 2)
                p = QPointF(far - p.x(), far - p.y());
        }
        const KEntityHandle low = square(0, 0, 0.05), high = square(far - 0.05, far - 0.05, 0.05);
        KBlockGrid g;
        ASSERT_TRUE(splitter.splitIntoBlocks(g, {low, polyline(ring), high}, kSampleTol, 0.02));
        ASSERT_EQ(g.cols, 5);
        const std::string fault = checkPieces(g, {vertices(low), ring, vertices(high)}, band, band, 0.02, 0.02);
        if (!fault.empty()) {
            ++failed;
            std::string shape;
            for (const QPointF &p : ring)
                shape += " (" + std::to_string(p.x()) + ", " + std::to_string(p.y()) + ")";
            ADD_FAILURE() << fault << " with band " << band << " for" << shape;
        }
    }
}
