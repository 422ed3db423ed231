#pragma once

// The further operations of the B-spline kernel: evaluation of many
// parameters, bisection, derivatives, knot insertion and splitting, tension,
// Catmull-Rom interpolation and the single-value setters and accessors. Same
// conventions as geometry/BSpline.h.

#include "geometry/BSpline.h"

// The result of each parameter (the left one at a two-result parameter), count × dimension values.
int bsplineEvalAll(const BSpline *spline, const double *us, size_t count, double **points,
                   BSplineStatus *status);
// count parameters evenly over the domain, both ends exact; count 0 takes (n − degree) × 30.
int bsplineSample(const BSpline *spline, size_t count, double **points, size_t *actualCount,
                  BSplineStatus *status);
// Bisection on one coordinate of the curve until it lies within epsilon of value.
int bsplineBisect(const BSpline *spline, double value, double epsilon, bool strict, size_t index,
                  bool ascending, size_t maxIterations, DeBoorNet *out, BSplineStatus *status);
// Derivative spline; full-multiplicity inner knots whose two control points lie
// farther apart than epsilon fail, a negative epsilon merges them all.
int bsplineDerive(const BSpline *spline, size_t count, double epsilon, BSpline *out,
                  BSplineStatus *status);
int bsplineIsClosed(const BSpline *spline, double epsilon, int *closed, BSplineStatus *status);
int bsplineInsertKnot(const BSpline *spline, double u, size_t count, BSpline *out, size_t *k,
                      BSplineStatus *status);
int bsplineSplit(const BSpline *spline, double u, BSpline *out, size_t *k, BSplineStatus *status);
int bsplineTension(const BSpline *spline, double beta, BSpline *out, BSplineStatus *status);
int bsplineInterpolateCatmullRom(const double *points, size_t count, size_t dimension, double alpha,
                                 const double *first, const double *last, double epsilon,
                                 BSpline *out, BSplineStatus *status);

int bsplineSetKnotAt(BSpline *spline, size_t index, double knot, BSplineStatus *status);
int bsplineSetControlPointAt(BSpline *spline, size_t index, const double *point,
                             BSplineStatus *status);
// The shape setters keep the record whole: a changed number of knots gets a
// fresh vector (clamped when the old one was clamped, else uniform) and a
// changed dimension regroups the control point values into points. Pointers
// into the record are invalid afterwards.
int bsplineSetDegree(BSpline *spline, size_t degree, BSplineStatus *status);
int bsplineSetOrder(BSpline *spline, size_t order, BSplineStatus *status);
int bsplineSetDimension(BSpline *spline, size_t dimension, BSplineStatus *status);
int bsplineKnotAt(const BSpline *spline, size_t index, double *knot, BSplineStatus *status);
int bsplineControlPointAt(const BSpline *spline, size_t index, double **point,
                          BSplineStatus *status);
int bsplineControlPointPtr(BSpline *spline, size_t index, double **point, BSplineStatus *status);

// Counted forms behind the argument-list constructor and knot setter: the
// number of values must be n × dimension (knots: numKnots), else -10 (-7).
int bsplineNewWithControlPointArray(size_t numControlPoints, size_t dimension, size_t degree,
                                    BSplineKnotLayout layout, BSpline *out, BSplineStatus *status,
                                    const double *values, size_t count);
int bsplineSetKnotArray(BSpline *spline, const double *knots, size_t count, BSplineStatus *status);

// bsplineNew, then the n × dimension control point values given as further arguments.
template <typename... Values>
int bsplineNewWithControlPoints(size_t numControlPoints, size_t dimension, size_t degree,
                                BSplineKnotLayout layout, BSpline *out, BSplineStatus *status,
                                Values... values)
{
    const double array[sizeof...(Values) + 1] = {static_cast<double>(values)..., 0.0};
    return bsplineNewWithControlPointArray(numControlPoints, dimension, degree, layout, out, status,
                                           array, sizeof...(Values));
}

// bsplineSetKnots with the numKnots knot values given as further arguments.
template <typename... Values>
int bsplineSetKnotsList(BSpline *spline, BSplineStatus *status, Values... values)
{
    const double array[sizeof...(Values) + 1] = {static_cast<double>(values)..., 0.0};
    return bsplineSetKnotArray(spline, array, sizeof...(Values), status);
}
