#pragma once

// The transform forms fitted to exactly four point pairs: perspective,
// bilinear, least-squares affine and quadrilateral edge interpolation.
// Pure functions on their arguments; the perspective and bilinear forms write
// their diagnostics to stderr and report failure only through their result.

#include <Eigen/Core>
#include <QPointF>

// A 3x3 perspective matrix: (x, y) maps to
// ((H00 x + H01 y + H02) / w, (H10 x + H11 y + H12) / w), w = H20 x + H21 y + H22.
// The matrix is all zero when ok is false.
struct PerspectiveResult
{
    Eigen::Matrix3d H = Eigen::Matrix3d::Zero();
    double residual = 0.0;
    bool ok = false;
};

// Point matrices are 4 rows (one pair each) by 2 columns (x, y).
PerspectiveResult solvePerspectiveTransform(const Eigen::MatrixXd &source, const Eigen::MatrixXd &target);

// Bilinear form u = c0 + c1 x + c2 y + c3 xy (uCoefficients) and likewise v
// (vCoefficients). The outputs are written only on success.
bool solveMarkTransform(const Eigen::MatrixXd &source, const Eigen::MatrixXd &target,
                        Eigen::Vector4d &uCoefficients, Eigen::Vector4d &vCoefficients);

// u = m00 x + m01 y + tx, v = m10 x + m11 y + ty, fitted by the normal equations.
bool solveLeastSquaresAffine(const QPointF source[4], const QPointF target[4], double &m00, double &m01,
                             double &tx, double &m10, double &m11, double &ty);

// Cramer's rule; false when |det| < 1e-10 (result untouched then).
bool solveCramer3(const Eigen::Matrix3d &matrix, const Eigen::Vector3d &rightSide, Eigen::Vector3d &result);

// Corners of a quadrilateral: A (small x, small y), B (small x, large y),
// C (large x, small y), D (large x, large y). Indices found before a failing
// step stay written.
bool assignQuadCorners(const QPointF source[4], int &a, int &b, int &c, int &d);

// Maps (x, y) by interpolating along the quadrilateral's edges; corners holds
// the indices A, B, C, D. Returns false and leaves u, v unchanged when a
// corner index is outside 0..3.
bool interpolateQuad(const QPointF source[4], const QPointF target[4], const int corners[4], double x, double y,
                     double &u, double &v);
