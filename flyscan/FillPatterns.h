#pragma once

// Fill patterns of the IFOV planner: regions from closed contours, and scan
// paths laid out over the regions' box and cut to them. Pure functions of
// their inputs; empty inputs give empty outputs.

#include "flyscan/FillRegion.h"
#include "flyscan/ScanPath.h"
#include "flyscan/TIfovPlanPara.h"

#include <vector>

namespace NS_ORV_OFS2 {

// Contours of at least two points, closed and made clockwise, largest box
// first; a ring inside a region becomes its hole, any other ring a region
// (an island inside a hole is a region of its own).
std::vector<FillRegion> BuildRegions(const std::vector<ScanPath> &contours);

// Parallel lines at most fFillSpacing apart, strictly inside the box,
// alternating in direction, cut to the regions.
std::vector<ScanPath> MakeLineHatch(const std::vector<FillRegion> &regions, const TIfovPlanPara &para, bool vertical);

// Short strokes band by band (bands no wider than the scanner field when the
// platform is slow), cut and ordered; cross fill adds the other direction.
std::vector<ScanPath> MakeStrokeGrid(const std::vector<FillRegion> &regions, const TIfovPlanPara &para);

// One Archimedean spiral of pitch fFillSpacing about the box centre, cut.
std::vector<ScanPath> MakeSpiralFill(const std::vector<FillRegion> &regions, const TIfovPlanPara &para);

// Rays about the box centre, in annuli no deeper than the scanner field.
std::vector<ScanPath> MakeRadialFill(const std::vector<FillRegion> &regions, const TIfovPlanPara &para);

// Alternating rays about centre spaced fFillSpacing apart at the regions'
// boundary, cut to the regions; flipLast makes the last ray point outward.
std::vector<ScanPath> MakeRadialRays(const std::vector<FillRegion> &regions, const TIfovPlanPara &para,
                                     const TPathPoint &centre, bool flipLast);

// Clockwise circles of radius fFillLength, one per fFillSpacing of contour
// length, along every path; one result per input path, in input order (an
// empty one for a path without length).
std::vector<ScanPath> MakeWobblePaths(const std::vector<ScanPath> &paths, const TIfovPlanPara &para);

} // namespace NS_ORV_OFS2
