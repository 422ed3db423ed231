#pragma once

// The platform path of the split mode: a centripetal Catmull-Rom curve (open,
// alpha 0.5) through the path points. Knot parameter 0 is the first point;
// each further point adds the square root of its distance to the one before.

#include "flyscan/TSplitPlan.h"

#include <boost/math/interpolators/catmull_rom.hpp>

#include <array>
#include <cstddef>
#include <vector>

namespace NS_ORV_OFS2 {

class CSplitCurve
{
public:
    // Throws std::domain_error when the curve refuses the points: fewer than
    // four, equal first and last point, or two consecutive points too close.
    explicit CSplitCurve(const std::vector<TSplitPoint> &points);

    size_t PointCount() const { return m_nPoints; }
    double ParameterAt(size_t index) const;
    double MaxParameter() const;

    // The point at parameter s. A parameter a rounding step beyond either end
    // is taken at that end; one that is not a finite number gives a point of
    // NaNs, which the plan's check refuses.
    TSplitPoint At(double s) const;

private:
    using Point = std::array<double, 2>;
    static std::vector<Point> toPoints(const std::vector<TSplitPoint> &points);

    size_t m_nPoints = 0;
    boost::math::catmull_rom<Point> m_curve;
};

} // namespace NS_ORV_OFS2
