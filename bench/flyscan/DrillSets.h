#pragma once

// Drill sets of the ordering benchmarks: uniform random, clustered, regular
// grids, the Protel board of the shared fixtures (427 holes, about 100 x
// 100 mm), panels of it, a generated board of footprints and vias, and sets
// of coincident drills. Fixed seeds throughout.

#include "TwoOptOrOpt.h"

#include "flyscan/CDrillStore.h"

#include <string>

namespace benchref {

Points randomSet(int n, double side, uint32_t seed);
// n drills in clusters of about perCluster around random centres, normally
// spread by sigma mm.
Points clusteredSet(int n, int perCluster, double side, double sigma, uint32_t seed);
// k x k of pitch 1 mm; the closed optimum is set for even k.
Points gridSet(int k);
// The hole centres of the Protel board's drill file (a paper-tape code
// Excellon file, inches, two integer digits), in mm; empty when the file
// cannot be read.
Points protelBoard(const std::string &sharedDir);
// nx x ny copies of a board, the next copy pitch mm on.
Points panelOf(const Points &board, int nx, int ny, double pitch);
// About n holes as a board has them: rows of pins at 2.54 mm, pin grids at
// 1.27 mm, connectors and vias, over side x side mm.
Points generatedBoard(int n, double side, uint32_t seed);
// n drills on the given number of random positions, each taken about
// n / positions times, in random order.
Points coincidentSet(int n, int positions, double side, uint32_t seed);

// A point drill at each of the set's positions, added to a store that
// orders in blocks of block mm.
void addPointDrills(NS_ORV_OFS2::CDrillStore &store, const Points &p, double block);

// The shared folder: VARNOK_SHARED_DIR, else the one beside the project.
std::string sharedDir();

} // namespace benchref
