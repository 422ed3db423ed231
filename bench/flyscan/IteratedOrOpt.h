#pragma once

// The drill-ordering benchmarks' long reference: iterated local search over a
// closed array tour. The local search is 2-opt and Or-opt (segments of 1 to
// 3, either way round) over each point's 10 nearest points and 2 nearest in
// each quadrant, with don't-look bits; the kick swaps two short neighbouring stretches of the tour (a
// double bridge of pieces up to 30 points long), the search repairs around
// it, and the result is kept when it is no longer, else undone. Pair weights
// are the ordering's integer ones (ratio 1). One pair may be kept in the
// tour: cut there, the tour is the open path between a cell's start and end
// drill.

#include "TwoOptOrOpt.h"

#include <cstdint>
#include <vector>

namespace benchref {

struct IteratedOrOptRun
{
    int64_t kicks = 0;     // kicks asked for
    double seconds = 0;    // and the time they may take at most (0: no bound)
    uint32_t seed = 1;
    int32_t keptA = -1; // the pair that stays in the tour, or -1
    int32_t keptB = -1;
    // Filled in: kicks done, kicks kept, seconds taken.
    int64_t kicksDone = 0;
    int64_t kicksKept = 0;
    double secondsTaken = 0;
};

// Improves a closed tour (a permutation of the points); returns the tour.
std::vector<int32_t> iteratedOrOpt(const Points &p, std::vector<int32_t> tour, IteratedOrOptRun &run);

} // namespace benchref
