#pragma once

// Helpers of the B-spline tests: owning wrappers and an independent reference
// evaluation by the Cox–de Boor recursion of the basis functions.

#include "geometry/BSplineOperations.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace BSplineTest {

struct Spline
{
    BSpline s;
    Spline() = default;
    Spline(const Spline &) = delete;
    Spline &operator=(const Spline &) = delete;
    ~Spline() { bsplineFree(&s); }
    BSpline *operator&() { return &s; }
    const BSpline *operator&() const { return &s; }
    std::vector<double> knots() const
    {
        const double *k = bsplineKnotsPtr(&s);
        return k ? std::vector<double>(k, k + bsplineNumKnots(&s)) : std::vector<double>();
    }
    std::vector<double> controlPoints() const
    {
        const double *p = bsplineControlPointsPtr(&s);
        return p ? std::vector<double>(p, p + bsplineLenControlPoints(&s)) : std::vector<double>();
    }
};

struct Net
{
    DeBoorNet n;
    Net() = default;
    Net(const Net &) = delete;
    Net &operator=(const Net &) = delete;
    ~Net() { deBoorNetFree(&n); }
    DeBoorNet *operator&() { return &n; }
    const DeBoorNet *operator&() const { return &n; }
    std::vector<double> result() const
    {
        const double *r = deBoorNetResultPtr(&n);
        return r ? std::vector<double>(r, r + deBoorNetLenResult(&n)) : std::vector<double>();
    }
};

// A malloc'ed array handed out by the kernel.
struct Array
{
    double *p = nullptr;
    Array() = default;
    Array(const Array &) = delete;
    Array &operator=(const Array &) = delete;
    ~Array() { std::free(p); }
    double **operator&() { return &p; }
    double operator[](size_t i) const { return p[i]; }
};

// Cox–de Boor: C(u) = sum N(i,d)(u) P(i). Parameters within the knot
// tolerance of a knot are taken at that knot (unless snap is off); at the domain end the curve's
// value is the limit from the left, elsewhere the half-open spans give the
// limit from the right.
inline std::vector<double> referenceEval(const std::vector<double> &knots, const std::vector<double> &cp,
                                         size_t degree, size_t dimension, double u, bool snap = true)
{
    const size_t numKnots = knots.size();
    const size_t n = cp.size() / dimension;
    for (double k : knots) {
        if (snap && std::fabs(k - u) < bsplineKnotEpsilon) {
            u = k;
            break;
        }
    }
    const double max = knots[numKnots - degree - 1];
    size_t span = 0;
    for (size_t i = 0; i + 1 < numKnots; ++i) {
        const bool inside = u == max ? (knots[i] < u && u <= knots[i + 1])
                                     : (knots[i] <= u && u < knots[i + 1]);
        if (inside)
            span = i;
    }
    // N(i,0) is 1 only on the chosen span; higher degrees by the recursion with 0/0 = 0.
    std::vector<double> N(numKnots - 1, 0.0);
    N[span] = 1.0;
    for (size_t p = 1; p <= degree; ++p) {
        std::vector<double> next(numKnots - 1 - p, 0.0);
        for (size_t i = 0; i + p + 1 < numKnots; ++i) {
            double value = 0.0;
            const double d1 = knots[i + p] - knots[i];
            const double d2 = knots[i + p + 1] - knots[i + 1];
            if (d1 > 0.0)
                value += (u - knots[i]) / d1 * N[i];
            if (d2 > 0.0)
                value += (knots[i + p + 1] - u) / d2 * N[i + 1];
            next[i] = value;
        }
        N.swap(next);
    }
    std::vector<double> point(dimension, 0.0);
    for (size_t i = 0; i < n; ++i) {
        for (size_t c = 0; c < dimension; ++c)
            point[c] += N[i] * cp[i * dimension + c];
    }
    return point;
}

// One Bezier piece by de Casteljau.
inline std::vector<double> bezierPoint(const double *points, size_t order, size_t dimension, double t)
{
    std::vector<double> work(points, points + order * dimension);
    for (size_t r = 1; r < order; ++r) {
        for (size_t i = 0; i + r < order; ++i) {
            for (size_t c = 0; c < dimension; ++c)
                work[i * dimension + c] = (1 - t) * work[i * dimension + c] + t * work[(i + 1) * dimension + c];
        }
    }
    work.resize(dimension);
    return work;
}

} // namespace BSplineTest
