#pragma once

// Outside rectangles of drills and of their segments' curves.

#include "flyscan/TArcInfo.h"
#include "flyscan/TDrillRect.h"

namespace NS_ORV_OFS2 {

class CDrill;

// The box of every segment of the drill; the empty rectangle, with a warning
// in the trace log, for a drill without vertices.
void calcOutsideRect(TDrillRect &out, const CDrill &drill);

// Box of one segment's curve; the empty rectangle for a straight line, whose
// ends the drill's box holds already.
TDrillRect calcSegmentOutsideRect(const double start[2], const double end[2], const TArcInfo &arc);

} // namespace NS_ORV_OFS2
