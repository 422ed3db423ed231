/*
 * Exercises the spline operations through their return codes, their status messages and values
 * that can be worked out by hand. Most tests build a clamped curve with makeCurve or from a short
 * list of control points, run one operation, and then compare numbers or sample the old and new
 * curve side by side. Tables of cases pair each input with the code, message and shape expected of
 * it. Failing calls are checked as closely as working ones: depending on the function, the output
 * must end up empty or the record must stay as it was.
 */
#include "geometry/BSplineOperations.h"

#include "BSplineTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

using namespace BSplineTest;

namespace {

// Clamped spline of the given degree over n control points (x rising, y wavy), uniform inner knots.
void makeCurve(Spline &s, size_t n, size_t degree, size_t dim = 2)
{
    ASSERT_EQ(0, bsplineNew(n, dim, degree, BSplineKnotLayout::clamped, &s, nullptr));
    // The control points lie one after another, so coordinate c of point i is at i * dim + c. The
    // sine term changes by less than 0.3 between neighbours, so the first coordinate rises
    // strictly, and the bisection test needs that order.
    double *cp = bsplineControlPointsPtr(&s);
    for (size_t i = 0; i < n; ++i) {
        cp[i * dim] = double(i) + 0.3 * std::sin(double(i));
        for (size_t c = 1; c < dim; ++c)
            cp[i * dim + c] = std::cos(1.7 * double(i) + double(c)) * 4.0;
    }
}

// The curve point at u (the left one where the curve has two).
std::vector<double> evalAt(const BSpline *s, double u)
{
    Net net;
    EXPECT_EQ(0, bsplineEval(s, u, &net, nullptr));
    std::vector<double> point = net.result();
    // At a break in the curve the net holds two result points in a row; cutting to one dimension's
    // worth of values keeps the first, left one.
    point.resize(bsplineDimension(s));
    return point;
}

// Compares 51 evenly spaced parameters with both ends included. The domain is taken from a alone,
// so b must cover it as well.
void expectSameCurve(const BSpline *a, const BSpline *b, double tolerance)
{
    double min = 0, max = 0;
    bsplineDomain(a, &min, &max);
    for (int i = 0; i <= 50; ++i) {
        const double u = min + (max - min) * i / 50.0;
        const std::vector<double> pa = evalAt(a, u);
        const std::vector<double> pb = evalAt(b, u);
        ASSERT_EQ(pa.size(), pb.size());
        for (size_t c = 0; c < pa.size(); ++c)
            ASSERT_NEAR(pa[c], pb[c], tolerance) << "u " << u;
    }
}

} // namespace

TEST(BSplineOperations, EvalAllAndSample)
{
    Spline s;
    makeCurve(s, 7, 3);
    Array points;
    size_t count = 99;
    // Asking for 0 samples selects a default number, 120 for this curve. The points are
    // two-dimensional, so the last one sits at 238 and 239, where the clamped curve must equal its
    // last control point, cp[12] and cp[13].
    ASSERT_EQ(0, bsplineSample(&s, 0, &points, &count, nullptr));
    ASSERT_EQ(120u, count);
    const std::vector<double> cp = s.controlPoints();
    EXPECT_EQ(cp[0], points[0]);
    EXPECT_EQ(cp[1], points[1]);
    EXPECT_EQ(cp[12], points[238]);
    EXPECT_EQ(cp[13], points[239]);
    // 120 samples leave 119 gaps, so sample 60 lies at 60/119 and its coordinates start at index
    // 120.
    const std::vector<double> mid = evalAt(&s, 60.0 / 119.0);
    EXPECT_NEAR(mid[0], points[120], 1e-15);
    EXPECT_NEAR(mid[1], points[121], 1e-15);

    Array tooMany;
    // A count too large to store must fail cleanly: the old count of 120 is reset to 0 and no
    // array is handed out.
    EXPECT_EQ(-1, bsplineSample(&s, size_t(-1), &tooMany, &count, nullptr));
    EXPECT_EQ(0u, count);
    EXPECT_EQ(nullptr, tooMany.p);

    Array one;
    // A lone sample is taken at the start of the domain.
    ASSERT_EQ(0, bsplineSample(&s, 1, &one, &count, nullptr));
    EXPECT_EQ(1u, count);
    EXPECT_EQ(cp[0], one[0]);

    // a two-result parameter gives its left result
    Spline jump;
    ASSERT_EQ(0, bsplineNewWithControlPoints(4, 1, 1, BSplineKnotLayout::clamped, &jump, nullptr, 0, 1, 5, 6));
    // The double knot at 0.5 cuts the line in two: 0 to 1 on the left half and 5 to 6 on the
    // right. So 0.25 gives 0.5, 0.75 gives 5.5, and 0.5 itself has the two results 1 and 5.
    ASSERT_EQ(0, bsplineSetKnotsList(&jump, nullptr, 0, 0, 0.5, 0.5, 1, 1));
    const double us[] = {0.25, 0.5, 0.75};
    Array values;
    ASSERT_EQ(0, bsplineEvalAll(&jump, us, 3, &values, nullptr));
    EXPECT_DOUBLE_EQ(0.5, values[0]);
    EXPECT_DOUBLE_EQ(1.0, values[1]);
    EXPECT_DOUBLE_EQ(5.5, values[2]);

    // The first parameter is valid and the second is not; one bad entry fails the whole call and
    // no partial array comes back.
    const double bad[] = {0.25, 2.0};
    BSplineStatus status;
    Array none;
    EXPECT_EQ(-4, bsplineEvalAll(&jump, bad, 2, &none, &status));
    EXPECT_EQ(nullptr, none.p);
    EXPECT_STREQ("knot (2.000000) > max(domain) (1.000000)", status.message);
}

TEST(BSplineOperations, BisectFindsTheCoordinate)
{
    // x(u) = u on the diagonal line, and the reverse
    Spline up;
    ASSERT_EQ(0, bsplineNewWithControlPoints(2, 2, 1, BSplineKnotLayout::clamped, &up, nullptr, 0, 0, 1, 1));
    Spline down;
    ASSERT_EQ(0, bsplineNewWithControlPoints(2, 2, 1, BSplineKnotLayout::clamped, &down, nullptr, 1, 0, 0, 1));
    struct Case
    {
        const BSpline *s;
        double value;
        // strict turns a missed value into an error; without it the last point reached is
        // returned, so 0.875 with a limit of 1 yields 0.75. ascending tells which half to keep: on
        // the falling line x = 1 - u, the value 0.25 lies at u = 0.75.
        bool strict, ascending;
        size_t limit;
        int code;
        double u;
        const char *message;
    };
    // 0.75 takes two evaluations (0.5, 0.75) and 0.875 three: the limit counts the evaluations after the first
    const Case cases[] = {
        {&up, 0.75, true, true, 1, 0, 0.75, ""},
        {&up, 0.875, true, true, 1, -14, 0, "maximum iterations (1) exceeded"},
        {&up, 0.875, true, true, 2, 0, 0.875, ""},
        {&up, 0.875, false, true, 1, 0, 0.75, ""},
        {&down, 0.25, true, false, 1, 0, 0.75, ""},
        {&up, 0.5, true, true, 0, -14, 0, "0 iterations"},
    };
    for (const Case &c : cases) {
        Net net;
        BSplineStatus status;
        // The tolerance is 0, so the value must be hit exactly. That works here because 0.5, 0.75
        // and 0.875 are reached by halving and have exact binary forms.
        EXPECT_EQ(c.code, bsplineBisect(c.s, c.value, 0.0, c.strict, 0, c.ascending, c.limit, &net, &status));
        EXPECT_STREQ(c.message, status.message);
        if (c.code == 0)
            EXPECT_EQ(c.u, deBoorNetKnot(&net));
        else
            EXPECT_EQ(nullptr, net.n.pImpl);
    }
    Net net;
    BSplineStatus status;
    // Coordinate indices start at 0, so a two-dimensional curve has no index 2.
    EXPECT_EQ(-13, bsplineBisect(&up, 0.5, 0.0, true, 2, true, 10, &net, &status));
    EXPECT_STREQ("dimension (2) <= index (2)", status.message);

    Spline curve;
    makeCurve(curve, 9, 3);
    ASSERT_EQ(0, bsplineBisect(&curve, 3.3, 1e-9, true, 0, true, 200, &net, nullptr));
    EXPECT_NEAR(3.3, net.result()[0], 1e-9);
    // an unreachable value with a huge limit ends once the interval stops shrinking
    EXPECT_EQ(-14, bsplineBisect(&curve, 1e9, 0.0, true, 0, true, size_t(-1), &net, nullptr));
}

TEST(BSplineOperations, DerivativesMatchFiniteDifferences)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (size_t degree = 1; degree <= 5; ++degree) {
        Spline s;
        makeCurve(s, degree + 6, degree, 3);
        Spline d1, d2;
        ASSERT_EQ(0, bsplineDerive(&s, 1, 0.0, &d1, nullptr));
        // Deriving once lowers the degree by one and also drops one control point, from degree + 6
        // to degree + 5.
        EXPECT_EQ(degree - 1, bsplineDegree(&d1));
        EXPECT_EQ(degree + 5, bsplineNumControlPoints(&d1));
        ASSERT_EQ(0, bsplineDerive(&s, 2, 0.0, &d2, nullptr));
        const std::vector<double> knots = s.knots();
        const double h = 1e-6;
        for (int i = 0; i < 200; ++i) {
            // This range keeps u - h and u + h inside the domain, which runs from 0 to 1; an
            // evaluation outside it would fail.
            const double u = 0.002 + 0.996 * unit(rng);
            bool nearKnot = false;
            for (double k : knots)
                nearKnot = nearKnot || std::fabs(k - u) < 1e-3;
            // Near a knot the two sides of the difference can lie on different pieces. For degree
            // 1 the slope jumps there, so the quotient would match neither side.
            if (nearKnot)
                continue;
            const std::vector<double> a = evalAt(&s, u - h), b = evalAt(&s, u + h);
            const std::vector<double> d = evalAt(&d1, u);
            // The error bound grows with the derivative but never falls below 1e-5, so values
            // close to zero are not held to an impossible relative precision.
            for (size_t c = 0; c < 3; ++c)
                ASSERT_NEAR((b[c] - a[c]) / (2 * h), d[c], 1e-5 * std::max(1.0, std::fabs(d[c]))) << degree;
            if (degree < 2)
                continue;
            // The second derivative is checked against differences of the first. A second
            // difference of the curve itself would divide by h squared, 1e-12, and drown in
            // rounding.
            const std::vector<double> da = evalAt(&d1, u - h), db = evalAt(&d1, u + h);
            const std::vector<double> dd = evalAt(&d2, u);
            for (size_t c = 0; c < 3; ++c)
                ASSERT_NEAR((db[c] - da[c]) / (2 * h), dd[c], 1e-4 * std::max(1.0, std::fabs(dd[c]))) << degree;
        }
    }

    // a cubic derived four times is the zero curve over the same domain
    Spline s;
    ASSERT_EQ(0, bsplineNewWithControlPoints(5, 2, 3, BSplineKnotLayout::clamped, &s, nullptr,
                                             0, 0, 1, 3, 2, -1, 5, 2, 6, 6));
    // The domain becomes -1 to 2 with one inner knot at 0.5. The fourth derivative no longer needs
    // that knot: one zero point and the two domain ends are left.
    ASSERT_EQ(0, bsplineSetKnotsList(&s, nullptr, -1, -1, -1, -1, 0.5, 2, 2, 2, 2));
    Spline zero;
    ASSERT_EQ(0, bsplineDerive(&s, 4, 0.0, &zero, nullptr));
    EXPECT_EQ(0u, bsplineDegree(&zero));
    EXPECT_EQ(std::vector<double>({0, 0}), zero.controlPoints());
    EXPECT_EQ(std::vector<double>({-1, 2}), zero.knots());
    Spline same;
    // Order 0 is allowed and gives back the same control points.
    ASSERT_EQ(0, bsplineDerive(&s, 0, 0.0, &same, nullptr));
    EXPECT_EQ(s.controlPoints(), same.controlPoints());
}

TEST(BSplineOperations, DeriveAtFullMultiplicity)
{
    // a quadratic with the inner knot 0.5 at full multiplicity
    const std::vector<double> knots = {0, 0, 0, 0.5, 0.5, 0.5, 1, 1, 1};
    Spline broken;
    ASSERT_EQ(0, bsplineNewWithControlPoints(6, 2, 2, BSplineKnotLayout::clamped, &broken, nullptr,
                                             0, 0, 1, 2, 2, 0, 3, 0, 4, 2, 5, 0));
    // Three equal knots at order 3 separate the pieces completely. The left one ends at (2,0) and
    // the right one starts at (3,0), a gap of length 1.
    ASSERT_EQ(0, bsplineSetKnots(&broken, knots.data(), nullptr));
    Spline d;
    BSplineStatus status;
    // With a tolerance of 0 the gap is an error and the output stays empty. A negative tolerance
    // turns the check off, and 1.5 accepts the gap because it is larger than 1.
    EXPECT_EQ(-8, bsplineDerive(&broken, 1, 0.0, &d, &status));
    EXPECT_STREQ("discontinuity at knot: 0.500000", status.message);
    EXPECT_EQ(nullptr, d.s.pImpl);
    EXPECT_EQ(0, bsplineDerive(&broken, 1, -1.0, &d, nullptr));
    EXPECT_EQ(0, bsplineDerive(&broken, 1, 1.5, &d, nullptr)); // the gap is exactly 1

    // the same knots with the pieces meeting: the derivative has one piece on each side
    Spline joined;
    ASSERT_EQ(0, bsplineNewWithControlPoints(6, 2, 2, BSplineKnotLayout::clamped, &joined, nullptr,
                                             0, 0, 1, 2, 2, 0, 2, 0, 4, 2, 5, 0));
    ASSERT_EQ(0, bsplineSetKnots(&joined, knots.data(), nullptr));
    ASSERT_EQ(0, bsplineDerive(&joined, 1, 0.0, &d, nullptr));
    EXPECT_EQ(1u, bsplineDegree(&d));
    // Each piece goes from three control points to two. On the right, 2·((4,2)-(2,0))/0.5 is (8,8)
    // and 2·((5,0)-(4,2))/0.5 is (4,-8).
    EXPECT_EQ(4u, bsplineNumControlPoints(&d));
    EXPECT_EQ(std::vector<double>({0, 0, 0.5, 0.5, 1, 1}), d.knots());
    // left piece: 2·((1,2)-(0,0))/0.5 at 0 and 2·((2,0)-(1,2))/0.5 at 0.5-
    EXPECT_EQ(std::vector<double>({4, 8, 4, -8, 8, 8, 4, -8}), d.controlPoints());
}

TEST(BSplineOperations, IsClosed)
{
    // uniform cubic whose last three control points repeat the first three: closed up to C2
    Spline loop;
    const double ring[] = {1, 0, 0, 1, -1, 0, 0, -1, 1, 0, 0, 1, -1, 0};
    ASSERT_EQ(0, bsplineNewWithControlPointArray(7, 2, 3, BSplineKnotLayout::uniform, &loop, nullptr, ring, 14));
    // Starts at neither 0 nor 1, so a call that leaves the result unset would be noticed.
    int closed = -1;
    ASSERT_EQ(0, bsplineIsClosed(&loop, 1e-9, &closed, nullptr));
    EXPECT_EQ(1, closed);

    // a clamped cubic that returns to its start but with a corner there
    Spline corner;
    ASSERT_EQ(0, bsplineNewWithControlPoints(5, 2, 3, BSplineKnotLayout::clamped, &corner, nullptr,
                                             0, 0, 1, 0, 1, 1, 0, 1, 0, 0));
    // Start and end are both (0,0), but the curve leaves along (1,0) and comes back along (0,-1).
    // Meeting in position is not enough; the derivatives must agree too.
    ASSERT_EQ(0, bsplineIsClosed(&corner, 1e-9, &closed, nullptr));
    EXPECT_EQ(0, closed);

    Spline open;
    makeCurve(open, 6, 3);
    ASSERT_EQ(0, bsplineIsClosed(&open, 1e-9, &closed, nullptr));
    EXPECT_EQ(0, closed);

    // degree 0: a single point is closed, two different constants are not
    Spline point;
    ASSERT_EQ(0, bsplineNewWithControlPoints(1, 2, 0, BSplineKnotLayout::clamped, &point, nullptr, 3, 4));
    ASSERT_EQ(0, bsplineIsClosed(&point, 0.0, &closed, nullptr));
    EXPECT_EQ(1, closed);
    Spline steps;
    ASSERT_EQ(0, bsplineNewWithControlPoints(2, 1, 0, BSplineKnotLayout::clamped, &steps, nullptr, 3, 4));
    // The constants 3 and 4 differ by 1, which is more than the tolerance of 0.5.
    ASSERT_EQ(0, bsplineIsClosed(&steps, 0.5, &closed, nullptr));
    EXPECT_EQ(0, closed);
}

TEST(BSplineOperations, InsertKnotAndSplitKeepTheCurve)
{
    Spline s;
    makeCurve(s, 6, 3);
    struct Case
    {
        double u;
        size_t count;
        int code;
        size_t k, numControlPoints;
        const char *message;
    };
    // The curve has knots 0 four times, 1/3, 2/3 and 1 four times. k is the index of the last knot
    // equal to u: two copies of 0.3 land at 4 and 5, so k is 5 and the points grow from 6 to 8.
    // With a count of 0, k is 3, the last knot below 0.3. No knot may occur more than 4 times, the
    // order, and the existing copies count towards that. The huge count shows that the sum is not
    // allowed to wrap round.
    const Case inserts[] = {
        {0.3, 2, 0, 5, 8, ""},
        {0.3, 4, 0, 7, 10, ""},
        {1.0 / 3.0, 3, 0, 7, 9, ""},
        {0.3, 0, 0, 3, 6, ""},
        {0.3, 5, -5, 0, 0, "multiplicity(0.300000) (0) + 5 > order (4)"},
        {0.3, size_t(-1), -5, 0, 0, "multiplicity(0.300000) (0) + 18446744073709551615 > order (4)"},
        {1.0 / 3.0, 4, -5, 0, 0, "multiplicity(0.333333) (1) + 4 > order (4)"},
        {0.0, 1, -5, 0, 0, "multiplicity(0.000000) (4) + 1 > order (4)"},
        {1.2, 1, -4, 0, 0, "knot (1.200000) > max(domain) (1.000000)"},
    };
    for (const Case &c : inserts) {
        Spline out;
        // The preset 99 shows that k is written even on failure, where it must become 0 and the
        // output must have no control points.
        size_t k = 99;
        BSplineStatus status;
        EXPECT_EQ(c.code, bsplineInsertKnot(&s, c.u, c.count, &out, &k, &status)) << c.u << " " << c.count;
        EXPECT_STREQ(c.message, status.message);
        EXPECT_EQ(c.k, k);
        EXPECT_EQ(c.numControlPoints, bsplineNumControlPoints(&out));
        if (c.code == 0)
            expectSameCurve(&s, &out, 1e-12);
    }

    // Splitting raises u to 4 copies and inserts just those that are lacking. 0.5 needs four,
    // giving 10 points and k = 8; 1/3 already occurs once and needs three, giving 9. The domain
    // ends are full already, so the 6 points stay and k is the last copy, 3 or 9.
    const Case splits[] = {
        {0.5, 0, 0, 8, 10, ""},
        {1.0 / 3.0, 0, 0, 7, 9, ""},
        {0.0, 0, 0, 3, 6, ""},
        {1.0, 0, 0, 9, 6, ""},
        {-0.5, 0, -4, 0, 0, "knot (-0.500000) < min(domain) (0.000000)"},
    };
    for (const Case &c : splits) {
        Spline out;
        size_t k = 99;
        BSplineStatus status;
        EXPECT_EQ(c.code, bsplineSplit(&s, c.u, &out, &k, &status)) << c.u;
        EXPECT_STREQ(c.message, status.message);
        EXPECT_EQ(c.k, k);
        EXPECT_EQ(c.numControlPoints, bsplineNumControlPoints(&out));
        if (c.code != 0)
            continue;
        expectSameCurve(&s, &out, 1e-12);
        const std::vector<double> knots = out.knots();
        // The four knots up to k must all be u, which is what lets the curve be cut there.
        for (size_t i = k - 3; i <= k; ++i)
            EXPECT_NEAR(c.u, knots[i], 1e-7);
    }

    // in place
    Spline copy;
    ASSERT_EQ(0, bsplineCopy(&s, &copy, nullptr));
    size_t k = 0;
    // The same object is input and output, so the source must be read before it is replaced.
    ASSERT_EQ(0, bsplineSplit(&copy, 0.5, &copy, &k, nullptr));
    expectSameCurve(&s, &copy, 1e-12);
    // 0.5 now has its four copies, so one more is refused. Since the output is also the input, the
    // failure must leave it whole, still with 10 points.
    EXPECT_EQ(-5, bsplineInsertKnot(&copy, 0.5, 1, &copy, &k, nullptr));
    EXPECT_EQ(10u, bsplineNumControlPoints(&copy));
}

TEST(BSplineOperations, Tension)
{
    Spline s;
    ASSERT_EQ(0, bsplineNewWithControlPoints(4, 2, 3, BSplineKnotLayout::clamped, &s, nullptr,
                                             0, 0, 1, 3, 2, -3, 3, 0));
    Spline out;
    ASSERT_EQ(0, bsplineTension(&s, 1.0, &out, nullptr));
    EXPECT_EQ(s.controlPoints(), out.controlPoints());
    // Tension 0 pulls the points onto the straight line from first to last, evenly spaced: (1,3)
    // becomes (1,0) and (2,-3) becomes (2,0). Tension 0.5 stops halfway, at (1,1.5) and (2,-1.5).
    ASSERT_EQ(0, bsplineTension(&s, 0.0, &out, nullptr));
    EXPECT_EQ(std::vector<double>({0, 0, 1, 0, 2, 0, 3, 0}), out.controlPoints());
    ASSERT_EQ(0, bsplineTension(&s, 0.5, &s, nullptr));
    EXPECT_EQ(std::vector<double>({0, 0, 1, 1.5, 2, -1.5, 3, 0}), s.controlPoints());
    EXPECT_EQ(s.knots(), out.knots());

    Spline point;
    ASSERT_EQ(0, bsplineNewWithControlPoints(1, 2, 0, BSplineKnotLayout::clamped, &point, nullptr, 3, 4));
    // A single point is both ends of that line, so the tension cannot move it.
    ASSERT_EQ(0, bsplineTension(&point, 0.25, &out, nullptr));
    EXPECT_EQ(std::vector<double>({3, 4}), out.controlPoints());
}

TEST(BSplineOperations, CatmullRom)
{
    const double points[] = {0, 0, 1, 0, 1, 1};
    Spline mirrored;
    ASSERT_EQ(0, bsplineInterpolateCatmullRom(points, 3, 2, 0.5, nullptr, nullptr, 0.0, &mirrored, nullptr));
    EXPECT_EQ(3u, bsplineDegree(&mirrored));
    // Three points give two cubic pieces of four control points each. The knot 0.5 occurs four
    // times, so the pieces store their common point twice.
    EXPECT_EQ(std::vector<double>({0, 0, 0, 0, 0.5, 0.5, 0.5, 0.5, 1, 1, 1, 1}), mirrored.knots());
    // all neighbour distances are 1, so every tangent is half the chord of the neighbours
    const std::vector<double> expected = {0, 0, 1.0 / 3, 0, 5.0 / 6, -1.0 / 6, 1, 0,
                                          1, 0, 7.0 / 6, 1.0 / 6, 1, 2.0 / 3, 1, 1};
    // At the middle point the tangent is ((1,1)-(0,0))/2 = (0.5,0.5). The handles lie a third of
    // it away on either side: (5/6,-1/6) before and (7/6,1/6) after.
    const std::vector<double> cp = mirrored.controlPoints();
    ASSERT_EQ(expected.size(), cp.size());
    for (size_t i = 0; i < cp.size(); ++i)
        EXPECT_NEAR(expected[i], cp[i], 1e-15) << i;
    // Without given end neighbours the second and second-last points are mirrored through the
    // ends: 2·(0,0)-(1,0) is (-1,0) and 2·(1,1)-(1,0) is (1,2). Passing these explicitly must give
    // the same curve.
    const double first[] = {-1, 0}, last[] = {1, 2};
    Spline given;
    ASSERT_EQ(0, bsplineInterpolateCatmullRom(points, 3, 2, 0.5, first, last, 0.0, &given, nullptr));
    EXPECT_EQ(cp, given.controlPoints());

    // uneven spacing: centripetal pieces still share the tangent direction at each point
    const double uneven[] = {0, 0, 4, 0, 4, 1, 9, 3};
    Spline s;
    ASSERT_EQ(0, bsplineInterpolateCatmullRom(uneven, 4, 2, 0.5, nullptr, nullptr, 0.0, &s, nullptr));
    const std::vector<double> u = s.controlPoints();
    // Visits the two inner joins. Point 4 * piece starts a piece and the one before it repeats the
    // join, so the handle on the near side is 4 * piece - 2: for piece 1 that compares points 2, 4
    // and 5.
    for (size_t piece = 1; piece < 3; ++piece) {
        const double *before = &u[(4 * piece - 2) * 2];
        const double *at = &u[4 * piece * 2];
        const double *after = &u[(4 * piece + 1) * 2];
        EXPECT_EQ(at[0], uneven[piece * 2]);
        const double ax = at[0] - before[0], ay = at[1] - before[1];
        const double bx = after[0] - at[0], by = after[1] - at[1];
        // A zero cross product makes the handles parallel, and the positive dot product below
        // rules out opposite directions. Their lengths may differ.
        EXPECT_NEAR(0.0, ax * by - ay * bx, 1e-12);
        EXPECT_GT(ax * bx + ay * by, 0.0);
    }
    Spline clampedAlpha, one;
    // An exponent above 1 is cut to 1, so 7 must give the same points as 1.
    ASSERT_EQ(0, bsplineInterpolateCatmullRom(uneven, 4, 2, 7.0, nullptr, nullptr, 0.0, &clampedAlpha, nullptr));
    ASSERT_EQ(0, bsplineInterpolateCatmullRom(uneven, 4, 2, 1.0, nullptr, nullptr, 0.0, &one, nullptr));
    EXPECT_EQ(one.controlPoints(), clampedAlpha.controlPoints());

    // repeated points are dropped; a single remaining point is a degree-0 spline
    const double repeated[] = {0, 0, 0, 0.05, 1, 0};
    // (0,0.05) is closer to (0,0) than the tolerance of 0.1 and is dropped. Two points remain and
    // make a single piece of four control points.
    ASSERT_EQ(0, bsplineInterpolateCatmullRom(repeated, 3, 2, 0.5, nullptr, nullptr, 0.1, &s, nullptr));
    EXPECT_EQ(4u, bsplineNumControlPoints(&s));
    const double still[] = {2, 3, 2, 3, 2, 3};
    ASSERT_EQ(0, bsplineInterpolateCatmullRom(still, 3, 2, 0.5, nullptr, nullptr, 0.0, &s, nullptr));
    EXPECT_EQ(0u, bsplineDegree(&s));
    EXPECT_EQ(std::vector<double>({2, 3}), s.controlPoints());
    EXPECT_EQ(std::vector<double>({0, 1}), s.knots());

    BSplineStatus status;
    // s still holds the spline from the call before, so the null check shows that a failing call
    // empties its output.
    EXPECT_EQ(-15, bsplineInterpolateCatmullRom(points, 0, 2, 0.5, nullptr, nullptr, 0.0, &s, &status));
    EXPECT_STREQ("num(points) == 0", status.message);
    EXPECT_EQ(nullptr, s.s.pImpl);
    EXPECT_EQ(-2, bsplineInterpolateCatmullRom(points, 3, 0, 0.5, nullptr, nullptr, 0.0, &s, &status));
    std::vector<double> many(2 * 2600);
    // The values all differ, so no point is dropped as a repeat. 2600 points make 2599 pieces with
    // 10396 control points, and 4 more knots bring the total to 10400.
    for (size_t i = 0; i < many.size(); ++i)
        many[i] = double(i);
    EXPECT_EQ(-7, bsplineInterpolateCatmullRom(many.data(), 2600, 2, 0.5, nullptr, nullptr, 0.0, &s, &status));
    EXPECT_STREQ("unsupported number of knots: 10400 > 10000", status.message);
}

TEST(BSplineOperations, ArgumentListForms)
{
    Spline s;
    BSplineStatus status;
    // The list mixes int and double literals, and each must arrive as a double with its value
    // intact.
    ASSERT_EQ(0, bsplineNewWithControlPoints(4, 2, 3, BSplineKnotLayout::clamped, &s, &status, 0, 0, 1, 2.5, 3, 2, 4, 0));
    EXPECT_EQ(std::vector<double>({0, 0, 1, 2.5, 3, 2, 4, 0}), s.controlPoints());
    ASSERT_EQ(0, bsplineSetKnotsList(&s, &status, -1, -1, -1, -1, 2, 2, 2, 2));
    EXPECT_EQ(std::vector<double>({-1, -1, -1, -1, 2, 2, 2, 2}), s.knots());
    EXPECT_EQ(-6, bsplineSetKnotsList(&s, &status, 0, 0, 0, 0, 1, 1, 1, 0.5));
    EXPECT_STREQ("decreasing knot vector at index: 7", status.message);
    EXPECT_EQ(-7, bsplineSetKnotsList(&s, &status, 0, 0, 0, 0, 1, 1, 1));
    EXPECT_STREQ("num(knots) (7) != 8", status.message);
    // Neither refused list may have touched the knots, not even in part.
    EXPECT_EQ(std::vector<double>({-1, -1, -1, -1, 2, 2, 2, 2}), s.knots());

    // Creating a spline works differently from setting knots: a failure leaves s empty instead of
    // keeping what it held.
    EXPECT_EQ(-10, bsplineNewWithControlPoints(4, 2, 3, BSplineKnotLayout::clamped, &s, &status, 0, 0, 1, 2, 3, 2, 4));
    EXPECT_STREQ("num(values) (7) != len(control_points) (8)", status.message);
    EXPECT_EQ(nullptr, s.s.pImpl);
    EXPECT_EQ(-3, bsplineNewWithControlPoints(3, 2, 3, BSplineKnotLayout::clamped, &s, &status, 0, 0, 1, 2, 3, 2));
    EXPECT_STREQ("degree (3) >= num(control_points) (3)", status.message);
}

TEST(BSplineOperations, SingleValueSettersAndAccessors)
{
    Spline s;
    makeCurve(s, 5, 3);
    const std::vector<double> knots = s.knots();
    struct KnotCase
    {
        size_t index;
        double value;
        int code;
        const char *message;
    };
    // The nine knots are 0 four times, 0.5 and 1 four times, so index 4 is the single inner knot.
    // 1.5 would exceed the 1 at index 5, and 0.0 would make a fifth zero, one more than the order
    // allows.
    const KnotCase knotCases[] = {
        {9, 0.5, -13, "index (9) >= num(knots) (9)"},
        {4, 1.5, -6, "decreasing knot vector at index: 5"},
        {4, 0.0, -5, "mult(0.000000) (5) > order (4)"},
        {4, 0.25, 0, ""},
    };
    for (const KnotCase &c : knotCases) {
        BSplineStatus status;
        const std::vector<double> before = s.knots();
        EXPECT_EQ(c.code, bsplineSetKnotAt(&s, c.index, c.value, &status));
        EXPECT_STREQ(c.message, status.message);
        double knot = -1;
        if (c.code == 0) {
            EXPECT_EQ(0, bsplineKnotAt(&s, c.index, &knot, nullptr));
            EXPECT_EQ(c.value, knot);
        } else {
            EXPECT_EQ(before, s.knots());
        }
    }
    BSplineStatus status;
    double knot = 0;
    EXPECT_EQ(-13, bsplineKnotAt(&s, 9, &knot, &status));
    EXPECT_STREQ("index (9) >= num(knots) (9)", status.message);

    const double point[] = {7, 8};
    EXPECT_EQ(-13, bsplineSetControlPointAt(&s, 5, point, &status));
    EXPECT_STREQ("index (5) >= num(control_points) (5)", status.message);
    ASSERT_EQ(0, bsplineSetControlPointAt(&s, 4, point, &status));
    Array copy;
    ASSERT_EQ(0, bsplineControlPointAt(&s, 4, &copy, nullptr));
    EXPECT_EQ(7, copy[0]);
    EXPECT_EQ(8, copy[1]);
    Array none;
    EXPECT_EQ(-13, bsplineControlPointAt(&s, 5, &none, &status));
    EXPECT_EQ(nullptr, none.p);
    double *ptr = nullptr;
    ASSERT_EQ(0, bsplineControlPointPtr(&s, 2, &ptr, nullptr));
    // This pointer leads into the spline's own storage: point 2 of a two-dimensional curve starts
    // 4 values in. bsplineControlPointAt above hands out an array of its own instead.
    EXPECT_EQ(bsplineControlPointsPtr(&s) + 4, ptr);
    EXPECT_EQ(-13, bsplineControlPointPtr(&s, 5, &ptr, &status));
    EXPECT_STREQ("index (5) >= num(control_points) (5)", status.message);
    Array allKnots;
    ASSERT_EQ(0, bsplineKnots(&s, &allKnots, nullptr));
    EXPECT_EQ(s.knots(), std::vector<double>(allKnots.p, allKnots.p + 9));

    EXPECT_EQ(10u, bsplineLenControlPoints(&s));
    EXPECT_EQ(80u, bsplineSizeControlPoints(&s));
    EXPECT_EQ(72u, bsplineSizeKnots(&s));
    // 5 points of 2 values take 80 bytes and 9 knots take 72; the rest of the record takes 32. The
    // knots start directly behind the control points.
    EXPECT_EQ(32u + 80u + 72u, bsplineSize(&s));
    EXPECT_EQ(bsplineControlPointsPtr(&s) + 10, bsplineKnotsPtr(&s));
}

TEST(BSplineOperations, ShapeSettersKeepTheRecordWhole)
{
    struct Case
    {
        const char *what;
        size_t n, dim, degree;
        // The setters for dimension, degree and order share one signature, so a single table can
        // drive all three.
        int (*set)(BSpline *, size_t, BSplineStatus *);
        size_t value;
        int code;
        const char *message;
        size_t newN, newDim, newDegree;
    };
    // A new dimension regroups the same 8 values: 4 gives 2 points, enough for degree 1 but not
    // for degree 3, and 3 does not divide 8. The knot limit applies to the new shape: 10000 points
    // at degree 3 would need 10004 knots. Rows that fail list the old shape again, since nothing
    // may change.
    const Case cases[] = {
        {"dimension 3", 4, 2, 3, bsplineSetDimension, 3, -10, "len(control_points) (8) % dimension (3) != 0", 4, 2, 3},
        {"dimension 4, degree 1", 4, 2, 1, bsplineSetDimension, 4, 0, "", 2, 4, 1},
        {"dimension 4, degree 3", 4, 2, 3, bsplineSetDimension, 4, -3, "degree (3) >= num(control_points) (2)", 4, 2, 3},
        {"dimension 1", 4, 2, 3, bsplineSetDimension, 1, 0, "", 8, 1, 3},
        {"dimension 1, too many knots", 5000, 2, 3, bsplineSetDimension, 1, -7,
         "unsupported number of knots: 10004 > 10000", 5000, 2, 3},
        {"dimension 0", 4, 2, 3, bsplineSetDimension, 0, -2, "unsupported dimension: 0", 4, 2, 3},
        {"degree 2", 5, 2, 3, bsplineSetDegree, 2, 0, "", 5, 2, 2},
        {"degree 4", 5, 2, 3, bsplineSetDegree, 4, 0, "", 5, 2, 4},
        {"degree 5", 5, 2, 3, bsplineSetDegree, 5, -3, "degree (5) >= num(control_points) (5)", 5, 2, 3},
        {"degree past the knot limit", 9000, 1, 3, bsplineSetDegree, 2000, -7,
         "unsupported number of knots: 11001 > 10000", 9000, 1, 3},
        {"order 1", 5, 2, 3, bsplineSetOrder, 1, 0, "", 5, 2, 0},
        {"order 0", 5, 2, 3, bsplineSetOrder, 0, -3, "order (0) > num(control_points) (5)", 5, 2, 3},
        {"order 6", 5, 2, 3, bsplineSetOrder, 6, -3, "order (6) > num(control_points) (5)", 5, 2, 3},
    };
    for (const Case &c : cases) {
        Spline s;
        makeCurve(s, c.n, c.degree, c.dim);
        const std::vector<double> values = s.controlPoints();
        BSplineStatus status;
        EXPECT_EQ(c.code, c.set(&s, c.value, &status)) << c.what;
        EXPECT_STREQ(c.message, status.message) << c.what;
        EXPECT_EQ(c.newN, bsplineNumControlPoints(&s)) << c.what;
        EXPECT_EQ(c.newDim, bsplineDimension(&s)) << c.what;
        EXPECT_EQ(c.newDegree, bsplineDegree(&s)) << c.what;
        EXPECT_EQ(c.newN + c.newDegree + 1, bsplineNumKnots(&s)) << c.what;
        // The setters change the shape and the knots but leave the stored values alone.
        EXPECT_EQ(values, s.controlPoints()) << c.what;
        // the changed record still evaluates over its whole domain; a clamped one stays clamped
        double min = 0, max = 0;
        bsplineDomain(&s, &min, &max);
        EXPECT_EQ(0.0, min) << c.what;
        EXPECT_EQ(1.0, max) << c.what;
        Net net;
        // A step of 1/16 is exact in binary, so the loop does reach u = 1 and tests the end of the
        // domain.
        for (double u = min; u <= max; u += (max - min) / 16)
            ASSERT_EQ(0, bsplineEval(&s, u, &net, nullptr)) << c.what;
        // A clamped curve ends on its last control point, which in the new dimension is the last
        // newDim values.
        EXPECT_EQ(std::vector<double>(values.end() - long(c.newDim), values.end()), evalAt(&s, max)) << c.what;
    }

    // a uniform vector stays uniform
    Spline s;
    ASSERT_EQ(0, bsplineNew(5, 2, 3, BSplineKnotLayout::uniform, &s, nullptr));
    ASSERT_EQ(0, bsplineSetDegree(&s, 1, nullptr));
    Spline expected;
    ASSERT_EQ(0, bsplineNew(5, 2, 1, BSplineKnotLayout::uniform, &expected, nullptr));
    EXPECT_EQ(expected.knots(), s.knots());
}

TEST(BSplineOperations, DeBoorNetAccessorsCopyAndMove)
{
    Spline s;
    makeCurve(s, 6, 3);
    Net net;
    ASSERT_EQ(0, bsplineEval(&s, 0.2, &net, nullptr));
    EXPECT_EQ(0.2, deBoorNetKnot(&net));
    // 0.2 lies between the last zero knot, at index 3, and 1/3. It matches no knot, so the full
    // degree of 3 insertions is needed.
    EXPECT_EQ(3u, deBoorNetIndex(&net));
    EXPECT_EQ(0u, deBoorNetMultiplicity(&net));
    EXPECT_EQ(3u, deBoorNetNumInsertions(&net));
    EXPECT_EQ(2u, deBoorNetDimension(&net));
    // The levels hold 4, 3, 2 and 1 points, 10 together. In two dimensions that is 20 values, and
    // the result is the last point, starting at 18.
    EXPECT_EQ(10u, deBoorNetNumPoints(&net));
    EXPECT_EQ(1u, deBoorNetNumResults(&net));
    EXPECT_EQ(20u, deBoorNetLenPoints(&net));
    EXPECT_EQ(2u, deBoorNetLenResult(&net));
    EXPECT_EQ(160u, deBoorNetSizePoints(&net));
    EXPECT_EQ(16u, deBoorNetSizeResult(&net));
    EXPECT_EQ(deBoorNetPointsPtr(&net) + 18, deBoorNetResultPtr(&net));
    // level 0 is the control points 0 … 3
    EXPECT_EQ(0, std::memcmp(deBoorNetPointsPtr(&net), bsplineControlPointsPtr(&s), 8 * sizeof(double)));

    Net copy;
    ASSERT_EQ(0, deBoorNetCopy(&net, &copy, nullptr));
    // The copy has storage of its own, so it stays valid whatever happens to the first net.
    EXPECT_NE(net.n.pImpl, copy.n.pImpl);
    EXPECT_EQ(net.result(), copy.result());
    Array points, result;
    ASSERT_EQ(0, deBoorNetPoints(&copy, &points, nullptr));
    ASSERT_EQ(0, deBoorNetResult(&copy, &result, nullptr));
    EXPECT_EQ(0, std::memcmp(points.p, deBoorNetPointsPtr(&net), 160));
    EXPECT_EQ(net.result(), std::vector<double>(result.p, result.p + 2));

    Net moved;
    deBoorNetMove(&copy, &moved);
    // Moving hands the storage over and leaves the source empty, so the two never share it.
    EXPECT_EQ(nullptr, copy.n.pImpl);
    EXPECT_EQ(net.result(), moved.result());

    // a net from another spline is regrown for this one
    Spline wide;
    makeCurve(wide, 8, 5, 3);
    // moved has room for 10 points of 2 values. Degree 5 needs 6+5+4+3+2+1 = 21 points of 3
    // values, so the old storage cannot be used as it is.
    ASSERT_EQ(0, bsplineEvalInto(&wide, 0.4, &moved, nullptr));
    EXPECT_EQ(3u, deBoorNetDimension(&moved));
    EXPECT_EQ(21u, deBoorNetNumPoints(&moved));
}
