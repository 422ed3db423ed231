/*
 * Builds point contours for the hatch scan, comparing each new point only with the last one kept.
 */
#include "entities/HatchContour.h"

#include <cmath>

void HatchContour::addPoint(double x, double y)
{
    if (!points.empty()) {
        const QPointF &last = points.back();
        if (std::fabs(x - last.x()) < 1e-7 && std::fabs(y - last.y()) < 1e-7)
            return;
    }
    points.emplace_back(x, y);
}
