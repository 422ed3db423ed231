#pragma once

// The planner's one-dimensional spline y(t): piecewise linear or natural
// cubic, continued in a straight line beyond the end knots. The numerics are
// the interpolation core's; this class gives them the library's names.

#include "interpolation/core/CubicSpline.h"

#include <cstddef>
#include <vector>

namespace NS_ORV_OFS2 {

class CubicSpline
{
public:
    enum { Linear = 10, Cubic = 30 };

    CubicSpline() = default;
    CubicSpline(const std::vector<double> &x, const std::vector<double> &y, int kind = Cubic);

    // Knots strictly increasing; fewer than two give a constant.
    void SetPoints(const std::vector<double> &x, const std::vector<double> &y, int kind = Cubic);
    double Evaluate(double t) const { return m_spline.evaluate(t); }
    // Number of knots not greater than t, minus one, at least 0.
    size_t FindInterval(double t) const { return m_spline.findInterval(t); }
    int Kind() const { return int(m_spline.kind()); }

    const std::vector<double> &X() const { return m_spline.knots(); }
    const std::vector<double> &Y() const { return m_spline.values(); }
    const std::vector<double> &B() const { return m_spline.b(); }
    const std::vector<double> &C() const { return m_spline.c(); }
    const std::vector<double> &D() const { return m_spline.d(); }

private:
    interp::CubicSpline m_spline;
};

} // namespace NS_ORV_OFS2
