#pragma once

#include <vector>

// Natural cubic spline (second derivative 0 at both ends) through knots with
// strictly increasing x. Between knot i and i+1 the value is
// y_i + b_i h + c_i h^2 + d_i h^3 with h = x - x_i; beyond the ends the end
// pieces continue as parabolas.
class CubicSpline
{
public:
    CubicSpline() = default;

    // x and y of equal length; fewer than two knots leave a spline that
    // answers the one knot's y (or 0 without knots).
    void setPoints(const std::vector<double> &x, const std::vector<double> &y);
    double evaluate(double x) const;

    const std::vector<double> &b() const { return m_b; }
    const std::vector<double> &c() const { return m_c; }
    const std::vector<double> &d() const { return m_d; }

private:
    std::vector<double> m_x, m_y, m_b, m_c, m_d;
    double m_c0 = 0.0;
};
