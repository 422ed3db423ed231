/*
 * Steps along a drill path by arc length and turns each stop into a point, a travel angle and a
 * segment index. Segment i runs from vertex i to i + 1 and takes its arc data from the later
 * vertex. Advance keeps its place in the walker's fields between calls, so successive calls
 * continue from the last stop.
 */
#include "flyscan/PathWalker.h"

#include "flyscan/ArcGeometry.h"
#include "flyscan/ToSingle.h"

#include <cmath>

namespace NS_ORV_OFS2 {

namespace {

double shapeLength(const TSegmentShape &shape)
{
    if (shape.pLine)
        return std::hypot(shape.pLine->end[0] - shape.pLine->start[0], shape.pLine->end[1] - shape.pLine->start[1]);
    if (shape.pArc)
        return shape.pArc->GetRadius() * shape.pArc->GetSweep();
    if (shape.pCircle)
        return 2 * kOfsPi * shape.pCircle->GetRadius();
    return 0.0;
}

TSegmentShape makeShape(const CDrill &path, size_t segment)
{
    // The caller must ensure that segment + 1 is a valid vertex index, as nothing is checked here.
    const TDrillVertex &a = *path.vertices[segment];
    const TDrillVertex &b = *path.vertices[segment + 1];
    const double start[2] = {a.x, a.y};
    const double end[2] = {b.x, b.y};
    return MakeSegmentShape(start, end, b.arc);
}

} // namespace

double PathLength(const CDrill &path)
{
    if (path.vertices.size() < 2)
        return 0.0;
    double sum = 0.0;
    for (size_t i = 0; i + 1 < path.vertices.size(); ++i)
        sum += shapeLength(makeShape(path, i));
    return sum;
}

PathWalker::PathWalker(const shared_ptr<CDrill> &walked)
    : path(walked)
    , fTotalLength(walked ? PathLength(*walked) : 0.0)
{
}

const TSegmentShape &PathWalker::segmentShape()
{
    // The cache starts at -1, which no unsigned nSegment equals once widened to 64 bits, so the
    // first call builds a shape. Vertices edited later do not refresh a shape already built.
    if (m_nShapeSegment != int64_t(nSegment)) {
        m_shape = makeShape(*path, nSegment);
        m_nShapeSegment = int64_t(nSegment);
    }
    return m_shape;
}

bool PathWalker::Advance(double d, TFillPoint &out)
{
    if (!path)
        return false;
    const size_t count = path->vertices.size();
    for (;;) {
        if (size_t(nSegment) + 1 >= count)
            return false;
        // Lengths 3 and 4, at the start, step 5: 3 is carried, 5 <= 4 + 3 holds, and the stop lies
        // 2 into the second segment.
        if (bLengthPending) {
            const double length = shapeLength(segmentShape());
            // A segment without length has no point to offer: the step
            // goes on into the next one.
            if (length > 0.0 && d <= length + fCarried) {
                fSegmentLength = length;
                d -= fCarried;
                fCarried = 0.0;
                bLengthPending = false;
                break;
            }
            if (length > 0.0)
                fCarried += length;
            fPosition = 0.0;
            ++nSegment;
            continue;
        }
        // The comparison is inclusive, so a stop exactly on a vertex keeps the angle of the
        // segment ending there.
        if (d <= fSegmentLength - fPosition) {
            d += fPosition;
            break;
        }
        fCarried = fSegmentLength - fPosition;
        fPosition = 0.0;
        ++nSegment;
        bLengthPending = true;
    }

    fPosition = d;
    // No division by zero: a segment is entered above only when its length is positive.
    const double f = d / fSegmentLength;
    const TSegmentShape &shape = segmentShape();
    double x = 0.0, y = 0.0, angle = 0.0;
    if (shape.pLine) {
        const double *a = shape.pLine->start;
        const double *b = shape.pLine->end;
        x = a[0] + f * (b[0] - a[0]);
        y = a[1] + f * (b[1] - a[1]);
        angle = VectorAngle(b[0] - a[0], b[1] - a[1]);
    } else {
        const CCircArc &arc = *shape.GetCircArc();
        const TArcInfo &info = path->vertices[nSegment + 1]->arc;
        const double *a = arc.GetStart();
        const double r = arc.GetRadius();
        const double w = arc.GetSweep();
        const double a0 = VectorAngle(a[0] - info.cx, a[1] - info.cy);
        const bool ccw = info.nKind == 2;
        const double t = ccw ? a0 + f * w : a0 - f * w;
        x = info.cx + r * std::cos(t);
        y = info.cy + r * std::sin(t);
        // The tangent is a quarter turn from the radius, ahead for counter-clockwise and behind
        // for clockwise; the sum is not wrapped.
        angle = ccw ? t + kOfsPi / 2 : t - kOfsPi / 2;
    }
    out.x = ToSingle(x);
    out.y = ToSingle(y);
    out.fAngle = ToSingle(angle);
    out.nSegment = int32_t(nSegment);
    return true;
}

} // namespace NS_ORV_OFS2
