#pragma once

#include "geometry/Bezier.h"

#include <utility>
#include <vector>

// A chain of cubic Bezier pieces and the least-squares fit that builds it
// from a run of points within a squared distance tolerance. Only
// PiecewiseBezierCurve<2> is instantiated.
//
// Use: construct, point fitPoints at the run, fitRange(0, n - 1, ...),
// update(), read pieces. fitPoints must outlive the fitting.
template <int Dim>
class PiecewiseBezierCurve : public Curve<3, Dim>
{
public:
    using Point = typename Curve<3, Dim>::Point;
    using Piece = Bezier<3, Dim>;

    std::vector<Piece> pieces;
    // Per piece: cumulative length up to and including it over the total.
    std::vector<double> breakpoints;
    const std::vector<Point> *fitPoints = nullptr;

    PiecewiseBezierCurve() = default;

    void update() override;
    // Nothing is written with no pieces or t > 1; derivatives are with
    // respect to the selected piece's own parameter.
    bool evaluate(double t, int order, Point &out) const override;

    // Appends the pieces fitting fitPoints[first..last]. The start tangent
    // points from the first point into the curve, the end tangent from the
    // last point back into it; unit vectors or zero.
    void fitRange(int first, int last, const Point &startTangent, const Point &endTangent,
                  double squaredTolerance);

    // Chord-length parameters of fitPoints[first..last], from 0 to 1.
    std::vector<double> chordParameters(int first, int last) const;
    // The piece from fitPoints[first] to fitPoints[last] with inner control
    // points along the tangents, by least squares at the parameters.
    Piece buildPiece(int first, int last, const std::vector<double> &parameters, const Point &startTangent,
                     const Point &endTangent) const;
    // Largest squared distance of an interior point from the piece at its
    // parameter, and the index of the first point with it.
    std::pair<double, int> maxDeviation(int first, int last, const Piece &piece,
                                        const std::vector<double> &parameters) const;

private:
    bool fitOnce(int first, int last, const Point &startTangent, const Point &endTangent, double squaredTolerance,
                 int &split);
};
