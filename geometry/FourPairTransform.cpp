/*
 * Fits four kinds of mapping to four point pairs, each with its own failure test. The perspective
 * form solves eight linear equations by SVD and judges the residual, the bilinear form solves one
 * 4x4 system by LU for both u and v, and the affine form sums normal equations for solveCramer3().
 * The quadrilateral form takes two steps: assignQuadCorners() finds which source point is which
 * corner, and interpolateQuad() applies those indices to source and target alike. No state is kept
 * between calls.
 */
#include "geometry/FourPairTransform.h"

#include <Eigen/LU>
#include <Eigen/SVD>
#include <cmath>
#include <iostream>
#include <limits>

namespace {

bool isFourByTwo(const Eigen::MatrixXd &m)
{
    return m.rows() == 4 && m.cols() == 2;
}

double det3(const Eigen::Matrix3d &m)
{
    return m(0, 0) * (m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1)) - m(0, 1) * (m(1, 0) * m(2, 2) - m(1, 2) * m(2, 0))
        + m(0, 2) * (m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0));
}

} // namespace

PerspectiveResult solvePerspectiveTransform(const Eigen::MatrixXd &source, const Eigen::MatrixXd &target)
{
    PerspectiveResult result;
    if (!isFourByTwo(source) || !isFourByTwo(target)) {
        std::cerr << "错误：需要4个源点和目标点，每个点需包含x,y坐标" << std::endl;
        return result;
    }

    Eigen::MatrixXd a = Eigen::MatrixXd::Zero(8, 8);
    Eigen::VectorXd b(8);
    for (int i = 0; i < 4; ++i) {
        const double x = source(i, 0), y = source(i, 1);
        const double u = target(i, 0), v = target(i, 1);
        // Multiplying u = (h0 x + h1 y + h2) / (h6 x + h7 y + 1) by its denominator makes it
        // linear in h. The pair (2, 3) to (5, 7) gives the row 2 3 1 0 0 0 -10 -15 with right side
        // 5.
        a.row(2 * i) << x, y, 1, 0, 0, 0, -x * u, -y * u;
        b(2 * i) = u;
        a.row(2 * i + 1) << 0, 0, 0, x, y, 1, -x * v, -y * v;
        b(2 * i + 1) = v;
    }

    // The decomposition reads out of bounds on infinite or NaN entries
    // (overflowing coordinates); such a system has no usable solution anyway.
    Eigen::VectorXd h = Eigen::VectorXd::Constant(8, std::numeric_limits<double>::quiet_NaN());
    if (a.allFinite() && b.allFinite()) {
        const Eigen::JacobiSVD<Eigen::MatrixXd> svd(a, Eigen::ComputeThinU | Eigen::ComputeThinV);
        // For a rank-deficient matrix this is the least-squares solution of smallest norm, so
        // degenerate points still give an h and the residual test decides.
        h = svd.solve(b);
        result.residual = (a * h - b).norm();
    } else {
        result.residual = std::numeric_limits<double>::infinity();
    }

    // A non-finite residual (overflowing input) is as unusable as a large one.
    if (!(result.residual <= 1e-4) || h.hasNaN()) {
        std::cerr << "警告：解不稳定，残差=" << result.residual << "，可能因点共线或分布不当" << std::endl;
        // The residual goes back to the caller although H stays zero and ok false.
        return result;
    }

    Eigen::Matrix3d m;
    m << h(0), h(1), h(2), h(3), h(4), h(5), h(6), h(7), 1.0;
    result.H = m / m(2, 2);
    result.ok = true;
    return result;
}

bool solveMarkTransform(const Eigen::MatrixXd &source, const Eigen::MatrixXd &target,
                        Eigen::Vector4d &uCoefficients, Eigen::Vector4d &vCoefficients)
{
    if (!isFourByTwo(source) || !isFourByTwo(target)) {
        std::cerr << "Error: 需要4个点的坐标，每个点包含x和y值" << std::endl;
        return false;
    }

    Eigen::Matrix4d m;
    for (int i = 0; i < 4; ++i) {
        const double x = source(i, 0), y = source(i, 1);
        // Four points with no three in line can still be singular: (1, 0), (0, 1), (-1, 0), (0,
        // -1) make x * y zero in every row.
        m.row(i) << 1.0, x, y, x * y;
    }

    // The default threshold of the decomposition is 4 * epsilon relative to
    // the largest pivot, which is the invertibility rule wanted here.
    if (!m.allFinite() || !target.allFinite()) {
        std::cerr << "Error: 矩阵不可逆，请检查MARK点布局" << std::endl;
        return false;
    }
    const Eigen::FullPivLU<Eigen::Matrix4d> lu(m);
    if (!lu.isInvertible()) {
        std::cerr << "Error: 矩阵不可逆，请检查MARK点布局" << std::endl;
        return false;
    }
    uCoefficients = lu.solve(Eigen::Vector4d(target.col(0)));
    vCoefficients = lu.solve(Eigen::Vector4d(target.col(1)));
    return true;
}

bool solveCramer3(const Eigen::Matrix3d &matrix, const Eigen::Vector3d &rightSide, Eigen::Vector3d &result)
{
    const double det = det3(matrix);
    if (std::fabs(det) < 1e-10)
        return false;
    for (int k = 0; k < 3; ++k) {
        // A fresh copy each round, so only column k differs from the given matrix.
        Eigen::Matrix3d replaced = matrix;
        replaced.col(k) = rightSide;
        result(k) = det3(replaced) / det;
    }
    return true;
}

bool solveLeastSquaresAffine(const QPointF source[4], const QPointF target[4], double &m00, double &m01,
                             double &tx, double &m10, double &m11, double &ty)
{
    double sxx = 0, sxy = 0, syy = 0, sx = 0, sy = 0;
    double sux = 0, suy = 0, su = 0, svx = 0, svy = 0, sv = 0;
    for (int i = 0; i < 4; ++i) {
        const double x = source[i].x(), y = source[i].y();
        const double u = target[i].x(), v = target[i].y();
        sxx += x * x;
        sxy += x * y;
        syy += y * y;
        sx += x;
        sy += y;
        sux += u * x;
        suy += u * y;
        su += u;
        svx += v * x;
        svy += v * y;
        sv += v;
    }

    Eigen::Matrix3d n;
    // Sums of the products of (x, y, 1) with itself; 4.0 is the sum of the four ones.
    n << sxx, sxy, sx, sxy, syy, sy, sx, sy, 4.0;
    Eigen::Vector3d forU, forV;
    if (!solveCramer3(n, Eigen::Vector3d(sux, suy, su), forU))
        return false;
    if (!solveCramer3(n, Eigen::Vector3d(svx, svy, sv), forV))
        return false;
    // Written after both solves, so a false return leaves all six outputs unchanged.
    m00 = forU(0);
    m01 = forU(1);
    tx = forU(2);
    m10 = forV(0);
    m11 = forV(1);
    ty = forV(2);
    return true;
}

namespace {

// First point (not yet taken) for which at least two of the others lie
// strictly on the asked side in x and at least two in y. xSign/ySign: +1 means
// "the others are greater", -1 "the others are smaller".
int findCorner(const QPointF p[4], int xSign, int ySign)
{
    for (int i = 0; i < 4; ++i) {
        int inX = 0, inY = 0;
        for (int j = 0; j < 4; ++j) {
            if (j == i)
                continue;
            if (xSign > 0 ? p[j].x() > p[i].x() : p[j].x() < p[i].x())
                ++inX;
            if (ySign > 0 ? p[j].y() > p[i].y() : p[j].y() < p[i].y())
                ++inY;
        }
        // Two of three suffice, which allows a tie with one neighbour: in the unit square (0, 0)
        // ties with (0, 1) in x and with (1, 0) in y and is still A.
        if (inX >= 2 && inY >= 2)
            return i;
    }
    return -1;
}

} // namespace

bool assignQuadCorners(const QPointF source[4], int &a, int &b, int &c, int &d)
{
    // Each corner must be a point not used before. A square standing on its tip, (1, 0), (0, 1),
    // (-1, 0), (0, -1), fails here already, as no point has two others greater in x and two
    // greater in y.
    const int foundA = findCorner(source, +1, +1);
    if (foundA < 0)
        return false;
    a = foundA;

    const int foundC = findCorner(source, -1, +1);
    if (foundC < 0 || foundC == a)
        return false;
    c = foundC;

    const int foundB = findCorner(source, +1, -1);
    if (foundB < 0 || foundB == a || foundB == c)
        return false;
    b = foundB;

    const int foundD = findCorner(source, -1, -1);
    if (foundD < 0 || foundD == a || foundD == b || foundD == c)
        return false;
    d = foundD;
    return true;
}

bool interpolateQuad(const QPointF source[4], const QPointF target[4], const int corners[4], double x, double y,
                     double &u, double &v)
{
    for (int k = 0; k < 4; ++k) {
        if (corners[k] < 0 || corners[k] > 3)
            return false;
    }
    const QPointF &sA = source[corners[0]], &sB = source[corners[1]];
    const QPointF &sC = source[corners[2]], &sD = source[corners[3]];
    const QPointF &tA = target[corners[0]], &tB = target[corners[1]];
    const QPointF &tC = target[corners[2]], &tD = target[corners[3]];

    // Edges AC and BD are cut at x: lowX and highX are target values, lowY and highY source
    // heights, and y blends between them. AC and BD must therefore span a range in x, and the cuts
    // must differ in height. With the unit square mapped to twice its size, (0.25, 0.5) gives lowX
    // = highX = 0.5, so u = 0.5.
    const double tAC = (x - sA.x()) / (sC.x() - sA.x());
    const double lowX = tA.x() + (tC.x() - tA.x()) * tAC;
    const double lowY = sA.y() + (sC.y() - sA.y()) * tAC;
    const double tBD = (x - sB.x()) / (sD.x() - sB.x());
    const double highX = tB.x() + (tD.x() - tB.x()) * tBD;
    const double highY = sB.y() + (sD.y() - sB.y()) * tBD;
    const double mappedU = lowX + (highX - lowX) * (y - lowY) / (highY - lowY);

    // The same with the axes swapped: AB and CD are cut at y, and x blends leftY and rightY. The
    // example gives v = 1.
    const double tAB = (y - sA.y()) / (sB.y() - sA.y());
    const double leftY = tA.y() + (tB.y() - tA.y()) * tAB;
    const double leftX = sA.x() + (sB.x() - sA.x()) * tAB;
    const double tCD = (y - sC.y()) / (sD.y() - sC.y());
    const double rightY = tC.y() + (tD.y() - tC.y()) * tCD;
    const double rightX = sC.x() + (sD.x() - sC.x()) * tCD;
    v = leftY + (rightY - leftY) * (x - leftX) / (rightX - leftX);
    u = mappedU;
    return true;
}
