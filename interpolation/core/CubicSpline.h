#pragma once

#include <cstddef>
#include <vector>

namespace interp {

// One-dimensional spline y(t) through knots, piecewise linear or natural cubic.
// Between knot i and i+1: ((d[i] h + c[i]) h + b[i]) h + y[i], h = t - x[i];
// outside the knots the end polynomial's quadratic part continues.
class CubicSpline
{
public:
    enum Kind { Linear = 10, Cubic = 30 };

    CubicSpline() = default;
    CubicSpline(const std::vector<double> &knots, const std::vector<double> &values, Kind kind = Cubic);

    // Knots must be strictly increasing. Fewer than two knots give a constant
    // (the single value, or 0 without any knot).
    void setPoints(const std::vector<double> &knots, const std::vector<double> &values, Kind kind = Cubic);

    double evaluate(double t) const;
    double operator()(double t) const { return evaluate(t); }
    // First, second or third derivative; any other order gives 0.
    double derivative(int order, double t) const;
    // Index of the last knot not greater than t; 0 before the first knot.
    size_t findInterval(double t) const;

    Kind kind() const { return m_kind; }
    const std::vector<double> &knots() const { return m_x; }
    const std::vector<double> &values() const { return m_y; }
    const std::vector<double> &b() const { return m_b; }
    const std::vector<double> &c() const { return m_c; }
    const std::vector<double> &d() const { return m_d; }

private:
    std::vector<double> m_x, m_y;
    std::vector<double> m_b, m_c, m_d;
    double m_c0 = 0;
    Kind m_kind = Cubic;
    // Second derivatives prescribed at both ends (natural spline).
    double m_leftSecond = 0;
    double m_rightSecond = 0;
};

} // namespace interp
