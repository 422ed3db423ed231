/*
 * Builds a piecewise linear or cubic curve through given knots and evaluates it and its
 * derivatives. setPoints computes the coefficients of every interval once, taking the cubic ones
 * from a tridiagonal system solved by BandMatrix; evaluate and derivative then look up the
 * interval with findInterval and apply its polynomial. Outside the knots they use the end
 * coefficients without a cubic term.
 */
#include "interpolation/core/CubicSpline.h"

#include "interpolation/core/BandMatrix.h"

#include <algorithm>

namespace interp {

CubicSpline::CubicSpline(const std::vector<double> &knots, const std::vector<double> &values, Kind kind)
{
    setPoints(knots, values, kind);
}

void CubicSpline::setPoints(const std::vector<double> &knots, const std::vector<double> &values, Kind kind)
{
    // Surplus entries of the longer list are ignored.
    const size_t n = std::min(knots.size(), values.size());
    m_x.assign(knots.begin(), knots.begin() + n);
    m_y.assign(values.begin(), values.begin() + n);
    m_kind = kind;
    m_b.assign(n, 0.0);
    m_c.assign(n, 0.0);
    m_d.assign(n, 0.0);
    m_c0 = 0;
    if (n < 2)
        return;

    if (kind == Linear) {
        for (size_t i = 0; i + 1 < n; ++i)
            m_b[i] = (m_y[i + 1] - m_y[i]) / (m_x[i + 1] - m_x[i]);
        // Repeating the last slope makes the line continue past the final knot.
        m_b[n - 1] = m_b[n - 2];
        return;
    }

    const int dim = int(n);
    BandMatrix a(dim, 1, 1);
    std::vector<double> rhs(n, 0.0);
    // The unknowns are the c values, half the second derivative at each knot; every inner row
    // demands equal slopes from both sides. Knots 0, 1, 2 with values 0, 1, 0 give the row 1/3,
    // 4/3, 1/3 with right side -2, hence c = (0, -1.5, 0).
    for (int i = 1; i < dim - 1; ++i) {
        a(i, i - 1) = (m_x[i] - m_x[i - 1]) / 3.0;
        a(i, i) = 2.0 * (m_x[i + 1] - m_x[i - 1]) / 3.0;
        a(i, i + 1) = (m_x[i + 1] - m_x[i]) / 3.0;
        rhs[i] = (m_y[i + 1] - m_y[i]) / (m_x[i + 1] - m_x[i]) - (m_y[i] - m_y[i - 1]) / (m_x[i] - m_x[i - 1]);
    }
    // The end rows state 2 * c = prescribed second derivative, so with 0 at both ends the curve
    // continues as a straight line outside.
    a(0, 0) = 2.0;
    a(0, 1) = 0.0;
    rhs[0] = m_leftSecond;
    a(dim - 1, dim - 1) = 2.0;
    a(dim - 1, dim - 2) = 0.0;
    rhs[n - 1] = m_rightSecond;

    m_c = a.luSolve(rhs);
    for (size_t i = 0; i + 1 < n; ++i) {
        const double h = m_x[i + 1] - m_x[i];
        // Continuing the example, the first interval gets d = -0.5 and b = 1.5, which reaches -0.5
        // + 1.5 = 1 at h = 1.
        m_d[i] = (m_c[i + 1] - m_c[i]) / (3.0 * h);
        m_b[i] = (m_y[i + 1] - m_y[i]) / h - (2.0 * m_c[i] + m_c[i + 1]) * h / 3.0;
    }
    const double h = m_x[n - 1] - m_x[n - 2];
    m_d[n - 1] = 0.0;
    // The slope of the last interval at its right end, so the continuation joins without a kink.
    m_b[n - 1] = 3.0 * m_d[n - 2] * h * h + 2.0 * m_c[n - 2] * h + m_b[n - 2];
    m_c0 = m_c[0];
}

size_t CubicSpline::findInterval(double t) const
{
    if (m_x.empty())
        return 0;
    // A t exactly on a knot belongs to the interval starting there: with knots 0, 1, 2, t = 1
    // gives index 1. At or beyond the last knot the index is n - 1, which is why the coefficient
    // arrays have an entry for it.
    const auto it = std::upper_bound(m_x.begin(), m_x.end(), t);
    return it == m_x.begin() ? 0 : size_t(it - m_x.begin()) - 1;
}

double CubicSpline::evaluate(double t) const
{
    const size_t n = m_x.size();
    if (n == 0)
        return 0.0;
    if (n == 1)
        return m_y[0];
    if (t < m_x[0]) {
        const double h = t - m_x[0];
        return (m_c0 * h + m_b[0]) * h + m_y[0];
    }
    if (t > m_x[n - 1]) {
        const double h = t - m_x[n - 1];
        return (m_c[n - 1] * h + m_b[n - 1]) * h + m_y[n - 1];
    }
    const size_t i = findInterval(t);
    const double h = t - m_x[i];
    return ((m_d[i] * h + m_c[i]) * h + m_b[i]) * h + m_y[i];
}

// The third derivative is constant per interval and jumps at knots, where the value from the right
// applies.
double CubicSpline::derivative(int order, double t) const
{
    const size_t n = m_x.size();
    if (n < 2 || order < 1 || order > 3)
        return 0.0;
    if (t < m_x[0]) {
        const double h = t - m_x[0];
        switch (order) {
        case 1: return 2.0 * m_c0 * h + m_b[0];
        case 2: return 2.0 * m_c0;
        default: return 0.0;
        }
    }
    if (t > m_x[n - 1]) {
        const double h = t - m_x[n - 1];
        switch (order) {
        case 1: return 2.0 * m_c[n - 1] * h + m_b[n - 1];
        case 2: return 2.0 * m_c[n - 1];
        default: return 0.0;
        }
    }
    const size_t i = findInterval(t);
    const double h = t - m_x[i];
    switch (order) {
    case 1: return (3.0 * m_d[i] * h + 2.0 * m_c[i]) * h + m_b[i];
    case 2: return 6.0 * m_d[i] * h + 2.0 * m_c[i];
    default: return 6.0 * m_d[i];
    }
}

} // namespace interp
