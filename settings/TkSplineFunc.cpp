/*
 * Turns a curve's control points into a cubic spline and reads values from it. setControlPoints
 * must run first: it stores the points as given and rebuilds the spline from a sorted, filtered
 * copy. valueAt and samplePoints then combine both, taking the value from the spline and its
 * limits from the stored points. The segment lookup works on those stored points, so it relies on
 * them ascending in x.
 */
#include "settings/TkSplineFunc.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

const double endOffset = 0.00001;

} // namespace

void TkSplineFunc::setControlPoints(const CurvePoints &points)
{
    m_controls = points;
    const int n = points.size();
    if (n < 2) {
        m_spline.reset(); // fewer than two points: no spline, valueAt answers from the controls
        return;
    }
    std::vector<QPointF> knots;
    // Two extra knots for the doubled ends: (0, 0), (10, 5) become x = 0, 0.00001, 10, 10.00001
    // with y = 0, 0, 5, 5.
    knots.reserve(n + 2);
    knots.push_back(points.first());
    knots.emplace_back(points.first().x() + endOffset, points.first().y());
    for (int i = 1; i < n - 1; ++i)
        knots.push_back(points.at(i));
    knots.push_back(points.last());
    knots.emplace_back(points.last().x() + endOffset, points.last().y());

    // Points read from files may come unsorted, crowded or doubled: the spline
    // needs strictly increasing knots, so sort them and keep the first of equal x.
    std::stable_sort(knots.begin(), knots.end(), [](const QPointF &a, const QPointF &b) { return a.x() < b.x(); });
    std::vector<double> x, y;
    x.reserve(knots.size());
    y.reserve(knots.size());
    for (const QPointF &k : knots) {
        if (!std::isfinite(k.x()) || !std::isfinite(k.y()))
            continue;
        if (!x.empty() && !(k.x() > x.back()))
            continue;
        x.push_back(k.x());
        y.push_back(k.y());
    }
    auto spline = std::make_shared<CubicSpline>();
    spline->setPoints(x, y);
    // A new object replaces the former one, so a pointer obtained earlier from spline() keeps its
    // curve.
    m_spline = spline;
}

int TkSplineFunc::findSegment(const CurvePoints &points, double x)
{
    const int n = points.size();
    if (n < 2)
        return -1;
    if (x < points.first().x())
        return 0;
    if (x > points.last().x())
        return n - 1;
    int lo = 0;
    int hi = n - 1;
    // Halves the bracket until lo and hi are neighbours. With x = 0, 10, 20, 30 and a search for
    // 20, lo moves to 1, then hi to 2, and the equality test below returns 2.
    while (hi - lo != 1) {
        const int mid = (lo + hi) / 2;
        if (x >= points.at(lo).x() && x <= points.at(mid).x())
            hi = mid;
        else
            lo = mid;
    }
    if (x == points.at(lo).x())
        return lo;
    if (x == points.at(hi).x())
        return hi;
    return lo;
}

// Needs a right neighbour for i. On a segment rising from 2 to 5, 6.1 becomes 5 and 1 becomes 2.
double TkSplineFunc::bounded(double v, int i) const
{
    const double low = m_controls.at(i).y();
    const double high = m_controls.at(i + 1).y();
    const double w = low > v ? low : v;
    return w > high ? high : w;
}

double TkSplineFunc::valueAt(double x)
{
    const int n = m_controls.size();
    if (n == 0)
        return -1.0;
    if (n == 1 || !m_spline)
        return m_controls.first().y();
    const double v = m_spline->evaluate(x);
    const int i = findSegment(m_controls, x);
    // The last point has no right neighbour to bound against, so the spline's own value is
    // returned there and beyond.
    if (i < 0 || i >= n - 1)
        return v;
    return bounded(v, i);
}

void TkSplineFunc::samplePoints(int count, double, double, CurvePoints &out)
{
    const int n = m_controls.size();
    if (n == 0)
        return;
    // Divided by points, not segments: 100 over 4 points gives k = 25, hence about 25 samples on
    // each of three segments.
    const int k = count / n;
    for (int i = 0; i + 1 < n; ++i) {
        const double x0 = m_controls.at(i).x();
        const double x1 = m_controls.at(i + 1).x();
        if (!(x1 > x0))
            continue;
        if (k <= 0 || !m_spline) {
            // No step: the pair adds its left point only.
            out.append(QPointF(x0, bounded(m_spline ? m_spline->evaluate(x0) : m_controls.at(i).y(), i)));
            continue;
        }
        const double dx = (x1 - x0) / k;
        double x = x0;
        // The step count bounds the loop even where x + dx no longer moves x.
        for (int step = 0; step <= k; ++step) {
            out.append(QPointF(x, bounded(m_spline->evaluate(x), i)));
            const double next = x + dx;
            if (!(next < x1) || next == x)
                break;
            x = next;
        }
    }
    // Segments stop short of their right end because the next one starts there; the last point has
    // to be added here.
    out.append(m_controls.last());
}
