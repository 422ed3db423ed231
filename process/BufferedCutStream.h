#pragma once

// The cut path's points on their way to the card's 1 ms point stream: arcs as
// chords balanced about the curve, and the sampled stream cut at the exact
// points where the laser switches.

#include <QPolygonF>

#include <array>
#include <vector>

using BufferedRuns = std::vector<std::vector<std::array<double, 2>>>;

// The arc (radius r, start angle a0, signed sweep, radians) as a polyline that
// keeps within tolerance / 2 of the curve on either side: inner vertices just
// outside it, chords dipping as far inside, and straight ends along the
// tangent so that what joins the arc tangentially stays tangent.
QPolygonF balancedArcPolygon(double cx, double cy, double r, double a0, double sweep, double tolerance);

// The interpolator's samples of the runs, re-cut so that each run ends on a
// point of the stream nearest to its own last point: the laser switch lands
// there instead of on the nearest sample. Left as they are when the runs and
// the samples do not pair up.
BufferedRuns splitAtRunEnds(const BufferedRuns &runs, const BufferedRuns &sampled);
