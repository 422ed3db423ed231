#pragma once

// The cut path's points on their way to the card's 1 ms point stream: arcs as
// chords balanced about the curve.

#include <QPolygonF>

// The arc (radius r, start angle a0, signed sweep, radians) as a polyline that
// keeps within tolerance / 2 of the curve on either side: inner vertices just
// outside it, chords dipping as far inside, and straight ends along the
// tangent so that what joins the arc tangentially stays tangent.
QPolygonF balancedArcPolygon(double cx, double cy, double r, double a0, double sweep, double tolerance);

