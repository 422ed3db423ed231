#pragma once

// Intersections of lines, circles and polyline segments (line or arc).

#include "geometry/BulgePolyline.h"

struct LineLineResult
{
    enum Kind { NoCrossing, Crossing, Collinear, CrossingOutside };
    Kind kind = NoCrossing;
    double s = 0.0; // on the first segment; for Collinear the range start along the second
    double t = 0.0; // on the second segment; for Collinear the range end along the second
    PointD point;
};

struct LineCircleResult
{
    int count = 0;
    double t0 = 0.0;
    double t1 = 0.0;
};

struct CircleCircleResult
{
    int count = 0; // 3: the same circle
    PointD point1;
    PointD point2;
};

struct SegmentIntersection
{
    enum Kind { None, Single, Double, LineOverlap, ArcOverlap };
    Kind kind = None;
    PointD point1;
    PointD point2;
};

LineLineResult intersectLines(const PointD &p0, const PointD &p1, const PointD &q0, const PointD &q1);
LineCircleResult intersectLineCircle(const PointD &p0, const PointD &p1, double radius, const PointD &centre);
CircleCircleResult intersectCircles(double r1, const PointD &c1, double r2, const PointD &c2);
SegmentIntersection intersectSegments(const BulgeVertex &a, const BulgeVertex &b,
                                      const BulgeVertex &c, const BulgeVertex &d);
