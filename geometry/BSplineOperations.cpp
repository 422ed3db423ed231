/*
 * Implements the spline operations that go beyond basic construction: bulk evaluation, search,
 * derivation, knot insertion, shape changes and checked access. Most operations that fill an
 * output spline build their result in a local handle and hand it over with assign as the last
 * step, so input and output may be the same handle and a failure leaves the input intact. On
 * failure such an output is emptied through failed, while the setters work on the record itself
 * and leave it as it was when they refuse a value. Evaluation goes through evalInto, whose net
 * yields one or two result points; leftResult and rightResult choose between them. Errors travel
 * as return codes, with the text placed in the optional status.
 */
#include "geometry/BSplineOperations.h"

#include "geometry/BSplineInternal.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

using namespace bspline_detail;

namespace {

// True for a null handle as well as for a handle without a block, so callers may dereference
// spline->pImpl once this returns false.
bool isEmpty(const BSpline *spline)
{
    return !spline || !spline->pImpl;
}

// Empties an output handle after a failure, unless it is the caller's input.
int failed(const BSpline *input, BSpline *out, int code)
{
    // When the operation runs in place, out is the input itself, and freeing it would destroy the
    // caller's curve because of a failed call.
    if (out && out != input)
        bsplineFree(out);
    // Passing the code through lets callers write the report, the clean-up and the return as one
    // expression.
    return code;
}

// First point of a net's result: the left limit at a two-result parameter.
const double *leftResult(const DeBoorNetBlock *net)
{
    return net->result();
}

// Last point of a net's result: the right limit at a two-result parameter.
const double *rightResult(const DeBoorNetBlock *net)
{
    // With one result the offset is 0 and both helpers give the same point; with two results of
    // dimension 3 the offset is 3 doubles, the start of the second point.
    return net->result() + (net->numResults() - 1) * net->dimension;
}

// Compares the first `order` knots with the very first and the last `order` with the very last.
// Measuring against the end knot, not the neighbour, keeps small differences from adding up along
// the run. Degree 0 has nothing to compare and counts as clamped.
bool isClampedVector(const BSplineBlock *block)
{
    const double *knots = block->knots();
    const size_t numKnots = size_t(block->numKnots);
    const size_t order = block->order();
    for (size_t i = 1; i < order; ++i) {
        if (!knotsEqual(knots[0], knots[i]) || !knotsEqual(knots[numKnots - 1], knots[numKnots - 1 - i]))
            return false;
    }
    return true;
}

// Rebuilds the record for a new point grouping or degree, keeping its control
// point values; a changed knot count gets a fresh vector of the old kind.
int reshape(BSpline *spline, size_t numControlPoints, size_t dimension, size_t degree,
            BSplineStatus *status)
{
    // Callers must pass a shape whose numControlPoints × dimension equals the old value count,
    // because the copy below moves the old length into the new block. The checks in allocate run
    // before the spline is touched, so a refused shape leaves it unchanged.
    const BSplineBlock *old = spline->pImpl;
    BSpline result;
    const int rc = allocate(numControlPoints, dimension, degree, &result, status);
    if (rc != BSplineError::Success)
        return rc;
    BSplineBlock *block = result.pImpl;
    std::memcpy(block->controlPoints(), old->controlPoints(), old->lenControlPoints() * sizeof(double));
    if (block->numKnots == old->numKnots) {
        std::memcpy(block->knots(), old->knots(), size_t(old->numKnots) * sizeof(double));
    } else {
        // The knot count is control points plus degree plus one, so 7 points have 11 knots at
        // degree 3 but 10 at degree 2 and the old vector cannot be carried over. The return code
        // is not needed here, since the layout error concerns `beziers` only.
        setupKnots(block, isClampedVector(old) ? BSplineKnotLayout::clamped : BSplineKnotLayout::uniform,
                   nullptr);
    }
    assign(spline, &result);
    return success(status);
}

} // namespace

// Evaluates the parameters one after another into a single net that is reused, and copies one
// point per parameter into a malloc'ed array. The array is handed over only when every evaluation
// succeeded; after a failure *points is null.
int bsplineEvalAll(const BSpline *spline, const double *us, size_t count, double **points,
                   BSplineStatus *status)
{
    if (!points)
        return success(status);
    *points = nullptr;
    // A null parameter array is accepted when count is 0, as it is never read then.
    if (isEmpty(spline) || (!us && count > 0))
        return emptySpline(status);
    const size_t dim = size_t(spline->pImpl->dimension);
    size_t values = 0;
    // Two overflow checks: first count × dimension, then the size in bytes, so the allocation
    // cannot be smaller than what the loop writes.
    if (!multiply(count, dim, &values) || values > SIZE_MAX / sizeof(double))
        return report(status, BSplineError::OutOfMemory, "out of memory");
    // malloc(0) may return null, which would look like a failed allocation; asking for one byte
    // keeps an empty request distinct from that.
    auto *result = static_cast<double *>(std::malloc(values ? values * sizeof(double) : 1));
    if (!result)
        return report(status, BSplineError::OutOfMemory, "out of memory");
    DeBoorNet net;
    int rc = deBoorNetAlloc(spline, &net, status);
    // The condition on rc also covers a failed net allocation: the loop is then skipped and the
    // shared clean-up below runs.
    for (size_t i = 0; rc == BSplineError::Success && i < count; ++i) {
        rc = evalInto(spline->pImpl, us[i], &net, status);
        if (rc == BSplineError::Success)
            std::memcpy(result + i * dim, leftResult(net.pImpl), dim * sizeof(double));
    }
    deBoorNetFree(&net);
    if (rc != BSplineError::Success) {
        std::free(result);
        return rc;
    }
    *points = result;
    return success(status);
}

// Builds a list of parameters and passes it to bsplineEvalAll, which owns the allocation of the
// points. The count is reported only on success and is 0 otherwise, so a caller can loop over it
// without looking at the code first.
int bsplineSample(const BSpline *spline, size_t count, double **points, size_t *actualCount,
                  BSplineStatus *status)
{
    if (actualCount)
        *actualCount = 0;
    if (points)
        *points = nullptr;
    if (isEmpty(spline))
        return emptySpline(status);
    const BSplineBlock *block = spline->pImpl;
    // n − degree is the number of knot spans in the domain: 7 control points of degree 3 give 4
    // spans and 120 samples.
    if (count == 0)
        count = size_t(block->numControlPoints - block->degree) * 30;
    const double min = block->domainMin();
    const double max = block->domainMax();
    std::vector<double> us;
    try {
        us.resize(count);
    } catch (const std::exception &) {
        return report(status, BSplineError::OutOfMemory, "out of memory");
    }
    // Written as i + 1 < count so that a small count cannot wrap around. For 5 samples over [0, 2]
    // the inner parameters are 0.5, 1 and 1.5.
    for (size_t i = 1; i + 1 < count; ++i)
        us[i] = double(i) / double(count - 1) * (max - min) + min;
    // The ends are assigned, not computed, so rounding cannot push a parameter outside the domain.
    // The order matters for a single sample: both lines then write us[0], and the domain start
    // wins.
    us[count - 1] = max;
    us[0] = min;
    const int rc = bsplineEvalAll(spline, us.data(), count, points, status);
    if (rc == BSplineError::Success && actualCount)
        *actualCount = count;
    return rc;
}

// Halves the domain and keeps the half that should contain value. This relies on the chosen
// coordinate running in one direction over the domain, rising when ascending is set and falling
// otherwise; on other curves the discarded half may hold the solution. For a coordinate equal to u
// on [0, 1] and value 0.3, the midpoints are 0.5, 0.25, 0.375 and so on.
int bsplineBisect(const BSpline *spline, double value, double epsilon, bool strict, size_t index,
                  bool ascending, size_t maxIterations, DeBoorNet *out, BSplineStatus *status)
{
    if (!out)
        return success(status);
    deBoorNetFree(out);
    if (isEmpty(spline))
        return emptySpline(status);
    const BSplineBlock *block = spline->pImpl;
    if (index >= block->dimension) {
        return report(status, BSplineError::IndexOutOfRange, "dimension (%lu) <= index (%lu)",
                      (unsigned long)block->dimension, (unsigned long)index);
    }
    if (maxIterations == 0)
        return report(status, BSplineError::NoResult, "0 iterations");
    double low = block->domainMin();
    double high = block->domainMax();
    // The net is allocated once in the caller's handle and overwritten in each round, so on
    // success it already holds the evaluation at the last midpoint.
    int rc = deBoorNetAlloc(spline, out, status);
    if (rc != BSplineError::Success)
        return rc;
    const double tolerance = std::fabs(epsilon);
    double previousMid = 0.0;
    // The bound is inclusive: with maxIterations 1 the curve is evaluated at up to two midpoints.
    for (size_t i = 0; i <= maxIterations; ++i) {
        const double mid = (low + high) * 0.5;
        // Once the interval cannot shrink any more further rounds would repeat this one.
        if (i > 0 && mid == previousMid)
            break;
        previousMid = mid;
        rc = evalInto(block, mid, out, status);
        if (rc != BSplineError::Success) {
            deBoorNetFree(out);
            return rc;
        }
        const double c = leftResult(out->pImpl)[index];
        if (std::fabs(c - value) <= tolerance)
            return success(status);
        if (ascending) {
            if (value > c)
                low = mid;
            else
                high = mid;
        } else {
            // On a falling coordinate a value at or below the current one lies further right,
            // hence the lower bound moves.
            if (value <= c)
                low = mid;
            else
                high = mid;
        }
        if (i == maxIterations)
            break;
    }
    // Reached when the rounds ran out or the midpoint stopped changing. A strict search then
    // returns no net, while a non-strict one keeps the net of the last midpoint as its best
    // approximation.
    if (strict) {
        deBoorNetFree(out);
        return report(status, BSplineError::NoResult, "maximum iterations (%lu) exceeded",
                      (unsigned long)maxIterations);
    }
    return success(status);
}

// Applies the derivative rule count times to local copies of the points and knots, lowering the
// degree by one each time. A count of 0 yields a plain copy, and a count above the degree yields a
// curve that is zero over the original domain.
int bsplineDerive(const BSpline *spline, size_t count, double epsilon, BSpline *out,
                  BSplineStatus *status)
{
    if (!out)
        return success(status);
    if (isEmpty(spline))
        return failed(spline, out, emptySpline(status));
    const BSplineBlock *block = spline->pImpl;
    size_t d = size_t(block->degree);
    const size_t dim = size_t(block->dimension);
    std::vector<double> cp;
    std::vector<double> knots;
    try {
        // The working copies shrink with each round and leave the input block untouched, which
        // also makes out == spline possible.
        cp.assign(block->controlPoints(), block->controlPoints() + block->lenControlPoints());
        knots.assign(block->knots(), block->knots() + block->numKnots);
    } catch (const std::exception &) {
        return failed(spline, out, report(status, BSplineError::OutOfMemory, "out of memory"));
    }
    const double domainMin = block->domainMin();
    const double domainMax = block->domainMax();
    bool zeroCurve = false;
    for (size_t m = 0; m < count; ++m) {
        if (d == 0) {
            zeroCurve = true;
            break;
        }
        // Inner knots of full multiplicity: the two pieces must meet there, then
        // one of the two control points goes so the knot has multiplicity d.
        for (size_t j = 2 * d + 1; j < knots.size() - d - 1;) {
            if (!knotsEqual(knots[j - d], knots[j])) {
                ++j;
                continue;
            }
            // Here a is the last control point of the left piece and b the first of the right one,
            // points 1 and 2 in the example with knots 0 0 1 1 2 2.
            const double *a = cp.data() + (j - d - 1) * dim;
            const double *b = a + dim;
            if (epsilon >= 0.0 && pointDistance(a, b, dim) > epsilon) {
                return failed(spline, out,
                              report(status, BSplineError::NotDerivable, "discontinuity at knot: %f",
                                     knots[j]));
            }
            // One point and one knot go together, so the knot count stays equal to points plus
            // degree plus one. The point before the joint is the one that survives, even when a
            // negative epsilon let two distant points through.
            cp.erase(cp.begin() + std::ptrdiff_t((j - d) * dim), cp.begin() + std::ptrdiff_t((j - d + 1) * dim));
            knots.erase(knots.begin() + std::ptrdiff_t(j));
            // After the erase, index j holds the knot following the run, so the next window made
            // only of later knots ends at j + d.
            j += d;
        }
        const size_t n = cp.size() / dim;
        for (size_t i = 0; i + 1 < n; ++i) {
            // Each new point is d × (next − current) / span. The lower limit on the span prevents
            // a division by zero where knots coincide. Going upwards makes it work in place,
            // because point i + 1 is still the old value when point i is written.
            const double span = std::max(bsplineKnotEpsilon, knots[i + d + 1] - knots[i + 1]);
            for (size_t c = 0; c < dim; ++c)
                cp[i * dim + c] = double(d) * (cp[(i + 1) * dim + c] - cp[i * dim + c]) / span;
        }
        // One point fewer, two knots fewer and one degree less keep the counts consistent: 4
        // points of degree 3 with 8 knots become 3 points of degree 2 with 6 knots.
        cp.resize((n - 1) * dim);
        knots.pop_back();
        knots.erase(knots.begin());
        --d;
    }
    if (zeroCurve) {
        // d is 0 at this point, so one point needs exactly two knots, and these span the domain
        // saved at the start.
        cp.assign(dim, 0.0);
        knots = {domainMin, domainMax};
    }
    BSpline result;
    const int rc = allocate(cp.size() / dim, dim, d, &result, status);
    if (rc != BSplineError::Success)
        return failed(spline, out, rc);
    std::memcpy(result.pImpl->controlPoints(), cp.data(), cp.size() * sizeof(double));
    std::memcpy(result.pImpl->knots(), knots.data(), knots.size() * sizeof(double));
    assign(out, &result);
    return success(status);
}

// Compares the two domain ends for the position and then for each derivative below the degree,
// stopping at the first mismatch. A cubic is tested on position, first and second derivative, all
// against the same epsilon. The answer is written only on success.
int bsplineIsClosed(const BSpline *spline, double epsilon, int *closed, BSplineStatus *status)
{
    if (isEmpty(spline))
        return emptySpline(status);
    // A degree-0 curve has no derivative to compare, but its position still must meet.
    const size_t tests = std::max<size_t>(1, size_t(spline->pImpl->degree));
    BSpline derivative;
    DeBoorNet first;
    DeBoorNet second;
    int rc = BSplineError::Success;
    int result = 1;
    for (size_t i = 0; i < tests && result == 1; ++i) {
        // Each round derives from the original spline, not from the previous derivative. The
        // negative epsilon keeps a jump at an inner knot from failing the call, since only the
        // ends matter here.
        rc = bsplineDerive(spline, i, -1.0, &derivative, status);
        double min = 0.0;
        double max = 0.0;
        bsplineDomain(&derivative, &min, &max);
        if (rc == BSplineError::Success)
            rc = bsplineEvalInto(&derivative, min, &first, status);
        if (rc == BSplineError::Success)
            rc = bsplineEvalInto(&derivative, max, &second, status);
        if (rc != BSplineError::Success)
            break;
        // The curve leaves its start to the right and reaches its end from the left, so where an
        // end parameter has two results these are the limits that belong to the curve.
        const double distance = pointDistance(rightResult(first.pImpl), leftResult(second.pImpl),
                                              size_t(first.pImpl->dimension));
        result = distance <= epsilon ? 1 : 0;
    }
    bsplineFree(&derivative);
    deBoorNetFree(&first);
    deBoorNetFree(&second);
    if (rc != BSplineError::Success)
        return rc;
    if (closed)
        *closed = result;
    return success(status);
}

// Evaluates at u to get the net that insertKnotWithNet works from, inserts, then evaluates the new
// spline at u again. The second evaluation is needed because the insertion shifts knot indices;
// its k is what the caller receives.
int bsplineInsertKnot(const BSpline *spline, double u, size_t count, BSpline *out, size_t *k,
                      BSplineStatus *status)
{
    if (k)
        *k = 0;
    if (!out)
        return success(status);
    if (isEmpty(spline))
        return failed(spline, out, emptySpline(status));
    DeBoorNet net;
    BSpline result;
    int rc = evalInto(spline->pImpl, u, &net, status);
    if (rc == BSplineError::Success)
        rc = insertKnotWithNet(spline->pImpl, net.pImpl, count, &result, status);
    if (rc == BSplineError::Success)
        rc = evalInto(result.pImpl, u, &net, status);
    // Read before the net is freed, as the index lives in the net's block.
    const size_t index = rc == BSplineError::Success ? size_t(net.pImpl->k) : 0;
    deBoorNetFree(&net);
    if (rc != BSplineError::Success) {
        bsplineFree(&result);
        return failed(spline, out, rc);
    }
    assign(out, &result);
    if (k)
        *k = index;
    return success(status);
}

// Wraps splitAt with the handling of optional outputs: *k is 0 unless the split succeeded, and out
// receives the new block only then.
int bsplineSplit(const BSpline *spline, double u, BSpline *out, size_t *k, BSplineStatus *status)
{
    if (k)
        *k = 0;
    if (!out)
        return success(status);
    if (isEmpty(spline))
        return failed(spline, out, emptySpline(status));
    BSpline result;
    size_t index = 0;
    const int rc = splitAt(spline->pImpl, u, &result, &index, status);
    if (rc != BSplineError::Success)
        return failed(spline, out, rc);
    assign(out, &result);
    if (k)
        *k = index;
    return success(status);
}

// Blends each control point with the point at the same fraction of the straight line from first to
// last. A beta of 1 keeps the curve and 0 flattens it to that line. With one-dimensional points 0,
// 4, 2 and beta 0.5, the middle chord value is 1 and the new middle point 2.5.
int bsplineTension(const BSpline *spline, double beta, BSpline *out, BSplineStatus *status)
{
    if (!out)
        return success(status);
    if (isEmpty(spline))
        return failed(spline, out, emptySpline(status));
    BSpline result;
    const int rc = bsplineCopy(spline, &result, status);
    if (rc != BSplineError::Success)
        return failed(spline, out, rc);
    // Reads come from the input block and writes go to the copy, so a point already blended is
    // never used as input.
    const BSplineBlock *from = spline->pImpl;
    const size_t n = size_t(from->numControlPoints);
    const size_t dim = size_t(from->dimension);
    const double *p = from->controlPoints();
    double *target = result.pImpl->controlPoints();
    const double *first = p;
    const double *last = p + (n - 1) * dim;
    for (size_t i = 0; i < n; ++i) {
        // A single control point is its own chord.
        const double t = n > 1 ? double(i) / double(n - 1) : 0.0;
        for (size_t c = 0; c < dim; ++c) {
            const double chord = first[c] + (last[c] - first[c]) * t;
            target[i * dim + c] = beta * p[i * dim + c] + (1.0 - beta) * chord;
        }
    }
    assign(out, &result);
    return success(status);
}

// Turns the points into a cubic spline in Bézier form, with one piece of four control points
// between each pair of kept neighbours. Near-duplicates are removed first, and one extra point
// beyond each end supplies the tangents there.
int bsplineInterpolateCatmullRom(const double *points, size_t count, size_t dimension, double alpha,
                                 const double *first, const double *last, double epsilon,
                                 BSpline *out, BSplineStatus *status)
{
    if (!out)
        return success(status);
    // The output is released before the points are read, so points, first and last must not lie in
    // the block that out holds.
    bsplineFree(out);
    if (dimension == 0)
        return report(status, BSplineError::DimensionZero, "unsupported dimension: 0");
    if (count == 0 || !points)
        return report(status, BSplineError::PointCount, "num(points) == 0");
    const size_t dim = dimension;
    size_t values = 0;
    if (!multiply(count, dim, &values))
        return report(status, BSplineError::OutOfMemory, "out of memory");
    const double tolerance = std::fabs(epsilon);
    std::vector<double> kept;
    try {
        kept.reserve(values);
        kept.insert(kept.end(), points, points + dim);
        for (size_t i = 1; i < count; ++i) {
            const double *p = points + i * dim;
            // Distance is measured to the last kept point, not to the previous input. With
            // tolerance 0.1, the values 0, 0.06, 0.12 keep 0 and 0.12.
            if (pointDistance(p, kept.data() + kept.size() - dim, dim) > tolerance)
                kept.insert(kept.end(), p, p + dim);
        }
    } catch (const std::exception &) {
        return report(status, BSplineError::OutOfMemory, "out of memory");
    }
    const size_t N = kept.size() / dim;
    // With a single distinct point there is no pair to interpolate, so the result is a degree-0
    // curve resting on that point.
    if (N == 1) {
        const int rc = bsplineNew(1, dim, 0, BSplineKnotLayout::clamped, out, status);
        if (rc == BSplineError::Success)
            std::memcpy(out->pImpl->controlPoints(), points, dim * sizeof(double));
        return rc;
    }
    // N points give 4(N − 1) control points and, with order 4, 4N knots. Checking N by division
    // avoids overflowing the product.
    if (N > maxKnots / 4) {
        return report(status, BSplineError::KnotCount, "unsupported number of knots: %lu > %i",
                      (unsigned long)(N * 4), int(maxKnots));
    }
    std::vector<double> before(dim);
    std::vector<double> after(dim);
    const double *P = kept.data();
    // A given outer point is ignored when it nearly coincides with the end, since a zero distance
    // would make a divisor below vanish. The replacement mirrors the neighbour through the end
    // point: P0 = 1 and P1 = 3 give −1.
    if (first && pointDistance(first, P, dim) > tolerance) {
        before.assign(first, first + dim);
    } else {
        for (size_t c = 0; c < dim; ++c)
            before[c] = 2.0 * P[c] - P[dim + c];
    }
    const double *end = P + (N - 1) * dim;
    if (last && pointDistance(last, end, dim) > tolerance) {
        after.assign(last, last + dim);
    } else {
        for (size_t c = 0; c < dim; ++c)
            after[c] = 2.0 * end[c] - P[(N - 2) * dim + c];
    }
    const int rc = bsplineNew(4 * (N - 1), dim, 3, BSplineKnotLayout::beziers, out, status);
    if (rc != BSplineError::Success)
        return rc;
    // The exponent sets the parameter spacing: 0 is the uniform form, 0.5 the centripetal and 1
    // the chordal one. Values outside that range are clamped.
    const double a = std::min(1.0, std::max(0.0, alpha));
    double *cp = out->pImpl->controlPoints();
    for (size_t i = 0; i + 1 < N; ++i) {
        const double *p0 = i == 0 ? before.data() : P + (i - 1) * dim;
        const double *p1 = P + i * dim;
        const double *p2 = P + (i + 1) * dim;
        const double *p3 = i + 2 < N ? P + (i + 2) * dim : after.data();
        const double t0 = 0.0;
        const double t1 = t0 + std::pow(pointDistance(p1, p0, dim), a);
        const double t2 = t1 + std::pow(pointDistance(p2, p1, dim), a);
        const double t3 = t2 + std::pow(pointDistance(p3, p2, dim), a);
        double *piece = cp + 4 * i * dim;
        for (size_t c = 0; c < dim; ++c) {
            // m1 and m2 are the tangents at p1 and p2. Each averages the slopes of its two
            // adjacent chords, with the shorter parameter interval weighing more. The next piece
            // computes the same tangent at the shared point, which keeps the direction continuous
            // there.
            const double m1 = (p1[c] - p0[c]) / (t1 - t0) * (t2 - t1) / (t2 - t0)
                              + (p2[c] - p1[c]) / (t2 - t1) * (t1 - t0) / (t2 - t0);
            const double m2 = (p3[c] - p2[c]) / (t3 - t2) * (t2 - t1) / (t3 - t1)
                              + (p2[c] - p1[c]) / (t2 - t1) * (t3 - t2) / (t3 - t1);
            // Converts points and tangents to Bézier form, the inner points lying a third of the
            // interval along the tangents. For values 0, 1, 3, 4 and alpha 0 both tangents are 1.5
            // and the piece is 1, 1.5, 2.5, 3.
            piece[c] = p1[c];
            piece[dim + c] = p1[c] + m1 * (t2 - t1) / 3.0;
            piece[2 * dim + c] = p2[c] - m2 * (t2 - t1) / 3.0;
            piece[3 * dim + c] = p2[c];
        }
    }
    return success(status);
}

// Writes the knot first and then validates the whole vector, because whether a value is acceptable
// depends on its neighbours. A rejected value is replaced by the old one, and the error code is
// still returned.
int bsplineSetKnotAt(BSpline *spline, size_t index, double knot, BSplineStatus *status)
{
    if (isEmpty(spline))
        return emptySpline(status);
    BSplineBlock *block = spline->pImpl;
    if (index >= block->numKnots) {
        return report(status, BSplineError::IndexOutOfRange, "index (%lu) >= num(knots) (%lu)",
                      (unsigned long)index, (unsigned long)block->numKnots);
    }
    double *knots = block->knots();
    const double old = knots[index];
    knots[index] = knot;
    const int rc = validateKnots(knots, size_t(block->numKnots), block->order(), status);
    if (rc != BSplineError::Success)
        knots[index] = old;
    return rc;
}

int bsplineSetControlPointAt(BSpline *spline, size_t index, const double *point,
                             BSplineStatus *status)
{
    if (isEmpty(spline) || !point)
        return emptySpline(status);
    BSplineBlock *block = spline->pImpl;
    if (index >= block->numControlPoints) {
        return report(status, BSplineError::IndexOutOfRange, "index (%lu) >= num(control_points) (%lu)",
                      (unsigned long)index, (unsigned long)block->numControlPoints);
    }
    const size_t dim = size_t(block->dimension);
    // memmove allows the source to overlap the record, for example a pointer obtained from
    // bsplineControlPointPtr.
    std::memmove(block->controlPoints() + index * dim, point, dim * sizeof(double));
    return success(status);
}

int bsplineSetDegree(BSpline *spline, size_t degree, BSplineStatus *status)
{
    if (isEmpty(spline))
        return emptySpline(status);
    const BSplineBlock *block = spline->pImpl;
    if (degree >= block->numControlPoints) {
        return report(status, BSplineError::DegreeTooHigh, "degree (%lu) >= num(control_points) (%lu)",
                      (unsigned long)degree, (unsigned long)block->numControlPoints);
    }
    // An unchanged degree returns early so that custom knots survive; a different degree changes
    // the knot count and reshape then generates a new vector.
    if (degree == block->degree)
        return success(status);
    return reshape(spline, size_t(block->numControlPoints), size_t(block->dimension), degree, status);
}

int bsplineSetOrder(BSpline *spline, size_t order, BSplineStatus *status)
{
    if (isEmpty(spline))
        return emptySpline(status);
    const BSplineBlock *block = spline->pImpl;
    // Order 0 must be refused here, because order − 1 would wrap around to a huge degree.
    if (order == 0 || order > block->numControlPoints) {
        return report(status, BSplineError::DegreeTooHigh, "order (%lu) > num(control_points) (%lu)",
                      (unsigned long)order, (unsigned long)block->numControlPoints);
    }
    return bsplineSetDegree(spline, order - 1, status);
}

int bsplineSetDimension(BSpline *spline, size_t dimension, BSplineStatus *status)
{
    if (isEmpty(spline))
        return emptySpline(status);
    if (dimension == 0)
        return report(status, BSplineError::DimensionZero, "unsupported dimension: 0");
    const BSplineBlock *block = spline->pImpl;
    const size_t len = block->lenControlPoints();
    // The values must divide evenly into points: 12 values can become 6 points of dimension 2, but
    // not points of dimension 5.
    if (len % dimension != 0) {
        return report(status, BSplineError::DimensionMismatch,
                      "len(control_points) (%lu) %% dimension (%lu) != 0", (unsigned long)len,
                      (unsigned long)dimension);
    }
    if (dimension == block->dimension)
        return success(status);
    return reshape(spline, len / dimension, dimension, size_t(block->degree), status);
}

int bsplineKnotAt(const BSpline *spline, size_t index, double *knot, BSplineStatus *status)
{
    if (isEmpty(spline))
        return emptySpline(status);
    const BSplineBlock *block = spline->pImpl;
    if (index >= block->numKnots) {
        return report(status, BSplineError::IndexOutOfRange, "index (%lu) >= num(knots) (%lu)",
                      (unsigned long)index, (unsigned long)block->numKnots);
    }
    if (knot)
        *knot = block->knots()[index];
    return success(status);
}

// Returns a malloc'ed copy that belongs to the caller and stays valid when the spline changes or
// is freed.
int bsplineControlPointAt(const BSpline *spline, size_t index, double **point,
                          BSplineStatus *status)
{
    if (point)
        *point = nullptr;
    if (isEmpty(spline))
        return emptySpline(status);
    const BSplineBlock *block = spline->pImpl;
    if (index >= block->numControlPoints) {
        return report(status, BSplineError::IndexOutOfRange, "index (%lu) >= num(control_points) (%lu)",
                      (unsigned long)index, (unsigned long)block->numControlPoints);
    }
    const size_t dim = size_t(block->dimension);
    return copyArray(block->controlPoints() + index * dim, dim, point, status);
}

// Returns a pointer into the record itself, so writes through it change the curve directly. The
// caller must not free it or use it after the block has been replaced.
int bsplineControlPointPtr(BSpline *spline, size_t index, double **point, BSplineStatus *status)
{
    if (point)
        *point = nullptr;
    if (isEmpty(spline))
        return emptySpline(status);
    BSplineBlock *block = spline->pImpl;
    if (index >= block->numControlPoints) {
        return report(status, BSplineError::IndexOutOfRange, "index (%lu) >= num(control_points) (%lu)",
                      (unsigned long)index, (unsigned long)block->numControlPoints);
    }
    if (point)
        *point = block->controlPoints() + index * size_t(block->dimension);
    return success(status);
}

// Creates the spline first, so an invalid shape is reported before a wrong number of values. The
// values are read only once count matches, and a mismatch leaves out empty.
int bsplineNewWithControlPointArray(size_t numControlPoints, size_t dimension, size_t degree,
                                    BSplineKnotLayout layout, BSpline *out, BSplineStatus *status,
                                    const double *values, size_t count)
{
    int rc = bsplineNew(numControlPoints, dimension, degree, layout, out, status);
    if (rc != BSplineError::Success)
        return rc;
    const size_t len = out->pImpl->lenControlPoints();
    if (count != len) {
        bsplineFree(out);
        return report(status, BSplineError::DimensionMismatch, "num(values) (%lu) != len(control_points) (%lu)",
                      (unsigned long)count, (unsigned long)len);
    }
    std::memcpy(out->pImpl->controlPoints(), values, len * sizeof(double));
    return success(status);
}

// bsplineSetKnots receives no length, so the count has to be compared with numKnots before the
// array is passed on.
int bsplineSetKnotArray(BSpline *spline, const double *knots, size_t count, BSplineStatus *status)
{
    if (isEmpty(spline))
        return emptySpline(status);
    const size_t numKnots = size_t(spline->pImpl->numKnots);
    if (count != numKnots) {
        return report(status, BSplineError::KnotCount, "num(knots) (%lu) != %lu", (unsigned long)count,
                      (unsigned long)numKnots);
    }
    return bsplineSetKnots(spline, knots, status);
}
