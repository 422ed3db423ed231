/*
 * Turns knots into the piecewise cubic coefficients that evaluate() reads. setPoints() solves a
 * band system for the quadratic terms and derives the cubic and linear ones from them.
 */
#include "settings/CubicSpline.h"

#include "settings/BandMatrix.h"

#include <algorithm>

void CubicSpline::setPoints(const std::vector<double> &x, const std::vector<double> &y)
{
    const size_t m = std::min(x.size(), y.size());
    m_x.assign(x.begin(), x.begin() + m);
    m_y.assign(y.begin(), y.begin() + m);
    m_b.assign(m, 0.0);
    m_c.assign(m, 0.0);
    m_d.assign(m, 0.0);
    m_c0 = 0.0;
    if (m < 2)
        return;

    const int n = int(m);
    std::vector<double> h(n - 1), s(n - 1);
    for (int i = 0; i + 1 < n; ++i) {
        h[i] = m_x[i + 1] - m_x[i];
        s[i] = (m_y[i + 1] - m_y[i]) / h[i];
    }
    BandMatrix A(n, 1, 1);
    std::vector<double> rhs(n, 0.0);
    // Each inner row makes the slopes of the two neighbouring pieces agree at their shared knot.
    for (int i = 1; i + 1 < n; ++i) {
        A(i, i - 1) = h[i - 1] / 3.0;
        A(i, i) = 2.0 / 3.0 * (m_x[i + 1] - m_x[i - 1]);
        A(i, i + 1) = h[i] / 3.0;
        rhs[i] = s[i] - s[i - 1];
    }
    // With a right-hand side of 0 these end rows force c to 0 at both ends.
    A(0, 0) = 2.0;
    A(0, 1) = 0.0;
    A(n - 1, n - 1) = 2.0;
    A(n - 1, n - 2) = 0.0;
    m_c = A.solve(rhs);

    for (int i = 0; i + 1 < n; ++i) {
        m_d[i] = (m_c[i + 1] - m_c[i]) / (3.0 * h[i]);
        // Knots (0,0), (1,1), (2,0) give c = (0, -1.5, 0), b0 = 1.5 and d0 = -0.5, so the value at
        // 0.5 is 0.6875.
        m_b[i] = s[i] - (2.0 * m_c[i] + m_c[i + 1]) * h[i] / 3.0;
    }
    const double hl = h[n - 2];
    m_d[n - 1] = 0.0;
    // The slope at the last knot, used to continue the curve to its right.
    m_b[n - 1] = 3.0 * m_d[n - 2] * hl * hl + 2.0 * m_c[n - 2] * hl + m_b[n - 2];
    m_c0 = m_c[0];
}

double CubicSpline::evaluate(double x) const
{
    const size_t m = m_x.size();
    if (m == 0)
        return 0.0;
    if (m == 1)
        return m_y[0];
    // Last knot with x_k <= x (0 when x lies left of every knot).
    const auto it = std::upper_bound(m_x.begin(), m_x.end(), x);
    const size_t idx = it == m_x.begin() ? 0 : size_t(it - m_x.begin()) - 1;
    const double h = x - m_x[idx];
    if (x < m_x[0])
        return (m_c0 * h + m_b[0]) * h + m_y[0];
    if (x > m_x[m - 1])
        return (m_c[m - 1] * h + m_b[m - 1]) * h + m_y[m - 1];
    return ((m_d[idx] * h + m_c[idx]) * h + m_b[idx]) * h + m_y[idx];
}
