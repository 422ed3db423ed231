#pragma once

// A walk along a drill's path in steps of a given length: each step ends on
// a point of the path with the direction of travel there.

#include "flyscan/CDrill.h"
#include "flyscan/TFillPoint.h"
#include "flyscan/TSegmentShape.h"
#include "flyscan/shared_ptr.h"

#include <cstdint>

namespace NS_ORV_OFS2 {

// Sum of the segment lengths; 0 below two vertices.
double PathLength(const CDrill &path);

class PathWalker
{
public:
    explicit PathWalker(const shared_ptr<CDrill> &path);

    // Moves d further along the path (Advance(0) gives the start) and fills
    // x, y, fAngle and nSegment of out. False past the last vertex.
    // Segments of length 0 are stepped over.
    bool Advance(double d, TFillPoint &out);

    shared_ptr<CDrill> path;
    uint32_t nSegment = 0;
    // Distance from the start of the current segment.
    double fPosition = 0.0;
    double fSegmentLength = 0.0;
    // The part of a step that lay in segments already passed.
    double fCarried = 0.0;
    double fTotalLength = 0.0;
    // Set while the length of the current segment is not yet known.
    bool bLengthPending = true;

private:
    // The shape of segment nSegment, built once per segment.
    const TSegmentShape &segmentShape();

    TSegmentShape m_shape;
    int64_t m_nShapeSegment = -1;
};

} // namespace NS_ORV_OFS2
