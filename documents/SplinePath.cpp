#include "documents/SplinePath.h"

#include "geometry/BSplineOperations.h"

#include <QDebug>
#include <QPointF>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

bool allFinite(const double *values, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (!std::isfinite(values[i]))
            return false;
    return true;
}

double distanceToSegment(const QPointF &p, const QPointF &a, const QPointF &b)
{
    const QPointF ab = b - a;
    const double length2 = QPointF::dotProduct(ab, ab);
    double t = length2 > 0 ? QPointF::dotProduct(p - a, ab) / length2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const QPointF d = p - (a + t * ab);
    return std::hypot(d.x(), d.y());
}

// Straight segments for one Bezier piece of any degree: halves are split off
// (de Casteljau) until every control point lies within tolerance of the chord,
// so the convex hull, and with it the curve, does too. The depth is bounded.
void flattenPiece(QPainterPath &path, const QPointF *piece, int order, double tolerance)
{
    static constexpr int MaxDepth = 16;
    struct Work
    {
        QVarLengthArray<QPointF, 8> points;
        int depth;
    };
    std::vector<Work> stack;
    stack.push_back(Work{QVarLengthArray<QPointF, 8>(piece, piece + order), 0});
    while (!stack.empty()) {
        Work work = std::move(stack.back());
        stack.pop_back();
        const QPointF first = work.points.first();
        const QPointF last = work.points.last();
        bool flat = true;
        for (int i = 1; i + 1 < order && flat; ++i)
            flat = !(distanceToSegment(work.points[i], first, last) > tolerance);
        if (flat || work.depth >= MaxDepth) {
            path.lineTo(last);
            continue;
        }
        // One de Casteljau split at 0.5: the left half's points are the first
        // of each row, the right half's the last.
        QVarLengthArray<QPointF, 8> row = work.points;
        Work left{{}, work.depth + 1};
        Work right{{}, work.depth + 1};
        left.points.resize(order);
        right.points.resize(order);
        for (int level = 0; level < order; ++level) {
            left.points[level] = row[0];
            right.points[order - 1 - level] = row[order - 1 - level];
            for (int i = 0; i + 1 < order - level; ++i)
                row[i] = (row[i] + row[i + 1]) * 0.5;
        }
        // The right half waits below the left one, so segments come in order.
        stack.push_back(std::move(right));
        stack.push_back(std::move(left));
    }
}

} // namespace

BSplineKnotLayout splineKnotLayout(const double *knots, size_t count, int degree)
{
    if (degree <= 0 || count < size_t(degree) + 1)
        return BSplineKnotLayout::uniform;
    const size_t d = size_t(degree);
    for (size_t i = 0; i < d; ++i)
        if (knots[i] != knots[i + 1] || knots[count - 1] != knots[count - 2 - i])
            return BSplineKnotLayout::uniform;
    if (count % (d + 1) != 0 || count < 2 * d + 2)
        return BSplineKnotLayout::clamped;
    for (size_t j = 0; j < d; ++j)
        if (knots[d + 1 + j] != knots[d + 2 + j])
            return BSplineKnotLayout::clamped;
    return BSplineKnotLayout::beziers;
}

QPainterPath bezierChainPath(const double *points, size_t numPoints, int degree, double tolerance)
{
    QPainterPath path;
    if (numPoints == 0)
        return path;
    auto at = [points](size_t i) { return QPointF(points[2 * i], points[2 * i + 1]); };
    path.moveTo(at(0));
    if (degree <= 0)
        return path;
    const size_t order = size_t(degree) + 1;
    if (!(tolerance > 1e-9))
        tolerance = 1e-9;
    std::vector<QPointF> piece(order);
    for (size_t start = 0; start + order <= numPoints; start += order) {
        switch (degree) {
        case 1:
            path.lineTo(at(start + 1));
            break;
        case 2:
            path.quadTo(at(start + 1), at(start + 2));
            break;
        case 3:
            path.cubicTo(at(start + 1), at(start + 2), at(start + 3));
            break;
        default:
            for (size_t i = 0; i < order; ++i)
                piece[i] = at(start + i);
            flattenPiece(path, piece.data(), int(order), tolerance);
            break;
        }
    }
    return path;
}

int splinePathFromBSpline(const BSpline *spline, int degree, double tolerance, QPainterPath *path)
{
    BSplineStatus status;
    BSpline beziers = bsplineInit();
    int rc = bsplineToBeziers(spline, &beziers, &status);
    double *points = nullptr;
    if (rc == BSplineError::Success)
        rc = bsplineControlPoints(&beziers, &points, &status);
    if (rc == BSplineError::Success)
        *path = bezierChainPath(points, bsplineNumControlPoints(&beziers), degree, tolerance);
    std::free(points);
    bsplineFree(&beziers);
    return rc;
}

int splinePathFromControlPoints(int degree, const double *knots, size_t numKnots, const double *points,
                                size_t numPoints, double tolerance, QPainterPath *path)
{
    *path = QPainterPath();
    if (degree < 1 || size_t(degree) >= numPoints)
        return BSplineError::DegreeTooHigh;
    if (numKnots != numPoints + size_t(degree) + 1)
        return BSplineError::KnotCount;
    if (!allFinite(knots, numKnots) || !allFinite(points, 2 * numPoints))
        return BSplineError::NoResult;

    BSplineStatus status;
    BSpline spline = bsplineInit();
    int rc = bsplineNew(numPoints, 2, size_t(degree), splineKnotLayout(knots, numKnots, degree), &spline,
                        &status);
    if (rc == BSplineError::Success) {
        // A refused vector keeps the generated knots; only the count is binding.
        if (bsplineSetKnotArray(&spline, knots, numKnots, &status) == BSplineError::KnotCount)
            rc = BSplineError::KnotCount;
    }
    if (rc == BSplineError::Success)
        rc = bsplineSetControlPoints(&spline, points, &status);
    if (rc == BSplineError::Success)
        rc = splinePathFromBSpline(&spline, degree, tolerance, path);
    bsplineFree(&spline);
    if (rc != BSplineError::Success)
        *path = QPainterPath();
    return rc;
}

int splinePathFromFitPoints(const double *points, size_t numPoints, double tolerance, QPainterPath *path)
{
    *path = QPainterPath();
    if (!allFinite(points, 2 * numPoints))
        return BSplineError::NoResult;
    BSplineStatus status;
    BSpline interpolated = bsplineInit();
    int rc = bsplineInterpolateCubic(points, numPoints, 2, &interpolated, &status);
    if (rc != BSplineError::Success) {
        qDebug() << "error:" << rc;
        qDebug() << "status error:" << status.code;
        qDebug().noquote() << "status info:" << status.message;
    } else {
        // The interpolation is cubic whatever degree the drawing names.
        rc = splinePathFromBSpline(&interpolated, 3, tolerance, path);
    }
    bsplineFree(&interpolated);
    if (rc != BSplineError::Success)
        *path = QPainterPath();
    return rc;
}
