#pragma once

// One drill segment as an object: exactly one of a line record, an arc or a
// full circle, owned by the shape.

#include "flyscan/CArc.h"
#include "flyscan/CCircle.h"
#include "flyscan/TArcInfo.h"
#include "flyscan/TSegmentLine.h"

#include <memory>

namespace NS_ORV_OFS2 {

class TSegmentShape
{
public:
    std::unique_ptr<TSegmentLine> pLine;
    std::unique_ptr<CArc> pArc;
    std::unique_ptr<CCircle> pCircle;

    // The arc or the circle; null for a line.
    const CCircArc *GetCircArc() const
    {
        if (pArc)
            return pArc.get();
        return pCircle.get();
    }
};

// nKind 0 gives a line; an end within 5e-4 of the start a circle; else an arc.
TSegmentShape MakeSegmentShape(const double start[2], const double end[2], const TArcInfo &arc);

} // namespace NS_ORV_OFS2
