/*
 * Integrates the speed |curve'(t)| for arc length and runs Newton's method for nearest points,
 * reading the curve only through at(). update() compares one whole-interval estimate with two
 * half-interval ones and refines by recursive halving when they disagree. The template bodies live
 * here, so the explicit instantiations at the end are what other files link against for Curve<3,
 * 2>.
 */
#include "geometry/Curve.h"

#include <cmath>
#include <limits>

namespace {

template <int Degree, int Dim>
double speed(const Curve<Degree, Dim> &curve, double t)
{
    return curve.at(t, 1).norm();
}

template <int Degree, int Dim>
double adaptiveLength(const Curve<Degree, Dim> &curve, double a, double b, double tolerance, int depth)
{
    const double m = (a + b) / 2;
    const double whole = simpsonLength(curve, a, b);
    const double left = simpsonLength(curve, a, m);
    const double right = simpsonLength(curve, m, b);
    // Halving the interval cuts the rule's leading error about 16-fold, so d / 15 estimates the
    // error left in left + right.
    const double d = left + right - whole;
    // The depth cap only matters for non-finite control points, whose
    // difference never converges.
    if (15 * tolerance >= std::fabs(d) || depth >= 48 || !std::isfinite(d))
        return left + right + d / 15;
    return adaptiveLength(curve, m, b, tolerance / 2, depth + 1)
        + adaptiveLength(curve, a, m, tolerance / 2, depth + 1);
}

} // namespace

template <int Degree, int Dim>
double simpsonLength(const Curve<Degree, Dim> &curve, double a, double b)
{
    return (b - a) / 8
        * (speed(curve, a) + 3 * speed(curve, (2 * a + b) / 3) + 3 * speed(curve, (a + 2 * b) / 3)
           + speed(curve, b));
}

template <int Degree, int Dim>
double adaptiveLength(const Curve<Degree, Dim> &curve, double a, double b, double tolerance)
{
    return adaptiveLength(curve, a, b, tolerance, 0);
}

template <int Degree, int Dim>
void Curve<Degree, Dim>::update()
{
    const double whole = simpsonLength(*this, 0.0, 1.0);
    const double left = simpsonLength(*this, 0.0, 0.5);
    const double right = simpsonLength(*this, 0.5, 1.0);
    const double d = left + right - whole;
    // 0.0015 / 15 is 1e-4, the same total that the fallback aims at with 5e-5 for each half.
    if (std::fabs(d) <= 0.0015)
        arcLength = left + right + d / 15;
    else
        arcLength = adaptiveLength(*this, 0.5, 1.0, 5e-5) + adaptiveLength(*this, 0.0, 0.5, 5e-5);
}

template <int Degree, int Dim>
double Curve<Degree, Dim>::closestParameter(const Point &p, double t, int iterations) const
{
    for (int i = 0; i < iterations; ++i) {
        const Point c = at(t, 0) - p;
        const Point c1 = at(t, 1);
        const Point c2 = at(t, 2);
        // Newton step on c.dot(c1) = 0; min() turns a 0 / 0 into a zero step, so t stays put.
        t -= c.dot(c1) / (c1.dot(c1) + c.dot(c2) + std::numeric_limits<double>::min());
    }
    return t;
}

template class Curve<3, 2>;
template double simpsonLength(const Curve<3, 2> &, double, double);
template double adaptiveLength(const Curve<3, 2> &, double, double, double);
