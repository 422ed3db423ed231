#pragma once

#include "entities/KEntity.h"

#include <QList>
#include <QPointF>
#include <QString>

// The entity an interactive drawing step describes. pts is the list the main
// view collects: for "drawLine", "drawRect" and "drawRunway" [a, flag, b];
// "drawCircle" [centre, flag, point on the circle]; "drawArc" [centre, flag,
// start, end direction]; "drawEllipse" [centre, flag, x-axis point, y-axis
// point]; "drawPoint" [point]; "drawPolyline" pairs of (flag, vertex) whose
// last pair is the rubber band. A flag's x above 0.5 means clockwise (for a
// polyline it is the bulge of the segment that starts at the vertex).
// Null for an unknown operation, a list shorter than its layout, a polyline
// of four points or fewer, and an ellipse without a finite axis ratio.
KEntityHandle drawnEntity(const QString &operation, const QList<QPointF> &pts);
