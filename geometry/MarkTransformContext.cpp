/*
 * Fits a planar transform to at most four point pairs and then maps points through it. solve()
 * reduces its input to the held pairs, clears the last result and picks a form: rigid for two
 * pairs, exact affine for three, and for four the form named by mode or a multi-precision
 * perspective search. Its exits all go through finish(), which refuses coefficients that are not
 * finite, records the outcome and caches a plain double form. Mapping and coefficient queries
 * depend on that record and fail until a solve has succeeded.
 */
#include "geometry/MarkTransformContext.h"

#include <algorithm>
#include <cmath>

namespace {

// Work above a few thousand bits buys nothing and a wild value would allocate
// without bound; below one bit GMP has nothing to work with.
constexpr int MaxPrecisionBits = 1 << 16;
constexpr int FallbackPrecisionBits = 64;

// Exact asks whether the multi-precision value itself is zero; AsDouble also counts a value as
// zero when it is too small for a double to hold.
enum class ZeroTest { Exact, AsDouble };

bool isZero(const mpf_class &value, ZeroTest test)
{
    return test == ZeroTest::Exact ? sgn(value) == 0 : value.get_d() == 0.0;
}

// Gaussian elimination on an n x n system (row-major `a`) with the solver's
// pivoting: a zero pivot is swapped with the first row from the bottom whose
// entry in that column is not zero. False when a pivot stays zero as a double.
bool eliminate(std::vector<mpf_class> &a, std::vector<mpf_class> &rhs, int n, ZeroTest test, mp_bitcnt_t precision,
               std::vector<mpf_class> &solution)
{
    auto at = [&a, n](int row, int column) -> mpf_class & { return a[size_t(row * n + column)]; };
    mpf_class factor(0, precision);
    // Traced on rows (2 1 | 5) and (1 3 | 10): the factor is 0.5, the second row becomes (0 2.5 |
    // 7.5), and substitution from the bottom gives 3 and then (5 - 3) / 2 = 1.
    for (int k = 0; k < n; ++k) {
        if (isZero(at(k, k), test)) {
            for (int r = n - 1; r > k; --r) {
                if (!isZero(at(r, k), test)) {
                    for (int c = 0; c < n; ++c)
                        at(k, c).swap(at(r, c));
                    rhs[size_t(k)].swap(rhs[size_t(r)]);
                    break;
                }
            }
        }
        // Applied under either zero test, so even with Exact a nonzero pivot that vanishes as a
        // double ends the elimination before anything is divided by it.
        if (at(k, k).get_d() == 0.0)
            return false;
        for (int r = k + 1; r < n; ++r) {
            if (isZero(at(r, k), test))
                continue;
            // Kept in its own variable because the loop below starts at column 0 and overwrites
            // at(r, k), from which the factor comes.
            factor = at(r, k) / at(k, k);
            for (int c = 0; c < n; ++c)
                at(r, c) -= factor * at(k, c);
            rhs[size_t(r)] -= factor * rhs[size_t(k)];
        }
    }

    solution.assign(size_t(n), mpf_class(0, precision));
    mpf_class sum(0, precision);
    // Works upwards, since row k needs the unknowns after k. Entries left of the diagonal are not
    // read, so any residue there does no harm.
    for (int k = n - 1; k >= 0; --k) {
        sum = rhs[size_t(k)];
        for (int j = k + 1; j < n; ++j)
            sum -= at(k, j) * solution[size_t(j)];
        solution[size_t(k)] = sum / at(k, k);
    }
    return true;
}

// Clears noise around zero: 0.00005 becomes 0 while 0.0001 stays. NaN fails the comparison and
// passes through unchanged, so the finite test in solve() still sees it.
double snapped(double value)
{
    return std::fabs(value) < 1e-4 ? 0.0 : value;
}

bool isFinite(const QPointF &p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

// The cross product is twice the triangle's area, so the limit is on area and not on distance from
// a line. Two coincident points give 0 and count as collinear as well.
bool collinear(const QPointF &p, const QPointF &q, const QPointF &r)
{
    return std::fabs((q.x() - p.x()) * (r.y() - p.y()) - (r.x() - p.x()) * (q.y() - p.y())) <= 1e-5;
}

// Compares the longest side with the sum of the other two. Sides 1, 2, 3 give 0 and are flat;
// sides 3, 4, 5 give -2 and are not.
bool degenerateTriangle(const QPointF &p, const QPointF &q, const QPointF &r)
{
    double sides[3] = {std::hypot(q.x() - p.x(), q.y() - p.y()), std::hypot(r.x() - q.x(), r.y() - q.y()),
                       std::hypot(p.x() - r.x(), p.y() - r.y())};
    std::sort(sides, sides + 3);
    return std::fabs(sides[2] - sides[0] - sides[1]) < 1e-6;
}

void resetNumber(mpf_class &number, mp_bitcnt_t precision)
{
    number.set_prec(precision);
    number = 0;
}

// Assigning an mpf_class rounds to the precision the target already has, so the source's precision
// has to be taken over first or digits would be lost.
void copyNumber(mpf_class &to, const mpf_class &from)
{
    to.set_prec(from.get_prec());
    to = from;
}

} // namespace

MarkTransformContext::MarkTransformContext() = default;

// Written out by hand because plain memberwise assignment would leave each coefficient at the
// target's old precision. A field added to the class has to be added here too, or it keeps its old
// value after an assignment.
MarkTransformContext &MarkTransformContext::operator=(const MarkTransformContext &other)
{
    if (this == &other)
        return *this;
    sourcePoints = other.sourcePoints;
    targetPoints = other.targetPoints;
    for (size_t i = 0; i < bestCoefficients.size(); ++i) {
        copyNumber(bestCoefficients[i], other.bestCoefficients[i]);
        copyNumber(currentCoefficients[i], other.currentCoefficients[i]);
    }
    bestCoefficientsD = other.bestCoefficientsD;
    errorBound = other.errorBound;
    pairCount = other.pairCount;
    improvements = other.improvements;
    status = other.status;
    foundCandidate = other.foundCandidate;
    precisionBits = other.precisionBits;
    rigid = other.rigid;
    rotation = other.rotation;
    offsetX = other.offsetX;
    offsetY = other.offsetY;
    mode = other.mode;
    cornerIndex = other.cornerIndex;
    bilinearCoefficients = other.bilinearCoefficients;
    perspectiveMatrix = other.perspectiveMatrix;
    exactAffine = other.exactAffine;
    leastSquaresAffine = other.leastSquaresAffine;
    m_solved = other.m_solved;
    m_solvedMode = other.m_solvedMode;
    m_fastForm = other.m_fastForm;
    m_fastNeedsDouble = other.m_fastNeedsDouble;
    m_fastX = other.m_fastX;
    m_fastY = other.m_fastY;
    m_fastOne = other.m_fastOne;
    m_fastW = other.m_fastW;
    return *this;
}

// Brings precisionBits into a usable range: 0 gives 64, 200 stays 200 and 100000 is cut to 65536.
// The field itself keeps the requested number.
mp_bitcnt_t MarkTransformContext::workingPrecision() const
{
    if (precisionBits < 1)
        return FallbackPrecisionBits;
    return mp_bitcnt_t(std::min(precisionBits, MaxPrecisionBits));
}

// Leaves mode alone, because solve() reads it from the object. pairCount and errorBound are not
// reset here either; solve() sets both straight afterwards.
void MarkTransformContext::clearResults(int precision)
{
    // Nothing of an earlier solve may survive a failed one: a caller that maps
    // without checking the status must not get a previous job's transform.
    status = StatusSolved;
    foundCandidate = false;
    // Has to be stored before workingPrecision() is called below, which derives the coefficients'
    // precision from it.
    precisionBits = precision;
    sourcePoints.clear();
    targetPoints.clear();
    improvements = 0;
    rigid = false;
    rotation = 0.0;
    offsetX = 0.0;
    offsetY = 0.0;
    const mp_bitcnt_t bits = workingPrecision();
    for (size_t i = 0; i < bestCoefficients.size(); ++i) {
        resetNumber(bestCoefficients[i], bits);
        resetNumber(currentCoefficients[i], bits);
    }
    bestCoefficientsD.fill(0.0);
    cornerIndex.fill(-1);
    bilinearCoefficients.fill(0.0);
    perspectiveMatrix = PerspectiveResult();
    exactAffine.clear();
    leastSquaresAffine.fill(0.0);
    m_solved = false;
    m_fastForm = FastNone;
    m_fastNeedsDouble = false;
}

// Looks only at the numbers of the form just solved, chosen in the same order as in
// mapPointByForm(): rigid, then three pairs, then mode. The mode says nothing about the form when
// fewer than four pairs are held.
bool MarkTransformContext::resultIsFinite() const
{
    auto finite = [](const auto &values) {
        return std::all_of(values.begin(), values.end(), [](double x) { return std::isfinite(x); });
    };
    if (rigid)
        return std::isfinite(rotation) && std::isfinite(offsetX) && std::isfinite(offsetY);
    if (pairCount == 3)
        return finite(exactAffine);
    switch (mode) {
    case ModePerspective:
        return perspectiveMatrix.H.allFinite();
    case ModeBilinear:
        return finite(bilinearCoefficients);
    // This form keeps no coefficients. It maps from the held points, which solve() has already
    // found finite.
    case ModeQuad:
        return true;
    case ModeLeastSquaresAffine:
        return finite(leastSquaresAffine);
    default:
        return finite(bestCoefficientsD);
    }
}

int MarkTransformContext::finish(int result)
{
    // Overflowing coordinates can give infinite or NaN coefficients; that is
    // no transform, whatever the form's own test said.
    if (result == StatusSolved && !resultIsFinite())
        result = StatusNoSolution;
    status = result;
    m_solved = result == StatusSolved;
    // Freezes the mode the result belongs to, so that changing mode later does not make mapping
    // read another form's coefficients. It and m_solved must be set before cacheFastForm(), which
    // reads both.
    m_solvedMode = mode;
    cacheFastForm();
    return result;
}

void MarkTransformContext::cacheFastForm()
{
    m_fastForm = FastNone;
    m_fastNeedsDouble = false;
    // Takes the coefficients row by row, u = a x + b y + c, v = d x + e y + f and w = g x + h y +
    // i, but stores them by column: the pair that multiplies x, the pair that multiplies y and the
    // constants. The defaults make w equal to 1 for affine forms.
    auto keep = [this](FastForm form, double a, double b, double c, double d, double e, double f, double g = 0.0,
                       double h = 0.0, double i = 1.0) {
        m_fastForm = form;
        m_fastX = DoublePair {a, d};
        m_fastY = DoublePair {b, e};
        m_fastOne = DoublePair {c, f};
        m_fastW = {{g, h, i}};
    };
    // Wipes the cached numbers first, so the returns below that cache nothing leave zeros and not
    // the previous result.
    keep(FastNone, 0, 0, 0, 0, 0, 0);
    if (!m_solved)
        return;
    if (rigid) {
        // x c - y s is x c + y (-s) to the bit.
        const double c = std::cos(rotation), s = std::sin(rotation);
        keep(FastAffine, c, -s, offsetX, s, c, offsetY);
        return;
    }
    if (pairCount == 3) {
        if (exactAffine.size() == 6) {
            const std::vector<double> &a = exactAffine;
            keep(FastAffine, a[0], a[1], a[2], a[3], a[4], a[5]);
        }
        return;
    }
    switch (m_solvedMode) {
    case ModePerspective: {
        const Eigen::Matrix3d &h = perspectiveMatrix.H;
        keep(FastPerspective, h(0, 0), h(0, 1), h(0, 2), h(1, 0), h(1, 1), h(1, 2), h(2, 0), h(2, 1), h(2, 2));
        return;
    }
    case ModeLeastSquaresAffine: {
        const std::array<double, 6> &m = leastSquaresAffine;
        // The stored order is linear part first and translation last, so indices 4 and 5 move to
        // the end of their rows.
        keep(FastAffine, m[0], m[1], m[4], m[2], m[3], m[5]);
        return;
    }
    // The x y term of the bilinear form and the interpolation of the quad do not fit a linear or
    // perspective row, so these two stay FastNone and go through mapPointByForm().
    case ModeBilinear:
    case ModeQuad:
        return;
    default: {
        const std::array<double, 8> &c = bestCoefficientsD;
        keep(FastPerspective, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], 1.0);
        // The search result exists both in multi-precision and as doubles, and only the doubles
        // are cached. The marker records that this copy stands for the double coefficients alone.
        m_fastNeedsDouble = true;
        return;
    }
    }
}

// Reduces a longer list to four pairs by taking, for each corner of the source points' bounding
// box, the source point nearest to it together with its target. The corners run around the box.
// One point may be nearest to two corners; the repeated pair then fails the collinear test in
// solve().
void MarkTransformContext::pickCornerPairs(int n, const QPointF *source, const QPointF *target,
                                           QPointF *heldSource, QPointF *heldTarget) const
{
    double minX = 1e10, minY = 1e10, maxX = -1e10, maxY = -1e10;
    for (int i = 0; i < n; ++i) {
        minX = std::min(minX, source[i].x());
        minY = std::min(minY, source[i].y());
        maxX = std::max(maxX, source[i].x());
        maxY = std::max(maxY, source[i].y());
    }
    const QPointF corners[4] = {{minX, minY}, {minX, maxY}, {maxX, maxY}, {maxX, minY}};
    for (int c = 0; c < 4; ++c) {
        // Point 0 is the fallback when no point lies within 1e7 of the corner. The strict
        // comparison below keeps the earliest of equally near points.
        int best = 0;
        double bestDistance = 1e7;
        for (int i = 0; i < n; ++i) {
            const double distance = std::hypot(source[i].x() - corners[c].x(), source[i].y() - corners[c].y());
            if (distance < bestDistance) {
                bestDistance = distance;
                best = i;
            }
        }
        heldSource[c] = source[best];
        heldTarget[c] = target[best];
    }
}

int MarkTransformContext::solve(int n, const QPointF *source, const QPointF *target, double bound, int bits)
{
    // A negative count or a missing array is treated as an empty list, which ends as
    // StatusCoincident.
    if (n < 0 || (n > 0 && (!source || !target)))
        n = 0;

    // Copied out before clearResults() empties sourcePoints and targetPoints, so a caller may pass
    // arrays that point into those very vectors.
    QPointF heldSource[4], heldTarget[4];
    int held = 0;
    if (n <= 4) {
        for (; held < n; ++held) {
            heldSource[held] = source[held];
            heldTarget[held] = target[held];
        }
    } else {
        pickCornerPairs(n, source, target, heldSource, heldTarget);
        held = 4;
    }

    clearResults(bits);
    pairCount = held;
    errorBound = bound;
    if (held < 2)
        return finish(StatusCoincident);
    rigid = held == 2;

    for (int i = 0; i < held; ++i) {
        sourcePoints.emplace_back(snapped(heldSource[i].x()), snapped(heldSource[i].y()));
        targetPoints.emplace_back(snapped(heldTarget[i].x()), snapped(heldTarget[i].y()));
    }
    // Infinite or NaN coordinates have no transform, and multi-precision
    // numbers cannot hold them at all.
    for (int i = 0; i < held; ++i) {
        if (!isFinite(sourcePoints[size_t(i)]) || !isFinite(targetPoints[size_t(i)]))
            return finish(StatusNoSolution);
    }

    // Comes after the finite test because a NaN cross product compares false and would pass as a
    // proper triangle.
    if (held >= 3 && hasCollinearTriple())
        return finish(StatusCollinear);
    if (rigid) {
        fitRigid();
        return finish(status);
    }
    if (held == 3)
        return finish(solveExactAffine() ? StatusSolved : StatusNoSolution);
    // Relies on the four special modes having adjacent enum values. Any mode outside that range
    // falls through to the subset search.
    if (mode >= ModePerspective && mode <= ModeLeastSquaresAffine)
        return finish(solveFourPairForm() ? StatusSolved : StatusNoSolution);
    searchSubsets();
    return finish(status);
}

// Expects three or four held pairs. With three only the first row applies; with four each choice
// of three is tested, and one flat triple on either the source or the target side is enough.
bool MarkTransformContext::hasCollinearTriple() const
{
    static const int triples[4][3] = {{0, 1, 2}, {0, 1, 3}, {0, 2, 3}, {1, 2, 3}};
    const int count = pairCount == 3 ? 1 : 4;
    for (int t = 0; t < count; ++t) {
        const size_t a = size_t(triples[t][0]), b = size_t(triples[t][1]), c = size_t(triples[t][2]);
        if (collinear(sourcePoints[a], sourcePoints[b], sourcePoints[c])
            || collinear(targetPoints[a], targetPoints[b], targetPoints[c]))
            return true;
    }
    return false;
}

// The angle is the difference between the directions of the two segments, and the offset is the
// mean of what each pair asks for. No scale is fitted, so unequal lengths share the error:
// (0,0),(10,0) onto (5,5),(5,17) gives a quarter turn with offset (5,6), and both points miss by
// 1.
void MarkTransformContext::fitRigid()
{
    const QPointF &s0 = sourcePoints[0], &s1 = sourcePoints[1];
    const QPointF &t0 = targetPoints[0], &t1 = targetPoints[1];
    if ((std::fabs(s0.x() - s1.x()) < 1e-6 && std::fabs(s0.y() - s1.y()) < 1e-6)
        || (std::fabs(t0.x() - t1.x()) < 1e-6 && std::fabs(t0.y() - t1.y()) < 1e-6)) {
        status = StatusCoincident;
        return;
    }
    const double pi = std::acos(-1.0);
    double theta = std::atan2(t1.y() - t0.y(), t1.x() - t0.x()) - std::atan2(s1.y() - s0.y(), s1.x() - s0.x());
    // Each atan2 lies within pi of zero, so only a difference of exactly a full turn is reduced,
    // to 0. An angle such as 1.5 pi is kept as it is.
    if (std::fabs(theta) >= 2 * pi)
        theta -= std::trunc(theta / (2 * pi)) * 2 * pi;
    const double c = std::cos(theta), s = std::sin(theta);
    offsetX = ((t1.x() - (c * s1.x() - s * s1.y())) + (t0.x() - (c * s0.x() - s * s0.y()))) * 0.5;
    offsetY = ((t1.y() - (s * s1.x() + c * s1.y())) + (t0.y() - (s * s0.x() + c * s0.y()))) * 0.5;
    rotation = theta;
    status = StatusSolved;
}

bool MarkTransformContext::solveExactAffine()
{
    const mp_bitcnt_t bits = workingPrecision();
    // Six equations in six unknowns, ordered as mapPointByForm() reads them. Pair i fills row i
    // for u and row i + 3 for v; the entries not set stay zero.
    std::vector<mpf_class> a(36, mpf_class(0, bits));
    std::vector<mpf_class> rhs(6, mpf_class(0, bits));
    for (int i = 0; i < 3; ++i) {
        const QPointF &s = sourcePoints[size_t(i)];
        const QPointF &t = targetPoints[size_t(i)];
        a[size_t(i * 6 + 0)] = s.x();
        a[size_t(i * 6 + 1)] = s.y();
        a[size_t(i * 6 + 2)] = 1;
        rhs[size_t(i)] = t.x();
        a[size_t((i + 3) * 6 + 3)] = s.x();
        a[size_t((i + 3) * 6 + 4)] = s.y();
        a[size_t((i + 3) * 6 + 5)] = 1;
        rhs[size_t(i + 3)] = t.y();
    }
    std::vector<mpf_class> solution;
    if (!eliminate(a, rhs, 6, ZeroTest::Exact, bits, solution))
        return false;
    exactAffine.clear();
    for (const mpf_class &value : solution)
        exactAffine.push_back(value.get_d());
    return true;
}

bool MarkTransformContext::solveFourPairForm()
{
    switch (mode) {
    // Computes no coefficients, only corner indices taken from the source points. mapPointByForm()
    // passes them to interpolateQuad() along with both held point sets.
    case ModeQuad:
        return assignQuadCorners(sourcePoints.data(), cornerIndex[0], cornerIndex[1], cornerIndex[2],
                                 cornerIndex[3]);
    case ModePerspective:
    case ModeBilinear: {
        Eigen::MatrixXd source(4, 2), target(4, 2);
        for (int i = 0; i < 4; ++i) {
            source(i, 0) = sourcePoints[size_t(i)].x();
            source(i, 1) = sourcePoints[size_t(i)].y();
            target(i, 0) = targetPoints[size_t(i)].x();
            target(i, 1) = targetPoints[size_t(i)].y();
        }
        if (mode == ModePerspective) {
            perspectiveMatrix = solvePerspectiveTransform(source, target);
            return perspectiveMatrix.ok;
        }
        Eigen::Vector4d u, v;
        if (!solveMarkTransform(source, target, u, v))
            return false;
        // The u coefficients go to 0-3 and the v coefficients to 4-7, each in the order constant,
        // x, y, x y that mapPointByForm() expects.
        for (int i = 0; i < 4; ++i) {
            bilinearCoefficients[size_t(i)] = u(i);
            bilinearCoefficients[size_t(i + 4)] = v(i);
        }
        return true;
    }
    case ModeLeastSquaresAffine: {
        double m00, m01, tx, m10, m11, ty;
        if (!solveLeastSquaresAffine(sourcePoints.data(), targetPoints.data(), m00, m01, tx, m10, m11, ty))
            return false;
        leastSquaresAffine = {{m00, m01, m10, m11, tx, ty}};
        return true;
    }
    default:
        return false;
    }
}

void MarkTransformContext::searchSubsets()
{
    std::array<int, 4> subset {};
    searchFrom(subset, 0, 0);
}

// Builds index subsets in ascending order, so each set of four comes up once. solve() gets here
// with exactly four pairs, which leaves {0, 1, 2, 3} as the single subset.
void MarkTransformContext::searchFrom(std::array<int, 4> &subset, int depth, int first)
{
    if (depth == 4) {
        if (isDegenerateSubset(subset)) {
            // A flat subset decides the status only while no usable one has been seen, so it
            // cannot overwrite an earlier result.
            if (!foundCandidate)
                status = StatusCollinear;
            return;
        }
        foundCandidate = true;
        if (solveSubsetPerspective(subset))
            scoreSubset();
        status = improvements > 0 ? StatusSolved : StatusNoSolution;
        return;
    }
    // The upper limit leaves enough indices for the places still to fill: with four pairs, depth 0
    // can only take 0 and depth 1 only 1.
    for (int i = first; i <= pairCount - (4 - depth); ++i) {
        subset[size_t(depth)] = i;
        searchFrom(subset, depth + 1, i + 1);
    }
}

// Covers the four triples of the subset by side lengths, which is stricter for long thin triangles
// than the area test in hasCollinearTriple(). (0,0), (1000,0), (500,0.01) has a cross product of
// 10 and passes there, yet its sides differ by about 2e-7 and it is rejected here.
bool MarkTransformContext::isDegenerateSubset(const std::array<int, 4> &subset) const
{
    static const int triples[4][3] = {{1, 0, 2}, {2, 1, 3}, {3, 2, 0}, {0, 3, 1}};
    for (const auto &triple : triples) {
        const size_t p = size_t(subset[size_t(triple[0])]);
        const size_t q = size_t(subset[size_t(triple[1])]);
        const size_t r = size_t(subset[size_t(triple[2])]);
        if (degenerateTriangle(sourcePoints[p], sourcePoints[q], sourcePoints[r])
            || degenerateTriangle(targetPoints[p], targetPoints[q], targetPoints[r]))
            return true;
    }
    return false;
}

// Fixes the constant term of the denominator at 1, leaving eight unknowns. Multiplying u = (c0 x +
// c1 y + c2) / (c6 x + c7 y + 1) out gives a linear row with -x u and -y u in the last two
// columns; v gives a second row, four places further down.
bool MarkTransformContext::solveSubsetPerspective(const std::array<int, 4> &subset)
{
    const mp_bitcnt_t bits = workingPrecision();
    std::vector<mpf_class> a(64, mpf_class(0, bits));
    std::vector<mpf_class> rhs(8, mpf_class(0, bits));
    for (int row = 0; row < 4; ++row) {
        const QPointF &s = sourcePoints[size_t(subset[size_t(row)])];
        const QPointF &t = targetPoints[size_t(subset[size_t(row)])];
        const double x = s.x(), y = s.y(), u = t.x(), v = t.y();
        const double products[4] = {-x * u, -y * u, -x * v, -y * v};
        for (double p : products) {
            if (!std::isfinite(p))
                return false; // overflowing coordinates: no usable system
        }
        mpf_class *uRow = &a[size_t(row * 8)];
        uRow[0] = x;
        uRow[1] = y;
        uRow[2] = 1;
        uRow[6] = products[0];
        uRow[7] = products[1];
        rhs[size_t(row)] = u;
        mpf_class *vRow = &a[size_t((row + 4) * 8)];
        vRow[3] = x;
        vRow[4] = y;
        vRow[5] = 1;
        vRow[6] = products[2];
        vRow[7] = products[3];
        rhs[size_t(row + 4)] = v;
    }
    std::vector<mpf_class> solution;
    if (!eliminate(a, rhs, 8, ZeroTest::AsDouble, bits, solution))
        return false;
    for (size_t i = 0; i < 8; ++i)
        currentCoefficients[i] = solution[i];
    return true;
}

// Adds up the distances between the mapped source points and their targets. The total must be
// strictly below errorBound, which then drops to it: a bound of 0.5 accepts 0.2 and becomes 0.2. A
// bound of 0 accepts nothing, not even a perfect fit.
void MarkTransformContext::scoreSubset()
{
    const mp_bitcnt_t bits = workingPrecision();
    const std::array<mpf_class, 8> &c = currentCoefficients;
    mpf_class total(0, bits), x(0, bits), y(0, bits), w(0, bits), du(0, bits), dv(0, bits);
    for (int i = 0; i < pairCount; ++i) {
        x = sourcePoints[size_t(i)].x();
        y = sourcePoints[size_t(i)].y();
        w = c[6] * x + c[7] * y + 1;
        if (sgn(w) == 0)
            return; // a held point on the vanishing line: this subset cannot be accepted
        du = targetPoints[size_t(i)].x();
        dv = targetPoints[size_t(i)].y();
        du -= (c[0] * x + c[1] * y + c[2]) / w;
        dv -= (c[3] * x + c[4] * y + c[5]) / w;
        total += sqrt(du * du + dv * dv);
    }
    const double totalD = total.get_d();
    if (errorBound > totalD) {
        ++improvements;
        errorBound = totalD;
        for (size_t i = 0; i < 8; ++i) {
            // Both copies are written together, since resultIsFinite() and cacheFastForm() judge
            // and cache the doubles while mapping may use the multi-precision ones.
            bestCoefficients[i] = c[i];
            bestCoefficientsD[i] = c[i].get_d();
        }
    }
}

// Picks the form in the same order as cacheFastForm(), and the two must stay in step.
// useDoubleCoefficients matters only for the search result, as the other forms return before it is
// read.
bool MarkTransformContext::mapPointByForm(double x, double y, double &u, double &v, bool useDoubleCoefficients) const
{
    if (!m_solved || !std::isfinite(x) || !std::isfinite(y))
        return false;

    if (rigid) {
        const double c = std::cos(rotation), s = std::sin(rotation);
        u = x * c - y * s + offsetX;
        v = x * s + y * c + offsetY;
        return true;
    }
    if (pairCount == 3) {
        if (exactAffine.size() != 6)
            return false;
        const std::vector<double> &a = exactAffine;
        u = a[0] * x + a[1] * y + a[2];
        v = a[3] * x + a[4] * y + a[5];
        return true;
    }
    switch (m_solvedMode) {
    case ModeQuad:
        if (sourcePoints.size() != 4 || targetPoints.size() != 4)
            return false;
        return interpolateQuad(sourcePoints.data(), targetPoints.data(), cornerIndex.data(), x, y, u, v);
    case ModePerspective: {
        const Eigen::Matrix3d &h = perspectiveMatrix.H;
        const double w = h(2, 0) * x + h(2, 1) * y + h(2, 2);
        // A point on the vanishing line has no image. Only an exact zero is refused, so points
        // close to the line map to very large values.
        if (w == 0.0)
            return false;
        u = (h(0, 0) * x + h(0, 1) * y + h(0, 2)) / w;
        v = (h(1, 0) * x + h(1, 1) * y + h(1, 2)) / w;
        return true;
    }
    case ModeBilinear: {
        const std::array<double, 8> &b = bilinearCoefficients;
        u = b[0] + b[1] * x + b[2] * y + b[3] * x * y;
        v = b[4] + b[5] * x + b[6] * y + b[7] * x * y;
        return true;
    }
    case ModeLeastSquaresAffine: {
        const std::array<double, 6> &m = leastSquaresAffine;
        u = m[0] * x + m[1] * y + m[4];
        v = m[2] * x + m[3] * y + m[5];
        return true;
    }
    default:
        break;
    }

    if (useDoubleCoefficients) {
        const std::array<double, 8> &c = bestCoefficientsD;
        const double w = c[6] * x + c[7] * y + 1;
        if (w == 0.0)
            return false;
        u = (c[0] * x + c[1] * y + c[2]) / w;
        v = (c[3] * x + c[4] * y + c[5]) / w;
        return true;
    }
    // Works at the solve's precision throughout and rounds to double only when u and v are stored.
    const mp_bitcnt_t bits = workingPrecision();
    const std::array<mpf_class, 8> &c = bestCoefficients;
    const mpf_class px(x, bits), py(y, bits);
    mpf_class w(0, bits), mu(0, bits), mv(0, bits);
    w = c[6] * px + c[7] * py + 1;
    if (sgn(w) == 0)
        return false;
    mu = (c[0] * px + c[1] * py + c[2]) / w;
    mv = (c[3] * px + c[4] * py + c[5]) / w;
    u = mu.get_d();
    v = mv.get_d();
    return true;
}

bool MarkTransformContext::mapPoints(int n, const QPointF *source, QPointF *target, bool useDoubleCoefficients) const
{
    if (n < 0 || (n > 0 && (!source || !target)))
        return false;
    if (!m_solved)
        return false;
    bool all = true;
    for (int i = 0; i < n; ++i) {
        // Results go through locals, so a point that cannot be mapped leaves its target entry as
        // it was while the rest are still processed. This also lets source and target be the same
        // array.
        double u = target[i].x(), v = target[i].y();
        if (mapPoint(source[i].x(), source[i].y(), u, v, useDoubleCoefficients))
            target[i] = QPointF(u, v);
        else
            all = false;
    }
    return all;
}

// Gives u = a0 x + a1 y + a2 and v = a3 x + a4 y + a5 for the three-pair and least-squares forms.
// Any other form, rigid included, returns false with the outputs untouched.
bool MarkTransformContext::affineCoefficients(double &a0, double &a1, double &a2, double &a3, double &a4,
                                              double &a5) const
{
    if (!m_solved || rigid)
        return false;
    std::array<double, 6> a {};
    if (pairCount == 3 && exactAffine.size() == 6) {
        std::copy(exactAffine.begin(), exactAffine.end(), a.begin());
    } else if (pairCount == 4 && m_solvedMode == ModeLeastSquaresAffine) {
        const std::array<double, 6> &m = leastSquaresAffine; // m00, m01, m10, m11, tx, ty
        a = {{m[0], m[1], m[4], m[2], m[3], m[5]}};
    } else {
        return false;
    }
    a0 = a[0];
    a1 = a[1];
    a2 = a[2];
    a3 = a[3];
    a4 = a[4];
    a5 = a[5];
    return true;
}
