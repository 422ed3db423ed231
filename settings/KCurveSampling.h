#pragma once

#include "settings/AbstractCurseFunc.h"

#include <QList>
#include <QPointF>
#include <QPolygonF>

// Power and frequency curves over the normalised speed axis, read and drawn
// from their control points (increasing x) and curve type: 0 steps, 1 straight
// lines, 2 and up the curve function (a spline through the points).

// The curve's value at x; -1 where the curve has none (fewer than two points,
// x outside the points, a type below 0).
double curveValueAt(double x, const QList<QPointF> &points, CurseFuncPtr func, int showType);

// The curve as a polygon for drawing, from x = 0 to x = 1 with flat ends;
// count is the number of spline samples. Empty with fewer than two points.
QPolygonF sampleCurve(int count, const QList<QPointF> &points, CurseFuncPtr func, int showType);
