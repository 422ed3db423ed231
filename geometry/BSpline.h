#pragma once

// B-spline kernel: free functions over a plain B-spline record. Every
// operation reports through a numeric code (BSplineError, 0 on success) and an
// optional status record given last; none throws. Records produced by the
// kernel belong to the caller, who releases them with bsplineFree; arrays
// handed out are malloc'ed and released with std::free.
//
// A record is one block: degree, dimension, number of control points n and of
// knots (n + degree + 1, at most 10000), then the control points point-major
// and the non-decreasing knots. The domain is [knots[d], knots[numKnots-d-1]].
// An operation that takes an input and an output record may be given the same
// record for both; on failure an output record is left empty, unless it is
// the input itself, which then stays as it was.

#include "geometry/BSplineStatus.h"
#include "geometry/DeBoorNet.h"

#include <cstddef>

struct BSplineBlock;

struct BSpline
{
    BSplineBlock *pImpl = nullptr;
};

enum class BSplineKnotLayout : int {
    uniform = 0, // evenly spaced from 0 to 1
    clamped = 1, // order knots 0 and order knots 1 at the ends, the inner ones evenly spaced
    beziers = 2, // groups of order equal knots, evenly spaced from 0 to 1
};

// Two knot values are equal when they differ by less than this (1e-4 in single precision).
extern const double bsplineKnotEpsilon;

BSpline bsplineInit();
void bsplineFree(BSpline *spline);
int bsplineCopy(const BSpline *source, BSpline *out, BSplineStatus *status);
void bsplineMove(BSpline *source, BSpline *out);

int bsplineNew(size_t numControlPoints, size_t dimension, size_t degree, BSplineKnotLayout layout,
               BSpline *out, BSplineStatus *status);
// Reads numKnots values; on failure the knots stay as they were.
int bsplineSetKnots(BSpline *spline, const double *knots, BSplineStatus *status);
// Reads n × dimension values.
int bsplineSetControlPoints(BSpline *spline, const double *controlPoints, BSplineStatus *status);
int bsplineControlPoints(const BSpline *spline, double **controlPoints, BSplineStatus *status);
int bsplineKnots(const BSpline *spline, double **knots, BSplineStatus *status);

// A net sized for any parameter of this spline.
int deBoorNetAlloc(const BSpline *spline, DeBoorNet *out, BSplineStatus *status);
int bsplineEval(const BSpline *spline, double u, DeBoorNet *out, BSplineStatus *status);
// Evaluates into `net`, which is (re)allocated when it is too small for this spline.
int bsplineEvalInto(const BSpline *spline, double u, DeBoorNet *net, BSplineStatus *status);

// The same curve as a chain of Bezier pieces: every inner knot at full
// multiplicity, each run of order control points one piece.
int bsplineToBeziers(const BSpline *spline, BSpline *out, BSplineStatus *status);
// Uniform cubic spline with natural ends through all points, as Bezier pieces.
int bsplineInterpolateCubic(const double *points, size_t numPoints, size_t dimension, BSpline *out,
                            BSplineStatus *status);

// Plain accessors (0 or null for an empty record).
size_t bsplineDegree(const BSpline *spline);
size_t bsplineOrder(const BSpline *spline);
size_t bsplineDimension(const BSpline *spline);
size_t bsplineNumControlPoints(const BSpline *spline);
size_t bsplineNumKnots(const BSpline *spline);
size_t bsplineLenControlPoints(const BSpline *spline); // n × dimension
size_t bsplineSizeControlPoints(const BSpline *spline); // bytes
size_t bsplineSizeKnots(const BSpline *spline);         // bytes
size_t bsplineSize(const BSpline *spline);              // bytes of the whole block
double *bsplineControlPointsPtr(BSpline *spline);
const double *bsplineControlPointsPtr(const BSpline *spline);
double *bsplineKnotsPtr(BSpline *spline);
const double *bsplineKnotsPtr(const BSpline *spline);
void bsplineDomain(const BSpline *spline, double *min, double *max);
