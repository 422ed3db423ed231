// Cut technology through the buffered run (process mode 3) onto the simulated
// card, measured on the path the card moved with the laser on: kerf, leads,
// overcut and micro-joints against geometry computed here.

#include "BufferedRunFixture.h"

#include "entities/KEntityCircle.h"
#include "entities/ManualMicroJoint.h"
#include "process/BufferedCutStream.h"

#include <QLineF>
#include <algorithm>
#include <cmath>

namespace {

constexpr double kTol = 0.05; // the curve tolerance of the runs

QVariantMap lead(int type, double angle, double length)
{
    return {{"t", type}, {"a", angle}, {"l", length}, {"n", false}};
}

// Signed distance of p from the outline of the axis-aligned square: outside
// positive (to the filled square), inside negative (to the nearest edge).
double squareDistance(const QPointF &p, double x0, double y0, double side)
{
    const double dx = std::max({x0 - p.x(), 0.0, p.x() - x0 - side});
    const double dy = std::max({y0 - p.y(), 0.0, p.y() - y0 - side});
    if (dx > 0 || dy > 0)
        return std::hypot(dx, dy);
    return -std::min({p.x() - x0, x0 + side - p.x(), p.y() - y0, y0 + side - p.y()});
}

double degrees(double radians)
{
    return radians * 180 / M_PI;
}

} // namespace

class BufferedTechnology : public BufferedRunFixture
{
protected:
    void SetUp() override
    {
        BufferedRunFixture::SetUp();
        KUserSetting::instance()->setSplineToPolylineTol(kTol);
    }
    void setSpeed(double speed) { set(&LayerParameter::lineSpeed, &LayerParameter::setLineSpeed, speed); }
    // The square as the layer's only entity.
    KEntityHandle onlySquare(double x, double y, double side)
    {
        CDataModelManger::instance()->contourLayerLists[0].clear();
        return addSquare(x, y, side);
    }

    // Runs the layer and returns the pieces the card moved along with the laser
    // on, in drawing mm: each from the position where the laser came on.
    QList<QPolygonF> litPieces()
    {
        sim->clearExecutionLog();
        EXPECT_EQ(run(), KCutter::RunCompleted);
        const QPointF zero = manager->getRelZero();
        QList<QPolygonF> pieces;
        QPointF at;
        bool lit = false;
        for (const CardSimExecution &e : sim->executionLog()) {
            if (e.buffer != 0 || !(e.line.startsWith("G30") || e.line.startsWith("G00")))
                continue;
            const QPointF p(e.axis1 / 1000 - zero.x(), e.axis2 / 1000 - zero.y());
            const bool on = e.laserOn && e.line.startsWith("G30");
            if (on && !lit)
                pieces << (QPolygonF() << at);
            if (on)
                pieces.last() << p;
            lit = on;
            at = p;
        }
        return pieces;
    }
    static QPolygonF joined(const QList<QPolygonF> &pieces)
    {
        QPolygonF all;
        for (const QPolygonF &p : pieces)
            all << p;
        return all;
    }
};

// Kerf on a circle and a square: every lit point within half the curve
// tolerance of the offset outline, on both sides of it.
TEST_F(BufferedTechnology, KerfKeepsWithinHalfTheToleranceOfTheSetting)
{
    for (const double speed : {100.0, 300.0}) {
        for (const double kerf : {0.1, -0.1}) {
            SCOPED_TRACE(testing::Message() << speed << " mm/s, kerf " << kerf);
            setSpeed(speed);
            CDataModelManger::instance()->contourLayerLists[0].clear();
            KEntityHandle circle = addEntity(new KEntityCircle(0, 0, 10, 0, false));
            circle->setUserValue("cs", QVariantMap{{"t", 0}, {"v", kerf}});
            const KCutPath path = circle->buildCutPath(1e-4);
            ASSERT_FALSE(path.segments.empty());
            const double radius = path.segments.front().radius();
            ASSERT_NEAR(std::abs(radius - 10), 0.1, 1e-9);
            double lo = 1e9, hi = -1e9;
            for (const QPointF &p : joined(litPieces())) {
                lo = std::min(lo, std::hypot(p.x(), p.y()) - radius);
                hi = std::max(hi, std::hypot(p.x(), p.y()) - radius);
            }
            EXPECT_GT(lo, -kTol / 2 - 1e-4);
            EXPECT_LT(hi, kTol / 2 + 1e-4);
            EXPECT_LT(lo, -kTol / 4) << "balanced: inside as well";
            EXPECT_GT(hi, kTol / 4) << "balanced: outside as well";

            KEntityHandle square = onlySquare(30, 0, 20);
            square->setUserValue("cs", QVariantMap{{"t", 0}, {"v", kerf}});
            const QPolygonF cut = joined(litPieces());
            ASSERT_GT(cut.size(), 100);
            const double side = squareDistance(cut.first(), 30, 0, 20);
            ASSERT_NEAR(std::abs(side), 0.1, kTol / 2);
            for (const QPointF &p : cut)
                ASSERT_NEAR(squareDistance(p, 30, 0, 20), side, kTol / 2 + 1e-4) << p.x() << "," << p.y();
        }
    }
}

// An arc lead-in runs into the square along its edge; a line lead comes in at
// its angle; an overcut ends its length along the first edge.
TEST_F(BufferedTechnology, LeadsAndOvercutAsSet)
{
    for (const double speed : {100.0, 300.0}) {
        SCOPED_TRACE(testing::Message() << speed << " mm/s");
        setSpeed(speed);

        KEntityHandle arcLead = onlySquare(0, 0, 20);
        arcLead->setUserValue("li", lead(2, M_PI / 6, 10));
        const KCutPath path = arcLead->buildCutPath(1e-4);
        ASSERT_TRUE(path.segments.front().isArc());
        const KPathSegment &arc = path.segments.front();
        const QPolygonF cut = joined(litPieces());
        // The lead's samples up to the first one on the edge past its start.
        int onEdge = -1;
        for (int i = 1; i < cut.size() && onEdge < 0; ++i)
            if (std::abs(cut[i].y()) < 1e-4 && cut[i].x() > 1e-4)
                onEdge = i;
        ASSERT_GT(onEdge, 0);
        for (int i = 0; i < onEdge; ++i) {
            const double r = std::hypot(cut[i].x() - arc.cx(), cut[i].y() - arc.cy());
            EXPECT_NEAR(r, arc.radius(), kTol / 2 + 1e-4);
        }
        // Its direction in the last 0.65 mm before the edge, off the corner
        // smoothing of the interpolator, against the edge's.
        QPointF farthest, nearest;
        double far = -1, near = 1e9;
        for (int i = 0; i < onEdge; ++i) {
            const double d = QLineF(cut[i], QPointF(0, 0)).length();
            if (d < 0.05 || d > 0.65 || cut[i].x() > 0)
                continue;
            if (d > far)
                far = d, farthest = cut[i];
            if (d < near)
                near = d, nearest = cut[i];
        }
        ASSERT_GT(far - near, 0.1);
        const QLineF entry(farthest, nearest);
        EXPECT_LT(std::abs(degrees(std::atan2(entry.dy(), entry.dx()))), 1.0)
            << farthest.x() << "," << farthest.y() << " " << nearest.x() << "," << nearest.y();

        KEntityHandle lineLead = onlySquare(0, 0, 20);
        lineLead->setUserValue("li", lead(1, M_PI / 6, 2));
        const QPolygonF line = joined(litPieces());
        ASSERT_GT(line.size(), 3);
        const KPathSegment in = lineLead->buildCutPath(1e-4).segments.front();
        EXPECT_LT(QLineF(line.first(), in.startPoint()).length(), 1e-4);
        int leadSteps = 0;
        for (int i = 1; i < line.size() && std::abs(line[i].y()) > 1e-4; ++i) {
            const QLineF step(line[i - 1], line[i]);
            if (step.length() < 1e-3)
                continue; // at rest
            ++leadSteps;
            EXPECT_NEAR(std::abs(degrees(std::atan2(step.dy(), step.dx()))), 30.0, 1.0);
        }
        EXPECT_GT(leadSteps, 3);

        KEntityHandle overcut = onlySquare(0, 0, 80);
        overcut->setUserValue("oc", 1.0);
        const QPolygonF over = joined(litPieces());
        ASSERT_FALSE(over.isEmpty());
        EXPECT_LT(QLineF(over.first(), QPointF(0, 0)).length(), 1e-4);
        EXPECT_LT(QLineF(over.last(), QPointF(1, 0)).length(), 0.02);
    }
}

// Four joints on a square: the laser switches at their ends, each gap as long
// as the joint, at both speeds.
TEST_F(BufferedTechnology, MicroJointsAreAsLongAsSet)
{
    for (const double jointLength : {0.5, 0.2}) {
        for (const double speed : {100.0, 300.0}) {
            SCOPED_TRACE(testing::Message() << jointLength << " mm at " << speed << " mm/s");
            setSpeed(speed);
            KEntityHandle square = onlySquare(0, 0, 20);
            ManualMicroJointMap joints;
            ManualMicroJoint joint;
            joint.mjLen = jointLength;
            for (const double at : {0.1, 0.35, 0.6, 0.85})
                joints.insert(at, joint);
            square->setUserValue("mmj", QVariant::fromValue(joints));
            square->setUserValue("mj", QVariantMap{{"avoidAngle", 0.0}, {"avoidLen", 0.0}});
            const QList<QPolygonF> pieces = litPieces();
            ASSERT_EQ(pieces.size(), 5);
            for (int i = 0; i + 1 < pieces.size(); ++i) {
                // Joint i starts at 8 + 20 i mm along the square, on an edge.
                const double start = 8 + 20 * i;
                const int edge = int(start / 20);
                const double along = start - 20 * edge;
                const QPointF corners[] = {{0, 0}, {20, 0}, {20, 20}, {0, 20}};
                const QPointF dir = (corners[(edge + 1) % 4] - corners[edge]) / 20;
                const QPointF from = corners[edge] + dir * along;
                const QPointF to = from + dir * jointLength;
                EXPECT_LT(QLineF(pieces[i].last(), from).length(), 0.01) << i;
                EXPECT_LT(QLineF(pieces[i + 1].first(), to).length(), 0.01) << i;
                EXPECT_NEAR(QLineF(pieces[i].last(), pieces[i + 1].first()).length(), jointLength, 0.02) << i;
            }
        }
    }
}

// A closed outline between two leads cut with the laser off starts and ends
// at the same point: the whole outline is cut, from that point to that point.
TEST_F(BufferedTechnology, AnOutlineBetweenDarkLeadsIsCutWhole)
{
    for (const double speed : {100.0, 300.0}) {
        SCOPED_TRACE(testing::Message() << speed << " mm/s");
        setSpeed(speed);
        KEntityHandle square = onlySquare(0, 0, 20);
        square->setUserValue("li", QVariantMap{{"t", 1}, {"a", M_PI / 4}, {"l", 3.0}, {"n", true}});
        square->setUserValue("lo", QVariantMap{{"t", 1}, {"a", 0.0}, {"l", 2.0}, {"n", true}});
        const QList<QPolygonF> pieces = litPieces();
        ASSERT_EQ(pieces.size(), 1);
        double length = 0;
        for (int i = 1; i < pieces[0].size(); ++i)
            length += QLineF(pieces[0][i - 1], pieces[0][i]).length();
        EXPECT_NEAR(length, 80, 0.02);
        EXPECT_LT(QLineF(pieces[0].first(), QPointF(0, 0)).length(), 0.01);
        EXPECT_LT(QLineF(pieces[0].last(), QPointF(0, 0)).length(), 0.01);
    }
}

// The balanced chords of an arc: within half the tolerance on both sides,
// tangent at both ends, the curve's own ends; a small arc keeps its ends.
TEST(BalancedArcPolygon, BandTangentsAndEnds)
{
    const struct
    {
        double r, a0, sweep, tol;
    } cases[] = {{10, 0, 2 * M_PI, 0.05}, {2, 1, -M_PI / 2, 0.05}, {0.1, 0, M_PI / 2, 0.05},
                 {500, 0.3, 0.01, 0.01}, {1, 0, M_PI, 0.001}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "r " << c.r << " sweep " << c.sweep);
        const QPolygonF poly = balancedArcPolygon(3, -4, c.r, c.a0, c.sweep, c.tol);
        ASSERT_GE(poly.size(), 2);
        const QPointF start(3 + c.r * std::cos(c.a0), -4 + c.r * std::sin(c.a0));
        const QPointF end(3 + c.r * std::cos(c.a0 + c.sweep), -4 + c.r * std::sin(c.a0 + c.sweep));
        EXPECT_LT(QLineF(poly.first(), start).length(), 1e-9);
        EXPECT_LT(QLineF(poly.last(), end).length(), 1e-9);
        if (c.r <= c.tol)
            continue;
        for (int i = 0; i + 1 < poly.size(); ++i) {
            for (int k = 0; k <= 10; ++k) {
                const QPointF p = poly[i] + (poly[i + 1] - poly[i]) * (k / 10.0);
                EXPECT_NEAR(std::hypot(p.x() - 3, p.y() + 4), c.r, c.tol / 2 * (1 + 1e-9));
            }
        }
        // The end chords along the tangents.
        const QPointF first = poly[1] - poly[0];
        const QPointF last = poly.last() - poly[poly.size() - 2];
        const QPointF radialStart = start - QPointF(3, -4);
        const QPointF radialEnd = end - QPointF(3, -4);
        EXPECT_LT(std::abs(QPointF::dotProduct(first, radialStart)), 1e-9 * c.r * QLineF({}, first).length());
        EXPECT_LT(std::abs(QPointF::dotProduct(last, radialEnd)), 1e-9 * c.r * QLineF({}, last).length());
    }
}

// The sampled stream re-cut at the runs' own ends: every sample kept in order,
// each run ending on its end point, also when two ends fall between the same
// two samples, and when an outline ends where it began.
TEST(SplitAtRunEnds, RunsEndOnTheirPoints)
{
    using Runs = BufferedRuns;
    // Samples every 0.3 mm along x from 0 to 3, cut where the sampler chose.
    std::vector<std::array<double, 2>> line;
    for (int i = 0; i <= 10; ++i)
        line.push_back({0.3 * i, 0});
    const Runs straight = {{{0, 0}, {1, 0}}, {{1, 0}, {1.1, 0}}, {{1.1, 0}, {3, 0}}};
    const Runs sampled = {Runs::value_type(line.begin(), line.begin() + 4),
                          Runs::value_type(line.begin() + 4, line.begin() + 5),
                          Runs::value_type(line.begin() + 5, line.end())};
    const Runs out = splitAtRunEnds(straight, sampled);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_DOUBLE_EQ(out[0].back()[0], 1.0);
    EXPECT_DOUBLE_EQ(out[1].back()[0], 1.1);
    EXPECT_EQ(out[1].size(), 1u) << "no sample between the two ends";
    size_t total = 0;
    double last = -1;
    for (const auto &run : out) {
        for (const auto &p : run) {
            EXPECT_GE(p[0], last);
            last = p[0];
            ++total;
        }
    }
    EXPECT_EQ(total, line.size() + 2);

    // A loop that ends where it starts, then a dark lead-out.
    const Runs loop = {{{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}, {{0, 0}, {-1, 0}}};
    std::vector<std::array<double, 2>> around = {{0, 0}, {0.5, 0}, {1, 0}, {1, 0.5}, {1, 1}, {0.5, 1},
                                                 {0, 1}, {0, 0.5}, {0, 0}, {-0.5, 0}, {-1, 0}};
    const Runs loopSampled = {Runs::value_type(around.begin(), around.begin() + 9),
                              Runs::value_type(around.begin() + 9, around.end())};
    const Runs cut = splitAtRunEnds(loop, loopSampled);
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_EQ(cut[0].size(), 9u);
    EXPECT_EQ(cut[1].size(), 2u);

    // Runs and samples that do not pair up, or no runs to cut, stay as they are.
    EXPECT_EQ(splitAtRunEnds(straight, Runs{line}), Runs{line});
    EXPECT_EQ(splitAtRunEnds(Runs{}, Runs{}), Runs{});
    const Runs dark = {{{NAN, NAN}}, {{0, 0}, {3, 0}}};
    EXPECT_EQ(splitAtRunEnds(dark, Runs{line, line}), (Runs{line, line}));
}
