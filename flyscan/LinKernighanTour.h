#pragma once

// Lin-Kernighan improvement of a closed tour over n nodes with integer edge
// lengths given for a set of node pairs: one descent from the given cycle,
// with the order in which nodes first enter the work queue drawn from a
// generator seeded by the C library's rand.

#include <cstddef>
#include <cstdint>

namespace NS_ORV_OFS2 {

// Length of a pair that is not in the pair set. Without one, such pairs get
// the sparse table's default length.
struct TLkLengthFallback
{
    int32_t (*pfnLength)(void *context, int32_t a, int32_t b) = nullptr;
    void *pContext = nullptr;
};

// After the descent, with a kick budget: the stretches of the tour between
// its long edges are first reordered and turned by a small tour of their ends
// (kept when shorter); then kicks: two neighbouring stretches (up to 50
// nodes each, after a random node) swap places, a narrower descent runs
// again from the six ends, and the result stays when it is no longer than
// before, else is undone; so is one that parts the pair (nKeepA, nKeepB)
// when the tour held it. The kicks go on until they have done nKickWork
// more work (a length looked up counts 1, a flip 1 and every node or segment
// it rewrites 1: a measure that does not depend on the machine, so the same
// seed gives the same tour), or until nKickPatience of it in a row brought no
// shorter tour (0: no such end). No work is the single descent.
struct TLkOptions
{
    int64_t nKickWork = 0;
    int64_t nKickPatience = 0;
    int32_t nKeepA = -1;
    int32_t nKeepB = -1;
};

// pairs holds m pairs of node numbers (2 m values), lengths one length per
// pair. Returns 0 with the improved cycle (starting at node 0) and its length
// written, or non-zero with the outputs untouched.
int LinKernighanTour(int32_t n, int64_t m, const int32_t *pairs, const int32_t *lengths, int32_t *outCycle,
                     double *outLength, const int32_t *initialCycle, const TLkLengthFallback *fallback = nullptr,
                     const TLkOptions *options = nullptr);

// Test hook: asked before every allocation of the tour with its size; true
// makes that allocation fail. Applies to the calling thread only.
using LkAllocationHook = bool (*)(size_t bytes);
void SetLkAllocationHook(LkAllocationHook hook);

} // namespace NS_ORV_OFS2
