/*
 * Creates, evaluates, splits and interpolates B-splines held as single malloc'ed blocks that a
 * BSpline record owns through pImpl. The public functions check for missing records and hand the
 * work to the helpers in bspline_detail, which build each result in a separate record and pass it
 * on by moving the block pointer. Evaluation fills a triangular de Boor net, and knot insertion
 * reads its new control points from the edges of that net, so the net must come from the same
 * spline. Conversion to Bezier pieces repeats this pair at one knot after another, while
 * interpolation solves a tridiagonal system and writes the pieces directly. Failures travel
 * upwards as a return code, with a formatted message in the status record if one was given.
 */
#include "geometry/BSpline.h"

#include "geometry/BSplineInternal.h"

#include "common/CLocaleFormat.h"

#include <algorithm>
#include <cstdarg>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

using namespace bspline_detail;

// The tolerance is a float constant widened to double; its exact value shows in results.
const double bsplineKnotEpsilon = double(1e-4f);

namespace bspline_detail {

// Returns the code it was given, so a caller can fail with a single return statement. Without a
// status record the message is not even formatted.
int report(BSplineStatus *status, int code, const char *format, ...)
{
    if (status) {
        va_list args;
        va_start(args, format);
        const std::string text = vformatC(format, args);
        va_end(args);
        status->code = code;
        // A longer message is cut to leave room for the terminating zero.
        const size_t n = std::min(text.size(), sizeof status->message - 1);
        std::memcpy(status->message, text.data(), n);
        status->message[n] = '\0';
    }
    return code;
}

// Also clears the message, so a status record reused after a failure does not keep its old text.
int success(BSplineStatus *status)
{
    if (status) {
        status->code = BSplineError::Success;
        status->message[0] = '\0';
    }
    return BSplineError::Success;
}

// Shared answer of the public functions for a missing record, an empty one or a missing input
// array.
int emptySpline(BSplineStatus *status)
{
    return report(status, BSplineError::PointCount, "num(points) == 0");
}

// Tests by division before multiplying, because a wrapped product could no longer be recognised.
// The test for zero keeps the division defined; on false the result is not written.
bool multiply(size_t a, size_t b, size_t *result)
{
    if (a != 0 && b > SIZE_MAX / a)
        return false;
    *result = a * b;
    return true;
}

// Gives the caller a malloc'ed copy to release. A null target means the caller does not want the
// values and counts as success.
int copyArray(const double *from, size_t count, double **to, BSplineStatus *status)
{
    if (!to)
        return success(status);
    *to = nullptr;
    // One byte is requested for an empty array, because malloc(0) may return null and would then
    // look like a lack of memory.
    auto *values = static_cast<double *>(std::malloc(count ? count * sizeof(double) : 1));
    if (!values)
        return report(status, BSplineError::OutOfMemory, "out of memory");
    if (count)
        std::memcpy(values, from, count * sizeof(double));
    *to = values;
    return success(status);
}

// Euclidean distance over the given number of coordinates; zero coordinates give 0.
double pointDistance(const double *a, const double *b, size_t dimension)
{
    double sum = 0.0;
    for (size_t i = 0; i < dimension; ++i) {
        const double d = a[i] - b[i];
        sum += d * d;
    }
    return std::sqrt(sum);
}

// Moves the block from result to out and leaves result empty, so it can serve as the target of the
// next operation. A block both records already share is not freed.
void assign(BSpline *out, BSpline *result)
{
    if (out->pImpl != result->pImpl)
        std::free(out->pImpl);
    out->pImpl = result->pImpl;
    result->pImpl = nullptr;
}

// Sets up the header fields only; control points and knots stay uninitialised until the caller
// fills them. The old pointer in out is overwritten and not freed, so out must not own a block on
// entry.
int allocate(size_t numControlPoints, size_t dimension, size_t degree, BSpline *out,
             BSplineStatus *status)
{
    out->pImpl = nullptr;
    if (dimension == 0)
        return report(status, BSplineError::DimensionZero, "unsupported dimension: 0");
    // Each count is compared with the limit first, so the sum below cannot wrap. With 7 control
    // points of degree 3 it gives 11 knots.
    const bool huge = numControlPoints > maxKnots || degree > maxKnots;
    const size_t numKnots = huge ? SIZE_MAX : numControlPoints + degree + 1;
    if (numKnots > maxKnots) {
        return report(status, BSplineError::KnotCount, "unsupported number of knots: %lu > %i",
                      (unsigned long)numKnots, int(maxKnots));
    }
    // A curve needs at least degree + 1 control points. This also guarantees at least 2 * (degree
    // + 1) knots, which the divisors in setupKnots and the end groups of a clamped vector rely on.
    if (degree >= numControlPoints) {
        return report(status, BSplineError::DegreeTooHigh,
                      "degree (%lu) >= num(control_points) (%lu)", (unsigned long)degree,
                      (unsigned long)numControlPoints);
    }
    // Each step of the size computation is checked for wrapping: the product, the added knots, the
    // conversion to bytes and the added header.
    size_t values = 0;
    size_t bytes = 0;
    if (!multiply(numControlPoints, dimension, &values) || values > SIZE_MAX - numKnots
        || !multiply(values + numKnots, sizeof(double), &bytes)
        || bytes > SIZE_MAX - sizeof(BSplineBlock)) {
        return report(status, BSplineError::OutOfMemory, "out of memory");
    }
    auto *block = static_cast<BSplineBlock *>(std::malloc(sizeof(BSplineBlock) + bytes));
    if (!block)
        return report(status, BSplineError::OutOfMemory, "out of memory");
    block->degree = degree;
    block->dimension = dimension;
    block->numControlPoints = numControlPoints;
    block->numKnots = numKnots;
    out->pImpl = block;
    return success(status);
}

// Fills the knots of a block whose counts are already set. Only the beziers layout can fail, as it
// needs a knot count divisible by the order.
int setupKnots(BSplineBlock *block, BSplineKnotLayout layout, BSplineStatus *status)
{
    const size_t numKnots = size_t(block->numKnots);
    const size_t degree = size_t(block->degree);
    const size_t order = degree + 1;
    double *knots = block->knots();
    // The step is a float reciprocal, multiplied in double precision.
    auto step = [](size_t m) { return double(1.0f / float(m)); };
    switch (layout) {
    case BSplineKnotLayout::clamped: {
        // Number of spans between the two end groups. For 11 knots of degree 3, m is 11 - 6 - 1 =
        // 4, the step is 0.25 and the inner knots 4 to 6 become 0.25, 0.5 and 0.75.
        const size_t m = numKnots - 2 * degree - 1;
        const double s = step(m);
        for (size_t i = 0; i < order; ++i) {
            knots[i] = 0.0;
            knots[numKnots - 1 - i] = 1.0;
        }
        for (size_t i = order; i < numKnots - order; ++i)
            knots[i] = double(i - degree) * s;
        break;
    }
    case BSplineKnotLayout::beziers: {
        if (numKnots % order != 0) {
            return report(status, BSplineError::KnotCount, "num(knots) (%lu) %% order (%lu) != 0",
                          (unsigned long)numKnots, (unsigned long)order);
        }
        // Index of the last group, at least 1 because allocate guarantees two full groups. For 12
        // knots of order 4, m is 2 and the groups hold 0, 0.5 and 1.
        const size_t m = numKnots / order - 1;
        const double s = step(m);
        for (size_t g = 0; g <= m; ++g) {
            // The end values are written as constants, since a rounded step times m need not give
            // exactly 1.
            const double value = g == 0 ? 0.0 : g == m ? 1.0 : double(g) * s;
            for (size_t j = 0; j < order; ++j)
                knots[g * order + j] = value;
        }
        break;
    }
    case BSplineKnotLayout::uniform:
    default: { // an unknown layout gets the uniform vector rather than undefined knots
        const size_t m = numKnots - 1;
        const double s = step(m);
        for (size_t i = 0; i < m; ++i)
            knots[i] = double(i) * s;
        // Set directly for the same reason: the rounded step may miss 1.
        knots[m] = 1.0;
        break;
    }
    }
    return success(status);
}

// Compares each knot with its predecessor and writes nothing but the status, so a caller can
// validate first and store afterwards.
int validateKnots(const double *knots, size_t numKnots, size_t order, BSplineStatus *status)
{
    // A knot that is not a finite number has no place in any ordering.
    if (numKnots > 0 && !std::isfinite(knots[0]))
        return report(status, BSplineError::KnotsDecreasing, "decreasing knot vector at index: %lu", 0ul);
    // The run counter restarts at 0, so later runs may hold one knot more than the first.
    size_t mult = 1;
    for (size_t i = 1; i < numKnots; ++i) {
        if (!std::isfinite(knots[i])) {
            return report(status, BSplineError::KnotsDecreasing,
                          "decreasing knot vector at index: %lu", (unsigned long)i);
        }
        // Equality is tested before order, so two neighbours within the tolerance count as one
        // repeated knot, whichever of them is larger.
        if (knotsEqual(knots[i], knots[i - 1])) {
            ++mult;
            if (mult > order) {
                return report(status, BSplineError::MultiplicityTooHigh,
                              "mult(%f) (%lu) > order (%lu)", knots[i], (unsigned long)mult,
                              (unsigned long)order);
            }
        } else if (knots[i - 1] > knots[i]) {
            return report(status, BSplineError::KnotsDecreasing,
                          "decreasing knot vector at index: %lu", (unsigned long)i);
        } else {
            mult = 0;
        }
    }
    return success(status);
}

// Finds the knot span of u and builds the de Boor net there. The result records k, the last index
// of a knot not above u or equal to it within the tolerance, s, how often u occurs as a knot
// (counted up to the order), and h = degree - s, the number of interpolation levels. A net that is
// large enough and has the right dimension is reused.
int evalInto(const BSplineBlock *block, double u, DeBoorNet *net, BSplineStatus *status)
{
    const size_t d = size_t(block->degree);
    const size_t order = d + 1;
    const size_t numKnots = size_t(block->numKnots);
    const size_t n = size_t(block->numControlPoints);
    const size_t dim = size_t(block->dimension);
    const double *knots = block->knots();
    const double *cp = block->controlPoints();

    // The domain leaves out the first and last degree knots, where fewer than order basis
    // functions overlap.
    const double min = knots[d];
    const double max = knots[numKnots - d - 1];
    // The negated comparison is also true for a NaN, which u < min would let through.
    if (!(u >= min) && !knotsEqual(u, min))
        return report(status, BSplineError::ParameterOutsideDomain, "knot (%f) < min(domain) (%f)", u, min);
    if (u > max && !knotsEqual(u, max))
        return report(status, BSplineError::ParameterOutsideDomain, "knot (%f) > max(domain) (%f)", u, max);
    // Within the tolerance below the domain: the domain start, so the span lies inside it.
    if (u < min)
        u = min;

    size_t k = 0;
    // The last knot has no span to its right, so the search below could not return its index.
    if (knotsEqual(u, knots[numKnots - 1])) {
        k = numKnots - 1;
    } else {
        size_t low = 0;
        size_t high = numKnots - 1;
        // Keeps knots[low] <= u < knots[high] on a sorted vector. With knots 0 0 0 0 0.5 1 1 1 1
        // and u = 0.5, low moves to 4, then high to 6 and 5, which leaves k = 4.
        while (high - low > 1) {
            const size_t mid = (low + high) / 2;
            if (knots[mid] <= u)
                low = mid;
            else
                high = mid;
        }
        k = low;
        // The search compares exactly; this step moves on over knots that lie slightly above u but
        // equal it within the tolerance, so that k ends on the last of the run.
        while (k < numKnots - 1 && knotsEqual(u, knots[k + 1]))
            ++k;
    }
    // Counts backwards from k and stops at the order, which is all the cases below distinguish.
    size_t s = 0;
    while (s < order && s <= k && knotsEqual(u, knots[k - s]))
        ++s;
    // Only a knot vector written past the checks can break these; never index outside it.
    if (k < d || (s < order && k - s >= n)) {
        return report(status, BSplineError::ParameterOutsideDomain, "knot (%f) > max(domain) (%f)",
                      u, max);
    }

    const size_t h = s > d ? 0 : d - s;
    // A full triangle for degree d holds order * (order + 1) / 2 points, 10 for a cubic. The
    // minimum of 2 covers degree 0, where a knot of full multiplicity yields two points.
    const size_t needed = std::max<size_t>(2, order * (order + 1) / 2);
    if (!net->pImpl || net->pImpl->dimension != dim || net->pImpl->capacity < needed) {
        const int rc = allocateNet(needed, dim, net, status);
        if (rc != BSplineError::Success)
            return rc;
    }
    DeBoorNetBlock *out = net->pImpl;
    // Snaps u to the stored knot, so the interpolation and a later knot insertion use the same
    // value as the existing knots.
    out->u = knotsEqual(u, knots[k]) ? knots[k] : u;
    out->k = k;
    out->s = s;
    out->h = h;
    out->dimension = dim;
    double *points = out->points();
    const size_t bytes = dim * sizeof(double);

    // At full multiplicity the curve passes through control points and nothing is interpolated. At
    // the start that is the first point, at the last knot the final one.
    if (s == order) {
        if (k == d) {
            out->numPoints = 1;
            std::memcpy(points, cp, bytes);
        } else {
            const size_t j = k - order;
            if (k == numKnots - 1) {
                out->numPoints = 1;
                std::memcpy(points, cp + j * dim, bytes);
            } else {
                // Between two pieces the end of the left one and the start of the right one are
                // both returned, since they may differ. In a cubic with groups at 0, 0.5 and 1, u
                // = 0.5 gives k = 7 and j = 3, hence points 3 and 4.
                out->numPoints = 2;
                std::memcpy(points, cp + j * dim, 2 * bytes);
            }
        }
        return success(status);
    }

    const double uu = out->u;
    // Levels of h + 1, h, ... 1 points are stored one after another, and the last point is the
    // curve point. For a cubic with u on a single knot, h is 2 and there are 3 + 2 + 1 = 6 points.
    out->numPoints = (h + 1) * (h + 2) / 2;
    std::memcpy(points, cp + (k - d) * dim, (h + 1) * bytes);
    size_t previous = 0;    // first point of the previous level
    size_t write = h + 1;   // next point to write
    for (size_t r = 1; r <= h; ++r) {
        for (size_t j = 0; j + r <= h; ++j) {
            const size_t i = k - d + r + j;
            // i is at most k - s and the upper index at least k + 1, so the divisor covers the
            // span holding u and is not zero on a valid vector. With knots 0 0 0 0 0.5 1 1 1 1 and
            // u = 0.25, the first alpha is 0.25 / 0.5 = 0.5.
            const double alpha = (uu - knots[i]) / (knots[i + d - r + 1] - knots[i]);
            const double *left = points + (previous + j) * dim;
            const double *right = left + dim;
            double *target = points + write * dim;
            for (size_t c = 0; c < dim; ++c)
                target[c] = (1.0 - alpha) * left[c] + alpha * right[c];
            ++write;
        }
        // Level r - 1 holds h + 2 - r points, so this moves to the start of level r.
        previous += h + 2 - r;
    }
    return success(status);
}

// Inserts net->u n times without changing the curve. The net must be the evaluation of this very
// block, since its k, s and h index the block's arrays. Each inserted knot adds one control point,
// and at most order - s insertions fit.
int insertKnotWithNet(const BSplineBlock *block, const DeBoorNetBlock *net, size_t n, BSpline *out,
                      BSplineStatus *status)
{
    const size_t d = size_t(block->degree);
    const size_t order = d + 1;
    const size_t dim = size_t(block->dimension);
    const size_t numCp = size_t(block->numControlPoints);
    const size_t numKnots = size_t(block->numKnots);
    if (n == 0) {
        // A temporary record around the block, needed only for the call. BSpline has no
        // destructor, so the block is not released with it.
        const BSpline source{const_cast<BSplineBlock *>(block)};
        return bsplineCopy(&source, out, status);
    }
    const size_t s = size_t(net->s);
    const size_t k = size_t(net->k);
    const size_t h = size_t(net->h);
    if (n > order || s + n > order) { // n first: s + n may wrap
        return report(status, BSplineError::MultiplicityTooHigh,
                      "multiplicity(%f) (%lu) + %lu > order (%lu)", net->u, (unsigned long)s,
                      (unsigned long)n, (unsigned long)order);
    }
    const int rc = allocate(numCp + n, dim, d, out, status);
    if (rc != BSplineError::Success)
        return rc;
    BSplineBlock *result = out->pImpl;
    double *cp = result->controlPoints();
    const double *from = block->controlPoints();
    const double *levels = net->points();
    const size_t bytes = dim * sizeof(double);

    // Points before k - d and after k - s are not affected by the insertion; the latter move up by
    // n. The h + 1 points between them are replaced by h + 1 + n points from the net.
    std::memcpy(cp, from, (k - d) * bytes);
    std::memcpy(cp + (k - s + 1 + n) * dim, from + (k - s + 1) * dim, (numCp - (k - s + 1)) * bytes);
    // Level r of the net starts at point r(h + 1) - r(r - 1) / 2 and holds h + 1 - r points.
    auto level = [&](size_t r) { return levels + (r * (h + 1) - r * (r - 1) / 2) * dim; };
    // The new points run down the left edge of the net, across level n and back up the right edge.
    // For h = 3 and n = 4 they are net points 0, 4, 7, 9 and then 9, 8, 6, 3: the curve point
    // appears twice, ending one piece and starting the next.
    double *target = cp + (k - d) * dim;
    for (size_t r = 0; r < n; ++r, target += dim)
        std::memcpy(target, level(r), bytes);
    // With n = h + 1 there is no level n; the length is then zero and nothing is copied.
    std::memcpy(target, level(n), (h + 1 - n) * bytes);
    target += (h + 1 - n) * dim;
    for (size_t r = n; r-- > 0; target += dim)
        std::memcpy(target, level(r) + (h - r) * dim, bytes);

    double *knots = result->knots();
    const double *oldKnots = block->knots();
    // The new knots go right behind index k, the last knot not above u, which keeps the vector
    // sorted.
    std::memcpy(knots, oldKnots, (k + 1) * sizeof(double));
    for (size_t i = 0; i < n; ++i)
        knots[k + 1 + i] = net->u;
    std::memcpy(knots + k + 1 + n, oldKnots + k + 1, (numKnots - k - 1) * sizeof(double));
    return success(status);
}

// Raises the knot u to full multiplicity, so the curve can be cut there, and sets k to the last
// index of that knot in out. k is written only after a successful evaluation. out must be empty on
// entry, as allocate overwrites its pointer.
int splitAt(const BSplineBlock *block, double u, BSpline *out, size_t *k, BSplineStatus *status)
{
    DeBoorNet net;
    int rc = evalInto(block, u, &net, status);
    if (rc == BSplineError::Success) {
        const DeBoorNetBlock *result = net.pImpl;
        if (result->s == block->order()) {
            const BSpline source{const_cast<BSplineBlock *>(block)};
            rc = bsplineCopy(&source, out, status);
            *k = size_t(result->k);
        } else {
            // The h + 1 insertions bring s up to the order. A single cubic knot at k = 4 has h =
            // 2, so three copies are added and its last index becomes 7.
            rc = insertKnotWithNet(block, result, size_t(result->h) + 1, out, status);
            *k = size_t(result->k + result->h + 1);
        }
    }
    deBoorNetFree(&net);
    return rc;
}

// Builds a copy with delta more or fewer control points, and as many more or fewer knots, since
// the degree stays. The change happens at the end or at the front, and the values on the other
// side are kept.
int resize(const BSplineBlock *block, long long delta, bool atBack, BSpline *out, BSplineStatus *status)
{
    const size_t numCp = size_t(block->numControlPoints);
    const size_t numKnots = size_t(block->numKnots);
    const size_t dim = size_t(block->dimension);
    const size_t change = size_t(delta < 0 ? -delta : delta);
    // Removing more points than exist gives 0 instead of wrapping, and allocate then refuses the
    // size.
    const size_t newCp = delta >= 0 ? numCp + change : change > numCp ? 0 : numCp - change;
    const int rc = allocate(newCp, dim, size_t(block->degree), out, status);
    if (rc != BSplineError::Success)
        return rc;
    BSplineBlock *result = out->pImpl;
    const size_t newKnots = size_t(result->numKnots);
    const size_t keptCp = std::min(numCp, newCp);
    const size_t keptKnots = std::min(numKnots, newKnots);
    double *cp = result->controlPoints();
    double *knots = result->knots();
    const double *oldCp = block->controlPoints();
    const double *oldKnots = block->knots();
    // Added knots are placeholders that the callers overwrite; they only keep the vector sorted.
    if (atBack) {
        std::memcpy(cp, oldCp, keptCp * dim * sizeof(double));
        std::fill(cp + keptCp * dim, cp + newCp * dim, 0.0);
        std::memcpy(knots, oldKnots, keptKnots * sizeof(double));
        std::fill(knots + keptKnots, knots + newKnots, oldKnots[numKnots - 1]);
    } else {
        std::fill(cp, cp + (newCp - keptCp) * dim, 0.0);
        // At the front the kept values are the last ones of the old arrays, so source and target
        // offsets are both counted from the end.
        std::memcpy(cp + (newCp - keptCp) * dim, oldCp + (numCp - keptCp) * dim,
                    keptCp * dim * sizeof(double));
        std::fill(knots, knots + (newKnots - keptKnots), oldKnots[0]);
        std::memcpy(knots + (newKnots - keptKnots), oldKnots + (numKnots - keptKnots),
                    keptKnots * sizeof(double));
    }
    return success(status);
}

// Turns the control points of a uniform cubic B-spline into numPoints - 1 Bezier pieces of four
// points each. The first and last input points become the curve ends themselves. The pointer in
// out is overwritten, so out must not own a block on entry.
int uniformCubicToBeziers(const double *deBoorPoints, size_t numPoints, size_t dimension,
                          BSpline *out, BSplineStatus *status)
{
    out->pImpl = nullptr;
    if (dimension == 0)
        return report(status, BSplineError::DimensionZero, "unsupported dimension: 0");
    if (numPoints < 2)
        return report(status, BSplineError::PointCount, "num(points) (%lu) <= 1", (unsigned long)numPoints);
    // The result has 4 * (numPoints - 1) control points and order 4, hence exactly 4 * numPoints
    // knots.
    if (numPoints > maxKnots / 4) {
        const unsigned long knots = numPoints > SIZE_MAX / 4 ? ULONG_MAX : (unsigned long)(numPoints * 4);
        return report(status, BSplineError::KnotCount, "unsupported number of knots: %lu > %i", knots,
                      int(maxKnots));
    }
    const int rc = bsplineNew(4 * (numPoints - 1), dimension, 3, BSplineKnotLayout::beziers, out, status);
    if (rc != BSplineError::Success)
        return rc;
    // Single-precision weights, as the curve has always been built.
    const double w1 = double(1.0f / 6.0f);
    const double w2 = double(2.0f / 3.0f);
    const double w3 = double(1.0f / 3.0f);
    const size_t dim = dimension;
    const double *D = deBoorPoints;
    // Curve point where two pieces meet, a 1/6, 2/3, 1/6 mix of three neighbours. For
    // one-dimensional input 0, 6, 0 the middle joint is 4 and the pieces are about 0, 2, 4, 4 and
    // 4, 4, 2, 0.
    auto curvePoint = [&](size_t i, size_t c) {
        if (i == 0 || i == numPoints - 1)
            return D[i * dim + c];
        return D[(i - 1) * dim + c] * w1 + D[i * dim + c] * w2 + D[(i + 1) * dim + c] * w1;
    };
    double *cp = out->pImpl->controlPoints();
    for (size_t i = 0; i + 1 < numPoints; ++i) {
        double *piece = cp + 4 * i * dim;
        for (size_t c = 0; c < dim; ++c) {
            const double a = D[i * dim + c];
            const double b = D[(i + 1) * dim + c];
            piece[c] = curvePoint(i, c);
            piece[dim + c] = a * w2 + b * w3;
            piece[2 * dim + c] = a * w3 + b * w2;
            piece[3 * dim + c] = curvePoint(i + 1, c);
        }
    }
    return success(status);
}

// Solves a tridiagonal system by forward elimination and back substitution, for all coordinates at
// once. a, b and c are the lower, main and upper diagonals; d holds one row of coordinates per
// equation and is overwritten with the solution. a[0] is not read. When a later row is refused,
// the earlier rows of d have already been changed.
int solveTridiagonal(const double *a, const double *b, const double *c, double *d, size_t dimension,
                     size_t count, BSplineStatus *status)
{
    if (dimension == 0)
        return report(status, BSplineError::DimensionZero, "unsupported dimension: 0");
    if (count < 2)
        return report(status, BSplineError::PointCount, "num(points) (%lu) <= 1", (unsigned long)count);
    // The main diagonal must strictly outweigh its neighbours in each row. That keeps every
    // |cc[j]| below 1, so no divisor here or in the loop can become zero.
    if (std::fabs(c[0]) >= std::fabs(b[0]))
        return report(status, BSplineError::NoResult, "error: |%f| <= |%f|", b[0], c[0]);
    std::vector<double> cc;
    try {
        cc.resize(count);
    } catch (const std::exception &) {
        return report(status, BSplineError::OutOfMemory, "out of memory");
    }
    const size_t dim = dimension;
    cc[0] = c[0] / b[0];
    for (size_t x = 0; x < dim; ++x)
        d[x] /= b[0];
    for (size_t j = 1; j < count; ++j) {
        if (std::fabs(a[j]) + std::fabs(c[j]) >= std::fabs(b[j])) {
            return report(status, BSplineError::NoResult, "error: |%f| <= |%f| + |%f|", b[j], a[j],
                          c[j]);
        }
        // With a = c = 1, b = 4 and right sides 6 and 6, the first row gives cc = 0.25 and d =
        // 1.5. The second gives m = 1 / 3.75 and d = 4.5 / 3.75 = 1.2, and back substitution turns
        // the first into 1.5 - 0.25 * 1.2 = 1.2.
        const double m = 1.0 / (b[j] - a[j] * cc[j - 1]);
        cc[j] = c[j] * m;
        for (size_t x = 0; x < dim; ++x)
            d[j * dim + x] = (d[j * dim + x] - a[j] * d[(j - 1) * dim + x]) * m;
    }
    // Starts at the row before the last, whose value is already final; the decrement inside the
    // condition keeps the unsigned index from wrapping.
    for (size_t j = count - 1; j-- > 0;) {
        for (size_t x = 0; x < dim; ++x)
            d[j * dim + x] -= cc[j] * d[(j + 1) * dim + x];
    }
    return success(status);
}

} // namespace bspline_detail

BSpline bsplineInit()
{
    return BSpline();
}

// Clears the pointer after freeing, so calling it again on the same record does nothing.
void bsplineFree(BSpline *spline)
{
    if (!spline)
        return;
    std::free(spline->pImpl);
    spline->pImpl = nullptr;
}

// An empty source empties out and counts as success. The new block is filled before the old one of
// out is released.
int bsplineCopy(const BSpline *source, BSpline *out, BSplineStatus *status)
{
    if (!out || source == out)
        return success(status);
    if (!source || !source->pImpl) {
        bsplineFree(out);
        return success(status);
    }
    const BSplineBlock *from = source->pImpl;
    const size_t bytes = sizeof(BSplineBlock)
                         + (from->lenControlPoints() + size_t(from->numKnots)) * sizeof(double);
    auto *block = static_cast<BSplineBlock *>(std::malloc(bytes));
    if (!block) {
        bsplineFree(out);
        return report(status, BSplineError::OutOfMemory, "out of memory");
    }
    // Header, control points and knots lie in one block, so a single copy takes them all.
    std::memcpy(block, from, bytes);
    bsplineFree(out);
    out->pImpl = block;
    return success(status);
}

// Hands over the block without copying it: what out held is released and source ends up empty.
void bsplineMove(BSpline *source, BSpline *out)
{
    if (!source || !out || source == out)
        return;
    bsplineFree(out);
    out->pImpl = source->pImpl;
    source->pImpl = nullptr;
}

int bsplineNew(size_t numControlPoints, size_t dimension, size_t degree, BSplineKnotLayout layout,
               BSpline *out, BSplineStatus *status)
{
    if (!out)
        return report(status, BSplineError::OutOfMemory, "out of memory");
    // Must come before allocate, which overwrites the pointer without freeing the block.
    bsplineFree(out);
    int rc = allocate(numControlPoints, dimension, degree, out, status);
    if (rc != BSplineError::Success)
        return rc;
    // allocate leaves the points uninitialised; a new spline starts with all of them at the
    // origin.
    std::memset(out->pImpl->controlPoints(), 0, out->pImpl->lenControlPoints() * sizeof(double));
    rc = setupKnots(out->pImpl, layout, status);
    // Reached with a failure when the beziers layout does not fit: 5 cubic control points have 9
    // knots, which groups of 4 cannot fill.
    if (rc != BSplineError::Success)
        bsplineFree(out);
    return rc;
}

int bsplineSetKnots(BSpline *spline, const double *knots, BSplineStatus *status)
{
    if (!spline || !spline->pImpl || !knots)
        return emptySpline(status);
    BSplineBlock *block = spline->pImpl;
    const int rc = validateKnots(knots, size_t(block->numKnots), block->order(), status);
    if (rc != BSplineError::Success)
        return rc;
    // memmove allows the caller to pass the spline's own knot array, for example after editing it
    // in place.
    std::memmove(block->knots(), knots, size_t(block->numKnots) * sizeof(double));
    return success(status);
}

int bsplineSetControlPoints(BSpline *spline, const double *controlPoints, BSplineStatus *status)
{
    if (!spline || !spline->pImpl || !controlPoints)
        return emptySpline(status);
    BSplineBlock *block = spline->pImpl;
    std::memmove(block->controlPoints(), controlPoints, block->lenControlPoints() * sizeof(double));
    return success(status);
}

int bsplineControlPoints(const BSpline *spline, double **controlPoints, BSplineStatus *status)
{
    // Cleared before any check, so the caller finds null after a failure.
    if (controlPoints)
        *controlPoints = nullptr;
    if (!spline || !spline->pImpl)
        return emptySpline(status);
    return copyArray(spline->pImpl->controlPoints(), spline->pImpl->lenControlPoints(), controlPoints, status);
}

int bsplineKnots(const BSpline *spline, double **knots, BSplineStatus *status)
{
    if (knots)
        *knots = nullptr;
    if (!spline || !spline->pImpl)
        return emptySpline(status);
    return copyArray(spline->pImpl->knots(), size_t(spline->pImpl->numKnots), knots, status);
}

// Uses the same size formula as evalInto, so later evaluations of this spline into the net need no
// new allocation.
int deBoorNetAlloc(const BSpline *spline, DeBoorNet *out, BSplineStatus *status)
{
    if (!out)
        return success(status);
    deBoorNetFree(out);
    if (!spline || !spline->pImpl)
        return emptySpline(status);
    const size_t order = spline->pImpl->order();
    return allocateNet(std::max<size_t>(2, order * (order + 1) / 2),
                       size_t(spline->pImpl->dimension), out, status);
}

// Starts from an empty net each time and leaves it empty on failure. For many evaluations in a row
// bsplineEvalInto avoids the repeated allocation.
int bsplineEval(const BSpline *spline, double u, DeBoorNet *out, BSplineStatus *status)
{
    if (!out)
        return success(status);
    deBoorNetFree(out);
    if (!spline || !spline->pImpl)
        return emptySpline(status);
    const int rc = evalInto(spline->pImpl, u, out, status);
    if (rc != BSplineError::Success)
        deBoorNetFree(out);
    return rc;
}

// Keeps the net's storage between calls. A parameter outside the domain is refused before the net
// is touched, so it still holds the previous result.
int bsplineEvalInto(const BSpline *spline, double u, DeBoorNet *net, BSplineStatus *status)
{
    if (!net)
        return success(status);
    if (!spline || !spline->pImpl)
        return emptySpline(status);
    return evalInto(spline->pImpl, u, net, status);
}

// Works on a copy in three steps: cut the curve at the start of its domain, cut it at the end,
// then raise each inner knot to full multiplicity. The input is only read until the end, which is
// why out may be the same record.
int bsplineToBeziers(const BSpline *spline, BSpline *out, BSplineStatus *status)
{
    if (!out)
        return success(status);
    if (!spline || !spline->pImpl) {
        bsplineFree(out);
        return emptySpline(status);
    }
    BSpline work;
    int rc = bsplineCopy(spline, &work, status);
    const size_t d = spline->pImpl->degree;
    const size_t order = d + 1;
    BSpline next;
    size_t k = 0;
    if (rc == BSplineError::Success) {
        const double *knots = work.pImpl->knots();
        // Unequal first knots mean the curve does not start at the first knot. With 4 uniform
        // cubic control points the split at knots[3] returns k = 6, and dropping k - d = 3 points
        // and knots leaves the full group at the front.
        if (!knotsEqual(knots[0], knots[d])) {
            rc = splitAt(work.pImpl, knots[d], &next, &k, status);
            if (rc == BSplineError::Success) {
                assign(&work, &next);
                rc = resize(work.pImpl, (long long)d - (long long)k, false, &next, status);
                if (rc == BSplineError::Success)
                    assign(&work, &next);
            }
        }
    }
    if (rc == BSplineError::Success) {
        const size_t numKnots = size_t(work.pImpl->numKnots);
        const double *knots = work.pImpl->knots();
        if (!knotsEqual(knots[numKnots - 1], knots[numKnots - order])) {
            rc = splitAt(work.pImpl, knots[numKnots - order], &next, &k, status);
            if (rc == BSplineError::Success) {
                assign(&work, &next);
                // Everything behind the last copy of the end knot lies outside the domain. In the
                // same example the second split gives 11 knots and k = 7, so 3 are dropped and one
                // piece with 8 knots remains.
                const size_t drop = size_t(work.pImpl->numKnots) - 1 - k;
                rc = resize(work.pImpl, -(long long)drop, true, &next, status);
                if (rc == BSplineError::Success)
                    assign(&work, &next);
            }
        }
    }
    // Visits the knots between the two end groups; the count is read anew because each split can
    // lengthen the vector. For 0 0 0 0 0.5 1 1 1 1, i = 4 is split, k becomes 7 and i becomes 8,
    // and with 12 knots the loop ends with two pieces.
    for (size_t i = order; rc == BSplineError::Success && i + order < size_t(work.pImpl->numKnots);) {
        rc = splitAt(work.pImpl, work.pImpl->knots()[i], &next, &k, status);
        if (rc == BSplineError::Success) {
            assign(&work, &next);
            // k >= i for any sorted vector; a vector written through the raw
            // pointer must not stall the walk.
            i = std::max(k, i) + 1;
        }
    }
    if (rc != BSplineError::Success) {
        bsplineFree(&work);
        // When out is the input it keeps its block; any other output record is emptied.
        if (out != spline)
            bsplineFree(out);
        return rc;
    }
    // Only now is the old block of out released, which may be the input's own.
    assign(out, &work);
    return success(status);
}

// Looks for B-spline control points D whose uniform cubic passes through the given points, then
// converts them with uniformCubicToBeziers. The end points are taken over unchanged, so only the
// inner ones are unknown. points must not lie in the block of out, which is released before they
// are read.
int bsplineInterpolateCubic(const double *points, size_t numPoints, size_t dimension, BSpline *out,
                            BSplineStatus *status)
{
    if (!out)
        return success(status);
    bsplineFree(out);
    if (numPoints == 0 || !points)
        return report(status, BSplineError::PointCount, "num(points) == 0");
    if (dimension == 0)
        return report(status, BSplineError::DimensionZero, "unsupported dimension: 0");
    const size_t dim = dimension;
    if (numPoints == 1) {
        // A single point becomes a constant curve: one cubic piece with four equal control points.
        const int rc = bsplineNew(4, dim, 3, BSplineKnotLayout::clamped, out, status);
        if (rc != BSplineError::Success)
            return rc;
        double *cp = out->pImpl->controlPoints();
        for (size_t i = 0; i < 4; ++i)
            std::memcpy(cp + i * dim, points, dim * sizeof(double));
        return success(status);
    }
    // With two points there is no inner unknown, and the conversion yields the straight segment
    // between them.
    if (numPoints == 2)
        return uniformCubicToBeziers(points, 2, dim, out, status);
    // Refuses oversized input before the working arrays are built.
    if (numPoints > maxKnots / 4) {
        const unsigned long knots = numPoints > SIZE_MAX / 4 ? ULONG_MAX : (unsigned long)(numPoints * 4);
        return report(status, BSplineError::KnotCount, "unsupported number of knots: %lu > %i", knots,
                      int(maxKnots));
    }
    size_t values = 0;
    if (!multiply(numPoints, dim, &values))
        return report(status, BSplineError::OutOfMemory, "out of memory");
    std::vector<double> D;
    std::vector<double> a, b, c;
    // The vectors may throw; the exception is turned into a code because no operation of this
    // kernel throws.
    try {
        D.assign(points, points + values);
        a.assign(numPoints - 2, 1.0);
        b.assign(numPoints - 2, 4.0);
        c.assign(numPoints - 2, 1.0);
    } catch (const std::exception &) {
        return report(status, BSplineError::OutOfMemory, "out of memory");
    }
    const size_t last = numPoints - 1;
    // A single unknown is solved directly, since solveTridiagonal needs at least two rows. For
    // points 0, 4, 0 the result is D = 24 / 4 = 6, and the joint built from 0, 6, 0 is 4 again.
    if (numPoints == 3) {
        for (size_t x = 0; x < dim; ++x)
            D[dim + x] = (6.0 * points[dim + x] - points[x] - points[2 * dim + x]) * 0.25;
    } else {
        // Rows i = 1 … N-2 of D(i-1) + 4 D(i) + D(i+1) = 6 P(i), the end points moved right.
        double *rhs = D.data() + dim;
        for (size_t i = 1; i < last; ++i) {
            for (size_t x = 0; x < dim; ++x)
                rhs[(i - 1) * dim + x] = 6.0 * points[i * dim + x];
        }
        for (size_t x = 0; x < dim; ++x) {
            rhs[x] -= points[x];
            // last - 2 is the final row of the system; with four points that is row 1, belonging
            // to point 2.
            rhs[(last - 2) * dim + x] -= points[last * dim + x];
        }
        const int rc = solveTridiagonal(a.data(), b.data(), c.data(), rhs, dim, numPoints - 2, status);
        if (rc != BSplineError::Success)
            return rc;
    }
    return uniformCubicToBeziers(D.data(), numPoints, dim, out, status);
}

size_t bsplineDegree(const BSpline *spline)
{
    return spline && spline->pImpl ? size_t(spline->pImpl->degree) : 0;
}

size_t bsplineOrder(const BSpline *spline)
{
    return spline && spline->pImpl ? spline->pImpl->order() : 0;
}

size_t bsplineDimension(const BSpline *spline)
{
    return spline && spline->pImpl ? size_t(spline->pImpl->dimension) : 0;
}

size_t bsplineNumControlPoints(const BSpline *spline)
{
    return spline && spline->pImpl ? size_t(spline->pImpl->numControlPoints) : 0;
}

size_t bsplineNumKnots(const BSpline *spline)
{
    return spline && spline->pImpl ? size_t(spline->pImpl->numKnots) : 0;
}

size_t bsplineLenControlPoints(const BSpline *spline)
{
    return spline && spline->pImpl ? spline->pImpl->lenControlPoints() : 0;
}

size_t bsplineSizeControlPoints(const BSpline *spline)
{
    return bsplineLenControlPoints(spline) * sizeof(double);
}

size_t bsplineSizeKnots(const BSpline *spline)
{
    return bsplineNumKnots(spline) * sizeof(double);
}

// Same sum as the allocation in bsplineCopy: header, control points and knots.
size_t bsplineSize(const BSpline *spline)
{
    if (!spline || !spline->pImpl)
        return 0;
    return sizeof(BSplineBlock) + bsplineSizeControlPoints(spline) + bsplineSizeKnots(spline);
}

// Points into the spline's own block, so it is valid only until that block is freed or replaced.
// bsplineSetControlPoints writes in place and keeps it valid.
double *bsplineControlPointsPtr(BSpline *spline)
{
    return spline && spline->pImpl ? spline->pImpl->controlPoints() : nullptr;
}

const double *bsplineControlPointsPtr(const BSpline *spline)
{
    return spline && spline->pImpl ? spline->pImpl->controlPoints() : nullptr;
}

// Values written through this pointer do not pass validateKnots; bsplineSetKnots is the way that
// checks them.
double *bsplineKnotsPtr(BSpline *spline)
{
    return spline && spline->pImpl ? spline->pImpl->knots() : nullptr;
}

const double *bsplineKnotsPtr(const BSpline *spline)
{
    return spline && spline->pImpl ? spline->pImpl->knots() : nullptr;
}

// Either target may be null if it is not wanted; an empty spline reports 0 for both ends.
void bsplineDomain(const BSpline *spline, double *min, double *max)
{
    const bool valid = spline && spline->pImpl;
    if (min)
        *min = valid ? spline->pImpl->domainMin() : 0.0;
    if (max)
        *max = valid ? spline->pImpl->domainMax() : 0.0;
}
