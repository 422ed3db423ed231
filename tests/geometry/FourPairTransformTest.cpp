/*
 * Checks several ways to fit a map to four point pairs: a perspective matrix, a bilinear form, a
 * least-squares affine map and an interpolation inside a quad. The first two take matrices with
 * one point per row and report failure both in their result and by a message on stderr, so their
 * tests capture that stream while the solver runs. The other two take arrays of four points and
 * are checked through return values and outputs. Exact fits are verified by mapping source points
 * onto their targets, and random quads are compared with a subset search and with OpenCV as
 * references.
 */
#include "geometry/FourPairTransform.h"
#include "geometry/MarkTransformContext.h"

#include "tests/support/VarnokTest.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <random>

namespace {

// The row count follows the list, so a list of three points yields the wrong shape that the shape
// test needs.
Eigen::MatrixXd pointMatrix(std::initializer_list<QPointF> points)
{
    Eigen::MatrixXd m(int(points.size()), 2);
    int i = 0;
    for (const QPointF &p : points) {
        m(i, 0) = p.x();
        m(i, 1) = p.y();
        ++i;
    }
    return m;
}

// Applies H in homogeneous form and divides by w. There is no check for w = 0, so p must not lie
// on the line that H sends to infinity.
QPointF applyH(const Eigen::Matrix3d &h, const QPointF &p)
{
    const double w = h(2, 0) * p.x() + h(2, 1) * p.y() + h(2, 2);
    return {(h(0, 0) * p.x() + h(0, 1) * p.y() + h(0, 2)) / w, (h(1, 0) * p.x() + h(1, 1) * p.y() + h(1, 2)) / w};
}

// Runs the call while stderr is captured. Since run returns nothing, callers pass results out
// through variables captured by reference. The text is read before the capture object goes out of
// scope.
std::string stderrOf(const std::function<void()> &run)
{
    VarnokTest::StderrCapture capture;
    run();
    return capture.text().toStdString();
}

} // namespace

TEST(PerspectiveForm, SquareOntoQuadMapsEachCorner)
{
    const Eigen::MatrixXd source = pointMatrix({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    const Eigen::MatrixXd target = pointMatrix({{3, 5}, {110, -2}, {95, 120}, {-8, 98}});
    PerspectiveResult r;
    const std::string err = stderrOf([&] { r = solvePerspectiveTransform(source, target); });
    // Success has to be silent, so a stray warning fails the test even when the numbers are right.
    EXPECT_EQ(err, "");
    ASSERT_TRUE(r.ok);
    EXPECT_LT(r.residual, 1e-4);
    // A perspective matrix is determined only up to a factor; fixing this entry at 1 makes two
    // solutions comparable entry by entry.
    EXPECT_DOUBLE_EQ(r.H(2, 2), 1.0);
    for (int i = 0; i < 4; ++i) {
        const QPointF m = applyH(r.H, {source(i, 0), source(i, 1)});
        EXPECT_NEAR(m.x(), target(i, 0), 1e-9) << i;
        EXPECT_NEAR(m.y(), target(i, 1), 1e-9) << i;
    }
}

TEST(PerspectiveForm, InconsistentPairsWarnAndFail)
{
    // Two pairs share the source (0, 0) but not the target.
    const Eigen::MatrixXd source = pointMatrix({{0, 0}, {0, 0}, {10, 0}, {0, 10}});
    const Eigen::MatrixXd target = pointMatrix({{0, 0}, {1, 1}, {10, 0}, {0, 10}});
    PerspectiveResult r;
    const std::string err = stderrOf([&] { r = solvePerspectiveTransform(source, target); });
    EXPECT_FALSE(r.ok);
    // With H(2, 2) = 1, the point (0, 0) maps to (H(0, 2), H(1, 2)), which is asked to be both (0,
    // 0) and (1, 1). The best compromise of 0.5 misses four equations by 0.5 each, and sqrt(4 *
    // 0.25) = 1 is the least possible residual.
    EXPECT_GE(r.residual, 1.0 - 1e-12);
    // Precision 0 demands exact zeros, so a failed solve leaves no half-usable matrix.
    EXPECT_TRUE(r.H.isZero(0));
    std::ostringstream expected;
    // The residual goes through a stream with default formatting, so the expected text carries the
    // same digits as the message.
    expected << "警告：解不稳定，残差=" << r.residual << "，可能因点共线或分布不当\n";
    EXPECT_EQ(err, expected.str());
}

TEST(FourPairForms, WrongMatrixShapesGiveTheirMessage)
{
    const Eigen::MatrixXd three = pointMatrix({{0, 0}, {1, 0}, {0, 1}});
    const Eigen::MatrixXd four = pointMatrix({{0, 0}, {1, 0}, {0, 1}, {1, 1}});
    const Eigen::MatrixXd wide = Eigen::MatrixXd::Zero(4, 3);

    // One case each for too few source rows, too few target rows and a wrong column count.
    for (const auto &pair : {std::make_pair(three, four), std::make_pair(four, three), std::make_pair(four, wide)}) {
        PerspectiveResult r;
        // A nonzero start value, so the 0 expected below has to come from the returned result.
        r.residual = 7;
        std::string err = stderrOf([&] { r = solvePerspectiveTransform(pair.first, pair.second); });
        EXPECT_EQ(err, "错误：需要4个源点和目标点，每个点需包含x,y坐标\n");
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.residual, 0.0);
        EXPECT_TRUE(r.H.isZero(0));

        // The nines would reveal a write to the output on a rejected shape.
        Eigen::Vector4d u(9, 9, 9, 9), v(9, 9, 9, 9);
        bool ok = true;
        err = stderrOf([&] { ok = solveMarkTransform(pair.first, pair.second, u, v); });
        // The two solvers word this error differently, down to the prefix and the colon, so their
        // texts are not interchangeable.
        EXPECT_EQ(err, "Error: 需要4个点的坐标，每个点包含x和y值\n");
        EXPECT_FALSE(ok);
        EXPECT_EQ(u, Eigen::Vector4d(9, 9, 9, 9));
    }
}

TEST(BilinearForm, TranslationAndGeneralQuad)
{
    const Eigen::MatrixXd source = pointMatrix({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    Eigen::Vector4d u, v;
    ASSERT_TRUE(solveMarkTransform(source, pointMatrix({{5, -3}, {15, -3}, {15, 7}, {5, 7}}), u, v));
    const double eps = 1e-12;
    // The coefficients stand for 1, x, y and xy in that order. A shift by (5, -3) is u = 5 + x and
    // v = -3 + y, with nothing in the xy term.
    EXPECT_NEAR(u(0), 5, eps);
    EXPECT_NEAR(u(1), 1, eps);
    EXPECT_NEAR(u(2), 0, eps);
    EXPECT_NEAR(u(3), 0, eps);
    EXPECT_NEAR(v(0), -3, eps);
    EXPECT_NEAR(v(1), 0, eps);
    EXPECT_NEAR(v(2), 1, eps);
    EXPECT_NEAR(v(3), 0, eps);

    // A general quad: every corner lands on its target.
    const Eigen::MatrixXd target = pointMatrix({{1, 2}, {12, 1}, {13, 14}, {-1, 11}});
    ASSERT_TRUE(solveMarkTransform(source, target, u, v));
    // Four coefficients per axis against four pairs leave no freedom, so the corners are met up to
    // rounding.
    for (int i = 0; i < 4; ++i) {
        const double x = source(i, 0), y = source(i, 1);
        EXPECT_NEAR(u(0) + u(1) * x + u(2) * y + u(3) * x * y, target(i, 0), 1e-12);
        EXPECT_NEAR(v(0) + v(1) * x + v(2) * y + v(3) * x * y, target(i, 1), 1e-12);
    }
}

TEST(BilinearForm, SingularLayoutIsReported)
{
    // Four points on the hyperbola xy = 1: the rows [1, x, y, xy] are dependent.
    const Eigen::MatrixXd source = pointMatrix({{1, 1}, {2, 0.5}, {4, 0.25}, {-1, -1}});
    const Eigen::MatrixXd target = pointMatrix({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    Eigen::Vector4d u, v;
    bool ok = true;
    const std::string err = stderrOf([&] { ok = solveMarkTransform(source, target, u, v); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(err, "Error: 矩阵不可逆，请检查MARK点布局\n");
}

TEST(LeastSquaresAffine, ReproducesAnExactAffineAndRejectsALine)
{
    const QPointF source[4] = {{0, 0}, {10, 0}, {10, 5}, {-3, 7}};
    QPointF target[4];
    for (int i = 0; i < 4; ++i) {
        const double x = source[i].x(), y = source[i].y();
        // The targets follow a known affine map, for example (10, 5) goes to (17.75, 14). Four
        // pairs overdetermine three unknowns per axis, but they agree, so the fit has to return
        // these very coefficients.
        target[i] = {1.5 * x - 0.25 * y + 4, 0.5 * x + 2 * y - 1};
    }
    double m00 = 0, m01 = 0, tx = 0, m10 = 0, m11 = 0, ty = 0;
    ASSERT_TRUE(solveLeastSquaresAffine(source, target, m00, m01, tx, m10, m11, ty));
    EXPECT_NEAR(m00, 1.5, 1e-9);
    EXPECT_NEAR(m01, -0.25, 1e-9);
    EXPECT_NEAR(tx, 4, 1e-9);
    EXPECT_NEAR(m10, 0.5, 1e-9);
    EXPECT_NEAR(m11, 2, 1e-9);
    EXPECT_NEAR(ty, -1, 1e-9);

    // Points on y = x cannot separate the effect of x from that of y, so no unique affine map
    // exists.
    const QPointF line[4] = {{0, 0}, {1, 1}, {2, 2}, {5, 5}};
    EXPECT_FALSE(solveLeastSquaresAffine(line, target, m00, m01, tx, m10, m11, ty));
}

TEST(LeastSquaresAffine, Cramer3)
{
    Eigen::Matrix3d m;
    // Eigen fills row by row: 2x + y - z = 8, -3x - y + 2z = -11, -2x + y + 2z = -3, solved by (2,
    // 3, -1).
    m << 2, 1, -1, -3, -1, 2, -2, 1, 2;
    Eigen::Vector3d result(0, 0, 0);
    ASSERT_TRUE(solveCramer3(m, Eigen::Vector3d(8, -11, -3), result));
    EXPECT_NEAR(result(0), 2, 1e-12);
    EXPECT_NEAR(result(1), 3, 1e-12);
    EXPECT_NEAR(result(2), -1, 1e-12);

    // The second row is twice the first, and the determinant 4 + 8 - 12 is exactly 0. The sevens
    // below show that a failed solve does not touch the result.
    m << 1, 2, 3, 2, 4, 6, 1, 0, 1; // rank 2
    result = Eigen::Vector3d(7, 7, 7);
    EXPECT_FALSE(solveCramer3(m, Eigen::Vector3d(1, 2, 3), result));
    EXPECT_EQ(result, Eigen::Vector3d(7, 7, 7));
}

TEST(QuadForm, CornersAndInterpolation)
{
    const QPointF unit[4] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    int a = -1, b = -1, c = -1, d = -1;
    // The outputs are indices into the array: a is the lower-left point, b the upper-left, c the
    // lower-right and d the upper-right, with y pointing up.
    ASSERT_TRUE(assignQuadCorners(unit, a, b, c, d));
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(c, 2);
    EXPECT_EQ(d, 3);
    const int corners[4] = {a, b, c, d};
    double u = 0, v = 0;
    ASSERT_TRUE(interpolateQuad(unit, unit, corners, 0.5, 0.5, u, v));
    EXPECT_DOUBLE_EQ(u, 0.5);
    EXPECT_DOUBLE_EQ(v, 0.5);

    // A rectangle onto a general quad: every source corner lands on its target.
    const QPointF source[4] = {{20, 10}, {0, 0}, {0, 10}, {20, 0}};
    const QPointF target[4] = {{21, 12}, {1, -1}, {-1, 9}, {22, 1}};
    // Here the points come in shuffled order, so the indices differ from the positions in the unit
    // case. The same indices then select corners in source and target, which is why both arrays
    // must list their pairs in the same order.
    ASSERT_TRUE(assignQuadCorners(source, a, b, c, d));
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(c, 3);
    EXPECT_EQ(d, 0);
    const int quad[4] = {a, b, c, d};
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(interpolateQuad(source, target, quad, source[i].x(), source[i].y(), u, v));
        EXPECT_NEAR(u, target[i].x(), 1e-12) << i;
        EXPECT_NEAR(v, target[i].y(), 1e-12) << i;
    }

    // Out-of-range corner indices leave the outputs alone.
    const int bad[4] = {0, 1, 4, 3};
    u = 42;
    v = 43;
    EXPECT_FALSE(interpolateQuad(unit, unit, bad, 0.5, 0.5, u, v));
    EXPECT_EQ(u, 42);
    EXPECT_EQ(v, 43);
}

TEST(QuadForm, TurnedSquareHasNoCorners)
{
    // A square turned by 45 degrees has one point at each extreme, so no point is both leftmost
    // and lowest.
    const QPointF turned[4] = {{0, 1}, {1, 0}, {2, 1}, {1, 2}};
    int a = -1, b = -1, c = -1, d = -1;
    EXPECT_FALSE(assignQuadCorners(turned, a, b, c, d));
    EXPECT_EQ(a, -1);

    // A found before the failure stays written: along a diagonal, (0, 0) has
    // others to its right and above, but none has two to its left and above.
    const QPointF diagonal[4] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}};
    a = b = c = d = -1;
    EXPECT_FALSE(assignQuadCorners(diagonal, a, b, c, d));
    EXPECT_EQ(a, 0);
    EXPECT_EQ(c, -1);
}

// Random quads with coordinates a float holds exactly: the double form, the
// multi-precision subset search and OpenCV agree.
TEST(PerspectiveForm, AgreesWithSubsetSearchAndOpenCv)
{
    std::mt19937 rng(20261216);
    std::uniform_int_distribution<int> jitter(-80, 80); // quarter units: +-20
    const QPointF base[4] = {{0, 0}, {200, 0}, {200, 150}, {0, 150}};
    const QPointF probes[] = {{0, 0}, {100, 75}, {37.5, 12.25}, {180, 140}, {-10, 160}};

    auto noNearLine = [](const QPointF p[4]) {
        // Taking three successive points, wrapping around, covers all four triples of a quad.
        for (int i = 0; i < 4; ++i) {
            const QPointF &a = p[i], &b = p[(i + 1) % 4], &c = p[(i + 2) % 4];
            const double cross = (b.x() - a.x()) * (c.y() - a.y()) - (c.x() - a.x()) * (b.y() - a.y());
            // The cross product is twice the triangle area. Without jitter it is 200 * 150 = 30000
            // for the source and 75 * 150 = 11250 for the target, so this drops only strongly
            // squeezed quads, whose maps would be too ill-conditioned for the tolerances below.
            if (std::fabs(cross) < 2000)
                return false;
        }
        return true;
    };

    int compared = 0;
    // Rejected quads are not counted, so 120 accepted ones are compared however many draws that
    // takes.
    while (compared < 120) {
        QPointF source[4], target[4];
        for (int i = 0; i < 4; ++i) {
            source[i] = base[i] + QPointF(jitter(rng) / 4.0, jitter(rng) / 4.0);
            // The base target swaps the axes and scales them, so the expected matrix is far from
            // the identity. The factors 0.5 and 0.75 keep the coordinates on multiples of 0.25.
            target[i] = QPointF(base[i].y() * 0.5 + 30, base[i].x() * 0.75 - 10)
                + QPointF(jitter(rng) / 4.0, jitter(rng) / 4.0);
        }
        if (!noNearLine(source) || !noNearLine(target))
            continue;
        ++compared;

        Eigen::MatrixXd s(4, 2), t(4, 2);
        cv::Point2f cs[4], ct[4];
        for (int i = 0; i < 4; ++i) {
            s(i, 0) = source[i].x();
            s(i, 1) = source[i].y();
            t(i, 0) = target[i].x();
            t(i, 1) = target[i].y();
            cs[i] = cv::Point2f(float(source[i].x()), float(source[i].y()));
            ct[i] = cv::Point2f(float(target[i].x()), float(target[i].y()));
            // OpenCV takes float points here; a rounded coordinate would give it a different
            // problem to solve.
            ASSERT_EQ(double(cs[i].x), source[i].x());
            ASSERT_EQ(double(ct[i].y), target[i].y());
        }
        const PerspectiveResult r = solvePerspectiveTransform(s, t);
        ASSERT_TRUE(r.ok) << compared;
        const cv::Mat oracle = cv::getPerspectiveTransform(cs, ct);

        MarkTransformContext search;
        search.mode = MarkTransformContext::ModeSubsetSearch;
        ASSERT_EQ(search.solve(4, source, target, 0.1, 2000), MarkTransformContext::StatusSolved) << compared;
        const std::array<double, 8> &c = search.bestCoefficientsD;

        for (int row = 0; row < 3; ++row) {
            for (int col = 0; col < 3; ++col) {
                // Dividing by the last entry brings the OpenCV matrix to the same scale as r.H.
                const double fromCv = oracle.at<double>(row, col) / oracle.at<double>(2, 2);
                EXPECT_NEAR(r.H(row, col), fromCv, 1e-6 * std::max(1.0, std::fabs(fromCv))) << compared;
                // The search stores eight coefficients row by row; the ninth, at row 2 and column
                // 2, is the implied 1. The tolerance is absolute for entries up to 1 and relative
                // above.
                const double fromSearch = row * 3 + col < 8 ? c[size_t(row * 3 + col)] : 1.0;
                EXPECT_NEAR(r.H(row, col), fromSearch, 1e-6 * std::max(1.0, std::fabs(fromSearch))) << compared;
            }
        }
        for (const QPointF &p : probes) {
            const QPointF viaSvd = applyH(r.H, p);
            double u = 0, v = 0, uExact = 0, vExact = 0;
            // Both settings of the last flag are tried, and their results must agree more closely
            // than the two solvers do.
            ASSERT_TRUE(search.mapPoint(p.x(), p.y(), u, v, true));
            ASSERT_TRUE(search.mapPoint(p.x(), p.y(), uExact, vExact, false));
            EXPECT_NEAR(viaSvd.x(), u, 1e-6);
            EXPECT_NEAR(viaSvd.y(), v, 1e-6);
            EXPECT_NEAR(uExact, u, 1e-9);
            EXPECT_NEAR(vExact, v, 1e-9);
        }
    }
}

TEST(FourPairForms, OverflowingCoordinatesFailCleanly)
{
    // Products of 1e200 coordinates overflow to infinity.
    const Eigen::MatrixXd huge = pointMatrix({{0, 0}, {0, 1e200}, {1e200, 1e200}, {1e200, 0}});
    Eigen::MatrixXd withNan = pointMatrix({{0, 0}, {0, 1}, {1, 1}, {1, 0}});
    withNan(2, 1) = std::numeric_limits<double>::quiet_NaN();

    for (const Eigen::MatrixXd &bad : {huge, withNan}) {
        PerspectiveResult r;
        std::string err = stderrOf([&] { r = solvePerspectiveTransform(bad, bad); });
        EXPECT_FALSE(r.ok);
        // A NaN entry would fail this check too, so nothing non-finite may reach H.
        EXPECT_TRUE(r.H.isZero(0));
        // rfind with position 0 matches only at the start. The residual after this prefix may not
        // be finite, so its printed form is left open.
        EXPECT_EQ(err.rfind("警告：解不稳定，残差=", 0), 0u) << err;

        Eigen::Vector4d u, v;
        bool ok = true;
        err = stderrOf([&] { ok = solveMarkTransform(bad, bad, u, v); });
        EXPECT_FALSE(ok);
        EXPECT_EQ(err, "Error: 矩阵不可逆，请检查MARK点布局\n");
    }
}
