#pragma once

// Drills written out vertex by vertex for the drill tests.

#include "flyscan/CDrill.h"
#include "flyscan/shared_ptr.h"

#include <vector>

namespace DrillFixtures {

// One vertex: the point, the kind of the segment ending here, its centre.
struct V
{
    double x, y;
    int kind;
    double cx, cy;
};

inline NS_ORV_OFS2::shared_ptr<NS_ORV_OFS2::CDrill> makeDrill(const std::vector<V> &vertices)
{
    NS_ORV_OFS2::shared_ptr<NS_ORV_OFS2::CDrill> drill(new NS_ORV_OFS2::CDrill);
    for (const V &v : vertices) {
        const double p[2] = {v.x, v.y};
        drill->AddVertex(p, NS_ORV_OFS2::TArcInfo{v.kind, v.cx, v.cy});
    }
    return drill;
}

} // namespace DrillFixtures
