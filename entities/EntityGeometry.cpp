/*
 * Does the curve arithmetic for lines, arcs, ellipses and cubic curves: sampling to polygons,
 * bounding boxes, nearest points and affine maps. Arc angles and ellipse parameters are in radians
 * and may run either way, so range tests sort the two bounds and shift the angle by whole turns
 * first. A nearest point function may answer with a marker point, which the distance function
 * turns into infinity so that a pick passes over it. Samplers turn a tolerance into a number of
 * chords. No state is kept between calls.
 */
#include "entities/EntityGeometry.h"

#include "entities/KEntityPolyline.h"
#include "geometry/SegmentCount.h"

#include <QLineF>
#include <algorithm>
#include <array>
#include <vector>
#include <QPainterPathStroker>
#include <QVector2D>
#include <boost/math/tools/minima.hpp>
#include <cfloat>
#include <climits>
#include <cmath>

namespace {
constexpr double kTwoPi = 2 * M_PI;

// Brings x into [lo, hi] by whole turns, as the sweep tests expect.
double normaliseInto(double x, double lo, double hi)
{
    // Whole turns cannot be counted with an infinite or NaN value, so x comes back unchanged.
    if (!std::isfinite(x) || !std::isfinite(lo) || !std::isfinite(hi))
        return x;
    if (x < lo)
        x += std::ceil((lo - x) / kTwoPi) * kTwoPi;
    // When no whole turn lands in the range, x ends up below lo, so callers still have to test it.
    // With x = 0 and the range 1 to 2, the step above gives 6.28 and this one takes it back to 0.
    if (x > hi)
        x -= std::ceil((x - hi) / kTwoPi) * kTwoPi;
    return x;
}

template <typename F>
double brentMinimum(F f)
{
    // The search over 0 to 1 ends by its precision of 20 bits, as the iteration limit is the
    // largest the type holds. It settles in one local minimum, which need not be the lowest when f
    // has several.
    boost::uintmax_t iterations = std::numeric_limits<boost::uintmax_t>::max();
    return boost::math::tools::brent_find_minima(f, 0.0, 1.0, 20, iterations).first;
}
} // namespace

QPointF noNearestPoint()
{
    return QPointF(DBL_MAX, DBL_MAX);
}

bool isNoNearestPoint(const QPointF &p)
{
    // An exact comparison is right here, because the marker is assigned and not computed.
    return p.x() == DBL_MAX && p.y() == DBL_MAX;
}

float nearDistanceSquared(const QPointF &a, const QPointF &b)
{
    // Infinity is not less than any distance, so a marker can never win a comparison.
    if (isNoNearestPoint(a) || isNoNearestPoint(b))
        return std::numeric_limits<float>::infinity();
    // The points are subtracted in double and narrowed to float after that, so two close points
    // far from the origin keep their small distance.
    return QVector2D(a - b).lengthSquared();
}

void KNearestPick::offer(const QPointF &candidate)
{
    const float d = nearDistanceSquared(q, candidate);
    // Strictly less, so the first of equally near candidates stays, and a NaN distance changes
    // nothing.
    if (d < bestDistance) {
        bestDistance = d;
        best = candidate;
    }
}

KArcGeometry bulgeToArc(double x1, double y1, double x2, double y2, double bulge)
{
    // A bulge of 0 would divide by zero and is taken as a half circle. A caller has to treat
    // straight edges itself.
    const double b = bulge == 0 ? 1.0 : bulge;
    // g is the cotangent of half the sweep and places the centre off the middle of the chord. From
    // (0, 0) to (10, 0) with bulge 1, g is 0, the centre (5, 0) and the radius 5.
    const double g = (1.0 / b - b) / 2.0;
    KArcGeometry a;
    a.cx = (x1 + x2 - (y2 - y1) * g) / 2.0;
    a.cy = ((x2 - x1) * g + y1 + y2) / 2.0;
    a.radius = std::hypot(x1 - a.cx, y1 - a.cy);
    a.startAngle = std::atan2(y1 - a.cy, x1 - a.cx);
    a.endAngle = std::atan2(y2 - a.cy, x2 - a.cx);
    // A negative bulge runs clockwise, so the end angle must lie below the start, and above it for
    // a positive one. In the example atan2 gives pi and 0, and the end becomes 2 pi.
    if (b < 0 && a.startAngle < a.endAngle)
        a.endAngle -= kTwoPi;
    if (b > 0 && a.startAngle > a.endAngle)
        a.endAngle += kTwoPi;
    return a;
}

namespace {
// The arc as n chords of equal angle.
QPolygonF arcChords(double cx, double cy, double r, double a0, double a1, int n)
{
    QPolygonF poly;
    poly.reserve(n + 1);
    for (int k = 0; k < n; ++k) {
        const double a = a0 + k * (a1 - a0) / n;
        poly.append(QPointF(cx + r * std::cos(a), cy + r * std::sin(a)));
    }
    // The last point is taken from a1 itself, so rounding in the division cannot move the end of
    // the arc. The result has n + 1 points.
    poly.append(QPointF(cx + r * std::cos(a1), cy + r * std::sin(a1)));
    return poly;
}
} // namespace

QPolygonF arcToPolygon(double cx, double cy, double r, double a0, double a1, double t, int maxSegments)
{
    // Half the angle of a chord whose middle lies t off the arc, from r * (1 - cos(step)) = t.
    // With r = 10 and t = 0.1 it is 0.1415, and a full circle asks for 22.2 chords.
    const double step = std::acos(1.0 - t / r);
    return arcChords(cx, cy, r, a0, a1, boundedSegmentCount((a1 - a0) * 0.5 / step, 2, maxSegments));
}

QList<QPolygonF> arcPolygonsInView(double cx, double cy, double r, double a0, double a1, double t,
                                   const QRectF &view)
{
    // Enough chords that none strays more than t from the arc (the count
    // rounded up, where arcToPolygon's is cut).
    const auto sampled = [cx, cy, t](double radius, double u, double v) {
        const double step = std::acos(1.0 - t / radius);
        return arcChords(cx, cy, radius, u, v, boundedSegmentCount(std::ceil((v - u) * 0.5 / step), 2));
    };
    const bool finite = std::isfinite(cx) && std::isfinite(cy) && std::isfinite(r) && std::isfinite(a0)
        && std::isfinite(a1);
    const bool viewValid = view.isValid() && std::isfinite(view.left()) && std::isfinite(view.top())
        && std::isfinite(view.right()) && std::isfinite(view.bottom());
    // Without usable numbers there is nothing to clip against, so the whole arc is returned.
    if (!finite || !viewValid)
        return {sampled(r, a0, a1)};
    if (r < 0) {
        // The same points: a negative radius turns every angle by half a turn.
        r = -r;
        a0 += M_PI;
        a1 += M_PI;
    }
    // From here the arc runs from the lower angle to the higher, so clipped pieces do not keep the
    // direction from a0 to a1.
    const double lo = std::min(a0, a1);
    const double hi = std::min(std::max(a0, a1), lo + kTwoPi); // a second turn shows nothing new

    // The circle meets the disc around the view in the angles beta +- phi.
    const QPointF m = view.center();
    // Half the diagonal, so the disc covers the view. Pieces may reach past the view, but no
    // visible part of the arc is dropped.
    const double rho = std::hypot(view.width(), view.height()) / 2;
    const double dx = m.x() - cx, dy = m.y() - cy;
    const double d = std::hypot(dx, dy);
    double phi = M_PI;
    if (d > 0) {
        // 1 - cos(phi) by the law of cosines, arranged not to overflow.
        const double delta = r - d;
        // This is (rho² - (r - d)²) / (2 r d). With r = 10, d = 10 and rho = 5 it is 0.5 * 0.25 =
        // 0.125, and phi becomes about 0.505.
        const double h = ((rho - delta) / r) * ((rho + delta) / (2 * d));
        // The circle misses the disc, either because the view is too far outside or because it
        // lies wholly inside the circle. The negated test also catches NaN.
        if (!(h > 0))
            return {};
        // From 2 upwards the whole circle lies in the disc and phi stays at pi.
        if (h < 2)
            phi = 2 * std::asin(std::sqrt(h / 2));
    } else if (!(r <= rho)) {
        // The view is centred on the circle, which then lies in the disc entirely or not at all.
        return {};
    }
    if (phi >= M_PI)
        return {sampled(r, lo, hi)};

    // Brings beta into the turn that starts at lo. fmod keeps the sign of its argument, hence the
    // correction after it.
    double beta = std::fmod(std::atan2(dy, dx) - lo, kTwoPi);
    if (beta < 0)
        beta += kTwoPi;
    beta += lo;
    QList<QPolygonF> pieces;
    // The visible window can reach over either end of the arc, so it is also tried a turn lower
    // and higher. For a full circle from 0 with beta = 0 and phi = 0.5, this gives one piece from
    // 0 to 0.5 and one from 2 pi - 0.5 to 2 pi.
    for (int turn = -1; turn <= 1; ++turn) {
        const double u = std::max(lo, beta - phi + turn * kTwoPi);
        const double v = std::min(hi, beta + phi + turn * kTwoPi);
        if (u < v)
            pieces.append(sampled(r, u, v));
    }
    return pieces;
}

QPolygonF ellipseToPolygon(double cx, double cy, double majorX, double majorY, double ratio, double s0, double s1,
                           double t)
{
    const double A = std::hypot(majorX, majorY);
    const double B = A * ratio;
    const double phi = std::atan2(majorY, majorX);
    const double c = std::cos(phi), s = std::sin(phi);
    // The longer half axis sets the step. Before rounding and limits, the count is four times what
    // arcToPolygon takes for a circle of that radius.
    const double step = std::acos(1.0 - t / std::max(A, B));
    const int n = boundedSegmentCount(2.0 * (s1 - s0) / step, 6);
    // p is the curve parameter, not the direction from the centre: the point is found on the
    // unrotated ellipse and then turned by phi.
    auto at = [&](double p) {
        const double x = A * std::cos(p), y = B * std::sin(p);
        return QPointF(cx + x * c - y * s, cy + x * s + y * c);
    };
    QPolygonF poly;
    poly.reserve(n + 1);
    for (int k = 0; k < n; ++k)
        poly.append(at(s0 + k * (s1 - s0) / n));
    poly.append(at(s1));
    return poly;
}

QPolygonF cubicBezierToPolygon(const QPointF &p0, const QPointF &p1, const QPointF &p2, const QPointF &p3, double t)
{
    if (!(t > 0) || !std::isfinite(t))
        t = 0.001;
    QPainterPath path(p0);
    path.cubicTo(p1, p2, p3);
    // Qt flattens curves to a fixed fineness, so the curve is enlarged first and the result shrunk
    // again. With t = 0.01 the scale is 25, and a quarter unit there is 0.01 here.
    const QList<QPolygonF> polys = path.toSubpathPolygons(QTransform::fromScale(0.25 / t, 0.25 / t));
    if (polys.isEmpty())
        return QPolygonF();
    return QTransform::fromScale(4 * t, 4 * t).map(polys.first());
}

namespace {

// Qt's path clipper recurses along an outline and runs out of stack on one of
// some 300 000 points; no outline of a marking field comes near this.
bool simplifiable(const QPainterPath &path)
{
    constexpr int maximumSubpathElements = 200000;
    int run = 0;
    for (int i = 0; i < path.elementCount(); ++i) {
        // A move starts a new subpath and counts as its first element, so the limit holds per
        // subpath and not for the path as a whole.
        run = path.elementAt(i).isMoveTo() ? 1 : run + 1;
        if (run > maximumSubpathElements) {
            qWarning("outline of more than %d points is too fine to merge, left out", maximumSubpathElements);
            return false;
        }
    }
    return true;
}

} // namespace

QList<KEntityHandle> pathToPolygons(const QPainterPath &path, double tolerance, bool simplify)
{
    QList<KEntityHandle> result;
    const double t = std::fabs(tolerance);
    // Zero, NaN or infinity would give no usable scale. The sign of the tolerance was dropped
    // above.
    if (!(t > 0) || !std::isfinite(t))
        return result;
    if (simplify && !simplifiable(path))
        return result;
    // The stroker is created just to read Qt's default curve threshold. The scale makes that
    // threshold equal to t in drawing units.
    const double s = QPainterPathStroker().curveThreshold() / t;
    const QTransform T = QTransform::fromScale(s, s);
    const QTransform inv = T.inverted();
    const QList<QPolygonF> polys = (simplify ? path.simplified() : path).toSubpathPolygons(T);
    for (const QPolygonF &poly : polys) {
        if (poly.size() < 2)
            continue;
        QList<KPolylineVertex> verts;
        // The points go back to drawing units before they are stored.
        for (const QPointF &p : inv.map(poly))
            verts.append({p.x(), p.y(), 0.0});
        result.append(KEntityHandle(new KEntityPolyline(verts)));
    }
    return result;
}

QRectF arcBoundingRect(double cx, double cy, double r, double a0, double a1)
{
    const QPointF p0(cx + r * std::cos(a0), cy + r * std::sin(a0));
    const QPointF p1(cx + r * std::cos(a1), cy + r * std::sin(a1));
    double minX = std::min(p0.x(), p1.x()), maxX = std::max(p0.x(), p1.x());
    double minY = std::min(p0.y(), p1.y()), maxY = std::max(p0.y(), p1.y());
    const double lo = std::min(a0, a1), hi = std::max(a0, a1);
    for (int i = 0; i < 4; ++i) {
        // The box can reach past the two ends only at a quarter direction that the arc sweeps
        // over. With radius 10 about the origin, from 45 to 135 degrees, the ends reach y = 7.07
        // and the quarter at 90 degrees raises the top to 10.
        const double a = normaliseInto(i * M_PI / 2, lo, hi);
        if (a > lo && a < hi) {
            const double x = cx + r * std::cos(i * M_PI / 2), y = cy + r * std::sin(i * M_PI / 2);
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    return QRectF(QPointF(minX, minY), QPointF(maxX, maxY));
}

QRectF segmentBoundingRect(double x1, double y1, double x2, double y2)
{
    return QRectF(QPointF(std::min(x1, x2), std::min(y1, y2)), QPointF(std::max(x1, x2), std::max(y1, y2)));
}

QPointF segmentNearestPoint(double x1, double y1, double x2, double y2, const QPointF &p)
{
    const auto at = [&](double u) { return QPointF(x1 + (x2 - x1) * u, y1 + (y2 - y1) * u); };
    // The squared distance has its minimum at the same place as the distance and needs no root.
    const double u = brentMinimum([&](double u) { return double(QVector2D(at(u) - p).lengthSquared()); });
    return at(u);
}

double segmentDistance(double x1, double y1, double x2, double y2, double px, double py)
{
    const double dx = x2 - x1, dy = y2 - y1;
    const double lengthSquared = dx * dx + dy * dy;
    // The projection of the point onto the line as a fraction of its length. A segment without
    // length uses its first point.
    double u = lengthSquared > 0 ? ((px - x1) * dx + (py - y1) * dy) / lengthSquared : 0;
    // Keeps the foot on the segment. For (0, 0) to (10, 0) and the point (13, 4), 1.3 becomes 1
    // and the distance is 5.
    u = std::clamp(u, 0.0, 1.0);
    return std::hypot(x1 + u * dx - px, y1 + u * dy - py);
}

QPointF arcNearestPoint(double cx, double cy, double r, double a0, double a1, const QPointF &p)
{
    const double lo = std::min(a0, a1), hi = std::max(a0, a1);
    const double a = normaliseInto(std::atan2(p.y() - cy, p.x() - cx), lo, hi);
    // The ends are not part of the range, so a point that projects onto an end or beyond it gets
    // the marker.
    if (a > lo && a < hi)
        return QPointF(cx + r * std::cos(a), cy + r * std::sin(a));
    return noNearestPoint();
}

QPointF circleNearestPoint(double cx, double cy, double r, const QPointF &p)
{
    // From the centre every point of the circle is equally near; the one at angle 0 is taken.
    const double a = (p.x() == cx && p.y() == cy) ? 0.0 : std::atan2(p.y() - cy, p.x() - cx);
    return QPointF(cx + r * std::cos(a), cy + r * std::sin(a));
}

QPointF ellipseNearestPoint(double cx, double cy, double majorX, double majorY, double ratio, double s0, double s1,
                            const QPointF &p)
{
    // Avoids the division by zero below by treating the ellipse as a circle.
    if (ratio == 0)
        ratio = 1;
    const double A = std::hypot(majorX, majorY);
    const double phi = std::atan2(majorY, majorX);
    const double c = std::cos(phi), s = std::sin(phi);
    const double dx = p.x() - cx, dy = p.y() - cy;
    const double lx = dx * c + dy * s;
    const double ly = (-dx * s + dy * c) / ratio;
    const double lo = std::min(s0, s1), hi = std::max(s0, s1);
    // Dividing the local y by the ratio turns the ellipse into a circle, so this is the parameter
    // where the ray from the centre through p meets the curve.
    const double t = normaliseInto(std::atan2(ly, lx), lo, hi);
    if (!(t > lo && t < hi))
        return noNearestPoint();
    const double x = A * std::cos(t), y = A * ratio * std::sin(t);
    return QPointF(cx + x * c - y * s, cy + x * s + y * c);
}

QPointF bezierPoint(const QPointF &p0, const QPointF &p1, const QPointF &p2, const QPointF &p3, double t)
{
    const double u = 1 - t;
    return u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
}

QPointF bezierNearestPoint(const QPointF &p0, const QPointF &p1, const QPointF &p2, const QPointF &p3,
                           const QPointF &p)
{
    const double t = brentMinimum(
        [&](double t) { return double(QVector2D(bezierPoint(p0, p1, p2, p3, t) - p).lengthSquared()); });
    return bezierPoint(p0, p1, p2, p3, t);
}

bool angleInRange(double x, double a, double b)
{
    // The bounds may come in either order and are themselves outside the range. -pi/2 lies between
    // pi and 2 pi, as it is shifted to 3 pi / 2.
    const double lo = std::min(a, b), hi = std::max(a, b);
    x = normaliseInto(x, lo, hi);
    return lo < x && x < hi;
}

double angleBetween(double a, double b)
{
    double d = std::fabs(a - b);
    // Drops whole turns, so the last line can fold the rest into 0 to pi: 350 and 10 degrees
    // differ by 340, which gives 20.
    if (std::isfinite(d) && d >= kTwoPi)
        d = std::fmod(d, kTwoPi);
    return d > M_PI ? kTwoPi - d : d;
}

KPerpendicularFoot perpendicularFoot(const QPointF &a, const QPointF &b, const QPointF &c, const QPointF &d)
{
    KPerpendicularFoot r;
    QPointF foot(0, 0);
    auto footOn = [](const QPointF &p, const QLineF &line) {
        QLineF normal = line.normalVector();
        normal.translate(p - normal.p1());
        QPointF x;
        // Both lines count as endless here, so the foot may lie beyond the ends of the segment. A
        // line without direction has no crossing, and p itself is the foot.
        if (line.intersects(normal, &x) == QLineF::NoIntersection)
            return p;
        return x;
    };
    // One of the pairs must be a single point, which is dropped onto the line through the other
    // pair. If neither is, the foot stays at (0, 0).
    if (a == b)
        foot = footOn(a, QLineF(c, d));
    else if (c == d)
        foot = footOn(c, QLineF(a, b));
    r.x = foot.x();
    r.y = foot.y();
    // QLineF measures degrees counter-clockwise with y pointing down, so the sign is turned for y
    // pointing up.
    r.angle = -QLineF(foot, a).angle();
    return r;
}

KEllipseGeometry circularArc(const QPointF &centre, double radius, double startAngle, double endAngle)
{
    KEllipseGeometry e;
    e.centre = centre;
    // With the major axis along x, the parameters of a circle are its polar angles.
    e.major = QPointF(radius, 0);
    e.startParam = startAngle;
    e.endParam = endAngle;
    return e;
}

KEllipseGeometry transformEllipse(const KEllipseGeometry &e, const QTransform &m)
{
    KEllipseGeometry r;
    r.centre = m.map(e.centre);
    const double ax = e.major.x(), ay = e.major.y();
    const bool diagonal = m.m12() == 0 && m.m21() == 0;
    // Plain scaling of an ellipse lying along x keeps its axis on x, so the parameters need no arc
    // tangents.
    if (diagonal && ay == 0) {
        const double sx = m.m11(), sy = m.m22();
        r.major = QPointF(sx * ax, 0);
        r.ratio = std::fabs(sy * e.ratio / sx);
        // A mirroring on one axis reverses the direction of travel: with sy = -1, the range 0 to
        // pi/2 becomes 2 pi to 3 pi / 2.
        const bool flip = sx * sy * e.ratio < 0;
        r.startParam = flip ? kTwoPi - e.startParam : e.startParam;
        r.endParam = flip ? kTwoPi - e.endParam : e.endParam;
        // With sx = 0 the ratio is infinite or NaN, and the general way below overwrites the
        // fields set here.
        if (std::isfinite(r.ratio))
            return r;
    }
    // Columns of the map from (cos s, sin s) to the mapped point offsets.
    const double bx = -ay * e.ratio, by = ax * e.ratio;
    const double a = m.m11() * ax + m.m21() * ay, c = m.m12() * ax + m.m22() * ay;
    const double b = m.m11() * bx + m.m21() * by, d = m.m12() * bx + m.m22() * by;
    // M = [[a, b], [c, d]] = R(phi) * diag(s1, s2) * R(theta).
    const double E = (a + d) / 2, F = (a - d) / 2, G = (c + b) / 2, H = (c - b) / 2;
    // s1 and s2 are the half axes of the mapped ellipse. For M = [[0, -1], [2, 0]], Q is 1.5 and R
    // is 0.5, so they are 2 and 1; theta is 0 and phi pi/2, which gives the major axis (0, 2) and
    // the ratio 0.5.
    const double Q = std::hypot(E, H), R = std::hypot(F, G);
    const double s1 = Q + R, s2 = Q - R;
    const double a1 = std::atan2(G, F), a2 = std::atan2(H, E);
    const double theta = (a2 - a1) / 2, phi = (a2 + a1) / 2;
    r.major = QPointF(s1 * std::cos(phi), s1 * std::sin(phi));
    r.ratio = s1 > 0 ? std::fabs(s2) / s1 : 0;
    // A negative s2 means that the map mirrors. The ratio is stored without a sign, so the
    // parameters are negated to keep the same points.
    if (s2 >= 0) {
        r.startParam = e.startParam + theta;
        r.endParam = e.endParam + theta;
    } else {
        r.startParam = -(e.startParam + theta);
        r.endParam = -(e.endParam + theta);
    }
    return r;
}

double ellipsePointAngle(const KEllipseGeometry &e, double s)
{
    const double phi = std::atan2(e.major.y(), e.major.x());
    // The direction seen from the centre differs from the parameter unless the ratio is 1. With
    // ratio 0.5 and s at 45 degrees it is 26.6 degrees, plus the turn of the axis.
    return phi + std::atan2(e.ratio * std::sin(s), std::cos(s));
}

QRectF ellipseArcBoundingRect(const KEllipseGeometry &e)
{
    const double A = std::hypot(e.major.x(), e.major.y());
    const double B = A * e.ratio;
    const double phi = std::atan2(e.major.y(), e.major.x());
    const double c = std::cos(phi), s = std::sin(phi);
    auto at = [&](double p) {
        const double x = A * std::cos(p), y = B * std::sin(p);
        return QPointF(e.centre.x() + x * c - y * s, e.centre.y() + x * s + y * c);
    };
    const QPointF p0 = at(e.startParam), p1 = at(e.endParam);
    double minX = std::min(p0.x(), p1.x()), maxX = std::max(p0.x(), p1.x());
    double minY = std::min(p0.y(), p1.y()), maxY = std::max(p0.y(), p1.y());
    // Parameters where x and y stop growing, from setting their derivatives to zero. The opposite
    // extremes lie half a turn further.
    const double sx = std::atan2(-B * s, A * c), sy = std::atan2(B * c, A * s);
    const double candidates[4] = {sx, sx + M_PI, sy, sy + M_PI};
    // A full turn passes through all four extremes, so the range test is not needed.
    const bool full = std::fabs(e.endParam - e.startParam) >= kTwoPi;
    for (double cand : candidates) {
        if (full || angleInRange(cand, e.startParam, e.endParam)) {
            const QPointF p = at(cand);
            minX = std::min(minX, p.x());
            maxX = std::max(maxX, p.x());
            minY = std::min(minY, p.y());
            maxY = std::max(maxY, p.y());
        }
    }
    return QRectF(QPointF(minX, minY), QPointF(maxX, maxY));
}

QPainterPath ellipseArcPath(const KEllipseGeometry &e)
{
    const double A = std::hypot(e.major.x(), e.major.y());
    const double B = A * e.ratio;
    const double deg = 57.29577951308232;
    // The arc is first drawn with its axes along x and y, and turned about the centre at the end.
    const QRectF rect(e.centre.x() - A, e.centre.y() - B, 2 * A, 2 * B);
    // Whole turns change nothing; the painter path would count them in a
    // 32-bit quadrant index.
    double s0 = e.startParam;
    if (std::fabs(s0) > kTwoPi)
        s0 = std::fmod(s0, kTwoPi);
    const double sweep = std::clamp(e.endParam - e.startParam, -kTwoPi, kTwoPi);
    // The painter path counts angles the other way round (y down).
    QPainterPath q;
    q.arcMoveTo(rect, -s0 * deg);
    q.arcTo(rect, -s0 * deg, -sweep * deg);
    const QPointF start(e.centre.x() + A * std::cos(s0), e.centre.y() + B * std::sin(s0));
    // Starts from the computed point instead of the one Qt placed, so that a closing curve can end
    // on exactly the same value.
    QPainterPath path(start);
    std::vector<std::array<QPointF, 3>> cubics;
    const int n = q.elementCount();
    for (int i = 0; i + 2 < n; ++i) {
        if (q.elementAt(i).isCurveTo()) {
            cubics.push_back({QPointF(q.elementAt(i)), QPointF(q.elementAt(i + 1)), QPointF(q.elementAt(i + 2))});
            // A cubic takes three path elements, so the two just read are skipped; the loop adds
            // the third step.
            i += 2;
        }
    }
    // A full turn ends exactly where it starts, so the outline stays closed.
    if (!cubics.empty() && std::fabs(std::fabs(sweep) - kTwoPi) < 1e-9)
        cubics.back()[2] = start;
    for (const auto &c : cubics)
        path.cubicTo(c[0], c[1], c[2]);
    if (path.elementCount() == 1) // no sweep: keep a degenerate piece so the spline has an outline
        path.lineTo(path.currentPosition());
    const double phi = std::atan2(e.major.y(), e.major.x());
    // Each call acts before those already in the transform, so a point is moved to the origin,
    // turned by phi and moved back.
    QTransform rot;
    rot.translate(e.centre.x(), e.centre.y());
    rot.rotateRadians(phi);
    rot.translate(-e.centre.x(), -e.centre.y());
    return rot.map(path);
}
