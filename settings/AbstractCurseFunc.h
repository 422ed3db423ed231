#pragma once

#include <QList>
#include <QPointF>

#include <memory>

// A curve function over the control points of one power or frequency curve:
// given the points, it evaluates and samples the curve between them.
template <class Points>
class AbstractCurseFunc
{
public:
    virtual ~AbstractCurseFunc() = default;
    virtual void setControlPoints(const Points &points) = 0;
    // Appends the sampled curve from the first to the last control point to out.
    virtual void samplePoints(int count, double from, double to, Points &out) = 0;
    virtual double valueAt(double x) = 0;
};

using CurvePoints = QList<QPointF>;
using CurseFunc = AbstractCurseFunc<CurvePoints>;
using CurseFuncPtr = std::shared_ptr<CurseFunc>;
