/*
 * Joins polylines into one path and later cuts a resampled path at the old junctions.
 * mergePolylines records path length and point at each junction. splitAtEnds takes those records
 * in order and cuts near each length, where the path starts to move away from the recorded point.
 */
#include "interpolation/core/PathMerge.h"

#include <limits>

namespace interp {

static double squaredDistance(const Point &a, const Point &b)
{
    const double dx = b[0] - a[0], dy = b[1] - a[1];
    return dx * dx + dy * dy;
}

MergedPath mergePolylines(const Polylines &input)
{
    MergedPath merged;
    for (const Polyline &line : input) {
        bool any = false;
        for (const Point &p : line) {
            if (!std::isfinite(p[0]) || !std::isfinite(p[1]))
                continue;
            any = true;
            if (merged.points.empty()) {
                merged.points.push_back(p);
                continue;
            }
            const double d = distance(merged.points.back(), p);
            if (d > 1e-6)
                merged.points.push_back(p);
            merged.length += d;
        }
        if (any)
            merged.ends.push_back({merged.length, merged.points.back()});
    }
    // No junction follows the last polyline, so its length is put out of reach.
    if (!merged.ends.empty())
        merged.ends.back().length = std::numeric_limits<double>::max();
    return merged;
}

Polylines splitAtEnds(const Polyline &points, const std::vector<PolylineEnd> &ends)
{
    Polylines out;
    if (points.empty() || ends.empty())
        return out;
    Polyline open{points.front()};
    size_t record = 0;
    double running = 0;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const Point &current = points[i];
        const Point &next = points[i + 1];
        running += distance(current, next);
        const PolylineEnd &end = ends[record];
        // The length only opens the search, 1.0 early; the distances pick the cut. With end {10,
        // (10,0)} on a straight path from (0,0), going from (9.8,0) to (10.3,0) gives 10.3 > 9 and
        // 0.09 > 0.04, so (10.3,0) starts the next polyline.
        if (record + 1 < ends.size() && running > end.length - 1.0
            && squaredDistance(next, end.point) > squaredDistance(current, end.point)) {
            out.push_back(std::move(open));
            open.clear();
            ++record;
        }
        open.push_back(next);
    }
    out.push_back(std::move(open));
    return out;
}

} // namespace interp
