// The overlap and join passes keep the geometry they are given, each alone
// and the one after the other: every point of the input lies within the
// tolerance of the output, and every point of the output within it of the
// input; closed outlines leave closed. Arcs whose angles pass 0 or 2 pi, an arc
// and its circle, clockwise arcs, lines merged at a slight slant, outlines
// that turn through pieces shorter than the tolerance, joins across a gap
// next to an arc; then seeded random drawings, and a DXF drawing through the
// clean-ups that opening runs.

#include "editor/DrawingCleanup.h"
#include "editor/KActionDispatch.h"
#include "editor/KCleanupStep.h"
#include "entities/EntityGeometry.h"
#include "entities/KEntityArc.h"
#include "entities/KEntityCircle.h"
#include "entities/KEntityLine.h"
#include "entities/KEntityPolyline.h"
#include "entities/OutlineEditing.h"
#include "settings/KUserSetting.h"
#include "tests/editor/EditorCommandFixture.h"
#include "tests/editor/OutlineCoverage.h"
#include "tests/documents/DxfTestSupport.h"
#include "tests/support/VarnokTest.h"

#include <QLineF>
#include <QtMath>
#include <QRandomGenerator>
#include <QSet>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

constexpr double Tol = 0.01;
// Rounding of the sampled distances, far below any tolerance in use.
constexpr double Rounding = 1e-9;

using OutlineCoverage::Coverage;
using OutlineCoverage::Piece;
using OutlineCoverage::coverage;
using OutlineCoverage::farthest;

KEntityHandle line(double x1, double y1, double x2, double y2)
{
    return KEntityHandle(new KEntityLine(x1, y1, x2, y2));
}

KEntityHandle arc(double cx, double cy, double r, double start, double end)
{
    return KEntityHandle(new KEntityArc(cx, cy, r, start, end));
}

KEntityHandle circle(double cx, double cy, double r, double start = 0, bool clockwise = false)
{
    return KEntityHandle(new KEntityCircle(cx, cy, r, start, clockwise));
}

KEntityHandle polyline(const QList<KPolylineVertex> &vertices)
{
    return KEntityHandle(new KEntityPolyline(vertices));
}

// A closed outline through the corners, each corner cut off by a piece
// whose ends lie cuts[i] along the two sides from it: a straight piece, or
// with round a fillet. A cut of 0 leaves the corner as it is.
KEntityHandle cutOutline(const QList<QPointF> &corners, const QList<double> &cuts, bool round = false)
{
    QList<KPolylineVertex> v;
    const int n = corners.size();
    for (int i = 0; i < n; ++i) {
        const QPointF c = corners[i], from = corners[(i + n - 1) % n], to = corners[(i + 1) % n];
        if (cuts[i] == 0) {
            v.append({c.x(), c.y(), 0});
            continue;
        }
        const QLineF in(c, from), out(c, to);
        const QPointF a = in.pointAt(cuts[i] / in.length()), b = out.pointAt(cuts[i] / out.length());
        // The fillet turns as the outline does there.
        const double turn = qDegreesToRadians(QLineF(from, c).angleTo(QLineF(c, to)));
        const double sweep = turn > M_PI ? turn - 2 * M_PI : turn;
        v.append({a.x(), a.y(), round ? std::tan(sweep / 4) : 0});
        v.append({b.x(), b.y(), 0});
    }
    v.append(v.first());
    return KEntityHandle(new KEntityPolyline(v));
}

KEntityHandle moved(const KEntityHandle &e, double dx, double dy)
{
    return e->translated(dx, dy);
}

QList<KEntityHandle> segmentsOf(const KEntityHandle &poly)
{
    return static_cast<const KEntityPolyline *>(poly.data())->splitToSegments();
}

QList<QList<KEntityHandle>> allOrders(QList<KEntityHandle> entities)
{
    QList<QList<KEntityHandle>> out;
    std::vector<int> order(size_t(entities.size()));
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    do {
        QList<KEntityHandle> one;
        for (int i : order)
            one << entities[i];
        out << one;
    } while (std::next_permutation(order.begin(), order.end()));
    return out;
}

int countOf(const QList<KEntityHandle> &entities, int type)
{
    return int(std::count_if(entities.begin(), entities.end(), [type](const KEntityHandle &e) { return e->type() == type; }));
}

// The overlap pass and then the join pass on what it left, as the open runs
// them: what the join did not take, then what it made.
QList<KEntityHandle> overlapThenJoin(const QList<KEntityHandle> &input, int *merges = nullptr)
{
    const KCleanupStep overlap = KCleanupStep::overlapsDropped(input, Tol, true);
    const KCleanupStep join = KCleanupStep::polylinesJoined(overlap.made, Tol, true);
    if (merges)
        *merges = overlap.count;
    QSet<const KEntity *> taken;
    for (const KEntityHandle &e : join.taken)
        taken.insert(e.data());
    QList<KEntityHandle> out;
    for (const KEntityHandle &e : overlap.made)
        if (!taken.contains(e.data()))
            out << e;
    return out + join.made;
}

QList<KEntityHandle> reversedOrder(const QList<KEntityHandle> &entities)
{
    QList<KEntityHandle> out;
    for (auto it = entities.rbegin(); it != entities.rend(); ++it)
        out << *it;
    return out;
}

// A closed polyline started at each of its vertices, either way round.
QList<KEntityHandle> everyStartBothWays(const KEntityHandle &closed)
{
    QList<KPolylineVertex> cyclic = static_cast<const KEntityPolyline *>(closed.data())->vertexList();
    cyclic.removeLast();
    QList<KEntityHandle> out;
    for (int k = 0; k < cyclic.size(); ++k) {
        QList<KPolylineVertex> v = cyclic.mid(k) + cyclic.mid(0, k);
        v.append({v.first().x, v.first().y, 0});
        const KEntityHandle started = polyline(v);
        out << started << started->reversed();
    }
    return out;
}

// Every closed input outline has a closed one in the output that lies
// within the tolerance of it, and it within the tolerance of that one and
// the stretches it drew twice, which leave as open pieces beside it.
void expectOutlinesClosed(const QList<KEntityHandle> &input, const QList<KEntityHandle> &output, const char *pass)
{
    QList<KEntityHandle> open;
    for (const KEntityHandle &out : output) {
        if (!out->isClosed())
            open << out;
    }
    for (const KEntityHandle &in : input) {
        if (!in->isClosed())
            continue;
        bool found = false;
        for (const KEntityHandle &out : output) {
            if (!out->isClosed() || !(coverage({in}, {out}, 16).outputFromInput <= Tol + Rounding))
                continue;
            found = coverage({in}, QList<KEntityHandle>{out} + open, 16).inputFromOutput <= Tol + Rounding;
            if (found)
                break;
        }
        EXPECT_TRUE(found) << pass << ": a closed outline came out open";
    }
}

// The clean-ups that opening runs, overlap and join only, on the current document.
void overlapThenJoinAsTheOpenDoes()
{
    KUserSetting *settings = KUserSetting::instance();
    settings->setAutoSplineToPolyline(false);
    settings->setAutoDropOverlap(true);
    settings->setAutoJoin(true);
    settings->setAutoDropTiny(false);
    settings->setOverlapTol(Tol);
    settings->setJoinTol(Tol);
    KActionDispatch().autoOptim(false);
}

} // namespace

TEST(OverlapGeometry, MergesBothWaysRound)
{
    // linesOverlap(a, b) and linesOverlap(b, a) on one table: which of the
    // two the pass takes first is its index's choice.
    struct Row
    {
        const char *what;
        Piece a, b;
        bool merges;
        int kind; // of the result: Line, Arc or Circle
    };
    const double turn = 2 * M_PI;
    const Row table[] = {
        {"a circle and an arc whose angles pass 2 pi", {0, 0, 10, 0, turn}, {0, 0, 10, 5.986, 9.513}, true,
         KEntity::Circle},
        {"a circle starting inside the arc", {0, 0, 10, 1, 1 + turn}, {0, 0, 10, 5.986, 9.513}, true, KEntity::Circle},
        {"a clockwise circle and a clockwise arc", {0, 0, 10, 3, 3 - turn}, {0, 0, 10, 2, -1}, true, KEntity::Circle},
        {"a circle and an arc 0.004 off its centre", {0, 0, 10, 0, turn}, {0.004, 0, 10, 1, 2}, true,
         KEntity::Circle},
        {"two circles 0.004 apart", {0, 0, 10, 0, turn}, {0, 0.004, 10, 2, 2 + turn}, true, KEntity::Circle},
        {"an arc turning past a whole turn and an arc of it", {0, 0, 10, 0, 7}, {0, 0, 10, 1, 2}, true,
         KEntity::Circle},
        {"arcs overlapping across 0", {0, 0, 10, -0.5, 0.5}, {0, 0, 10, 0.3, 1}, true, KEntity::Arc},
        {"arcs overlapping across 2 pi, angles past it", {0, 0, 10, 5.5, 6.5}, {0, 0, 10, turn + 0.1, turn + 1}, true,
         KEntity::Arc},
        {"a clockwise arc and a counter-clockwise one", {0, 0, 10, 1, -0.5}, {0, 0, 10, 0.3, 1.5}, true, KEntity::Arc},
        {"two arcs covering the turn between them", {0, 0, 10, 0, 4}, {0, 0, 10, 3.5, 7}, true, KEntity::Circle},
        {"an arc inside another, sharing its start", {0, 0, 10, 0, 2}, {0, 0, 10, 0, 1}, true, KEntity::Arc},
        {"an arc inside another seen across 2 pi", {0, 0, 10, 5, 8}, {0, 0, 10, -0.5, 0.5}, true, KEntity::Arc},
        {"arcs touching end to end", {0, 0, 10, 0, 1}, {0, 0, 10, 1, 2}, false, KEntity::Arc},
        {"arcs 0.02 apart in radius", {0, 0, 10, 0, 1}, {0, 0, 10.02, 0.5, 2}, false, KEntity::Arc},
        {"arcs apart by centre and radius together", {0, 0, 10, 0, 1}, {0.006, 0, 10.006, 0.5, 2}, false,
         KEntity::Arc},
        {"a line inside another at a slight slant", {0, 0, 15, 0.005}, {2, 0, 12, 0}, true, KEntity::Line},
        {"lines side by side 0.005 apart, end over end", {0, 0, 10, 0}, {5, 0.005, 15, 0.005}, true, KEntity::Line},
        {"lines meeting at a shallow angle", {0, 0, 10, 0}, {9, 0, 20, 0.05}, false, KEntity::Line},
        {"lines touching end to end", {0, 0, 10, 0}, {10, 0, 20, 0}, false, KEntity::Line},
        // Pieces of one outline where it turns, each within the tolerance of
        // its neighbour, are not drawn twice.
        {"a chamfer shorter than the tolerance at a line's end", {0.005, 0, 10, 0}, {0.005, 0, 0, 0.005}, false,
         KEntity::Line},
        {"a short piece turning back at a line's end", {0, 0, 10, 0}, {10, 0, 9.995, 0.005}, false, KEntity::Line},
        {"a short stub going on from a line's end", {0, 0, 9.997, 0}, {9.997, 0, 10, 0}, false, KEntity::Line},
        {"a spike running back less than the tolerance", {0, 0, 10, 0}, {10, 0, 9.995, 0}, false, KEntity::Line},
        {"two short pieces turning a corner", {0, 0, 0.003, 0}, {0.003, 0, 0.0056, 0.0015}, false, KEntity::Line},
        {"a line of no length at a line's end", {0, 0, 10, 0}, {10, 0, 10, 0}, false, KEntity::Line},
        {"a short arc going on from an arc's end", {0, 0, 10, 0, 1}, {0, 0, 10, 1, 1.0008}, false, KEntity::Arc},
        {"a short arc closing the gap of an arc", {0, 0, 10, 0.0008, 2 * M_PI}, {0, 0, 10, 0, 0.0008}, false,
         KEntity::Arc},
        // Real repeats still merge, however short.
        {"a line running back over another by more than the tolerance", {0, 0, 10, 0}, {10, 0, 5, 0.001}, true,
         KEntity::Line},
        {"a short piece lying across a line's middle", {0, 0, 10, 0}, {5, -0.003, 5.004, 0.003}, true, KEntity::Line},
        {"a line of no length in a line's middle", {0, 0, 10, 0}, {5, 0.002, 5, 0.002}, true, KEntity::Line},
        {"one short piece twice, a little apart", {0, 0.005, 0.005, 0}, {0.0002, 0.0051, 0.0051, 0.0002}, true,
         KEntity::Line},
        {"a short arc in an arc's middle", {0, 0, 10, 0, 1}, {0, 0, 10, 0.5, 0.5008}, true, KEntity::Arc},
    };
    for (const Row &row : table) {
        for (const bool swapped : {false, true}) {
            SCOPED_TRACE(std::string(row.what) + (swapped ? ", swapped" : ""));
            const Piece &first = swapped ? row.b : row.a, &second = swapped ? row.a : row.b;
            Piece merged = first;
            ASSERT_EQ(linesOverlap(merged, second, Tol), row.merges);
            if (!row.merges) {
                EXPECT_EQ(merged, first) << "a refused merge leaves a as it was";
                continue;
            }
            const bool full = merged.size() == 5 && std::fabs(std::fabs(merged[4] - merged[3]) - 2 * M_PI) < 1e-12;
            const int kind = merged.size() == 4 ? KEntity::Line : full ? KEntity::Circle : KEntity::Arc;
            EXPECT_EQ(kind, row.kind);
            for (const Piece &p : {first, second}) {
                EXPECT_LE(farthest({p}, {merged}), Tol + Rounding) << "what it merged lies on the result";
                EXPECT_LE(overlapSpread(p, merged), Tol) << "the pass's bound holds it too";
                EXPECT_GE(overlapSpread(p, merged) + Rounding, farthest({p}, {merged}, 64)) << "the bound bounds";
            }
            EXPECT_LE(farthest({merged}, {first, second}), Tol + Rounding) << "the result lies on what it merged";
        }
    }
}

TEST(OverlapGeometry, PassMergesIntoOneWhateverTheOrder)
{
    struct Row
    {
        const char *what;
        QList<KEntityHandle> input;
        int lines, arcs, circles;
        int whole = 0; // inputs that leave as themselves
    };
    // Corner pieces of 0.001 to 0.009 along the outline.
    const QList<QPointF> box{{0, 0}, {20, 0}, {20, 10}, {0, 10}}, triangle{{0, 0}, {10, 0}, {2, 1}};
    const QList<double> cuts{0.0007, 0.003, 0.005, 0.0063};
    const KEntityHandle cut = cutOutline(box, cuts), rounded = cutOutline(box, cuts, true);
    const Row table[] = {
        {"a circle and an arc whose angles pass 2 pi", {circle(0, 0, 10), arc(0, 0, 10, 5.986, 9.513)}, 0, 0, 1},
        {"a circle and two arcs of it, one clockwise",
         {circle(0, 0, 10, 2), arc(0, 0, 10, 5.986, 9.513), arc(0, 0, 10, 1, -2)}, 0, 0, 1},
        {"three lines, two of them 0.005 apart",
         {line(0, 0, 10, 0), line(5, 0.005, 15, 0.005), line(2, 0, 12, 0)}, 1, 0, 0},
        {"three lines, the third the whole", {line(0, 0, 10, 0), line(5, 0.005, 15, 0.005), line(0, 0, 15, 0)}, 1, 0,
         0},
        {"two pairs of repeats side by side 0.005 apart",
         {line(0, 0, 10, 0), line(10, 0, 0, 0), line(0, 0.005, 10, 0.005), line(0, 0.005, 10, 0.005)}, 1, 0, 0},
        // A closed outline that lies on a circle is a copy of it and goes.
        {"a closed polyline of two half turns and the circle",
         {polyline({{5, 0, 1}, {-5, 0, 1}, {5, 0, 0}}), circle(0, 0, 5, 1, true)}, 0, 0, 1, 1},
        {"a polyline's arc and an arc across 2 pi over it",
         {polyline({{-10, 0, 0}, {5, 0, 1}, {-5, 0, 0}}), arc(0, 0, 5, 2 * M_PI - 0.2, 2 * M_PI + 1)}, 1, 1, 0},
        // An outline that turns through pieces shorter than the tolerance
        // holds nothing twice and leaves whole.
        {"a closed outline with short pieces at its corners", {cut}, 0, 0, 0, 1},
        {"a closed outline with tiny fillets at its corners", {rounded}, 0, 0, 0, 1},
        {"a closed outline with a stub at a corner and a doubled vertex",
         {polyline({{0, 0, 0}, {9.997, 0, 0}, {10, 0, 0}, {10, 10, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}})}, 0, 0, 0,
         1},
        {"a sharp triangle of lines with short pieces at its corners",
         segmentsOf(cutOutline(triangle, {0.004, 0.006, 0.005})), 6, 0, 0, 6},
        // The same outlines drawn twice: one copy leaves, whole.
        {"a closed outline with short corner pieces, drawn twice", {cut, moved(cut, 0, 0)}, 0, 0, 0, 1},
        {"the same, the second 0.0004 apart", {cut, moved(cut, 0.0003, -0.0002)}, 0, 0, 0, 1},
        {"a closed outline with tiny fillets, drawn twice", {rounded, moved(rounded, 0.0003, 0)}, 0, 0, 0, 1},
        {"the same, reversed and 0.007 apart", {rounded, moved(rounded->reversed(), 0.005, 0.005)}, 0, 0, 0, 1},
        // Lines on an outline's side go into it; one that runs past it stays.
        {"a closed outline and a line on one of its sides", {cut, line(2, 0.003, 15, 0)}, 0, 0, 0, 1},
        {"a closed outline and a line running past its corner", {cut, line(2, 0.003, 25, 0)}, 1, 0, 0, 2},
        {"the same, 0.007 past where the side ends", {cut, line(2, 0.003, 20.004, 0)}, 0, 0, 0, 1},
        {"a line at a slant along one of its sides", {cut, line(2, 0.008, 18, -0.001)}, 0, 0, 0, 1},
        {"a polyline running back over itself", {polyline({{0, 0, 0}, {10, 0, 0}, {4, 0.002, 0}, {4, 5, 0}})}, 2, 0,
         0},
    };
    for (const Row &row : table) {
        for (const QList<KEntityHandle> &input : allOrders(row.input)) {
            SCOPED_TRACE(row.what);
            const QList<KEntityHandle> out = overlapPass(input, Tol);
            EXPECT_EQ(countOf(out, KEntity::Line), row.lines);
            EXPECT_EQ(countOf(out, KEntity::Arc), row.arcs);
            EXPECT_EQ(countOf(out, KEntity::Circle), row.circles);
            const auto isInput = [&input](const KEntityHandle &e) { return input.contains(e); };
            EXPECT_EQ(int(std::count_if(out.begin(), out.end(), isInput)), row.whole);
            // A polyline leaves only whole, and the closed ones stay closed.
            EXPECT_EQ(out.size(), row.lines + row.arcs + row.circles + countOf(out, KEntity::Polyline));
            for (const KEntityHandle &e : out)
                EXPECT_TRUE(e->type() != KEntity::Polyline || (isInput(e) && e->isClosed()));
            const Coverage c = coverage(input, out);
            EXPECT_LE(c.inputFromOutput, Tol + Rounding);
            EXPECT_LE(c.outputFromInput, Tol + Rounding);
        }
    }
}

TEST(OutlineCleanup, ASquareWithAFoldBackLeavesAsOneClosedOutline)
{
    // A 20 mm square whose bottom side runs 0.015 past the corner and comes
    // back 0.003 above itself, started at each vertex, either way round.
    const KEntityHandle square =
        polyline({{10, 10, 0}, {30, 10, 0}, {29.985, 10.003, 0}, {30, 30, 0}, {10, 30, 0}, {10, 10, 0}});
    ASSERT_TRUE(square->isClosed());
    for (const KEntityHandle &input : everyStartBothWays(square)) {
        SCOPED_TRACE(input->startPoint().x());
        int merges = -1;
        for (const QList<KEntityHandle> &out : {overlapPass({input}, Tol), overlapThenJoin({input}, &merges)}) {
            ASSERT_EQ(out.size(), 1);
            ASSERT_EQ(out[0]->type(), int(KEntity::Polyline));
            EXPECT_TRUE(out[0]->isClosed());
            EXPECT_EQ(static_cast<const KEntityPolyline *>(out[0].data())->vertexCount(), 5) << "the spike went";
            const Coverage c = coverage({input}, out, 64);
            EXPECT_LE(c.inputFromOutput, Tol + Rounding);
            EXPECT_LE(c.outputFromInput, Tol + Rounding);
        }
        EXPECT_EQ(merges, 0) << "a dropped fold-back is no merge";
    }
}

TEST(OutlineCleanup, AStretchDrawnTwiceLeavesTheOutlineAsALineOfItsOwn)
{
    // Too long to fold into one vertex within the tolerance: 0.03 back along
    // the bottom side, and a stub 5 mm out and back 0.002 above itself; and
    // 0.01 back onto an arc, which no vertex may move.
    const KEntityHandle table[] = {
        polyline({{0, 0, 0}, {20, 0, 0}, {19.97, 0.003, 0}, {20, 20, 0}, {0, 20, 0}, {0, 0, 0}}),
        polyline({{0, 0, 0}, {20, 0, 0}, {19.99, 0.003, 1}, {20, 20, 0}, {0, 20, 0}, {0, 0, 0}}),
        polyline({{0, 0, 0}, {10, 0, 0}, {10, 5, 0}, {15, 5, 0}, {10, 5.002, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}}),
    };
    for (const KEntityHandle &outline : table) {
        const int vertices = static_cast<const KEntityPolyline *>(outline.data())->vertexCount();
        for (const KEntityHandle &input : everyStartBothWays(outline)) {
            SCOPED_TRACE(vertices);
            int merges = -1;
            for (const QList<KEntityHandle> &out : {overlapPass({input}, Tol, &merges), overlapThenJoin({input})}) {
                ASSERT_EQ(out.size(), 2);
                const int closed = out[0]->isClosed() ? 0 : 1;
                ASSERT_EQ(out[closed]->type(), int(KEntity::Polyline));
                EXPECT_TRUE(out[closed]->isClosed());
                EXPECT_EQ(static_cast<const KEntityPolyline *>(out[closed].data())->vertexCount(), vertices - 1);
                EXPECT_FALSE(out[1 - closed]->isClosed()) << "the stretch drawn twice, once";
                const Coverage c = coverage({input}, out, 64);
                EXPECT_LE(c.inputFromOutput, Tol + Rounding);
                EXPECT_LE(c.outputFromInput, Tol + Rounding);
            }
            EXPECT_EQ(merges, 1);
        }
    }
}

TEST(OutlineCleanup, OutlinesThatCannotLoseTheirPiecesStayAsTheyAre)
{
    const QList<KEntityHandle> table[] = {
        // Runs back 0.012 off its side.
        {polyline({{0, 0, 0}, {20, 0, 0}, {19.97, 0.012, 0}, {20, 20, 0}, {0, 20, 0}, {0, 0, 0}})},
        // Two squares sharing a side: neither is a copy of the other.
        {polyline({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}}),
         polyline({{10, 0, 0}, {20, 0, 0}, {20, 10, 0}, {10, 10, 0}, {10, 0, 0}})},
    };
    for (const QList<KEntityHandle> &input : table) {
        for (const QList<KEntityHandle> &out : {overlapPass(input, Tol), overlapThenJoin(input)}) {
            EXPECT_EQ(out, input);
        }
    }
}

namespace {

QPointF unit(const QPointF &v)
{
    return v / std::hypot(v.x(), v.y());
}

// A closed outline round three to six corners about (x, y), each corner as
// it is or with a piece of its own: a chamfer or a fillet cut under the
// tolerance, or a fold-back running 0.5 to 2 tolerances back over the
// side before or after it, up to 0.3 of the tolerance off it.
KEntityHandle cornerOutline(QRandomGenerator &rng, double x, double y)
{
    const auto uniform = [&rng](double lo, double hi) { return lo + (hi - lo) * rng.generateDouble(); };
    const int n = 3 + int(rng.bounded(4));
    const double base = uniform(0, 2 * M_PI), step = 2 * M_PI / n;
    QList<QPointF> corners;
    for (int i = 0; i < n; ++i) {
        const double a = base + step * (i + uniform(-0.3, 0.3)), r = uniform(4, 12);
        corners << QPointF(x + r * std::cos(a), y + r * std::sin(a));
    }
    QList<KPolylineVertex> v;
    for (int i = 0; i < n; ++i) {
        const QPointF c = corners[i], in = unit(c - corners[(i + n - 1) % n]), out = unit(corners[(i + 1) % n] - c);
        const double cross = in.x() * out.y() - in.y() * out.x(), turn = std::atan2(cross, QPointF::dotProduct(in, out));
        const double f = uniform(0.5, 2) * Tol, d = uniform(0, 0.3) * Tol;
        switch (rng.bounded(5)) {
        case 0:
            v.append({c.x(), c.y(), 0});
            break;
        case 1:
        case 2: { // a chamfer, or a fillet turning as the outline does
            const double cut = uniform(0.2, 0.9) * Tol;
            const QPointF a = c - in * cut, b = c + out * cut;
            v.append({a.x(), a.y(), rng.bounded(2) ? std::tan(turn / 4) : 0});
            v.append({b.x(), b.y(), 0});
            break;
        }
        case 3: { // past the corner along the side before, and back
            QPointF side(-in.y(), in.x());
            if (QPointF::dotProduct(side, out) < 0)
                side = -side;
            const QPointF back = c - in * f + side * d;
            v.append({c.x(), c.y(), 0});
            v.append({back.x(), back.y(), 0});
            break;
        }
        default: { // onto the side after, back to the corner, and along it
            QPointF side(-out.y(), out.x());
            if (QPointF::dotProduct(side, in) > 0)
                side = -side;
            const QPointF ahead = c + out * f + side * d;
            v.append({ahead.x(), ahead.y(), 0});
            v.append({c.x(), c.y(), 0});
            break;
        }
        }
    }
    v.append({v.first().x, v.first().y, 0});
    return polyline(v);
}

} // namespace

TEST(OutlineCleanup, OutlinesWithCornerPiecesLeaveClosedThroughBothPasses)
{
    int copies = 0;
    for (quint32 seed = 1; seed <= 150; ++seed) {
        SCOPED_TRACE(seed);
        QRandomGenerator rng(seed);
        const KEntityHandle outline = cornerOutline(rng, 0, 0);
        // Half the time a copy 0.3 to 0.7 of the tolerance away, started
        // elsewhere and perhaps the other way round.
        QList<KEntityHandle> copy;
        if (rng.bounded(2)) {
            const double a = 2 * M_PI * rng.generateDouble(), r = (0.3 + 0.4 * rng.generateDouble()) * Tol;
            const QList<KEntityHandle> starts = everyStartBothWays(moved(outline, r * std::cos(a), r * std::sin(a)));
            copy << starts[int(rng.bounded(starts.size()))];
            ++copies;
        }
        for (const KEntityHandle &start : everyStartBothWays(outline)) {
            const QList<KEntityHandle> input = QList<KEntityHandle>{start} + copy;
            for (const bool chained : {false, true}) {
                const char *pass = chained ? "overlap then join" : "overlap";
                const QList<KEntityHandle> out = chained ? overlapThenJoin(input) : overlapPass(input, Tol);
                // A fold-back that cannot fold into one vertex leaves as a line of its own.
                ASSERT_EQ(std::count_if(out.begin(), out.end(), [](const KEntityHandle &e) { return e->isClosed(); }), 1)
                    << pass << ": one closed outline, a copy gone";
                for (const KEntityHandle &e : out)
                    ASSERT_TRUE(e->isClosed() || e->boundingRect().width() + e->boundingRect().height() < 3 * Tol)
                        << pass << ": only short stretches leave the outline";
                expectOutlinesClosed(input, out, pass);
                const Coverage c = coverage(input, out, 16);
                EXPECT_LE(c.inputFromOutput, Tol + Rounding) << pass << " lost geometry";
                EXPECT_LE(c.outputFromInput, Tol + Rounding) << pass << " made geometry";
            }
            if (HasFailure())
                return;
        }
        // Drawn as loose pieces, the copy too: the passes together still keep
        // every point within the tolerance, and the outline stays closed
        // with a copy of it drawn as loose pieces.
        QList<KEntityHandle> pieces = segmentsOf(outline);
        if (!copy.isEmpty())
            pieces += segmentsOf(copy[0]);
        for (const QList<KEntityHandle> &input : {pieces, reversedOrder(pieces)}) {
            const Coverage c = coverage(input, overlapThenJoin(input), 16);
            EXPECT_LE(c.inputFromOutput, Tol + Rounding) << "loose pieces: lost geometry";
            EXPECT_LE(c.outputFromInput, Tol + Rounding) << "loose pieces: made geometry";
        }
        if (!copy.isEmpty()) {
            const QList<KEntityHandle> input = QList<KEntityHandle>{outline} + segmentsOf(copy[0]);
            const QList<KEntityHandle> out = overlapThenJoin(input);
            expectOutlinesClosed(input, out, "a loose copy");
            const Coverage c = coverage(input, out, 16);
            EXPECT_LE(c.inputFromOutput, Tol + Rounding) << "a loose copy: lost geometry";
            EXPECT_LE(c.outputFromInput, Tol + Rounding) << "a loose copy: made geometry";
        }
    }
    EXPECT_GT(copies, 50);
}

TEST(OverlapGeometry, MergesDoNotDriftAlongACurve)
{
    // Chords of a radius of 43 m, at 0 to 30, 28 to 40 and 38 to 60 mm along
    // it: two neighbours merge, and the ends of that merge and of the third
    // chord lie within the tolerance of a line through all three, but the
    // end of the first chord that the merge hides does not.
    const double r = 43000;
    const auto chord = [r](double from, double to) {
        const double a = -M_PI / 2 + from / r, b = -M_PI / 2 + to / r;
        return line(r * std::cos(a), r + r * std::sin(a), r * std::cos(b), r + r * std::sin(b));
    };
    int merges = 0;
    for (const QList<KEntityHandle> &input : allOrders({chord(0, 30), chord(28, 40), chord(38, 60)})) {
        int n = 0;
        const QList<KEntityHandle> out = overlapPass(input, Tol, &n);
        merges += n;
        EXPECT_LE(coverage(input, out).inputFromOutput, Tol + Rounding);
    }
    EXPECT_GT(merges, 0);
}

TEST(JoinGeometry, JoinsAcrossAGapWithoutMovingAnArc)
{
    // Ends 0.0099 apart (diagonally), below the tolerance of 0.01; arcs of
    // three quarters of a turn (a bulge of 2.414), which move most when one
    // of their ends is moved along their chord.
    const double g = 0.007, b = std::tan(3 * M_PI / 8);
    const QPointF passEnd(5 * std::cos(9.513), 5 * std::sin(9.513));
    const QPointF alongChord = (passEnd - QPointF(5 * std::cos(5.986), 5 * std::sin(5.986))) * (0.0099 / 9.8);
    struct Row
    {
        const char *what;
        QList<KEntityHandle> input;
    };
    const Row table[] = {
        {"an arc after a line", {line(0, 0, 10, 0), arc(10 + g, 5 - g, 5, -M_PI / 2, M_PI)}},
        {"two arcs", {arc(0, 5, 5, -M_PI / 2, M_PI), arc(-5 + g, 10 + g, 5, -M_PI / 2, -2 * M_PI)}},
        {"a polyline ending in an arc, then one starting with one",
         {polyline({{0, 0, 0}, {10, 0, b}, {20, 0, 0}}), polyline({{20 + g, g, -b}, {30, 0, 0}, {40, 0, 0}})}},
        {"a polyline ending in an arc, then a line",
         {polyline({{0, 0, 0}, {10, 0, b}, {20, 0, 0}}), line(20 + g, -g, 30, -5)}},
        {"a polyline starting with an arc after an arc",
         {arc(0, 0, 5, M_PI, 2 * M_PI), polyline({{5 + g, g, b}, {15, 0, 0}})}},
        {"an arc whose angles pass 2 pi, then a line",
         {arc(0, 0, 5, 5.986, 9.513), line(passEnd.x() + alongChord.x(), passEnd.y() + alongChord.y(), 20, 20)}},
        {"an arc turning past a whole turn, then a line",
         {arc(0, 0, 5, 0, 7), line(5 * std::cos(7.0) + g, 5 * std::sin(7.0) - g, 20, 20)}},
    };
    for (const Row &row : table) {
        // Every order, every piece either way round, and turned by quarter
        // turns: which piece starts the chain is the index's choice.
        for (const QList<KEntityHandle> &ordered : allOrders(row.input)) {
            for (int variant = 0; variant < 16; ++variant) {
                QList<KEntityHandle> input;
                for (int i = 0; i < ordered.size(); ++i) {
                    const KEntityHandle turned = ordered[i]->rotated(QPointF(0, 0), 90 * (variant >> 2));
                    input << ((variant >> i) & 1 ? turned->reversed() : turned);
                }
                SCOPED_TRACE(std::string(row.what) + ", variant " + std::to_string(variant));
                const QList<KEntityHandle> out = joinPass(input, Tol);
                ASSERT_EQ(out.size(), 1) << "one polyline";
                EXPECT_EQ(out[0]->type(), int(KEntity::Polyline));
                const Coverage c = coverage(input, out, 48);
                EXPECT_LE(c.inputFromOutput, Tol + Rounding);
                EXPECT_LE(c.outputFromInput, Tol + Rounding);
            }
        }
    }
}

TEST(CleanupGeometry, OverlapThenJoinStaysWithinTheTolerance)
{
    // Two lines 0.009 apart merge into one at a slant, 0.006 from the end
    // of the first; the next piece starts 0.008 from the merge's end. Moving
    // the merge's end there would leave that end 0.011 away.
    const KEntityHandle first = line(0, 0, 10, 0), second = line(5, 0.009, 15, 0.009);
    struct Row
    {
        const char *what;
        KEntityHandle next;
    };
    const Row table[] = {
        {"an arc", arc(15, 5.017, 5, -M_PI / 2, -M_PI / 2 + 1)},
        {"a polyline", polyline({{15, 0.017, 0}, {15, 5, 0}, {20, 5, 0}})},
        {"a polyline ending in an arc", polyline({{20, 5, 0}, {15, 5, -1}, {15, 0.017, 0}})},
    };
    for (const Row &row : table) {
        for (const QList<KEntityHandle> &ordered : allOrders({first, second, row.next})) {
            for (int variant = 0; variant < 8; ++variant) {
                QList<KEntityHandle> input;
                for (int i = 0; i < ordered.size(); ++i)
                    input << ((variant >> i) & 1 ? ordered[i]->reversed() : ordered[i]);
                SCOPED_TRACE(std::string(row.what) + ", variant " + std::to_string(variant));
                int merges = 0;
                const QList<KEntityHandle> out = overlapThenJoin(input, &merges);
                ASSERT_EQ(merges, 1);
                const Coverage c = coverage(input, out, 64);
                EXPECT_LE(c.inputFromOutput, Tol + Rounding);
                EXPECT_LE(c.outputFromInput, Tol + Rounding);
                EXPECT_EQ(out.size(), 1) << "still joined, by a short bridge or by moving the other side";
            }
        }
    }
}

TEST(JoinGeometry, ArcsOnTheirOwnKeepWhatTheyCover)
{
    // An arc that turns more than once becomes a polyline going once round
    // and on to the arc's end, starting and ending where the arc does.
    for (const double sweep : {7.0, -7.0, 4 * M_PI, 12.9}) {
        SCOPED_TRACE(sweep);
        const KEntityHandle a = arc(3, 4, 5, 0.3, 0.3 + sweep);
        const QList<KEntityHandle> out = joinPass({a}, Tol);
        ASSERT_EQ(out.size(), 1);
        EXPECT_LT(QLineF(out[0]->startPoint(), a->startPoint()).length(), 1e-9);
        EXPECT_LT(QLineF(out[0]->endPoint(), a->endPoint()).length(), 1e-9);
        const Coverage c = coverage({a}, out, 96);
        EXPECT_LE(c.inputFromOutput, 1e-9);
        EXPECT_LE(c.outputFromInput, 1e-9);
    }
}

namespace {

// A drawing of a few shapes on a coarse grid, each with near repeats of
// itself (copied, reversed, shifted along, moved sideways, angles a turn
// off) and chains of pieces whose ends lie up to 0.9 of the tolerance apart.
QList<KEntityHandle> randomDrawing(quint32 seed)
{
    QRandomGenerator rng(seed);
    const auto uniform = [&rng](double lo, double hi) { return lo + (hi - lo) * rng.generateDouble(); };
    const auto nudge = [&](double scale) { return uniform(-scale, scale) * Tol; };
    QList<KEntityHandle> out;
    const int shapes = 4 + int(rng.bounded(4));
    for (int i = 0; i < shapes; ++i) {
        const double x = rng.bounded(3) * 10.0, y = rng.bounded(3) * 10.0;
        switch (rng.bounded(5)) {
        case 0: { // a line and repeats
            const double a = rng.bounded(2) ? rng.bounded(8) * M_PI / 4 : uniform(0, 2 * M_PI), len = uniform(3, 15);
            const double dx = std::cos(a), dy = std::sin(a);
            out << line(x, y, x + len * dx, y + len * dy);
            for (int k = int(rng.bounded(4)); k > 0; --k) {
                const double f0 = uniform(-0.3, 0.8), f1 = uniform(f0 + 0.05, 1.3);
                const double s0 = nudge(0.5), s1 = nudge(0.5);
                KEntityHandle copy = line(x + f0 * len * dx - s0 * dy, y + f0 * len * dy + s0 * dx,
                                          x + f1 * len * dx - s1 * dy, y + f1 * len * dy + s1 * dx);
                out << (rng.bounded(2) ? copy->reversed() : copy);
            }
            break;
        }
        case 1:   // an arc and repeats
        case 2: { // a circle, arcs of it
            const double r = uniform(2, 8), start = uniform(-2 * M_PI, 4 * M_PI);
            const double sweep = (rng.bounded(2) ? 1 : -1) * uniform(0.3, 5.5);
            const bool isCircle = rng.bounded(5) == 2;
            out << (isCircle ? circle(x, y, r, start, rng.bounded(2)) : arc(x, y, r, start, start + sweep));
            for (int k = int(rng.bounded(4)); k > 0; --k) {
                const double a0 = start + uniform(-0.4, 0.8) * sweep + rng.bounded(3) * 2 * M_PI - 2 * M_PI;
                const double a1 = a0 + uniform(0.1, 0.9) * sweep * (rng.bounded(3) ? 1 : 2);
                KEntityHandle copy = arc(x + nudge(0.3), y + nudge(0.3), r + nudge(0.3), a0, a1);
                out << (rng.bounded(2) ? copy->reversed() : copy);
            }
            break;
        }
        case 3: { // a polyline with bulges, some of its segments again on their own
            QList<KPolylineVertex> v{{x, y, 0}};
            const double bulges[] = {0, 0, 0.4, -0.4, 1, -1};
            for (int k = 2 + int(rng.bounded(3)); k > 0; --k) {
                v.last().bulge = bulges[rng.bounded(6)];
                v.append({v.last().x + (rng.bounded(2) ? 5 : -5), v.last().y + (rng.bounded(2) ? 5 : 0), 0});
            }
            const KEntityHandle poly = polyline(v);
            out << poly;
            for (const KEntityHandle &segment : static_cast<const KEntityPolyline *>(poly.data())->splitToSegments())
                if (rng.bounded(3) == 0)
                    out << (rng.bounded(2) ? segment->reversed() : segment);
            break;
        }
        default: { // a chain of lines and arcs with small gaps
            QPointF at(x, y);
            for (int k = 2 + int(rng.bounded(3)); k > 0; --k) {
                const QPointF from = at + QPointF(nudge(0.69), nudge(0.69));
                const double a = uniform(0, 2 * M_PI), len = uniform(2, 8);
                KEntityHandle piece;
                if (rng.bounded(2)) {
                    at = from + QPointF(len * std::cos(a), len * std::sin(a));
                    piece = line(from.x(), from.y(), at.x(), at.y());
                } else {
                    const double r = len / 2, sweep = (rng.bounded(2) ? 1 : -1) * uniform(0.5, 3.5);
                    const QPointF c = from - QPointF(r * std::cos(a), r * std::sin(a));
                    piece = arc(c.x(), c.y(), r, a, a + sweep);
                    at = piece->endPoint();
                }
                out << (rng.bounded(2) ? piece->reversed() : piece);
            }
            break;
        }
        }
    }
    // The passes' results depend on the order they are given.
    for (int i = out.size() - 1; i > 0; --i)
        out.swapItemsAt(i, int(rng.bounded(i + 1)));
    return out;
}

} // namespace

TEST(CleanupGeometry, RandomDrawingsKeepTheirGeometry)
{
    int merges = 0, joined = 0;
    for (quint32 seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE(seed);
        const QList<KEntityHandle> input = randomDrawing(seed);
        int n = 0;
        const QList<KEntityHandle> overlapped = overlapPass(input, Tol, &n);
        merges += n;
        const Coverage o = coverage(input, overlapped, 16);
        EXPECT_LE(o.inputFromOutput, Tol + Rounding) << "overlap pass lost geometry";
        EXPECT_LE(o.outputFromInput, Tol + Rounding) << "overlap pass made geometry";

        const QList<KEntityHandle> chains = joinPass(input, Tol);
        joined += input.size() - chains.size();
        const Coverage j = coverage(input, chains, 16);
        EXPECT_LE(j.inputFromOutput, Tol + Rounding) << "join pass lost geometry";
        EXPECT_LE(j.outputFromInput, Tol + Rounding) << "join pass made geometry";

        // Both, as the open runs them, with outlines that have corner
        // pieces among the rest, some drawn twice.
        QList<KEntityHandle> drawing = input;
        QRandomGenerator rng(seed);
        for (int k = int(rng.bounded(3)); k > 0; --k) {
            const KEntityHandle outline = cornerOutline(rng, rng.bounded(3) * 10.0, rng.bounded(3) * 10.0);
            drawing << outline;
            if (rng.bounded(2)) {
                const double a = 2 * M_PI * rng.generateDouble(), r = (0.3 + 0.4 * rng.generateDouble()) * Tol;
                drawing << moved(outline->reversed(), r * std::cos(a), r * std::sin(a));
            }
        }
        const QList<KEntityHandle> cleaned = overlapThenJoin(drawing);
        const Coverage b = coverage(drawing, cleaned, 16);
        EXPECT_LE(b.inputFromOutput, Tol + Rounding) << "the passes together lost geometry";
        EXPECT_LE(b.outputFromInput, Tol + Rounding) << "the passes together made geometry";
        expectOutlinesClosed(drawing, cleaned, "overlap then join");
        if (HasFailure())
            break;
    }
    // The drawings do exercise both passes.
    EXPECT_GT(merges, 600);
    EXPECT_GT(joined, 600);
}

TEST(CleanupGeometry, AnOpenedSquareWithAFoldBackStaysClosed)
{
    // Written by ezdxf: the square as one closed LWPOLYLINE, and a copy of
    // it 0.005 to the side, drawn from another corner the other way round.
    DxfTest::python(R"(
doc = ezdxf.new('R2000')
m = doc.modelspace()
m.add_lwpolyline([(10, 10), (30, 10), (29.985, 10.003), (30, 30), (10, 30)], close=True)
m.add_lwpolyline([(50, 10), (50, 30), (70, 30), (69.985, 10.003), (70, 10)], close=True)
m.add_lwpolyline([(70.005, 10), (69.99, 10.003), (70.005, 30), (50.005, 30), (50.005, 10)], close=True)
doc.saveas('folded.dxf')
)");
    using namespace EditorFixture;
    ASSERT_TRUE(manager()->openFile(VarnokTest::workDir() + QStringLiteral("/folded.dxf")));
    const QList<KEntityHandle> opened = manager()->allEntities();
    ASSERT_EQ(opened.size(), 3);
    for (const KEntityHandle &e : opened)
        ASSERT_TRUE(e->isClosed());

    overlapThenJoinAsTheOpenDoes();

    const QList<KEntityHandle> all = manager()->allEntities();
    ASSERT_EQ(all.size(), 2) << "each square once";
    for (const KEntityHandle &e : all) {
        EXPECT_EQ(e->type(), int(KEntity::Polyline));
        EXPECT_TRUE(e->isClosed());
    }
    const Coverage c = coverage(opened, all, 64);
    EXPECT_LE(c.inputFromOutput, Tol + Rounding);
    EXPECT_LE(c.outputFromInput, Tol + Rounding);
}

TEST(CleanupGeometry, AnOpenedDrawingKeepsItsRoundParts)
{
    // Written by ezdxf: a circle with an arc of it drawn across 0 degrees
    // (read as angles below 0), a circle with an arc of it seen from below
    // (read clockwise), and a line followed by three quarters of a turn
    // whose start lies 0.0099 from the line's end.
    DxfTest::python(R"(
doc = ezdxf.new()
m = doc.modelspace()
m.add_circle((0, 0), 10)
m.add_arc((0, 0), 10, 343, 185)
m.add_circle((40, 0), 10)
m.add_arc((-40, 0), 10, 20, 200, dxfattribs={'extrusion': (0, 0, -1)})
m.add_line((0, 40), (10, 40))
m.add_arc((10.007, 44.993), 5, 270, 180)
doc.saveas('round.dxf')
)");
    const QString path = VarnokTest::workDir() + QStringLiteral("/round.dxf");
    using namespace EditorFixture;
    ASSERT_TRUE(manager()->openFile(path));
    const QList<KEntityHandle> opened = manager()->allEntities();
    ASSERT_EQ(opened.size(), 6);
    ASSERT_EQ(countOf(opened, KEntity::Arc), 3);

    overlapThenJoinAsTheOpenDoes();

    const QList<KEntityHandle> all = manager()->allEntities();
    EXPECT_EQ(countOf(all, KEntity::Circle), 2) << "each arc merged into its circle";
    EXPECT_EQ(countOf(all, KEntity::Polyline), 1) << "the line and the arc joined";
    EXPECT_EQ(all.size(), 3);
    const Coverage c = coverage(opened, all, 48);
    EXPECT_LE(c.inputFromOutput, Tol + Rounding);
    EXPECT_LE(c.outputFromInput, Tol + Rounding);
}
