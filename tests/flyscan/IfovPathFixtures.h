#pragma once

// Paths for the IFOV planner tests: a polygon on a circle and the distance
// of a point to a polyline.

#include "flyscan/ScanPath.h"

#include <algorithm>
#include <cmath>

// n edges from angle 0, the first point repeated at the end.
inline NS_ORV_OFS2::ScanPath circlePath(double cx, double cy, double r, int n, bool clockwise)
{
    NS_ORV_OFS2::ScanPath p;
    for (int i = 0; i <= n; ++i) {
        const double u = (clockwise ? -2 : 2) * M_PI * (i % n) / n;
        p.push_back({cx + r * std::cos(u), cy + r * std::sin(u)});
    }
    return p;
}

inline double distanceToPath(const NS_ORV_OFS2::ScanPath &path, const NS_ORV_OFS2::TPathPoint &q)
{
    double best = path.empty() ? INFINITY : std::hypot(path[0].x - q.x, path[0].y - q.y);
    for (size_t k = 1; k < path.size(); ++k) {
        const NS_ORV_OFS2::TPathPoint &a = path[k - 1], &b = path[k];
        const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
        double u = l2 > 0 ? ((q.x - a.x) * dx + (q.y - a.y) * dy) / l2 : 0;
        u = std::min(1.0, std::max(0.0, u));
        best = std::min(best, std::hypot(a.x + u * dx - q.x, a.y + u * dy - q.y));
    }
    return best;
}
