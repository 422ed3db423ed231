#include "interpolation/core/PathGeometry.h"

#include "interpolation/core/CubicSpline.h"

#include <cmath>

namespace interp {

double curvature(const CubicSpline &x, const CubicSpline &y, double s)
{
    const double x1 = x.derivative(1, s);
    const double y1 = y.derivative(1, s);
    const double x2 = x.derivative(2, s);
    const double y2 = y.derivative(2, s);
    const double speedSquared = x1 * x1 + y1 * y1;
    return std::fabs(x1 * y2 - y1 * x2) / std::pow(speedSquared, 1.5);
}

double turningAngle(const Point &a, const Point &b, const Point &c)
{
    const double ux = b[0] - a[0], uy = b[1] - a[1];
    const double vx = c[0] - b[0], vy = c[1] - b[1];
    const double dot = ux * vx + uy * vy;
    double cosine = std::fabs(dot) / (std::hypot(ux, uy) * std::hypot(vx, vy));
    // Rounding can push a straight or reversing pair just above 1; acos would
    // give NaN and hide a reversal.
    if (cosine > 1.0)
        cosine = 1.0;
    const double angle = std::acos(cosine);
    return dot < 0 ? M_PI - angle : angle;
}

} // namespace interp
