#pragma once

// Drills written out vertex by vertex for the drill tests.

#include "flyscan/CDrill.h"
#include "flyscan/CDrillProgram.h"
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

// A circle about (cx, cy) as two half arcs, counter-clockwise from its
// right-most point.
inline NS_ORV_OFS2::shared_ptr<NS_ORV_OFS2::CDrill> circleDrill(double cx, double cy, double r)
{
    return makeDrill({{cx + r, cy, 0, 0, 0}, {cx - r, cy, 2, cx, cy}, {cx + r, cy, 2, cx, cy}});
}

// A dot at (x, y) of the dot work mode.
inline NS_ORV_OFS2::shared_ptr<NS_ORV_OFS2::CDrill> dotDrill(double x, double y, double dwellSeconds)
{
    NS_ORV_OFS2::shared_ptr<NS_ORV_OFS2::CDrill> drill = makeDrill({{x, y, 0, 0, 0}});
    drill->fDwellTime = dwellSeconds;
    return drill;
}

// A drill program marking a dash of length 2·half along x through its
// origin, the laser on only along it.
inline NS_ORV_OFS2::shared_ptr<NS_ORV_OFS2::CDrillProgram> dashProgram(double half)
{
    NS_ORV_OFS2::shared_ptr<NS_ORV_OFS2::CDrillProgram> program(new NS_ORV_OFS2::CDrillProgram);
    program->AddCommand(1, float(-half), 0);
    program->AddCommand(8, 0);
    program->AddCommand(1, float(half), 0);
    program->AddCommand(9, 0);
    return program;
}

} // namespace DrillFixtures
