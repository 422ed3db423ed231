/*
 * Solves small hand-made point layouts and checks where points land afterwards. The usual order is
 * to set the mode, call solve() and then map: solve() stores a status, the points it held and the
 * numbers of one fitted form, and mapPoint(), mapPoints() and affineCoefficients() answer from
 * that stored result. Contexts are often solved more than once, so that anything left over from an
 * earlier solve would show. Outputs are filled with marker values before a call that has to fail,
 * which proves that a refusal writes nothing.
 */
#include "geometry/MarkTransformContext.h"

#include "tests/support/VarnokTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

using Ctx = MarkTransformContext;

// The target list must be at least as long as the source list, as it is indexed without a check. A
// failed ASSERT_TRUE leaves only this helper, not the test that called it, so later checks of that
// test still run.
void expectMapsOnto(const Ctx &ctx, const std::vector<QPointF> &source, const std::vector<QPointF> &target,
                    double tolerance, bool useDouble = true)
{
    for (size_t i = 0; i < source.size(); ++i) {
        double u = 0, v = 0;
        ASSERT_TRUE(ctx.mapPoint(source[i].x(), source[i].y(), u, v, useDouble)) << i;
        EXPECT_NEAR(u, target[i].x(), tolerance) << i;
        EXPECT_NEAR(v, target[i].y(), tolerance) << i;
    }
}

// The pair count comes from the source list alone, so the target list needs at least as many
// points. The bound and the bits default to values that the tests override only where they matter.
int solve(Ctx &ctx, const std::vector<QPointF> &source, const std::vector<QPointF> &target, double bound = 0.1,
          int bits = 2000)
{
    return ctx.solve(int(source.size()), source.data(), target.data(), bound, bits);
}

// A rectangle and its image under an affine map (exact in doubles).
const std::vector<QPointF> rectSource = {{0, 0}, {0, 100}, {200, 100}, {200, 0}};
// (200, 100) becomes (100 - 25 + 12, 50 + 75 - 3) = (87, 122). The factors are binary fractions,
// so the whole-number corners map without rounding. The determinant is 0.4375, not zero, so the
// rectangle stays a proper four-sided figure.
std::vector<QPointF> affineImage(const std::vector<QPointF> &points)
{
    std::vector<QPointF> out;
    for (const QPointF &p : points)
        out.emplace_back(0.5 * p.x() - 0.25 * p.y() + 12, 0.25 * p.x() + 0.75 * p.y() - 3);
    return out;
}

} // namespace

TEST(MarkTransformContext, FreshContext)
{
    Ctx ctx;
    EXPECT_EQ(ctx.mode, Ctx::ModePerspective);
    EXPECT_EQ(ctx.pairCount, 0);
    EXPECT_EQ(ctx.status, 0);
    EXPECT_EQ(ctx.cornerIndex, (std::array<int, 4>{{-1, -1, -1, -1}}));
    EXPECT_TRUE(ctx.exactAffine.empty());
    EXPECT_FALSE(ctx.hasSolution());

    // The values 7 and 8 are markers: they must survive the refused call.
    double u = 7, v = 8;
    EXPECT_FALSE(ctx.mapPoint(1, 2, u, v));
    EXPECT_EQ(u, 7);
    EXPECT_EQ(v, 8);
    double a[6] = {1, 1, 1, 1, 1, 1};
    EXPECT_FALSE(ctx.affineCoefficients(a[0], a[1], a[2], a[3], a[4], a[5]));
}

TEST(MarkTransformContext, RigidFit)
{
    Ctx ctx;
    // Too few pairs, or coincident sources or targets.
    const QPointF one[1] = {{1, 1}};
    // A count of 0 has to be answered before the null arrays are read.
    EXPECT_EQ(ctx.solve(0, nullptr, nullptr, 0.1, 2000), Ctx::StatusCoincident);
    EXPECT_EQ(ctx.solve(1, one, one, 0.1, 2000), Ctx::StatusCoincident);
    EXPECT_EQ(solve(ctx, {{5, 5}, {5, 5}}, {{0, 0}, {1, 1}}), Ctx::StatusCoincident);
    // The targets differ by only 1e-7, so points count as coincident within a tolerance and not
    // just when they are equal.
    EXPECT_EQ(solve(ctx, {{0, 0}, {1, 1}}, {{3, 3}, {3.0000001, 3}}), Ctx::StatusCoincident);
    EXPECT_EQ(ctx.status, Ctx::StatusCoincident);

    // A unit step along x becomes a unit step along y, which is a turn of +90 degrees and a shift
    // to (10, 10). The extra point (0, 1) must land on (9, 10); a mirrored fit would also match
    // both pairs but would send it to (11, 10).
    ASSERT_EQ(solve(ctx, {{0, 0}, {1, 0}}, {{10, 10}, {10, 11}}), Ctx::StatusSolved);
    EXPECT_TRUE(ctx.rigid);
    EXPECT_NEAR(ctx.rotation, M_PI / 2, 1e-15);
    expectMapsOnto(ctx, {{0, 0}, {1, 0}, {0, 1}}, {{10, 10}, {10, 11}, {9, 10}}, 1e-12);
    double a[6] = {};
    // A rigid result maps points but is not handed out as affine coefficients.
    EXPECT_FALSE(ctx.affineCoefficients(a[0], a[1], a[2], a[3], a[4], a[5]));

    // A scaled pair keeps the angle and splits the mismatch evenly.
    ASSERT_EQ(solve(ctx, {{0, 0}, {10, 0}}, {{1, 1}, {13, 1}}), Ctx::StatusSolved);
    // The source is 10 long and the target 12. Without scaling, the midpoint (5, 0) goes to the
    // midpoint (7, 1), so the offset is (2, 1) and the ends land on (2, 1) and (12, 1), each 1
    // away from its target.
    EXPECT_NEAR(ctx.rotation, 0, 1e-15);
    EXPECT_NEAR(ctx.offsetX, 2, 1e-12);
    EXPECT_NEAR(ctx.offsetY, 1, 1e-12);
}

TEST(MarkTransformContext, CollinearLayoutsInEveryMode)
{
    const std::vector<QPointF> line = {{0, 0}, {1, 1}, {2, 2}};
    const std::vector<QPointF> triangle = {{0, 0}, {10, 0}, {0, 10}};
    const std::vector<QPointF> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const std::vector<QPointF> squareWithLine = {{0, 0}, {10, 0}, {20, 0}, {0, 10}};
    // The selectors 7 and -1 must get the same answer as 0 to 4, and the context keeps the mode it
    // was given.
    for (int mode : {0, 1, 2, 3, 4, 7, -1}) {
        Ctx ctx;
        ctx.mode = mode;
        // A line on either side is enough to reject the layout, hence each pair of lists is tried
        // both ways round.
        EXPECT_EQ(solve(ctx, line, triangle), Ctx::StatusCollinear) << mode;
        EXPECT_EQ(solve(ctx, triangle, line), Ctx::StatusCollinear) << mode;
        // Three of the four points, (0, 0), (10, 0) and (20, 0), share a line. That already counts
        // as collinear although the fourth point lies off it.
        EXPECT_EQ(solve(ctx, squareWithLine, square), Ctx::StatusCollinear) << mode;
        EXPECT_EQ(solve(ctx, square, squareWithLine), Ctx::StatusCollinear) << mode;
        EXPECT_TRUE(ctx.exactAffine.empty());
        double u = 3, v = 4;
        EXPECT_FALSE(ctx.mapPoint(1, 1, u, v));
        EXPECT_EQ(u, 3);
        EXPECT_EQ(v, 4);
        EXPECT_EQ(ctx.mode, mode);
    }
}

TEST(MarkTransformContext, TriangleGivesExactAffine)
{
    // Three pairs give six equations for six affine coefficients, so the fit passes through all
    // three points, up to rounding.
    const std::vector<QPointF> source = {{0.1, 0.3}, {17.7, -2.9}, {3.3, 41.1}};
    const std::vector<QPointF> target = {{100.37, 51.9}, {118.11, 49.3}, {99.2, 93.45}};
    for (int mode : {0, 3, 4}) {
        Ctx ctx;
        ctx.mode = mode;
        ASSERT_EQ(solve(ctx, source, target), Ctx::StatusSolved);
        ASSERT_EQ(ctx.exactAffine.size(), 6u);
        expectMapsOnto(ctx, source, target, 1e-12);
        double a[6] = {};
        ASSERT_TRUE(ctx.affineCoefficients(a[0], a[1], a[2], a[3], a[4], a[5]));
        // The comparison is exact because the getter must return the stored numbers, in the stored
        // order, with no further arithmetic.
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(a[i], ctx.exactAffine[size_t(i)]);
    }
}

TEST(MarkTransformContext, FourPairFormsReproduceAnAffineLayout)
{
    const std::vector<QPointF> target = affineImage(rectSource);
    // These points take no part in the solve. An affine map is a special case of the perspective
    // and bilinear forms, so each form has to agree with it inside the rectangle too and not only
    // at the corners.
    const std::vector<QPointF> inner = {{50, 25}, {120, 80}, {199, 1}};
    const std::vector<QPointF> innerImage = affineImage(inner);
    for (int mode : {0, 1, 2, 3, 4, -2}) {
        Ctx ctx;
        ctx.mode = mode;
        ASSERT_EQ(solve(ctx, rectSource, target), Ctx::StatusSolved) << mode;
        EXPECT_FALSE(ctx.rigid);
        expectMapsOnto(ctx, rectSource, target, 1e-9);
        expectMapsOnto(ctx, inner, innerImage, 1e-9);
        // Both settings of the last mapPoint() argument must give the same positions within the
        // tolerance.
        expectMapsOnto(ctx, inner, innerImage, 1e-9, false);
    }

    Ctx quad;
    quad.mode = Ctx::ModeQuad;
    ASSERT_EQ(solve(quad, rectSource, target), Ctx::StatusSolved);
    // The corner slots do not follow the order of the source list. Read as source indices they run
    // (0, 0), (0, 100), (200, 0), (200, 100), so the last two entries are swapped.
    EXPECT_EQ(quad.cornerIndex, (std::array<int, 4>{{0, 1, 3, 2}}));
}

TEST(MarkTransformContext, AffineCoefficientsOnlyForAffineForms)
{
    const std::vector<QPointF> target = affineImage(rectSource);
    // The 9s are markers; a[0] must still be 9 after the perspective result refuses to give
    // coefficients.
    double a[6] = {9, 9, 9, 9, 9, 9};
    Ctx ctx;
    ctx.mode = Ctx::ModePerspective;
    ASSERT_EQ(solve(ctx, rectSource, target), Ctx::StatusSolved);
    EXPECT_FALSE(ctx.affineCoefficients(a[0], a[1], a[2], a[3], a[4], a[5]));
    EXPECT_EQ(a[0], 9);

    ctx.mode = Ctx::ModeLeastSquaresAffine;
    ASSERT_EQ(solve(ctx, rectSource, target), Ctx::StatusSolved);
    ASSERT_TRUE(ctx.affineCoefficients(a[0], a[1], a[2], a[3], a[4], a[5]));
    // The order is u = a[0] x + a[1] y + a[2] and v = a[3] x + a[4] y + a[5], with the numbers
    // used in affineImage().
    const double expected[6] = {0.5, -0.25, 12, 0.25, 0.75, -3};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(a[i], expected[i], 1e-9) << i;

    // Changing the selector after the solve does not re-read another form.
    ctx.mode = Ctx::ModePerspective;
    EXPECT_TRUE(ctx.affineCoefficients(a[0], a[1], a[2], a[3], a[4], a[5]));
    expectMapsOnto(ctx, rectSource, target, 1e-9);
}

TEST(MarkTransformContext, MoreThanFourPairsKeepTheCornerNearest)
{
    // Corner order: (min x, min y), (min x, max y), (max x, max y), (max x, min y).
    const std::vector<QPointF> source = {{50, 50}, {1, 99}, {100, 100}, {0, 2}, {98, 1}, {60, 10}};
    std::vector<QPointF> target;
    for (const QPointF &p : source)
        target.push_back(p + QPointF(5, -5));
    Ctx ctx;
    ctx.mode = Ctx::ModeLeastSquaresAffine;
    ASSERT_EQ(solve(ctx, source, target), Ctx::StatusSolved);
    // Six pairs went in and four are held: (50, 50) and (60, 10) are nearest to no corner and drop
    // out.
    EXPECT_EQ(ctx.pairCount, 4);
    // The source box runs from (0, 1) to (100, 100). The held points follow the corner order, not
    // the input order, so (0, 2) moves from fourth place to first.
    const std::vector<QPointF> held = {{0, 2}, {1, 99}, {100, 100}, {98, 1}};
    EXPECT_EQ(ctx.sourcePoints, held);
    // The target is a pure shift by (5, -5), so the two dropped points must land correctly as
    // well.
    expectMapsOnto(ctx, source, target, 1e-9);

    // One point nearest two corners is held twice: a collinear layout.
    const std::vector<QPointF> twice = {{0, 0}, {50, 10}, {100, 0}, {100, 20}, {49, 9}};
    ctx.mode = Ctx::ModePerspective;
    EXPECT_EQ(solve(ctx, twice, twice), Ctx::StatusCollinear);
    // The box corner (0, 20) has no point of its own: (0, 0) is 20 away and the next best, (49,
    // 9), about 50. So (0, 0) is held for the first two corners.
    EXPECT_EQ(ctx.sourcePoints[0], ctx.sourcePoints[1]);
}

TEST(MarkTransformContext, TinyCoordinatesSnapToZero)
{
    Ctx ctx;
    // Each coordinate is snapped by itself: 0.00009 and -0.00005 become 0, while 0.0001 stays as
    // it is. The other coordinate of the same point is not affected.
    ASSERT_EQ(solve(ctx, {{0.00009, -0.00009}, {0.0001, 5}}, {{-0.00005, 1}, {2, 0.0001}}), Ctx::StatusSolved);
    EXPECT_EQ(ctx.sourcePoints[0], QPointF(0, 0));
    EXPECT_EQ(ctx.sourcePoints[1], QPointF(0.0001, 5));
    EXPECT_EQ(ctx.targetPoints[0], QPointF(0, 1));
    EXPECT_EQ(ctx.targetPoints[1], QPointF(2, 0.0001));
}

TEST(MarkTransformContext, SubsetSearch)
{
    const std::vector<QPointF> source = {{0, 0}, {0, 100}, {120, 110}, {110, -5}};
    const std::vector<QPointF> target = {{3, 4}, {-2, 98}, {125, 118}, {104, -1}};
    Ctx ctx;
    ctx.mode = Ctx::ModeSubsetSearch;
    ASSERT_EQ(solve(ctx, source, target, 0.1), Ctx::StatusSolved);
    EXPECT_TRUE(ctx.foundCandidate);
    EXPECT_EQ(ctx.improvements, 1);
    // The bound went in as 0.1 and comes out as the far smaller error of the accepted candidate.
    EXPECT_LT(ctx.errorBound, 1e-12);
    EXPECT_GE(ctx.bestCoefficients[0].get_prec(), 2000u);
    expectMapsOnto(ctx, source, target, 1e-9, true);
    expectMapsOnto(ctx, source, target, 1e-12, false);

    // With a bound of 0.0 no candidate is accepted, and the coefficients of the solve before are
    // reset to zeros.
    ASSERT_EQ(solve(ctx, source, target, 0.0), Ctx::StatusNoSolution);
    EXPECT_EQ(ctx.improvements, 0);
    EXPECT_EQ(ctx.bestCoefficientsD, (std::array<double, 8>{}));
}

TEST(MarkTransformContext, FourPairFailuresGiveNoSolution)
{
    VarnokTest::StderrCapture quiet;
    // Bilinear: four points on xy = 1 (no three on a line).
    Ctx bilinear;
    bilinear.mode = Ctx::ModeBilinear;
    // With xy = 1 at every point, the xy column of the bilinear system equals its constant column,
    // so the matrix is singular. The collinear check does not catch this layout, so the failure
    // shows up only when the system is solved.
    EXPECT_EQ(solve(bilinear, {{1, 1}, {2, 0.5}, {4, 0.25}, {-1, -1}}, rectSource), Ctx::StatusNoSolution);
    EXPECT_TRUE(quiet.text().contains("矩阵不可逆"));

    // Quad: a square turned by 45 degrees has no corner assignment.
    Ctx quad;
    quad.mode = Ctx::ModeQuad;
    // The points sit on the middles of their box's sides. The box corner (0, 0), for example, is 1
    // away from both (0, 1) and (1, 0).
    EXPECT_EQ(solve(quad, {{0, 1}, {1, 0}, {2, 1}, {1, 2}}, rectSource), Ctx::StatusNoSolution);
    double u = 1, v = 2;
    EXPECT_FALSE(quad.mapPoint(1, 1, u, v));
    EXPECT_EQ(u, 1);
}

// A failed solve must not leave the previous job's transform behind.
TEST(MarkTransformContext, MappingAfterAFailedSolveChangesNothing)
{
    const std::vector<QPointF> target = affineImage(rectSource);
    const std::vector<QPointF> line = {{0, 0}, {1, 1}, {2, 2}, {3, 3}};
    for (int mode : {0, 1, 2, 3, 4}) {
        Ctx ctx;
        ctx.mode = mode;
        ASSERT_EQ(solve(ctx, rectSource, target), Ctx::StatusSolved) << mode;
        ASSERT_EQ(solve(ctx, line, target), Ctx::StatusCollinear) << mode;
        double u = -1, v = -2;
        EXPECT_FALSE(ctx.mapPoint(10, 10, u, v)) << mode;
        // Both arithmetic paths have to refuse, since each could hold numbers of its own from the
        // solve before.
        EXPECT_FALSE(ctx.mapPoint(10, 10, u, v, false)) << mode;
        EXPECT_EQ(u, -1);
        EXPECT_EQ(v, -2);
        QPointF points[2] = {{1, 2}, {3, 4}};
        QPointF out[2] = {{-5, -5}, {-6, -6}};
        // The batch call leaves the whole output array alone when there is no solution.
        EXPECT_FALSE(ctx.mapPoints(2, points, out)) << mode;
        EXPECT_EQ(out[0], QPointF(-5, -5));
        EXPECT_EQ(out[1], QPointF(-6, -6));
        // A tolerance of 0 accepts exact zeros only: the stored numbers themselves are cleared,
        // besides the refusal to map.
        EXPECT_TRUE(ctx.perspectiveMatrix.H.isZero(0));
        EXPECT_EQ(ctx.bilinearCoefficients, (std::array<double, 8>{}));
        EXPECT_EQ(ctx.leastSquaresAffine, (std::array<double, 6>{}));
    }

    // From a rigid solve to a failing one, and back to a working one.
    Ctx ctx;
    ASSERT_EQ(solve(ctx, {{0, 0}, {1, 0}}, {{10, 10}, {10, 11}}), Ctx::StatusSolved);
    ASSERT_EQ(solve(ctx, {{0, 0}}, {{0, 0}}), Ctx::StatusCoincident);
    double u = 0, v = 0;
    EXPECT_FALSE(ctx.mapPoint(0, 0, u, v));
    EXPECT_FALSE(ctx.rigid);
    // A failed solve does not spoil the context; the next good layout works without any reset by
    // the caller.
    ASSERT_EQ(solve(ctx, rectSource, target), Ctx::StatusSolved);
    QPointF out[4];
    EXPECT_TRUE(ctx.mapPoints(4, rectSource.data(), out));
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(out[i].x(), target[size_t(i)].x(), 1e-9);
        EXPECT_NEAR(out[i].y(), target[size_t(i)].y(), 1e-9);
    }
}

TEST(MarkTransformContext, CopiesOwnTheirNumbers)
{
    const std::vector<QPointF> source = {{0, 0}, {0, 100}, {120, 110}, {110, -5}};
    const std::vector<QPointF> target = {{3, 4}, {-2, 98}, {125, 118}, {104, -1}};
    // Held by pointer so that the original can be destroyed while its copies live on. A copy that
    // shared storage with it would then read freed memory.
    auto original = std::make_unique<Ctx>();
    original->mode = Ctx::ModeSubsetSearch;
    ASSERT_EQ(solve(*original, source, target, 0.1, 3000), Ctx::StatusSolved);

    Ctx copied(*original);
    Ctx assigned;
    // The target of the assignment already holds a rigid result solved with 80 bits. The
    // assignment must replace that result and end with at least 3000 bits, not with the precision
    // asked for here.
    ASSERT_EQ(solve(assigned, {{0, 0}, {1, 0}}, {{10, 10}, {10, 11}}, 0.1, 80), Ctx::StatusSolved);
    assigned = *original;
    original.reset();

    for (const Ctx *ctx : {&copied, &assigned}) {
        EXPECT_GE(ctx->bestCoefficients[3].get_prec(), 3000u);
        EXPECT_GE(ctx->currentCoefficients[7].get_prec(), 3000u);
        EXPECT_TRUE(ctx->hasSolution());
        EXPECT_EQ(ctx->mode, Ctx::ModeSubsetSearch);
        expectMapsOnto(*ctx, source, target, 1e-12, false);
        expectMapsOnto(*ctx, source, target, 1e-12, true);
    }
    // A new solve of one copy leaves the other alone.
    ASSERT_EQ(solve(copied, {{0, 0}, {1, 0}}, {{5, 5}, {5, 6}}, 0.1, 64), Ctx::StatusSolved);
    expectMapsOnto(assigned, source, target, 1e-12, false);
    EXPECT_GE(assigned.bestCoefficients[0].get_prec(), 3000u);
}

TEST(MarkTransformContext, BadInputNeverCrashes)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<QPointF> target = affineImage(rectSource);
    for (int mode : {0, 1, 2, 3, 4}) {
        Ctx ctx;
        ctx.mode = mode;
        // Coordinates that are not finite must end in StatusNoSolution, not in the coincident or
        // collinear status, whichever side they are on and with three pairs as well as four.
        EXPECT_EQ(solve(ctx, {{0, 0}, {0, nan}, {200, 100}, {200, 0}}, target), Ctx::StatusNoSolution) << mode;
        EXPECT_EQ(solve(ctx, rectSource, {{0, 0}, {inf, 1}, {3, 4}, {7, 1}}), Ctx::StatusNoSolution) << mode;
        EXPECT_EQ(solve(ctx, {{0, 0}, {nan, 0}, {5, 9}}, {{1, 1}, {2, 2}, {3, 0}}), Ctx::StatusNoSolution);
        // A negative count, or a null array with a positive count, is answered like too few pairs.
        EXPECT_EQ(ctx.solve(-3, rectSource.data(), target.data(), 0.1, 2000), Ctx::StatusCoincident);
        EXPECT_EQ(ctx.solve(4, nullptr, target.data(), 0.1, 2000), Ctx::StatusCoincident);

        // Huge coordinates and silly precisions still end in a status.
        VarnokTest::StderrCapture quiet;
        const std::vector<QPointF> huge = {{0, 0}, {0, 1e200}, {1e200, 1e200}, {1e200, 0}};
        // Squaring 1e200 overflows a double, so a form may either solve this layout or give up.
        // What is ruled out is a solved status whose mapping is not finite.
        const int status = solve(ctx, huge, huge, 0.1, -5);
        EXPECT_TRUE(status == Ctx::StatusSolved || status == Ctx::StatusNoSolution) << mode;
        if (status == Ctx::StatusSolved) {
            double u = 0, v = 0;
            ASSERT_TRUE(ctx.mapPoint(1e200, 0, u, v, false));
            EXPECT_TRUE(std::isfinite(u) && std::isfinite(v)) << mode;
        }
        EXPECT_EQ(solve(ctx, rectSource, target, 0.1, 0), Ctx::StatusSolved);
        // Taken literally, this precision would need about 256 MiB for each number, so the
        // requested bits have to be limited before use. Zero bits must work in the same way.
        EXPECT_EQ(solve(ctx, rectSource, target, 0.1, std::numeric_limits<int>::max()), Ctx::StatusSolved);
        double u = 0, v = 0;
        // The context holds a good solution here, yet a NaN point is refused. The next call shows
        // that the refusal leaves the solution usable.
        EXPECT_FALSE(ctx.mapPoint(nan, 1, u, v, false));
        EXPECT_TRUE(ctx.mapPoint(1, 1, u, v, false));
    }
}
