#pragma once

#include <QPointF>
#include <vector>

// A point contour of the scan-line hatch generator: the boundaries it fills
// (closed) and the hatch lines it returns (open, two points each).
class HatchContour
{
public:
    std::vector<QPointF> points;
    bool closed = false;

    // Appends (x, y) unless it repeats the last point within 1e-7 on both
    // axes, so sampled outlines carry no zero-length edges into the scan.
    void addPoint(double x, double y);
    void addPoint(const QPointF &p) { addPoint(p.x(), p.y()); }

    int size() const { return int(points.size()); }
    bool isEmpty() const { return points.empty(); }
};
