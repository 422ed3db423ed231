#pragma once

// Cutting laid-out scan paths to fill regions. The parallel forms split the
// paths into consecutive slices, one per worker, each worker writing only its
// own result list; the output depends only on the inputs and the worker count.
// Inputs are left unchanged.

#include "flyscan/FillRegion.h"
#include "flyscan/ScanPath.h"

#include <vector>

namespace NS_ORV_OFS2 {

// Workers of the parallel forms: the hardware threads (at least 1), or the
// count set here; 0 returns to the hardware count.
void SetClipWorkerCount(int count);
int ClipWorkerCount();

// Pieces of every path inside the union of the regions (Boost.Geometry).
std::vector<ScanPath> IntersectPathsParallel(const std::vector<FillRegion> &regions, const std::vector<ScanPath> &paths);

// Straight strokes laid out in rows cut with Clipper, then grouped into rows
// and ordered nearest-first row by row from the first stroke's start; every
// piece reversed when reverse is set.
std::vector<ScanPath> ClipStrokesParallel(const std::vector<FillRegion> &regions, const std::vector<ScanPath> &strokes,
                                          bool reverse);

// The two halves of ClipStrokesParallel: the cut over the workers, pieces in
// worker order, and the rows and order of those pieces after the join.
std::vector<ScanPath> ClipStrokesCut(const std::vector<FillRegion> &regions, const std::vector<ScanPath> &strokes);
std::vector<ScanPath> OrderStrokeRows(std::vector<ScanPath> cut, const std::vector<ScanPath> &strokes, bool reverse);

// The Clipper cut on the calling thread, pieces in Clipper's order.
std::vector<ScanPath> ClipPathsToRegion(const std::vector<FillRegion> &regions, const std::vector<ScanPath> &paths);

} // namespace NS_ORV_OFS2
