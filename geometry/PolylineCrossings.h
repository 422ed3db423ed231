#pragma once

// Crossings of a polyline with itself, with another polyline and with a
// circle. Every finding names the segment (by its start vertex) it lies on.

#include "geometry/BulgePolyline.h"
#include "geometry/SegmentIndex.h"

#include <cstddef>
#include <vector>

struct PolylineCrossing
{
    std::size_t segmentIndex1 = 0;
    std::size_t segmentIndex2 = 0;
    PointD point;
};

struct PolylineOverlap
{
    std::size_t segmentIndex1 = 0;
    std::size_t segmentIndex2 = 0;
    PointD point1;
    PointD point2;
};

struct CrossingSet
{
    std::vector<PolylineCrossing> crossings;
    std::vector<PolylineOverlap> overlaps;
};

struct CircleCrossing
{
    std::size_t segmentIndex = 0;
    PointD point;
};

void findLocalSelfCrossings(const BulgePolyline &p, std::vector<PolylineCrossing> &out);
void findGlobalSelfCrossings(const BulgePolyline &p, const SegmentIndex &index,
                             std::vector<PolylineCrossing> &out);
void findSelfCrossings(const BulgePolyline &p, const SegmentIndex &index, std::vector<PolylineCrossing> &out);
void findCrossings(const BulgePolyline &p1, const BulgePolyline &p2, const SegmentIndex &index1,
                   CrossingSet &out);
void findEndCircleCrossings(const BulgePolyline &p, double distance, const PointD &centre,
                            const SegmentIndex &index, std::vector<CircleCrossing> &out);
