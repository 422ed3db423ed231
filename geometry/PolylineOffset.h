#pragma once

// Parallel offset of one polyline by a signed distance (positive = left of
// the direction of travel): the raw offset is cut at its crossings, slices
// that come closer to the input than the distance are dropped, and the rest
// is stitched into the result polylines.

#include "geometry/BulgePolyline.h"
#include "geometry/SegmentIndex.h"

#include <cstddef>
#include <limits>
#include <vector>

struct OffsetSlice
{
    static constexpr std::size_t wholeRawOffset = std::numeric_limits<std::size_t>::max();
    std::size_t startIndex = wholeRawOffset;
    BulgePolyline polyline;
};

std::vector<BulgePolyline> offsetPolyline(const BulgePolyline &p, double d, bool selfCrossing = false);

std::vector<OffsetSlice> sliceOffset(const BulgePolyline &p, const BulgePolyline &raw, double d);
std::vector<OffsetSlice> sliceOffsetDual(const BulgePolyline &p, const BulgePolyline &raw,
                                         const BulgePolyline &dual, double d);
std::vector<BulgePolyline> stitchOffsetSlices(const std::vector<OffsetSlice> &slices, bool closed,
                                              std::size_t maxIndex, double joinTol = joinTolerance);
// For callers that do not keep the raw offset: the largest slice start index
// stands in for the largest raw offset index.
std::vector<BulgePolyline> stitchOffsetSlices(const std::vector<OffsetSlice> &slices, bool closed, double joinTol);

bool isPointFarEnough(const BulgePolyline &p, const SegmentIndex &index, const PointD &q, double d, double tol,
                      std::vector<std::size_t> &stack);
bool isPointFarEnough(const BulgePolyline &p, const SegmentIndex &index, const PointD &q, double d, double tol);
bool segmentCrossesPolyline(const BulgePolyline &p, const SegmentIndex &index, const BulgeVertex &a,
                            const BulgeVertex &b, std::vector<std::size_t> &stack);
bool segmentCrossesPolyline(const BulgePolyline &p, const SegmentIndex &index, const BulgeVertex &a,
                            const BulgeVertex &b);
