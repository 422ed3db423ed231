#pragma once

// Internals shared by the B-spline kernel's sources; not for callers.

#include "geometry/BSpline.h"

#include <cmath>
#include <cstdint>

struct BSplineBlock
{
    uint64_t degree;
    uint64_t dimension;
    uint64_t numControlPoints;
    uint64_t numKnots;

    double *controlPoints() { return reinterpret_cast<double *>(this + 1); }
    const double *controlPoints() const { return reinterpret_cast<const double *>(this + 1); }
    double *knots() { return controlPoints() + numControlPoints * dimension; }
    const double *knots() const { return controlPoints() + numControlPoints * dimension; }
    size_t lenControlPoints() const { return size_t(numControlPoints * dimension); }
    size_t order() const { return size_t(degree) + 1; }
    double domainMin() const { return knots()[degree]; }
    double domainMax() const { return knots()[numKnots - degree - 1]; }
};

struct DeBoorNetBlock
{
    double u;
    uint64_t k;
    uint64_t s;
    uint64_t h;
    uint64_t dimension;
    uint64_t numPoints;
    uint64_t capacity; // points the block has room for

    double *points() { return reinterpret_cast<double *>(this + 1); }
    const double *points() const { return reinterpret_cast<const double *>(this + 1); }
    size_t numResults() const { return numPoints == 2 ? 2 : 1; }
    const double *result() const
    {
        return numPoints == 2 ? points() : points() + (numPoints - 1) * dimension;
    }
};

namespace bspline_detail {

constexpr size_t maxKnots = 10000;

inline bool knotsEqual(double a, double b)
{
    return std::fabs(a - b) < bsplineKnotEpsilon;
}

// Sets the status (when given) and returns the code; the message is printf
// formatted in the C locale and cut at the buffer.
int report(BSplineStatus *status, int code, const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;
int success(BSplineStatus *status);
// Code -15 for an operation given no record at all.
int emptySpline(BSplineStatus *status);

// Checks -2, -7 and -3 in that order, then allocates an uninitialised block
// (-1). The knots are left for the caller to fill.
int allocate(size_t numControlPoints, size_t dimension, size_t degree, BSpline *out,
             BSplineStatus *status);
// Fills the knots of a block for a layout; -7 for a `beziers` layout whose knot
// count is not a multiple of the order.
int setupKnots(BSplineBlock *block, BSplineKnotLayout layout, BSplineStatus *status);
// -5 / -6 when the vector cannot be a knot vector of this degree.
int validateKnots(const double *knots, size_t numKnots, size_t order, BSplineStatus *status);
// Replaces the block of `out` by that of `result` (releasing the old one).
void assign(BSpline *out, BSpline *result);

// An empty net with room for `points` points of `dimension` values (-1).
int allocateNet(size_t points, size_t dimension, DeBoorNet *out, BSplineStatus *status);
int evalInto(const BSplineBlock *block, double u, DeBoorNet *net, BSplineStatus *status);
// Inserts the net's parameter n times; the net must come from evaluating `block`.
int insertKnotWithNet(const BSplineBlock *block, const DeBoorNetBlock *net, size_t n, BSpline *out,
                      BSplineStatus *status);
// Splits at u so that u gets full multiplicity; k is the index of its last copy.
int splitAt(const BSplineBlock *block, double u, BSpline *out, size_t *k, BSplineStatus *status);
// A copy with |delta| more (delta > 0) or fewer control points and knots,
// keeping the leading (atBack) or trailing ones.
int resize(const BSplineBlock *block, long long delta, bool atBack, BSpline *out,
           BSplineStatus *status);
int uniformCubicToBeziers(const double *deBoorPoints, size_t numPoints, size_t dimension,
                          BSpline *out, BSplineStatus *status);
int solveTridiagonal(const double *a, const double *b, const double *c, double *d,
                     size_t dimension, size_t count, BSplineStatus *status);
double pointDistance(const double *a, const double *b, size_t dimension);
// A malloc'ed copy of count values into *to (when to is given); -1 on failure.
int copyArray(const double *from, size_t count, double **to, BSplineStatus *status);
// Overflow-checked product; false when a × b does not fit.
bool multiply(size_t a, size_t b, size_t *result);

} // namespace bspline_detail
