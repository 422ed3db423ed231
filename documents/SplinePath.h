#pragma once

// Splines read from drawings as painter paths, through the B-spline kernel.
// Shared by the DXF and DWG importers.

#include "geometry/BSpline.h"

#include <QPainterPath>

#include <cstddef>

// The kernel's knot layout that a drawing's knot vector asks for (exact
// comparisons): clamped when the first and the last degree + 1 knots are each
// equal, Bezier pieces when clamped, the count is a multiple of degree + 1 and
// the knots degree + 1 to 2 × degree + 1 are equal; uniform otherwise and for
// a degree below 1.
BSplineKnotLayout splineKnotLayout(const double *knots, size_t count, int degree);

// The path through a chain of Bezier pieces of the degree, given as the
// kernel's Bezier form hands them out (degree + 1 points per piece, each piece
// starting where the one before ended; x, y pairs). Degrees 1 to 3 give
// straight, quadratic and cubic segments; from degree 4 on each piece is
// flattened into straight segments that stay within tolerance of it. Below
// degree 1 the path holds only its first point.
QPainterPath bezierChainPath(const double *points, size_t numPoints, int degree, double tolerance);

// The path of a spline given by its control points (x, y pairs) and knots.
// Returns 0 and the path, or a negative kernel code and an empty path when the
// spline cannot be taken as it is: -3 for a degree below 1 or not below the
// number of control points, -7 for a knot count other than control points +
// degree + 1, -14 for a value that is not finite. Knots that the kernel refuses
// (decreasing, or repeated more than degree + 1 times) leave the knots it
// generated for the layout.
int splinePathFromControlPoints(int degree, const double *knots, size_t numKnots, const double *points,
                                size_t numPoints, double tolerance, QPainterPath *path);

// The path of a kernel spline's Bezier form, built for the given degree.
int splinePathFromBSpline(const BSpline *spline, int degree, double tolerance, QPainterPath *path);

// The path of the cubic spline through fit points (x, y pairs), as the drawing
// program interpolates a spline given by fit points only. 0 and the path, or
// the kernel's code and an empty path; -14 for a point that is not finite.
int splinePathFromFitPoints(const double *points, size_t numPoints, double tolerance, QPainterPath *path);
