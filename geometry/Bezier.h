#pragma once

#include "geometry/Curve.h"

#include <vector>

// One Bezier piece of the given degree; only Bezier<3, 2> is instantiated.
// The forward-difference table makes a derivative of any order one
// de Casteljau reduction.
template <int Degree, int Dim>
class Bezier : public Curve<Degree, Dim>
{
public:
    using Point = typename Curve<Degree, Dim>::Point;

    // differences[0] holds the control points P0..P3, level k the 4 - k
    // forward differences of level k - 1.
    Point differences[Degree + 1][Degree + 1];
    int derivativeFactors[Degree + 1];

    Bezier();
    // The first Degree + 1 points (fewer when the list is shorter; the rest
    // stay at the origin) become the control points; update() runs.
    explicit Bezier(const std::vector<Point> &points);
    Bezier(const Point &p0, const Point &p1, const Point &p2, const Point &p3);

    void update() override;
    bool evaluate(double t, int order, Point &out) const override;

    const Point &controlPoint(int i) const { return differences[0][i]; }
    void buildDifferences();
};
