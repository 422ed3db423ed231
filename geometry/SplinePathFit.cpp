/*
 * Turns a sampled outline into a QPainterPath of lines and cubic curves. fitOutlinePath has
 * splitAtCorners thin the points and cut them where isCorner sees a sharp turn, then appendRun
 * adds each run to the path. Consecutive runs share their corner point and the path's current
 * position carries over between them, so runs must be appended in order.
 */
#include "geometry/SplinePathFit.h"

#include "geometry/BezierChain.h"

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>

#include <algorithm>
#include <cmath>

namespace bg = boost::geometry;

namespace {

using BPoint = bg::model::d2::point_xy<double>;
using BLine = bg::model::linestring<BPoint>;
using FitPoint = PiecewiseBezierCurve<2>::Point;

// Densifying a run of this many points per tolerance length or more would
// only burn memory; the step is widened to stay below it.
constexpr double maxDensePoints = 4e6;

BLine toLine(const std::vector<QPointF> &points)
{
    BLine line;
    line.reserve(points.size());
    for (const QPointF &p : points)
        line.emplace_back(p.x(), p.y());
    return line;
}

// Coincident points give the zero vector here, where a plain division would give NaN.
FitPoint unitOrZero(const FitPoint &v)
{
    const double n = v.norm();
    return n > 0 ? FitPoint(v / n) : FitPoint::Zero();
}

// Expects the path to stand at run[0] already and never adds that point itself; a run of one point
// adds nothing.
void appendRun(QPainterPath &path, const std::vector<QPointF> &run, double tolerance)
{
    if (run.size() == 2) {
        path.lineTo(run[1]);
        return;
    }
    // Written as a negation so that a NaN tolerance is caught too.
    if (!(tolerance > 0) || !std::isfinite(tolerance)) {
        // No fitting distance: keep the run as it stands.
        for (std::size_t i = 1; i < run.size(); ++i)
            path.lineTo(run[i]);
        return;
    }
    const BLine line = toLine(run);
    const double length = bg::length(line);
    double step = tolerance;
    // A length of 8e6 with tolerance 1 would need 8e6 steps, so the step becomes 8e6 / 4e6 = 2.
    if (std::isfinite(length) && length / step > maxDensePoints)
        step = length / maxDensePoints;
    BLine dense;
    if (std::isfinite(length))
        bg::densify(line, dense, step);
    else
        dense = line;
    if (dense.size() < 2)
        return;

    std::vector<FitPoint> pts;
    pts.reserve(dense.size());
    for (const BPoint &p : dense)
        pts.emplace_back(p.x(), p.y());
    const std::size_t n = pts.size();
    PiecewiseBezierCurve<2> curve;
    // The curve holds only a pointer, so pts must stay alive and unchanged while the fit runs.
    curve.fitPoints = &pts;
    // The index range includes both ends. Both tangents point into the run, which is why the last
    // one goes from the final point back to its predecessor, and the tolerance is handed over
    // squared.
    curve.fitRange(0, int(n - 1), unitOrZero(pts[1] - pts[0]), unitOrZero(pts[n - 2] - pts[n - 1]),
                   tolerance * tolerance);
    curve.update();
    // Control point 0 is skipped because cubicTo starts from the path's current position, the end
    // of the previous piece.
    for (const auto &piece : curve.pieces) {
        const FitPoint &p1 = piece.controlPoint(1);
        const FitPoint &p2 = piece.controlPoint(2);
        const FitPoint &p3 = piece.controlPoint(3);
        path.cubicTo(p1.x(), p1.y(), p2.x(), p2.y(), p3.x(), p3.y());
    }
}

} // namespace

bool isCorner(const QPointF &a, const QPointF &b, const QPointF &c)
{
    const QPointF d1 = b - a;
    const QPointF d2 = c - b;
    const double dot = QPointF::dotProduct(d1, d2);
    const double l1 = std::hypot(d1.x(), d1.y());
    const double l2 = std::hypot(d2.x(), d2.y());
    // The cap keeps rounding from pushing acos out of its domain. If b coincides with a or c, 0/0
    // gives NaN, every test below fails and b is no corner.
    const double k = std::min(std::fabs(dot) / (l1 * l2), 1.0);
    double theta = std::acos(k);
    if (dot < 0)
        theta = M_PI - theta;
    if (theta > 0.5)
        return true;
    // Sagittas of the circumscribed circle over the two chords; a straight
    // continuation gives no finite circle and the tests fail.
    const double gamma = std::atan(std::sin(theta) * l1 / (l2 + std::cos(theta) * l1));
    const double radius = l1 / (2 * std::sin(gamma));
    return radius * (1 - std::cos(gamma)) > 0.1 || radius * (1 - std::cos(theta - gamma)) > 0.1;
}

std::vector<std::vector<QPointF>> splitAtCorners(const std::vector<QPointF> &points)
{
    // Too few points for a corner: they come back unthinned as one run, which is empty for an
    // empty input.
    if (points.size() < 3)
        return {points};
    BLine simple;
    bg::simplify(toLine(points), simple, 0.001);
    std::vector<QPointF> q;
    q.reserve(simple.size());
    for (const BPoint &p : simple)
        q.emplace_back(p.x(), p.y());
    if (q.empty())
        q.push_back(points.front());
    // An outline collapsed to one spot keeps one point; the push after the loop repeats it, giving
    // a two-point run that appendRun draws as a zero-length line.
    if (std::all_of(q.begin(), q.end(), [&](const QPointF &p) { return p == q.front(); }))
        q.resize(1);

    std::vector<std::vector<QPointF>> runs;
    std::vector<QPointF> current{q.front()};
    const std::size_t m = q.size();
    for (std::size_t i = 1; i + 1 < m; ++i) {
        current.push_back(q[i]);
        if (isCorner(q[i - 1], q[i], q[i + 1])) {
            runs.push_back(std::move(current));
            // The corner ends one run and begins the next, which keeps the path connected.
            current = {q[i]};
        }
    }
    current.push_back(q[m - 1]);
    runs.push_back(std::move(current));
    return runs;
}

QPainterPath fitOutlinePath(const std::vector<QPointF> &points, double tolerance)
{
    QPainterPath path;
    if (points.empty())
        return path;
    const std::vector<std::vector<QPointF>> runs = splitAtCorners(points);
    path.moveTo(runs.front().front());
    for (const std::vector<QPointF> &run : runs)
        appendRun(path, run, tolerance);
    return path;
}
