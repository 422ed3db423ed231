#pragma once

// Offset of a region with islands: outer loops (counter-clockwise) move
// inwards and islands (clockwise) outwards by the same distance; where the
// moved loops run into each other they are cut and re-joined.

#include "geometry/BulgePolyline.h"
#include "geometry/PolylineCrossings.h"
#include "geometry/SegmentIndex.h"

#include <cstddef>
#include <map>
#include <unordered_set>
#include <vector>

struct IndexedLoop
{
    std::size_t parentIndex = 0;
    BulgePolyline polyline;
    SegmentIndex index;
};

struct IndexedLoopSet
{
    std::vector<IndexedLoop> ccwLoops;
    std::vector<IndexedLoop> cwLoops;
};

struct LoopCrossingSet
{
    std::size_t loopIndex1 = 0;
    std::size_t loopIndex2 = 0;
    std::vector<PolylineCrossing> crossings;
};

struct LoopSlice
{
    BulgePolyline polyline;
    std::size_t sourceLoop = 0;
    std::size_t startLoop = 0;
    std::size_t endLoop = 0;
};

struct OverlapRuns
{
    std::vector<PolylineCrossing> starts;
    std::vector<PolylineCrossing> ends;
};

IndexedLoop makeIndexedLoop(const BulgePolyline &polyline, std::size_t parent = 0);

OverlapRuns joinOverlapRuns(std::vector<PolylineOverlap> overlaps, const BulgePolyline &p1,
                            const BulgePolyline &p2);
std::vector<BulgePolyline> stitchClosedSlices(const std::vector<BulgePolyline> &slices, double tol = joinTolerance);

class IslandOffsetter
{
public:
    IslandOffsetter() = default;

    // The sign of the distance is ignored. Input loops need not carry a valid
    // index: each loop is normalised and indexed again when needed.
    IndexedLoopSet offsetWithIslands(const IndexedLoopSet &input, double distance);

    // True when q is far enough (distance minus the validity slack) from every
    // input loop of the current call other than number skip.
    bool isSliceClearOfLoops(std::size_t skip, const PointD &q, double distance);

private:
    struct InputLoop
    {
        BulgePolyline polyline; // normalised copy when the caller's differed
        SegmentIndex index;
        const BulgePolyline *poly = nullptr;
        const SegmentIndex *idx = nullptr;
    };
    struct CutPoint
    {
        PointD point;
        std::size_t loop;
    };

    void prepareInput(const IndexedLoopSet &input);
    void buildOffsetLoops(double d);
    void findLoopCrossings();
    void sliceLoop(std::size_t i, double d, IndexedLoopSet &result);
    const IndexedLoop &offsetLoop(std::size_t i) const;

    std::vector<InputLoop> m_input;
    std::size_t m_cwInputCount = 0;
    SegmentIndex m_inputLoopIndex;
    std::vector<IndexedLoop> m_ccwOffset;
    std::vector<IndexedLoop> m_cwOffset;
    SegmentIndex m_loopIndex;
    std::unordered_set<std::size_t> m_comparedPairs;
    std::vector<LoopCrossingSet> m_crossingSets;
    std::vector<std::vector<std::size_t>> m_setsOfLoop;
    std::map<std::size_t, std::vector<CutPoint>> m_lookup;
    std::vector<LoopSlice> m_slices;
    std::vector<std::size_t> m_results;
    std::vector<std::size_t> m_stack;
    std::vector<std::size_t> m_innerStack;
};
