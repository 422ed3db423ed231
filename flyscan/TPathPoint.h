#pragma once

// A point of a planner path or a sampled trajectory, in millimetres.

namespace NS_ORV_OFS2 {

struct TPathPoint
{
    double x = 0.0;
    double y = 0.0;
};

inline bool operator==(const TPathPoint &a, const TPathPoint &b)
{
    return a.x == b.x && a.y == b.y;
}

} // namespace NS_ORV_OFS2
