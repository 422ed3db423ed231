#pragma once

// Travel order and direction of the planner's scan paths, all on R-trees so
// that ordering stays close to n log n. Paths without points, or with
// coordinates that are not finite, keep their relative order and go last
// (they have no place to be ordered by).

#include "flyscan/ScanPath.h"

#include <vector>

namespace NS_ORV_OFS2 {

// Greedy nearest-endpoint chaining from current; current ends at the last
// path's end (unchanged for a single path). order[i] is the input index of
// the path now at i.
void OrderPathsNearest(std::vector<ScanPath> &paths, TPathPoint &current, std::vector<int> &order, bool allowReverse);

// Kinds 0 inward spiral of bands, 1 serpentine, 2 raster, over bands of 2x in
// slices of 0.8x; any other kind is nearest chaining from far lower left.
// Touching closed paths with a common start are joined afterwards.
void OrderPathsByBands(std::vector<ScanPath> &paths, double x, std::vector<int> &order, int kind,
                       bool allowReverse, bool swapDirection);

// Bands of width w from the lower left, each chained so that every path ends
// at its end nearest to where the previous one ended.
void SortPathsByBoxes(std::vector<ScanPath> &paths, bool verticalBands, double w);

// Cuts every path at corners turning by more than 0.3 rad.
std::vector<ScanPath> SplitPathsAtCorners(const std::vector<ScanPath> &paths);

} // namespace NS_ORV_OFS2
