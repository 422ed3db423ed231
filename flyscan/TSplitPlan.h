#pragma once

// The platform plan of the split and path-fill modes: the windows, one
// platform position per order position, and the smooth platform path.

#include "flyscan/TSplitWindow.h"

#include <memory>
#include <vector>

namespace NS_ORV_OFS2 {

class CDrillStore;
// The platform path through the windows; defined by the split planning.
class CSplitCurve;

struct TSplitPoint
{
    float x = 0.0f;
    float y = 0.0f;
};

struct TSplitPlan
{
    // Path points closer than this to the last appended one are left out.
    static constexpr float kMinPointDistance = 0.01f;

    std::vector<TSplitWindow> windows;
    // Platform position of the drill at each order position; the path-fill
    // planning reuses it for its fill points.
    std::vector<TSplitPoint> positions;
    // Replaced at each split planning; empty until the first.
    std::shared_ptr<CSplitCurve> curve;
    // The points the curve runs through, as the last path building left them.
    std::vector<TSplitPoint> pathPoints;

    // Groups consecutive drills of the store's order into windows whose centre
    // box fits into width x height (inclusive).
    void BuildWindows(const CDrillStore &store, float width, float height);
    // Path points through the window centres and the crossings with the
    // window boxes, then the curve through them. False, with no curve, when
    // the curve refuses the points (fewer than four among them).
    bool BuildPath();
    // Platform position of every drill along the curve by its time inside its
    // window; the times of each window grow by the straight travel from the
    // window before at speed (drawing units per second).
    void AssignPositions(CDrillStore &store, double speed);

    // First crossing of the segment p to c with the box's edges, tried bottom,
    // top, left, right; u is the segment parameter (0 at p, 1 at c).
    static bool SegmentBoxCrossing(const TSplitPoint &p, const TSplitPoint &c, const TSplitWindow &box,
                                   TSplitPoint &out, float &u);
    // Crossing with the edge at height h from lo to hi; the vertical edges
    // are asked with x and y exchanged.
    static bool SegmentEdgeCrossing(const TSplitPoint &p, const TSplitPoint &c, float h, float lo, float hi,
                                    TSplitPoint &out, float &u);

private:
    int32_t appendPoint(const TSplitPoint &point);
};

} // namespace NS_ORV_OFS2
