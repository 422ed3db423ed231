#pragma once

// Polylines whose segments are straight lines or circular arcs given by a bulge,
// the tolerances shared by the offset library and the per-segment primitives.

#include <cstddef>
#include <vector>

struct PointD
{
    double x = 0.0;
    double y = 0.0;
};

struct BoxD
{
    double minX = 0.0;
    double minY = 0.0;
    double maxX = 0.0;
    double maxY = 0.0;
};

// bulge = tan(sweep / 4) of the segment that starts here; positive turns
// counter-clockwise, a magnitude below pointTolerance is a straight line.
struct BulgeVertex
{
    double x = 0.0;
    double y = 0.0;
    double bulge = 0.0;

    PointD pos() const { return {x, y}; }
};

struct BulgePolyline
{
    bool closed = false;
    std::vector<BulgeVertex> vertices;

    std::size_t size() const { return vertices.size(); }
    std::size_t segmentCount() const
    {
        const std::size_t n = vertices.size();
        if (n < 2)
            return 0;
        return closed ? n : n - 1;
    }
};

constexpr double fineTolerance = 1e-8;
constexpr double pointTolerance = 1e-5;
constexpr double offsetTolerance = 1e-4;
constexpr double joinTolerance = 1e-4;
// Upper parameter slack: a parameter counts as inside a segment up to this.
constexpr double paramUpperSlack = 1.00000001;

struct SegmentArc
{
    double radius = 0.0;
    PointD centre;
};

struct SegmentSplit
{
    BulgeVertex updatedStart;
    BulgeVertex splitVertex;
};

// Per-coordinate sameness test (not a distance).
inline bool samePosition(const PointD &a, const PointD &b, double e)
{
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    return dx < e && dx > -e && dy < e && dy > -e;
}
inline bool samePosition(const BulgeVertex &a, const BulgeVertex &b, double e)
{
    return samePosition(a.pos(), b.pos(), e);
}

// An arc whose end points coincide has no centre; it is handled as a
// zero-length line everywhere.
bool isArcSegment(const BulgeVertex &a, const BulgeVertex &b);

std::size_t nextIndex(std::size_t i, const BulgePolyline &p);
std::size_t prevIndex(std::size_t i, const BulgePolyline &p);

double normalizeRadians(double angle);
double deltaAngle(double a, double b);
bool angleWithinSweep(double start, double sweep, double test, double e);
double angleOf(const PointD &centre, const PointD &p);

SegmentArc segmentArc(const BulgeVertex &a, const BulgeVertex &b);
double bulgeFromArc(const PointD &centre, const PointD &start, const PointD &end, bool ccw);
void appendOrMergeVertex(BulgePolyline &p, const BulgeVertex &v, double e);

BoxD segmentBoundingBox(const BulgeVertex &a, const BulgeVertex &b);
PointD closestPointOnSegment(const BulgeVertex &a, const BulgeVertex &b, const PointD &p);
PointD segmentMidpoint(const BulgeVertex &a, const BulgeVertex &b);
double segmentLength(const BulgeVertex &a, const BulgeVertex &b);
double pathLength(const BulgePolyline &p);
double polylineArea(const BulgePolyline &p);
void reversePolyline(BulgePolyline &p);
SegmentSplit splitSegmentAtPoint(const BulgeVertex &a, const BulgeVertex &b, const PointD &p);
bool pointInArcSweep(const PointD &centre, const PointD &arcStart, const PointD &arcEnd,
                     double bulge, const PointD &p);
bool isLeftOrOn(const PointD &p0, const PointD &p1, const PointD &p, double e);
bool isRightOrOn(const PointD &p0, const PointD &p1, const PointD &p, double e);
