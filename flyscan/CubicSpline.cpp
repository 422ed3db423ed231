#include "flyscan/CubicSpline.h"

namespace NS_ORV_OFS2 {

CubicSpline::CubicSpline(const std::vector<double> &x, const std::vector<double> &y, int kind)
{
    SetPoints(x, y, kind);
}

void CubicSpline::SetPoints(const std::vector<double> &x, const std::vector<double> &y, int kind)
{
    // Anything but the linear kind is the cubic one.
    m_spline.setPoints(x, y, kind == Linear ? interp::CubicSpline::Linear : interp::CubicSpline::Cubic);
}

} // namespace NS_ORV_OFS2
