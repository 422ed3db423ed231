#pragma once

#include <QPainterPath>
#include <QPointF>
#include <vector>

// Smoothing of sampled outlines into straight and cubic Bezier segments:
// the outline is thinned, split at its corners and every run between corners
// is fitted separately, so corners stay sharp.

// Whether b, between a and c, is a corner: a turn above 0.5 rad, or a circle
// through the three points whose arc over either chord bulges more than 0.1.
bool isCorner(const QPointF &a, const QPointF &b, const QPointF &c);

// The points thinned by Douglas-Peucker at 0.001 and cut into runs at the
// corners; consecutive runs share the corner point.
std::vector<std::vector<QPointF>> splitAtCorners(const std::vector<QPointF> &points);

// The path of the fitted outline: moveTo the first point, then per run a
// lineTo (two-point runs) or the cubics fitting the run densified to the
// tolerance. An empty outline gives an empty path.
QPainterPath fitOutlinePath(const std::vector<QPointF> &points, double tolerance);
