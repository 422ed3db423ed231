// Random sequences of setters, raw writes and operations on a few records:
// every record must stay whole (numKnots = n + degree + 1, degree < n) and no
// call may read or write outside a block. Meant to run under ASan/UBSan.

#include "geometry/BSplineOperations.h"

#include "BSplineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using namespace BSplineTest;

namespace {

// Drives three splines and two nets, all empty at the start, from one generator. A seed repeats
// its run only with the same build: several calls below draw more than one random argument, and
// C++ leaves the order of those draws open, as it does the algorithms behind the standard
// distributions.
class Sequence
{
public:
    Sequence(unsigned seed, bool rawWrites) : m_rng(seed), m_rawWrites(rawWrites) {}

    // The three splines are checked after each step, not just the one picked, because an operation
    // may write to a second handle.
    void run(int steps)
    {
        for (int i = 0; i < steps; ++i) {
            step();
            for (Spline &s : m_splines)
                checkWhole(s);
            // A failed ASSERT inside checkWhole leaves checkWhole alone, so the loop has to ask
            // for the failure itself.
            if (::testing::Test::HasFatalFailure())
                return;
        }
    }

private:
    // Returns an index from 0 to count - 1. count must not be 0: the subtraction would wrap and
    // the index could be any size_t. Callers add a constant to sizes that may be 0, or test them
    // first.
    size_t pick(size_t count) { return std::uniform_int_distribution<size_t>(0, count - 1)(m_rng); }
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(m_rng) < p; }
    double real(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(m_rng); }

    // Half of the calls get a null status, so failures run both with and without a place for the
    // message. The record is shared by the steps and still holds the text of an earlier call.
    BSplineStatus *status() { return chance(0.5) ? &m_status : nullptr; }
    // May return the handle the step already works on, which is how source and target come to be
    // the same.
    BSpline *spline() { return &m_splines[pick(3)].s; }
    DeBoorNet *net() { return &m_nets[pick(2)].n; }

    // Picks 4 and 5 both reach the default, so a third of the values are ordinary numbers.
    double oddValue()
    {
        switch (pick(6)) {
        case 0: return std::numeric_limits<double>::quiet_NaN();
        case 1: return std::numeric_limits<double>::infinity();
        case 2: return -std::numeric_limits<double>::infinity();
        case 3: return 1e300;
        default: return real(-2, 2);
        }
    }

    // A parameter inside the domain, at or near its ends and knots, or outside it.
    double parameter(const BSpline *s)
    {
        double min = 0, max = 1;
        bsplineDomain(s, &min, &max);
        const double *knots = bsplineKnotsPtr(s);
        switch (pick(7)) {
        case 0: return min;
        case 1: return max;
        // An overshoot of up to 2e-4 falls on both sides of the knot tolerance, so some of these
        // parameters are taken as the domain end and others are refused.
        case 2: return min - real(0, 2e-4);
        case 3: return max + real(0, 2e-4);
        // An empty handle has no knots; the pointer test also keeps pick from being given 0.
        case 4: return knots ? knots[pick(bsplineNumKnots(s))] + real(-1e-4, 1e-4) : 0.5;
        case 5: return m_rawWrites ? oddValue() : real(-1, 2);
        default: return min + (max - min) * real(0, 1);
        }
    }

    // Builds a mostly rising sequence. A knot is repeated with chance 0.3, and a fifth of the
    // other steps are below 2e-4, which gives runs of equal and nearly equal knots. The swap and
    // the NaN below make some vectors that the setter has to refuse.
    std::vector<double> knotVector(size_t count)
    {
        std::vector<double> knots(count);
        double v = real(-1, 1);
        for (double &k : knots) {
            k = v;
            if (!chance(0.3))
                v += chance(0.2) ? real(0, 2e-4) : real(0, 1);
        }
        if (chance(0.15) && count > 1)
            std::swap(knots[pick(count)], knots[pick(count)]);
        if (chance(0.05) && count > 0)
            knots[pick(count)] = std::numeric_limits<double>::quiet_NaN();
        return knots;
    }

    std::vector<double> values(size_t count)
    {
        std::vector<double> v(count);
        for (double &x : v)
            x = real(-5, 5);
        return v;
    }

    // The sizes are read before the operation, so the arguments fit the record as it stands now.
    // They are 0 for an empty handle. Return codes are ignored on purpose: refused calls are part
    // of the sequence, and what counts is the state they leave.
    void step()
    {
        BSpline *s = spline();
        const size_t n = bsplineNumControlPoints(s);
        const size_t numKnots = bsplineNumKnots(s);
        const size_t dim = bsplineDimension(s);
        // Picks run from 0 to 26; 26 has no label and goes to the default. Creation and evaluation
        // hold two labels each and so come up twice as often.
        switch (pick(27)) {
        case 0:
        case 1:
            // The ranges include sizes that are refused, such as dimension 0 or a degree not below
            // n. A refused call empties the handle, which brings empty records back into the
            // sequence.
            bsplineNew(pick(30), pick(5), pick(7), BSplineKnotLayout(pick(4)), s, status());
            break;
        case 2: {
            // The setter takes no length, so the array must hold as many knots as the record has
            // at this moment.
            const std::vector<double> k = knotVector(numKnots);
            bsplineSetKnots(s, k.empty() ? nullptr : k.data(), status());
            break;
        }
        case 3: {
            const std::vector<double> v = values(n * dim);
            bsplineSetControlPoints(s, v.empty() ? nullptr : v.data(), status());
            break;
        }
        case 4:
            // The index reaches numKnots + 1, two places past the last knot.
            bsplineSetKnotAt(s, pick(numKnots + 2), chance(0.1) ? oddValue() : real(-1, 2), status());
            break;
        case 5: {
            // One value more than needed keeps the pointer valid for an empty handle, where dim is
            // 0.
            const std::vector<double> v = values(dim + 1);
            bsplineSetControlPointAt(s, pick(n + 2), v.data(), status());
            break;
        }
        case 6:
            // Goes up to n + 2, while a whole record needs a degree below n.
            bsplineSetDegree(s, pick(n + 3), status());
            break;
        case 7:
            bsplineSetOrder(s, pick(n + 3), status());
            break;
        case 8:
            bsplineSetDimension(s, pick(7), status());
            break;
        case 9:
            // Writes through the raw pointer, past the checks of the setters. The size test
            // protects pick and the pointer of an empty handle.
            if (m_rawWrites && numKnots > 0)
                bsplineKnotsPtr(s)[pick(numKnots)] = oddValue();
            break;
        case 10:
        case 11:
            bsplineEval(s, parameter(s), net(), status());
            break;
        case 12:
            bsplineEvalInto(s, parameter(s), net(), status());
            break;
        case 13: {
            const double us[] = {parameter(s), parameter(s), parameter(s), parameter(s)};
            Array out;
            bsplineEvalAll(s, us, 4, &out, status());
            break;
        }
        case 14: {
            Array out;
            size_t count = 0;
            bsplineSample(s, pick(40), &out, &count, status());
            break;
        }
        case 15:
            // Source and target are the same in two thirds of the calls: half by choice, and a
            // third of the rest by chance.
            bsplineToBeziers(s, chance(0.5) ? s : spline(), status());
            break;
        case 16:
            bsplineDerive(s, pick(5), chance(0.5) ? -1.0 : real(0, 1), spline(), status());
            break;
        case 17: {
            int closed = 0;
            bsplineIsClosed(s, real(0, 1e-3), &closed, status());
            break;
        }
        case 18: {
            size_t k = 0;
            bsplineInsertKnot(s, parameter(s), pick(6), spline(), &k, status());
            break;
        }
        case 19: {
            size_t k = 0;
            bsplineSplit(s, parameter(s), spline(), &k, status());
            break;
        }
        case 20:
            bsplineTension(s, real(-1, 2), spline(), status());
            break;
        case 21:
            bsplineBisect(s, real(-5, 5), real(0, 0.1), chance(0.5), pick(dim + 2), chance(0.5), pick(40), net(),
                          status());
            break;
        case 22:
            bsplineCopy(s, spline(), status());
            break;
        case 23:
            if (chance(0.5))
                bsplineMove(s, spline());
            else
                bsplineFree(s);
            break;
        case 24: {
            const size_t count = pick(12);
            const size_t d = pick(4);
            const std::vector<double> p = values(count * d);
            bsplineInterpolateCubic(p.empty() ? nullptr : p.data(), count, d, s, status());
            break;
        }
        case 25: {
            const size_t count = pick(12);
            const size_t d = pick(4);
            std::vector<double> p = values(count * d);
            // With count above 1 there is room for a second point, which is overwritten by the
            // first. For d = 0 nothing is copied.
            if (count > 1 && chance(0.5))
                std::copy(p.begin(), p.begin() + long(d), p.begin() + long(d)); // a repeated point
            // Holds two end points of d values each; the extra value keeps the array from being
            // empty when d is 0.
            const std::vector<double> ends = values(2 * d + 1);
            bsplineInterpolateCatmullRom(p.empty() ? nullptr : p.data(), count, d, real(-0.5, 1.5),
                                         chance(0.5) ? ends.data() : nullptr,
                                         chance(0.5) ? ends.data() + d : nullptr, real(-0.1, 0.1), s, status());
            break;
        }
        default: {
            Array point, knots, controlPoints;
            double knot = 0;
            double *ptr = nullptr;
            bsplineControlPointAt(s, pick(n + 2), &point, status());
            bsplineKnotAt(s, pick(numKnots + 2), &knot, status());
            bsplineControlPointPtr(s, pick(n + 2), &ptr, status());
            bsplineKnots(s, &knots, status());
            bsplineControlPoints(s, &controlPoints, status());
            // Both picks may give the same net, so copying and moving a net onto itself occur too.
            DeBoorNet *a = net();
            DeBoorNet *b = net();
            if (chance(0.5))
                deBoorNetCopy(a, b, status());
            else
                deBoorNetMove(a, b);
            Array netPoints, netResult;
            deBoorNetPoints(b, &netPoints, status());
            deBoorNetResult(b, &netResult, status());
            break;
        }
        }
    }

    // An empty handle passes. The ASSERT macros return from here at the first broken rule, which
    // is why this is a separate void function.
    void checkWhole(const Spline &spline)
    {
        const BSpline *s = &spline.s;
        if (!s->pImpl)
            return;
        const size_t n = bsplineNumControlPoints(s);
        const size_t degree = bsplineDegree(s);
        ASSERT_GE(bsplineDimension(s), 1u);
        ASSERT_LT(degree, n);
        ASSERT_EQ(n + degree + 1, bsplineNumKnots(s));
        ASSERT_LE(bsplineNumKnots(s), 10000u);
        // Raw writes can leave knots in any order or not finite, so the order is checked only when
        // the setters made all the changes. The sizes above must hold in both modes.
        if (m_rawWrites)
            return;
        // non-decreasing, up to neighbours that count as equal
        const std::vector<double> knots = spline.knots();
        // Written as a difference so that a NaN knot fails as well: a comparison with NaN is
        // false.
        for (size_t i = 1; i < knots.size(); ++i)
            ASSERT_LT(knots[i - 1] - knots[i], bsplineKnotEpsilon) << "knot " << i;
    }

    std::mt19937 m_rng;
    bool m_rawWrites;
    BSplineStatus m_status;
    Spline m_splines[3];
    Net m_nets[2];
};

} // namespace

TEST(BSplineRandomSequence, SettersThenEvaluationStayInsideTheRecord)
{
    // A new Sequence per seed starts from empty handles, so a failing seed, named by the trace,
    // can be run alone.
    for (unsigned seed = 1; seed <= 150; ++seed) {
        SCOPED_TRACE(seed);
        Sequence(seed, false).run(400);
        if (HasFatalFailure())
            return;
    }
}

TEST(BSplineRandomSequence, RawKnotWritesNeverLeadOutsideTheRecord)
{
    // The seeds differ from those of the test above, so the two tests do not share random streams.
    for (unsigned seed = 1000; seed <= 1150; ++seed) {
        SCOPED_TRACE(seed);
        Sequence(seed, true).run(400);
        if (HasFatalFailure())
            return;
    }
}
