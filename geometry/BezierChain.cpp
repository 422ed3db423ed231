/*
 * Fits a run of points with cubic pieces, splitting where the error is too large, and evaluates
 * the chain as one curve. fitRange() works through index ranges; for each, fitOnce() derives
 * parameters, builds a piece, measures its deviation and either appends the piece or names a split
 * point. update() then turns the piece lengths into the breakpoints that evaluate() searches, so
 * it must run after fitting.
 */
#include "geometry/BezierChain.h"

#include <algorithm>
#include <cmath>

template <int Dim>
void PiecewiseBezierCurve<Dim>::update()
{
    if (pieces.empty())
        return;
    double total = 0;
    for (const Piece &piece : pieces)
        total += piece.length();
    this->arcLength = total;
    breakpoints.resize(pieces.size());
    double sum = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        sum += pieces[i].length();
        // Pieces of length 1 and 3 give breakpoints 0.25 and 1.
        breakpoints[i] = sum / total;
    }
}

template <int Dim>
bool PiecewiseBezierCurve<Dim>::evaluate(double t, int order, Point &out) const
{
    // The size comparison rejects a chain whose number of pieces changed since the last update().
    if (pieces.empty() || breakpoints.size() != pieces.size() || t > 1)
        return false;
    // First breakpoint greater than t; t = 1 selects the last piece.
    std::size_t i = std::size_t(std::upper_bound(breakpoints.begin(), breakpoints.end(), t) - breakpoints.begin());
    if (i >= pieces.size())
        i = pieces.size() - 1;
    // Maps t to the piece's own parameter. With breakpoints 0.25 and 1, t = 0.625 selects piece 1
    // and u = 0.375 / 0.75 = 0.5. A negative t selects the first piece, where Bezier::evaluate()
    // clamps u to 0.
    const double previous = i == 0 ? 0.0 : breakpoints[i - 1];
    const double span = breakpoints[i] - previous;
    const double u = span > 0 ? (t - previous) / span : 0.0;
    return pieces[i].evaluate(u, order, out);
}

template <int Dim>
std::vector<double> PiecewiseBezierCurve<Dim>::chordParameters(int first, int last) const
{
    const std::vector<Point> &pts = *fitPoints;
    std::vector<double> u(std::size_t(last - first + 1), 0.0);
    for (int k = 1; k <= last - first; ++k)
        u[std::size_t(k)] = u[std::size_t(k - 1)] + (pts[std::size_t(first + k)] - pts[std::size_t(first + k - 1)]).norm();
    const double total = u.back();
    if (total > 0 && std::isfinite(total)) {
        for (double &v : u)
            v /= total;
    } else {
        // Coincident or non-finite points: spread the parameters evenly
        // rather than divide by zero.
        const double n = double(last - first);
        for (int k = 0; k <= last - first; ++k)
            u[std::size_t(k)] = n > 0 ? k / n : 0.0;
    }
    return u;
}

template <int Dim>
typename PiecewiseBezierCurve<Dim>::Piece
PiecewiseBezierCurve<Dim>::buildPiece(int first, int last, const std::vector<double> &u, const Point &t1,
                                      const Point &t2) const
{
    const std::vector<Point> &pts = *fitPoints;
    const Point p0 = pts[std::size_t(first)];
    const Point p3 = pts[std::size_t(last)];
    // Sums of the 2 x 2 normal equations for the two unknown arm lengths alpha1 and alpha2; the
    // end points and tangent directions are fixed.
    double c11 = 0, c12 = 0, c22 = 0, x1 = 0, x2 = 0;
    for (int k = 0; k <= last - first; ++k) {
        const double uk = u[std::size_t(k)];
        const Point a1 = t1 * (3 * (1 - uk) * (1 - uk) * uk);
        const Point a2 = t2 * (3 * (1 - uk) * uk * uk);
        const double c = std::clamp(uk, 0.0, 1.0);
        const double s = 1 - c;
        // The curve with both inner control points collapsed onto the ends. What remains in r is
        // the part the tangent arms have to explain.
        const Point b = p0 * (s * s * s + 3 * s * s * c) + p3 * (3 * s * c * c + c * c * c);
        const Point r = pts[std::size_t(first + k)] - b;
        c11 += a1.dot(a1);
        c12 += a1.dot(a2);
        c22 += a2.dot(a2);
        x1 += r.dot(a1);
        x2 += r.dot(a2);
    }
    const double det = c11 * c22 - c12 * c12;
    double alpha1 = 0, alpha2 = 0;
    // A zero tangent makes the system singular. The arms then stay 0 and the range test below
    // replaces them with a third of the chord.
    if (std::fabs(det) >= 1e-4) {
        alpha1 = (c22 * x1 - x2 * c12) / det;
        alpha2 = (c11 * x2 - c12 * x1) / det;
    }
    // An arm must measure between a millionth and twice the chord, which keeps the inner points on
    // the tangent's side and near the ends. If the end points coincide, seg is 0 and both arms
    // come out as 0.
    const double seg = (p0 - p3).norm();
    // Negated tests so that NaN also falls back to the thirds.
    if (!(alpha1 >= 1e-6 * seg) || !(alpha2 >= 1e-6 * seg) || !(alpha1 <= 2 * seg) || !(alpha2 <= 2 * seg))
        alpha1 = alpha2 = seg / 3;
    return Piece(p0, p0 + alpha1 * t1, p3 + alpha2 * t2, p3);
}

template <int Dim>
std::pair<double, int> PiecewiseBezierCurve<Dim>::maxDeviation(int first, int last, const Piece &piece,
                                                               const std::vector<double> &u) const
{
    const std::vector<Point> &pts = *fitPoints;
    double worst = 0;
    // Always an interior index (when there is one), also for NaN distances.
    int index = std::min(first + 1, last);
    for (int i = first + 1; i < last; ++i) {
        const double d = (pts[std::size_t(i)] - piece.at(u[std::size_t(i - first)], 0)).squaredNorm();
        if (d > worst) {
            worst = d;
            index = i;
        }
    }
    return {worst, index};
}

// One range: appends its piece and returns true when accepted, else sets
// the split index.
template <int Dim>
bool PiecewiseBezierCurve<Dim>::fitOnce(int first, int last, const Point &t1, const Point &t2, double tol, int &split)
{
    const std::vector<Point> &pts = *fitPoints;
    // Two neighbouring points are joined by a straight piece without looking at tangents or
    // tolerance. This case always succeeds, which is what ends the splitting.
    if (last == first + 1) {
        const Point p0 = pts[std::size_t(first)];
        const Point p3 = pts[std::size_t(last)];
        pieces.emplace_back(p0, p0 + 0.33 * (p3 - p0), p0 + 0.66 * (p3 - p0), p3);
        return true;
    }
    std::vector<double> u = chordParameters(first, last);
    Piece piece = buildPiece(first, last, u, t1, t2);
    std::pair<double, int> dev = maxDeviation(first, last, piece, u);
    if (tol > dev.first) {
        pieces.push_back(piece);
        return true;
    }
    // Only a near miss is worth refining: 100 times the squared tolerance is 10 times the
    // distance.
    if (dev.first < 100 * tol) {
        for (int round = 0; round < 20; ++round) {
            // Re-project each point onto the current piece, then refit with the improved
            // parameters. Chord lengths are just a first guess at where each point belongs on the
            // curve.
            for (int j = first; j <= last; ++j)
                u[std::size_t(j - first)] = piece.closestParameter(pts[std::size_t(j)], u[std::size_t(j - first)], 1);
            piece = buildPiece(first, last, u, t1, t2);
            dev = maxDeviation(first, last, piece, u);
            if (tol > dev.first) {
                pieces.push_back(piece);
                return true;
            }
        }
    }
    // The range holds at least three points here, so the split lies strictly inside it and both
    // halves are shorter.
    split = dev.second;
    return false;
}

template <int Dim>
void PiecewiseBezierCurve<Dim>::fitRange(int first, int last, const Point &startTangent, const Point &endTangent,
                                         double squaredTolerance)
{
    if (!fitPoints || first < 0 || last <= first || std::size_t(last) >= fitPoints->size())
        return;
    const std::vector<Point> &pts = *fitPoints;
    // The split recursion as an explicit stack (left half on top), so long
    // runs that split point by point cannot exhaust the call stack.
    struct Range
    {
        int first, last;
        Point t1, t2;
    };
    std::vector<Range> stack{{first, last, startTangent, endTangent}};
    while (!stack.empty()) {
        const Range r = stack.back();
        stack.pop_back();
        int split = 0;
        if (fitOnce(r.first, r.last, r.t1, r.t2, squaredTolerance, split))
            continue;
        // An interior split has both neighbours. The direction points backwards along the run, so
        // it serves as end tangent of the left half and, negated, as start tangent of the right,
        // giving both pieces one tangent line at the joint. Coincident neighbours leave it zero.
        Point centre = pts[std::size_t(split - 1)] - pts[std::size_t(split + 1)];
        const double n = centre.norm();
        if (n > 0)
            centre /= n;
        stack.push_back({split, r.last, -centre, r.t2});
        // Pushed last and so handled first, which appends the pieces in curve order.
        stack.push_back({r.first, split, r.t1, centre});
    }
}

template class PiecewiseBezierCurve<2>;
