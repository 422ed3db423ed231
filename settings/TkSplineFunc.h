#pragma once

#include "settings/AbstractCurseFunc.h"
#include "settings/CubicSpline.h"

#include <memory>

// Natural cubic spline through the control points of a curve, nearly flat at
// both ends (each end point is doubled 1e-5 to its right), whose value on a
// segment is held between the segment's left and right y.
class TkSplineFunc : public CurseFunc
{
public:
    void setControlPoints(const CurvePoints &points) override;
    void samplePoints(int count, double from, double to, CurvePoints &out) override;
    double valueAt(double x) override;

    // Segment of points in which x lies: -1 for fewer than two points, 0 left of
    // the first, the last index at or right of the last point.
    static int findSegment(const CurvePoints &points, double x);

    const CurvePoints &controls() const { return m_controls; }
    std::shared_ptr<const CubicSpline> spline() const { return m_spline; }

private:
    double bounded(double v, int segment) const;

    std::shared_ptr<CubicSpline> m_spline;
    CurvePoints m_controls;
};
