/*
 * Checks the spline functions against results obtained another way: a reference evaluation, Bezier
 * points, sums done by hand, and exact error codes with their messages. Random knot vectors and
 * control points come from the helpers, and makeSpline loads them into a handle before it is
 * evaluated or converted; other tests set up their records themselves. The generators have fixed
 * seeds. The tests share no records, but one changes the process-wide C locale and has to put it
 * back before it ends.
 */
#include "geometry/BSpline.h"
#include "geometry/BSplineInternal.h"

#include "BSplineTestSupport.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <random>
#include <string>

using namespace BSplineTest;

namespace {

// The values lie point after point, dimension numbers for each, which is the layout
// bsplineSetControlPoints reads.
std::vector<double> randomPoints(std::mt19937 &rng, size_t count, size_t dimension)
{
    std::uniform_real_distribution<double> coord(-10.0, 10.0);
    std::vector<double> values(count * dimension);
    for (double &v : values)
        v = coord(rng);
    return values;
}

// Inner knots drawn at random, kept apart so no two lie within the knot tolerance.
std::vector<double> randomClampedKnots(std::mt19937 &rng, size_t n, size_t degree)
{
    // degree + 1 knots at each end leave n - degree - 1 inner ones: n = 8 and degree 3 give 12
    // knots, 4 of them inner. n must exceed degree, or the unsigned subtraction below wraps and
    // the loop goes on drawing.
    const size_t numKnots = n + degree + 1;
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<double> inner;
    while (inner.size() < numKnots - 2 * (degree + 1)) {
        // Stays between 0.01 and 0.99, so an inner knot cannot merge with the end runs at 0 and 1.
        const double v = 0.01 + 0.98 * unit(rng);
        bool apart = true;
        for (double w : inner)
            apart = apart && std::fabs(v - w) > 1e-3;
        // A value too close to an earlier one is dropped and drawn again. That ends quickly for
        // the few knots used here, but would not if the interval were nearly full.
        if (apart)
            inner.push_back(v);
    }
    std::sort(inner.begin(), inner.end());
    std::vector<double> knots(degree + 1, 0.0);
    knots.insert(knots.end(), inner.begin(), inner.end());
    knots.insert(knots.end(), degree + 1, 1.0);
    return knots;
}

// No knot repeats, not even at the ends, so the domain starts at knots[degree] and not at the
// first knot. Gaps of at least 0.05 keep neighbours far outside the knot tolerance.
std::vector<double> randomOpenKnots(std::mt19937 &rng, size_t n, size_t degree)
{
    std::uniform_real_distribution<double> gap(0.05, 1.5);
    std::vector<double> knots(n + degree + 1);
    double v = -2.0;
    for (double &k : knots) {
        k = v;
        v += gap(rng);
    }
    return knots;
}

// The order matters: bsplineNew fixes the sizes, and the two setters then read as many values as
// those sizes ask for. cp.size() must be a multiple of dimension. The function returns void
// because the ASSERT macros need it.
void makeSpline(Spline &spline, const std::vector<double> &knots, const std::vector<double> &cp,
                size_t degree, size_t dimension)
{
    const size_t n = cp.size() / dimension;
    ASSERT_EQ(0, bsplineNew(n, dimension, degree, BSplineKnotLayout::clamped, &spline, nullptr));
    ASSERT_EQ(0, bsplineSetKnots(&spline, knots.data(), nullptr));
    ASSERT_EQ(0, bsplineSetControlPoints(&spline, cp.data(), nullptr));
}

} // namespace

TEST(BSplineKernel, NewSetsUpTheKnotsOfEachLayout)
{
    struct Case
    {
        size_t n, dim, degree;
        BSplineKnotLayout layout;
        std::vector<double> knots;
    };
    // The knots are compared exactly below, so 1.0 / 3 in double precision would not match.
    const double third = 0.3333333432674408; // 1/3 in single precision
    // A vector has n + degree + 1 knots. For n = 6 and degree 3 that is 10: four at each end and
    // two inner ones. The Bezier layout with n = 8 has 12, three full runs of four.
    const std::vector<Case> cases = {
        {4, 2, 3, BSplineKnotLayout::clamped, {0, 0, 0, 0, 1, 1, 1, 1}},
        {5, 2, 3, BSplineKnotLayout::clamped, {0, 0, 0, 0, 0.5, 1, 1, 1, 1}},
        {6, 2, 3, BSplineKnotLayout::clamped, {0, 0, 0, 0, third, 2 * third, 1, 1, 1, 1}},
        {2, 2, 1, BSplineKnotLayout::uniform, {0, third, 2 * third, 1}},
        {8, 3, 3, BSplineKnotLayout::beziers, {0, 0, 0, 0, 0.5, 0.5, 0.5, 0.5, 1, 1, 1, 1}},
        {1, 1, 0, BSplineKnotLayout::clamped, {0, 1}},
    };
    for (const Case &c : cases) {
        Spline s;
        BSplineStatus status;
        // An old message must be cleared by a call that succeeds.
        std::strcpy(status.message, "stale");
        ASSERT_EQ(0, bsplineNew(c.n, c.dim, c.degree, c.layout, &s, &status));
        EXPECT_EQ(0, status.code);
        EXPECT_STREQ("", status.message);
        EXPECT_EQ(c.knots, s.knots()) << "n " << c.n << " degree " << c.degree;
        EXPECT_EQ(std::vector<double>(c.n * c.dim, 0.0), s.controlPoints());
        EXPECT_EQ(c.degree, bsplineDegree(&s));
        EXPECT_EQ(c.degree + 1, bsplineOrder(&s));
        EXPECT_EQ(c.dim, bsplineDimension(&s));
        EXPECT_EQ(c.n, bsplineNumControlPoints(&s));
        EXPECT_EQ(c.knots.size(), bsplineNumKnots(&s));
        // A fixed part of 32 bytes, then 8 for each number. The first case has 8 coordinates and 8
        // knots: 32 + 16 * 8 = 160.
        EXPECT_EQ(32 + (c.n * c.dim + c.knots.size()) * 8, bsplineSize(&s));
    }
}

TEST(BSplineKernel, NewRejectsBadSizesAndLeavesTheHandleEmpty)
{
    struct Case
    {
        size_t n, dim, degree;
        BSplineKnotLayout layout;
        int code;
        const char *message;
    };
    // The knot counts follow from n + degree + 1: 9998 + 3 + 1 = 10002 is over the limit, and 6 +
    // 3 + 1 = 10 does not divide into runs of 4. In the last case 4 * 2^62 is 2^64, which wraps to
    // 0 in a 64-bit size_t, so the size has to be checked before the product is used.
    const Case cases[] = {
        {3, 2, 3, BSplineKnotLayout::clamped, -3, "degree (3) >= num(control_points) (3)"},
        {0, 2, 0, BSplineKnotLayout::uniform, -3, "degree (0) >= num(control_points) (0)"},
        {9998, 2, 3, BSplineKnotLayout::clamped, -7, "unsupported number of knots: 10002 > 10000"},
        {4, 0, 3, BSplineKnotLayout::clamped, -2, "unsupported dimension: 0"},
        // the dimension is checked first, then the knot count, then the degree
        {20000, 0, 30000, BSplineKnotLayout::clamped, -2, "unsupported dimension: 0"},
        {3, 2, 10000, BSplineKnotLayout::clamped, -7, "unsupported number of knots: 10004 > 10000"},
        {6, 2, 3, BSplineKnotLayout::beziers, -7, "num(knots) (10) % order (4) != 0"},
        {4, size_t(1) << 62, 3, BSplineKnotLayout::clamped, -1, "out of memory"},
    };
    for (const Case &c : cases) {
        Spline s;
        // The handle is filled first, so the null pointer expected below shows that the failed
        // call dropped the old record.
        ASSERT_EQ(0, bsplineNew(4, 2, 3, BSplineKnotLayout::clamped, &s, nullptr));
        BSplineStatus status;
        EXPECT_EQ(c.code, bsplineNew(c.n, c.dim, c.degree, c.layout, &s, &status));
        EXPECT_EQ(c.code, status.code);
        EXPECT_STREQ(c.message, status.message);
        EXPECT_EQ(nullptr, s.s.pImpl);
        // Repeats the failure on the handle that is now empty and without a status; the code still
        // comes back as the return value.
        EXPECT_EQ(c.code, bsplineNew(c.n, c.dim, c.degree, c.layout, &s, nullptr));
    }
}

TEST(BSplineKernel, SetKnotsValidatesRunsAndOrder)
{
    struct Case
    {
        std::vector<double> knots;
        int code;
        const char *message;
    };
    // Nine knots of order 4. In the fifth case the knots are 0.00005 apart: first and last differ
    // by 0.0002, more than the tolerance, yet they count as one run of five, as closeness carries
    // on from neighbour to neighbour. NaN and infinity are reported as an order error at their own
    // index.
    const std::vector<Case> cases = {
        {{0, 0, 0, 0, 0, 1, 1, 1, 1}, -5, "mult(0.000000) (5) > order (4)"},
        {{0, 0, 0, 0, 1, 1, 1, 1, 1}, 0, ""}, // a later run may hold order + 1
        {{0, 0, 0, 0, 0.5, 0.4, 1, 1, 1}, -6, "decreasing knot vector at index: 5"},
        {{0, 0, 0, 0, 0.5, 0.49995, 1, 1, 1}, 0, ""}, // equal within the tolerance
        {{0, 0.00005, 0.0001, 0.00015, 0.0002, 1, 1, 1, 1}, -5, "mult(0.000200) (5) > order (4)"},
        {{0, 0, 0, 0, NAN, 1, 1, 1, 1}, -6, "decreasing knot vector at index: 4"},
        {{NAN, 0, 0, 0, 0.5, 1, 1, 1, 1}, -6, "decreasing knot vector at index: 0"},
        {{0, 0, 0, 0, 0.5, 1, 1, 1, INFINITY}, -6, "decreasing knot vector at index: 8"},
    };
    for (const Case &c : cases) {
        Spline s;
        ASSERT_EQ(0, bsplineNew(5, 2, 3, BSplineKnotLayout::clamped, &s, nullptr));
        // Unlike bsplineNew, a refused setter must leave the record as it was, so the old knots
        // are kept for comparison.
        const std::vector<double> before = s.knots();
        BSplineStatus status;
        EXPECT_EQ(c.code, bsplineSetKnots(&s, c.knots.data(), &status));
        EXPECT_EQ(c.code, status.code);
        EXPECT_STREQ(c.message, status.message);
        if (c.code == 0)
            EXPECT_EQ(c.knots, s.knots());
        else
            EXPECT_EQ(before, s.knots());
    }
}

TEST(BSplineKernel, EvaluationMatchesCoxDeBoor)
{
    std::mt19937 rng(8121);
    for (size_t degree = 1; degree <= 5; ++degree) {
        for (int open = 0; open < 2; ++open) {
            // Gives dimension 3 for odd degrees and 2 for even ones.
            const size_t dim = 2 + degree % 2;
            // n - degree = 8 spans, so a clamped vector has 7 inner knots.
            const size_t n = degree + 1 + 7;
            const std::vector<double> knots = open ? randomOpenKnots(rng, n, degree)
                                                   : randomClampedKnots(rng, n, degree);
            const std::vector<double> cp = randomPoints(rng, n, dim);
            Spline s;
            makeSpline(s, knots, cp, degree, dim);
            double min = 0, max = 0;
            // The domain runs from knots[degree] to knots[n]. The knots outside it, which differ
            // from its ends in the open case, support the curve but are not valid parameters.
            bsplineDomain(&s, &min, &max);
            EXPECT_EQ(knots[degree], min);
            EXPECT_EQ(knots[n], max);
            std::vector<double> us;
            std::uniform_real_distribution<double> inside(min, max);
            while (us.size() < 970)
                us.push_back(inside(rng));
            // the ends, every knot of the domain, and parameters in the knot tolerance around them
            for (size_t i = degree; i <= n && us.size() < 1000; ++i) {
                us.push_back(knots[i]);
                if (i > degree)
                    us.push_back(knots[i] - 0.5e-4);
                if (i < n)
                    us.push_back(knots[i] + 0.5e-4);
            }
            // Just outside the domain but within the tolerance, so these two must evaluate like
            // the ends.
            us.push_back(min - 0.9e-4);
            us.push_back(max + 0.9e-4);
            Net net;
            for (double u : us) {
                ASSERT_EQ(0, bsplineEvalInto(&s, u, &net, nullptr)) << u;
                // The inner knots are all single and the degree is at least 1, so the curve has no
                // jump and gives one point everywhere.
                ASSERT_EQ(1u, deBoorNetNumResults(&net));
                const std::vector<double> expected = referenceEval(knots, cp, degree, dim, u);
                const std::vector<double> got = net.result();
                for (size_t c = 0; c < dim; ++c)
                    ASSERT_NEAR(expected[c], got[c], 1e-12) << "degree " << degree << " u " << u;
            }
        }
    }
}

TEST(BSplineKernel, EvaluationAtEndsAndAtFullMultiplicity)
{
    // degree 2, inner knot 0.5 of full multiplicity: the curve jumps there
    Spline s;
    ASSERT_EQ(0, bsplineNew(6, 2, 2, BSplineKnotLayout::clamped, &s, nullptr));
    // The run of three at 0.5 equals the order, so the spline falls into two separate pieces: the
    // first three control points, ending in (2, 0), and the last three, starting at (5, 5).
    const std::vector<double> knots = {0, 0, 0, 0.5, 0.5, 0.5, 1, 1, 1};
    const std::vector<double> cp = {0, 0, 1, 2, 2, 0, 5, 5, 6, 7, 8, 5};
    ASSERT_EQ(0, bsplineSetKnots(&s, knots.data(), nullptr));
    ASSERT_EQ(0, bsplineSetControlPoints(&s, cp.data(), nullptr));

    // One net serves all the evaluations below; each of them replaces the earlier result.
    Net net;
    ASSERT_EQ(0, bsplineEval(&s, 1.0, &net, nullptr));
    EXPECT_EQ(std::vector<double>({8, 5}), net.result());
    // The index is that of the last knot in the run: the nine knots end at index 8.
    EXPECT_EQ(8u, deBoorNetIndex(&net));
    EXPECT_EQ(3u, deBoorNetMultiplicity(&net));

    ASSERT_EQ(0, bsplineEval(&s, 0.0, &net, nullptr));
    EXPECT_EQ(std::vector<double>({0, 0}), net.result());

    ASSERT_EQ(0, bsplineEval(&s, 0.5 + 0.5e-4, &net, nullptr));
    // At the jump both sides are returned, the end of the left piece first and then the start of
    // the right one.
    EXPECT_EQ(2u, deBoorNetNumResults(&net));
    EXPECT_EQ(2u, deBoorNetNumPoints(&net));
    EXPECT_EQ(0.5, deBoorNetKnot(&net)); // snapped
    EXPECT_EQ(std::vector<double>({2, 0, 5, 5}), net.result());
    // The knot already has full multiplicity, so there is nothing left to insert.
    EXPECT_EQ(0u, deBoorNetNumInsertions(&net));

    // a parameter just below the domain start takes the start
    ASSERT_EQ(0, bsplineEval(&s, -0.5e-4, &net, nullptr));
    EXPECT_EQ(0.0, deBoorNetKnot(&net));
    EXPECT_EQ(std::vector<double>({0, 0}), net.result());
}

TEST(BSplineKernel, EvaluationOutsideTheDomainFails)
{
    Spline s;
    ASSERT_EQ(0, bsplineNew(4, 2, 3, BSplineKnotLayout::clamped, &s, nullptr));
    struct Case
    {
        double u;
        const char *message;
    };
    // -0.0002 lies beyond the tolerance, while the test above accepts -0.00005. NaN has no place
    // in any order and is expected to fail at the lower bound.
    const Case cases[] = {
        {-1.0, "knot (-1.000000) < min(domain) (0.000000)"},
        {1.5, "knot (1.500000) > max(domain) (1.000000)"},
        {-0.0002, "knot (-0.000200) < min(domain) (0.000000)"},
        {NAN, "knot (nan) < min(domain) (0.000000)"},
        {INFINITY, "knot (inf) > max(domain) (1.000000)"},
    };
    for (const Case &c : cases) {
        // A new net for each case, so that a null pointer afterwards shows that the failed call
        // built nothing.
        Net net;
        BSplineStatus status;
        EXPECT_EQ(-4, bsplineEval(&s, c.u, &net, &status));
        EXPECT_STREQ(c.message, status.message);
        EXPECT_EQ(nullptr, net.n.pImpl);
    }
}

TEST(BSplineKernel, MessagesUseThePointWhateverTheLocale)
{
    // Copied into a string because a later setlocale call may overwrite the text behind the
    // returned pointer.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    // This locale writes a decimal comma, which would show in the message if the number were
    // formatted by the current locale. When the call fails the locale is unchanged, so skipping
    // here needs no restore.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    Spline s;
    ASSERT_EQ(0, bsplineNew(4, 2, 3, BSplineKnotLayout::clamped, &s, nullptr));
    Net net;
    BSplineStatus status;
    // EXPECT and not ASSERT, so that a failure here still reaches the line that restores the
    // locale.
    EXPECT_EQ(-4, bsplineEval(&s, -1.0, &net, &status));
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_STREQ("knot (-1.000000) < min(domain) (0.000000)", status.message);
}

TEST(BSplineKernel, MessageIsCutAtTheBuffer)
{
    Spline s;
    ASSERT_EQ(0, bsplineNew(5, 2, 3, BSplineKnotLayout::clamped, &s, nullptr));
    // Nine equal knots exceed order 4. Written out in full, 1e300 has 301 digits before the point,
    // far more than the message can hold.
    const std::vector<double> knots(9, 1e300);
    BSplineStatus status;
    EXPECT_EQ(-5, bsplineSetKnots(&s, knots.data(), &status));
    // 99 characters and the terminating zero: the text is cut, but remains a proper string.
    EXPECT_EQ(99u, std::strlen(status.message));
    // Compares the opening word and 16 digits. Further digits would show that 1e300 has no exact
    // binary form.
    EXPECT_EQ(0, std::strncmp(status.message, "mult(1000000000000000", 21));
}

TEST(BSplineKernel, NullStatusAndEmptyHandlesAreAccepted)
{
    Spline empty;
    Spline out;
    Net net;
    Array values;
    // Operations that need a record report -15 for an empty handle, and the missing status must
    // not be written to.
    EXPECT_EQ(-15, bsplineEval(&empty, 0.5, &net, nullptr));
    EXPECT_EQ(-15, bsplineToBeziers(&empty, &out, nullptr));
    EXPECT_EQ(-15, bsplineControlPoints(&empty, &values, nullptr));
    EXPECT_EQ(-15, bsplineSetKnots(&empty, nullptr, nullptr));
    EXPECT_EQ(-15, bsplineInterpolateCubic(nullptr, 0, 2, &out, nullptr));
    EXPECT_EQ(-2, bsplineNew(4, 0, 3, BSplineKnotLayout::clamped, &out, nullptr));
    // Copying is the exception: an empty source is a valid value and gives an empty target.
    EXPECT_EQ(0, bsplineCopy(&empty, &out, nullptr));
    EXPECT_EQ(0u, bsplineNumControlPoints(&empty));
    // An empty handle has size 0, not the 32 bytes of the fixed part.
    EXPECT_EQ(0u, bsplineSize(&empty));
    EXPECT_EQ(nullptr, bsplineKnotsPtr(&empty));
    // Freeing a null pointer or an empty handle has no effect, so callers need no test of their
    // own.
    bsplineFree(nullptr);
    bsplineFree(&empty);
    deBoorNetFree(nullptr);
    EXPECT_EQ(0u, deBoorNetNumResults(&net));
    EXPECT_EQ(nullptr, deBoorNetResultPtr(&net));
}

TEST(BSplineKernel, CopyMoveAndFree)
{
    Spline a;
    ASSERT_EQ(0, bsplineNew(5, 3, 2, BSplineKnotLayout::clamped, &a, nullptr));
    std::vector<double> cp(15);
    for (size_t i = 0; i < cp.size(); ++i)
        cp[i] = double(i);
    ASSERT_EQ(0, bsplineSetControlPoints(&a, cp.data(), nullptr));

    Spline b;
    ASSERT_EQ(0, bsplineNew(4, 2, 3, BSplineKnotLayout::uniform, &b, nullptr)); // replaced, not leaked
    ASSERT_EQ(0, bsplineCopy(&a, &b, nullptr));
    // Two different blocks with equal contents: the copy owns its own record.
    EXPECT_NE(a.s.pImpl, b.s.pImpl);
    EXPECT_EQ(a.controlPoints(), b.controlPoints());
    EXPECT_EQ(a.knots(), b.knots());
    // Copying onto itself must not free the record before it has been read.
    EXPECT_EQ(0, bsplineCopy(&a, &a, nullptr));
    EXPECT_EQ(cp, a.controlPoints());

    Spline c;
    // A move hands over the record and leaves the source empty, so b must not be read as a spline
    // after this.
    bsplineMove(&b, &c);
    EXPECT_EQ(nullptr, b.s.pImpl);
    EXPECT_EQ(cp, c.controlPoints());

    Array copy;
    ASSERT_EQ(0, bsplineControlPoints(&c, &copy, nullptr));
    EXPECT_EQ(cp, std::vector<double>(copy.p, copy.p + 15));

    bsplineFree(&c);
    EXPECT_EQ(nullptr, c.s.pImpl);
    EXPECT_EQ(0, bsplineCopy(&c, &a, nullptr)); // copying an empty handle empties the target
    EXPECT_EQ(nullptr, a.s.pImpl);
}

TEST(BSplineKernel, BeziersReproduceTheSpline)
{
    std::mt19937 rng(1229);
    for (size_t degree = 1; degree <= 5; ++degree) {
        for (int open = 0; open < 2; ++open) {
            const size_t dim = 2;
            // n - degree = 6 pieces. For degree 3 that turns 9 control points into 6 * 4 = 24.
            const size_t n = degree + 1 + 5;
            const std::vector<double> knots = open ? randomOpenKnots(rng, n, degree)
                                                   : randomClampedKnots(rng, n, degree);
            Spline s;
            makeSpline(s, knots, randomPoints(rng, n, dim), degree, dim);
            Spline b;
            BSplineStatus status;
            ASSERT_EQ(0, bsplineToBeziers(&s, &b, &status)) << status.message;
            const size_t order = degree + 1;
            const size_t pieces = n - degree; // one per inner span
            ASSERT_EQ(pieces * order, bsplineNumControlPoints(&b));
            EXPECT_EQ(degree, bsplineDegree(&b));
            const std::vector<double> bk = b.knots();
            const std::vector<double> bp = b.controlPoints();
            // every inner knot at full multiplicity, the domain unchanged
            for (size_t j = 0; j <= pieces; ++j) {
                // Exact equality: the knots of one run must be the same number, not merely close.
                for (size_t r = 1; r < order; ++r)
                    EXPECT_EQ(bk[j * order], bk[j * order + r]);
            }
            // For open knots the spans before knots[degree] and after knots[n] are dropped, so the
            // result starts and ends at the domain.
            EXPECT_NEAR(knots[degree], bk.front(), 1e-15);
            EXPECT_NEAR(knots[n], bk.back(), 1e-15);
            std::uniform_real_distribution<double> unit(0.0, 1.0);
            for (size_t j = 0; j < pieces; ++j) {
                const double a = bk[j * order];
                const double z = bk[(j + 1) * order];
                for (int t = 0; t < 20; ++t) {
                    // The first and last rounds test the ends of the piece exactly, where
                    // neighbouring pieces have to meet.
                    const double local = t == 0 ? 0.0 : t == 19 ? 1.0 : unit(rng);
                    const double u = a + (z - a) * local;
                    const std::vector<double> expected = referenceEval(knots, s.controlPoints(), degree, dim, u, false);
                    // Piece j owns the control points from j * order on, so its coordinates start
                    // at j * order * dim. Evaluating it as a plain Bezier curve checks the control
                    // points without using the knots of the result.
                    const std::vector<double> got = bezierPoint(bp.data() + j * order * dim, order, dim, local);
                    for (size_t c = 0; c < dim; ++c)
                        ASSERT_NEAR(expected[c], got[c], 1e-9) << "degree " << degree << " piece " << j;
                }
            }
        }
    }
}

TEST(BSplineKernel, BeziersInPlaceAndFailureKeepsTheInput)
{
    Spline s;
    // 11 evenly spaced knots from 0 to 1; the domain runs from 0.3 to 0.7 and has four spans,
    // hence the 16 control points below.
    ASSERT_EQ(0, bsplineNew(7, 2, 3, BSplineKnotLayout::uniform, &s, nullptr));
    std::vector<double> cp(14);
    for (size_t i = 0; i < cp.size(); ++i)
        cp[i] = std::sin(double(i));
    ASSERT_EQ(0, bsplineSetControlPoints(&s, cp.data(), nullptr));
    // The point is kept before the conversion because the input is overwritten in place.
    Net before;
    ASSERT_EQ(0, bsplineEval(&s, 0.5, &before, nullptr));
    ASSERT_EQ(0, bsplineToBeziers(&s, &s, nullptr));
    EXPECT_EQ(16u, bsplineNumControlPoints(&s));
    Net after;
    ASSERT_EQ(0, bsplineEval(&s, 0.5, &after, nullptr));
    EXPECT_NEAR(before.result()[0], after.result()[0], 1e-12);
    EXPECT_NEAR(before.result()[1], after.result()[1], 1e-12);

    // 2597 cubic pieces need more than 10000 knots: the conversion fails, the input stays
    Spline big;
    // 2604 knots at the start. All 2597 pieces would need 4 * 2597 + 4 = 10392.
    ASSERT_EQ(0, bsplineNew(2600, 1, 3, BSplineKnotLayout::clamped, &big, nullptr));
    const std::vector<double> knots = big.knots();
    BSplineStatus status;
    EXPECT_EQ(-7, bsplineToBeziers(&big, &big, &status));
    // The message names the first count past the limit, not the final one. Each inner knot takes
    // three more copies: 2604 + 3 * 2465 = 9999 still fits, and the next gives 10002.
    EXPECT_STREQ("unsupported number of knots: 10002 > 10000", status.message);
    EXPECT_EQ(knots, big.knots());
    Spline other;
    ASSERT_EQ(0, bsplineNew(4, 2, 3, BSplineKnotLayout::clamped, &other, nullptr));
    // With a separate target, failure empties that target and drops what it held.
    EXPECT_EQ(-7, bsplineToBeziers(&big, &other, nullptr));
    EXPECT_EQ(nullptr, other.s.pImpl);
}

TEST(BSplineKernel, InterpolateCubicEdgeCases)
{
    {
        // The middle D comes from D0 + 4 * D1 + D2 = 6 * P1 with the ends equal to the points: (6
        // * (1, 1) - (0, 0) - (2, 0)) / 4 = (1, 1.5).
        const double points[] = {0, 0, 1, 1, 2, 0};
        Spline s;
        ASSERT_EQ(0, bsplineInterpolateCubic(points, 3, 2, &s, nullptr));
        ASSERT_EQ(8u, bsplineNumControlPoints(&s));
        EXPECT_EQ(std::vector<double>({0, 0, 0, 0, 0.5, 0.5, 0.5, 0.5, 1, 1, 1, 1}), s.knots());
        const std::vector<double> cp = s.controlPoints();
        // D = (0,0), (1,1.5), (2,0); the inner control points of piece 0 are D0·w2 + D1·w3 and D0·w3 + D1·w2
        const double w2 = 0.6666666865348816, w3 = 0.3333333432674408;
        EXPECT_EQ(0.0, cp[0]);
        EXPECT_EQ(0.0, cp[1]);
        EXPECT_DOUBLE_EQ(1.5 * w3, cp[3]);
        EXPECT_DOUBLE_EQ(1.5 * w2, cp[5]);
        // Near and not equal, because the single-precision weights add up to slightly more than 1.
        EXPECT_NEAR(1.0, cp[6], 1e-7);
        EXPECT_NEAR(1.0, cp[7], 1e-7);
        // The joint is stored twice, as the last point of one piece and the first of the next, and
        // both must be the same number.
        EXPECT_EQ(cp[6], cp[8]);
        EXPECT_EQ(2.0, cp[14]);
        EXPECT_EQ(0.0, cp[15]);
    }
    {
        const double points[] = {1, 2, 4, 8};
        Spline s;
        ASSERT_EQ(0, bsplineInterpolateCubic(points, 2, 2, &s, nullptr));
        const std::vector<double> cp = s.controlPoints();
        ASSERT_EQ(8u, cp.size());
        // Two points give a straight line with the inner control points at its thirds: (2, 4) and
        // (3, 6) between (1, 2) and (4, 8).
        EXPECT_NEAR(2.0, cp[2], 1e-6);
        EXPECT_NEAR(4.0, cp[3], 1e-6);
        EXPECT_NEAR(3.0, cp[4], 1e-6);
        EXPECT_NEAR(6.0, cp[5], 1e-6);
        EXPECT_EQ(std::vector<double>({1, 2}), std::vector<double>(cp.begin(), cp.begin() + 2));
        EXPECT_EQ(std::vector<double>({4, 8}), std::vector<double>(cp.begin() + 6, cp.end()));
    }
    {
        const double point[] = {3, -1, 7};
        Spline s;
        ASSERT_EQ(0, bsplineInterpolateCubic(point, 1, 3, &s, nullptr));
        EXPECT_EQ(std::vector<double>({0, 0, 0, 0, 1, 1, 1, 1}), s.knots());
        // A single point gives one cubic piece that never leaves it: the point repeated four
        // times.
        EXPECT_EQ(std::vector<double>({3, -1, 7, 3, -1, 7, 3, -1, 7, 3, -1, 7}), s.controlPoints());
    }
    struct Failure
    {
        size_t count, dim;
        int code;
        const char *message;
    };
    // 2501 points make 2500 pieces, 10000 control points and 10004 knots. The case with one point
    // and dimension 0 shows that the dimension is checked even where no system has to be solved.
    const Failure failures[] = {
        {0, 2, -15, "num(points) == 0"},
        {3, 0, -2, "unsupported dimension: 0"},
        {1, 0, -2, "unsupported dimension: 0"},
        {2501, 2, -7, "unsupported number of knots: 10004 > 10000"},
    };
    // Large enough for the longest case, so the shorter ones can use the same array.
    const std::vector<double> many(2501 * 2, 1.0);
    for (const Failure &f : failures) {
        Spline s;
        ASSERT_EQ(0, bsplineNew(4, 2, 3, BSplineKnotLayout::clamped, &s, nullptr));
        BSplineStatus status;
        EXPECT_EQ(f.code, bsplineInterpolateCubic(many.data(), f.count, f.dim, &s, &status));
        EXPECT_STREQ(f.message, status.message);
        EXPECT_EQ(nullptr, s.s.pImpl);
    }
}

TEST(BSplineKernel, InterpolateCubicPassesThroughThePoints)
{
    std::mt19937 rng(77);
    // 2500 is the largest count that fits: 4 * 2499 control points and 4 more knots make exactly
    // 10000.
    for (size_t count : {3, 4, 5, 12, 60, 2500}) {
        for (size_t dim : {2, 3}) {
            std::vector<double> points = randomPoints(rng, count, dim);
            for (double &v : points)
                v *= 100.0;
            // The largest coordinate, used to make the tolerances below relative to the size of
            // the data.
            double scale = 0;
            for (double v : points)
                scale = std::max(scale, std::fabs(v));
            Spline s;
            BSplineStatus status;
            ASSERT_EQ(0, bsplineInterpolateCubic(points.data(), count, dim, &s, &status)) << status.message;
            ASSERT_EQ(4 * (count - 1), bsplineNumControlPoints(&s));
            const std::vector<double> cp = s.controlPoints();
            for (size_t c = 0; c < dim; ++c) {
                EXPECT_EQ(points[c], cp[c]);
                EXPECT_EQ(points[(count - 1) * dim + c], cp[cp.size() - dim + c]);
            }
            for (size_t i = 1; i + 1 < count; ++i) {
                for (size_t c = 0; c < dim; ++c) {
                    // Piece i - 1 ends at control point 4 * (i - 1) + 3 and piece i starts at 4 *
                    // i: for i = 1 these are control points 3 and 4.
                    const double end = cp[(4 * (i - 1) + 3) * dim + c];
                    ASSERT_NEAR(points[i * dim + c], end, 1e-7 * scale) << count << " " << i;
                    EXPECT_EQ(end, cp[4 * i * dim + c]);
                }
            }
            // natural ends: no second derivative at either end
            const size_t last = cp.size() / dim - 4;
            for (size_t c = 0; c < dim; ++c) {
                // The second derivative of a cubic Bezier curve at its start is 6 * (p0 - 2 * p1 +
                // p2), so this difference has to vanish. The last piece is tested the same way
                // from its end.
                EXPECT_NEAR(0.0, cp[c] - 2 * cp[dim + c] + cp[2 * dim + c], 1e-6 * scale);
                const double *p = cp.data() + last * dim;
                EXPECT_NEAR(0.0, p[3 * dim + c] - 2 * p[2 * dim + c] + p[dim + c], 1e-6 * scale);
            }
        }
    }
}

TEST(BSplineKernel, TridiagonalSolverNeedsDiagonalDominance)
{
    using bspline_detail::solveTridiagonal;
    struct Case
    {
        std::vector<double> a, b, c;
        int code;
        const char *message;
    };
    // a, b and c hold the entries below, on and above the diagonal. Dominance must be strict: in
    // the third case the last row has 3 against 2 + 1, and equality is refused. The first row has
    // just one neighbour, so its message names a single term.
    const std::vector<Case> cases = {
        {{0, 1, 1}, {4, 4, 4}, {1, 1, 0}, 0, ""},
        {{0, 1}, {1, 4}, {2, 1}, -14, "error: |1.000000| <= |2.000000|"},
        {{0, 2}, {4, 3}, {1, 1}, -14, "error: |3.000000| <= |2.000000| + |1.000000|"},
        {{0}, {4}, {1}, -15, "num(points) (1) <= 1"},
    };
    for (const Case &c : cases) {
        // Three rows of two numbers, filled anew for each case because the solver writes the
        // solution over the right-hand side. The smaller systems use only the front part.
        std::vector<double> d = {6, 12, 10, 1, 2, 3};
        BSplineStatus status;
        EXPECT_EQ(c.code, solveTridiagonal(c.a.data(), c.b.data(), c.c.data(), d.data(), 2, c.b.size(), &status));
        EXPECT_STREQ(c.message, status.message);
        if (c.code == 0) {
            // x: 4x0 + x1 = (6,12), x0 + 4x1 + x2 = (10,1), x1 + 4x2 = (2,3)
            for (size_t k = 0; k < 2; ++k) {
                // Putting the solution back into the three equations checks it without a second
                // solver; k runs over the two columns solved together.
                EXPECT_NEAR((k ? 12 : 6), 4 * d[k] + d[2 + k], 1e-12);
                EXPECT_NEAR((k ? 1 : 10), d[k] + 4 * d[2 + k] + d[4 + k], 1e-12);
                EXPECT_NEAR((k ? 3 : 2), d[2 + k] + 4 * d[4 + k], 1e-12);
            }
        }
    }
}
