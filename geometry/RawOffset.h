#pragma once

// First stage of every offset: each segment moved sideways by the distance
// (positive = left of the direction of travel) and the moved segments joined
// again by trimming or by an arc about the input vertex.

#include "geometry/BulgePolyline.h"

#include <vector>

struct RawOffsetSegment
{
    BulgeVertex start;     // moved start, with the moved segment's bulge
    BulgeVertex end;       // moved end, with the input end vertex's bulge
    PointD sourceEnd;      // input vertex: centre of a connection arc at this corner
    bool arcCollapsed = false;
};

// Input the offset library can trust: non-finite vertices dropped, zero-length
// segments (repeated vertices, zero-chord arcs) removed and arcs of more than
// a half circle split into two halves.
BulgePolyline normalizedPolyline(const BulgePolyline &p);
bool isNormalizedPolyline(const BulgePolyline &p);

std::vector<RawOffsetSegment> rawOffsetSegments(const BulgePolyline &p, double d);
BulgePolyline rawOffsetPolyline(const BulgePolyline &p, double d);

void joinLineLine(const RawOffsetSegment &s1, const RawOffsetSegment &s2, bool ccw, BulgePolyline &out);
void joinLineArc(const RawOffsetSegment &s1, const RawOffsetSegment &s2, bool ccw, BulgePolyline &out);
void joinArcLine(const RawOffsetSegment &s1, const RawOffsetSegment &s2, bool ccw, BulgePolyline &out);
void joinArcArc(const RawOffsetSegment &s1, const RawOffsetSegment &s2, bool ccw, BulgePolyline &out);
