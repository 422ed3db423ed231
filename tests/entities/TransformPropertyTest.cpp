// Every transform of every kind: the result's outline must lie on the
// transformed source outline, start at the transformed start and run the same way.

#include "entities/EntityFlatten.h"
#include "entities/KEntityArc.h"
#include "entities/KEntityCircle.h"
#include "entities/KEntityEllipse.h"
#include "entities/KEntityGroup.h"
#include "entities/KEntityLine.h"
#include "entities/KEntityPoint.h"
#include "entities/KEntityPolyline.h"
#include "entities/KEntityRectangle.h"
#include "entities/KEntitySpline.h"

#include <QLineF>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace {
using Pts = std::vector<QPointF>;

// Shortest distance from a point to the segments of a polyline, not just to its vertices, so two
// flattenings of one curve with different vertices still compare as close.
double pointToPolyline(const QPointF &p, const Pts &poly)
{
    if (poly.size() == 1)
        return QLineF(p, poly[0]).length();
    // An empty polyline leaves this value as the result, which fails whatever limit the tests set.
    double best = 1e300;
    for (size_t i = 1; i < poly.size(); ++i) {
        const QPointF a = poly[i - 1], b = poly[i];
        const QPointF d = b - a;
        const double len2 = d.x() * d.x() + d.y() * d.y();
        // Position of the foot of the perpendicular along the segment, clamped below to 0..1 so
        // that it stays between the ends. A segment of zero length uses its start point and avoids
        // the division by zero.
        double u = len2 > 0 ? ((p - a).x() * d.x() + (p - a).y() * d.y()) / len2 : 0;
        u = std::max(0.0, std::min(1.0, u));
        best = std::min(best, QLineF(p, a + u * d).length());
    }
    return best;
}

// Measures in both directions. One direction alone would accept an outline that covers just a part
// of the other, since the points of the short one all lie on the long one.
double hausdorff(const Pts &a, const Pts &b)
{
    double h = 0;
    for (const QPointF &p : a)
        h = std::max(h, pointToPolyline(p, b));
    for (const QPointF &p : b)
        h = std::max(h, pointToPolyline(p, a));
    return h;
}

// Point at a fraction of the length, and the fraction at which a point lies.
QPointF pointAt(const Pts &poly, double f)
{
    double total = 0;
    for (size_t i = 1; i < poly.size(); ++i)
        total += QLineF(poly[i - 1], poly[i]).length();
    // Walks the segments and uses up the wanted length. On a path with segments of 4 and 6, a
    // fraction of 0.5 wants 5: the first segment takes 4 and the point lies 1 / 6 along the
    // second.
    double want = f * total;
    for (size_t i = 1; i < poly.size(); ++i) {
        const double l = QLineF(poly[i - 1], poly[i]).length();
        if (want <= l && l > 0)
            return poly[i - 1] + (poly[i] - poly[i - 1]) * (want / l);
        want -= l;
    }
    // Reached when rounding leaves a small remainder after the last segment, or when the path has
    // no length.
    return poly.back();
}

double fractionOf(const Pts &poly, const QPointF &p)
{
    double total = 0, at = 0, best = 1e300;
    for (size_t i = 1; i < poly.size(); ++i) {
        const QPointF a = poly[i - 1], d = poly[i] - a;
        const double l = QLineF(poly[i - 1], poly[i]).length();
        const double len2 = l * l;
        double u = len2 > 0 ? ((p - a).x() * d.x() + (p - a).y() * d.y()) / len2 : 0;
        u = std::max(0.0, std::min(1.0, u));
        const double dist = QLineF(p, a + u * d).length();
        // The strict comparison keeps the first of several equally near places, so the start point
        // of a closed outline gives fraction 0 and not 1.
        if (dist < best) {
            best = dist;
            // total still holds the length of the segments before this one; it grows after the
            // check.
            at = total + u * l;
        }
        total += l;
    }
    return total > 0 ? at / total : 0;
}

// Pairs an entity operation with the matrix that must describe the same mapping. The two flags
// widen the tolerance where curves are approximated.
struct Transform
{
    const char *name;
    std::function<KEntityHandle(const KEntityHandle &)> apply;
    QTransform t; // about the reference point
    bool uneven;  // non-uniform scale
    bool shear;
};

const QPointF ref(3, -2);

QTransform about(QTransform t)
{
    // Shifts the result so that ref maps to itself. Scaling by (2, 1) takes (3, -2) to (6, -2), so
    // d is (-3, 0). In Qt's order the left factor of the product is applied first, so the shift
    // follows the transform.
    const QPointF d = ref - t.map(ref);
    return t * QTransform::fromTranslate(d.x(), d.y());
}

std::vector<Transform> transforms()
{
    std::vector<Transform> out;
    for (auto s : {QPointF(-1, 1), QPointF(1, -1), QPointF(-1, -1), QPointF(2, 1), QPointF(1, 0.5),
                   QPointF(-2, 1), QPointF(1.5, -0.5), QPointF(2, 2)}) {
        // Compares magnitudes, so a mirror counts as even: (-1, 1) gives 1 - 1 = 0, while (1, 0.5)
        // gives a difference of 0.5.
        const bool uneven = std::fabs(std::fabs(s.y() / s.x()) - 1) > 1e-9;
        out.push_back({"scale", [s](const KEntityHandle &e) { return e->scaled(ref, s.x(), s.y()); },
                       about(QTransform::fromScale(s.x(), s.y())), uneven, false});
    }
    for (double deg : {30.0, 90.0, -135.0}) {
        QTransform t;
        t.rotate(deg);
        out.push_back({"rotate", [deg](const KEntityHandle &e) { return e->rotated(ref, deg); }, about(t), false, false});
    }
    for (auto sh : {QPointF(0.3, 0), QPointF(0, -0.4), QPointF(0.2, 0.1)}) {
        QTransform t;
        t.shear(sh.x(), sh.y());
        out.push_back({"shear", [sh](const KEntityHandle &e) { return e->sheared(ref, sh.x(), sh.y()); }, about(t),
                       false, true});
    }
    return out;
}

struct Case
{
    const char *name;
    KEntityHandle entity;
    bool radiusNotScaled; // rounded rectangle: its corner radius stays
    double radius;        // for the cubic allowance of sheared arcs
};

// The shapes cover both arc directions, full turns, starts away from angle zero and different
// rectangle start corners, because a mirror or a turn can upset the start or direction of an
// outline without changing its shape.
std::vector<Case> cases()
{
    return {
        {"line", KEntityHandle(new KEntityLine(1, 2, 8, 5)), false, 0},
        {"polyline", KEntityHandle(new KEntityPolyline({{0, 0, 0}, {10, 0, 0.3}, {10, 10, -0.5}, {0, 10, 0}})), false, 10},
        {"closed polyline arcs", KEntityHandle(new KEntityPolyline({{0, 0, 1}, {10, 0, 1}, {0, 0, 0}})), false, 5},
        {"arc", KEntityHandle(new KEntityArc(2, 1, 6, 0.3, 2.5)), false, 6},
        {"cw arc", KEntityHandle(new KEntityArc(2, 1, 6, 2.5, -0.7)), false, 6},
        {"circle", KEntityHandle(new KEntityCircle(2, 1, 5, 0.4, false)), false, 5},
        {"cw circle", KEntityHandle(new KEntityCircle(2, 1, 5, 2.0, true)), false, 5},
        {"ellipse", KEntityHandle(new KEntityEllipse(1, 1, 6, 0, 0.5, 0.3, 2.8)), false, 6},
        {"rotated ellipse", KEntityHandle(new KEntityEllipse(1, 1, 6 * std::cos(0.6), 6 * std::sin(0.6), 0.4, -0.5, 4.0)), false, 6},
        {"cw full ellipse", KEntityHandle(new KEntityEllipse(1, 1, 0, 5, 0.7, 1, 1 - 2 * M_PI)), false, 5},
        {"rectangle", KEntityHandle(new KEntityRectangle(2, 3, 10, 4, 0, 1, false, 0)), false, 0},
        {"rotated rectangle", KEntityHandle(new KEntityRectangle(2, 3, 10, 4, 0, 2, true, 0.5)), false, 0},
        {"rounded rectangle", KEntityHandle(new KEntityRectangle(2, 3, 10, 6, 1.5, 3, false, 0.7)), true, 1.5},
        {"spline", KEntityHandle(new KEntitySpline([] {
             QPainterPath p(QPointF(0, 0));
             p.cubicTo(0, 10, 10, 10, 10, 0);
             p.lineTo(12, -3);
             return p;
         }())), false, 0},
    };
}
} // namespace

TEST(TransformProperty, OutlineStartAndDirectionSurviveEveryTransform)
{
    const double tol = 0.0005;
    for (const Case &c : cases()) {
        const Pts src = c.entity->toPoints(tol);
        ASSERT_GE(src.size(), 2u) << c.name;
        for (const Transform &tr : transforms()) {
            // The sum is the squared length of the transformed x axis: a scale of (2, 2) gives 4
            // and skips the rounded rectangle, a mirror gives 1 and keeps it. Shears are compared
            // in full.
            if (c.radiusNotScaled && !tr.shear && tr.t.m11() * tr.t.m11() + tr.t.m12() * tr.t.m12() != 1.0)
                continue; // the corner radius keeps its size by design
            const KEntityHandle out = tr.apply(c.entity);
            ASSERT_TRUE(out) << c.name << " " << tr.name;
            Pts want;
            for (const QPointF &p : src)
                want.push_back(tr.t.map(p));
            // The transformed entity is flattened afresh, so its points need not match the mapped
            // source points one to one.
            const Pts got = out->toPoints(tol);
            ASSERT_GE(got.size(), 2u) << c.name << " " << tr.name;
            // Flattening on both sides, and Qt's cubics for sheared arcs.
            const double allowed = 4 * tol * std::max(1.0, std::fabs(tr.t.determinant())) + (tr.shear ? 3e-4 * c.radius * 2 : 0)
                + (tr.uneven ? 0.002 : 0);
            // For the (2, 2) scale the determinant is 4 and the allowance is 4 * 0.0005 * 4 =
            // 0.008. A shear of (0.3, 0) on radius 10 has determinant 1 and is allowed 0.002 +
            // 0.006 = 0.008 as well.
            EXPECT_LT(hausdorff(got, want), allowed) << c.name << " " << tr.name << " m11=" << tr.t.m11() << " m22=" << tr.t.m22();
            EXPECT_LT(QLineF(got.front(), want.front()).length(), allowed) << c.name << " " << tr.name;
            // The outline distance cannot see direction, and on a closed shape the start and end
            // coincide. A point a fifth of the way along the expected outline lies near 0.2 on a
            // result that runs the same way and near 0.8 on a reversed one, so 0.5 separates them.
            const QPointF early = pointAt(want, 0.2);
            const double f = fractionOf(got, early);
            EXPECT_LT(f, 0.5) << c.name << " " << tr.name << " runs the other way";
            EXPECT_EQ(out->isClosed(), c.entity->isClosed()) << c.name << " " << tr.name;
        }
    }
}

TEST(TransformProperty, GroupsCompareTheirFlattenedMembers)
{
    KEntityHandle g(new KEntityGroup({KEntityHandle(new KEntityCircle(0, 0, 2, 0, false)),
                                      KEntityHandle(new KEntityLine(0, 0, 5, 5)),
                                      KEntityHandle(new KEntityArc(1, 1, 3, 0, 1))}));
    for (const Transform &tr : transforms()) {
        const QList<KEntityHandle> a = flattenEntity(tr.apply(g));
        // Members are paired by index, so a transform must keep both their number and their order.
        const QList<KEntityHandle> b = flattenEntity(g);
        ASSERT_EQ(a.size(), b.size());
        for (int i = 0; i < a.size(); ++i) {
            Pts want;
            for (const QPointF &p : b[i]->toPoints(0.0005))
                want.push_back(tr.t.map(p));
            EXPECT_LT(hausdorff(a[i]->toPoints(0.0005), want), 0.005) << tr.name << " member " << i;
        }
    }
}

TEST(TransformProperty, PointsMoveWithTheTransform)
{
    KEntityHandle p(new KEntityPoint(4, 5));
    for (const Transform &tr : transforms()) {
        // A point entity has no curve to flatten, which permits the much tighter limit below.
        const QPointF got = tr.apply(p)->toPoints(0.1).front();
        const QPointF want = tr.t.map(QPointF(4, 5));
        EXPECT_NEAR(got.x(), want.x(), 1e-9) << tr.name;
        EXPECT_NEAR(got.y(), want.y(), 1e-9) << tr.name;
    }
}
