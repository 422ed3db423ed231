#pragma once

// The drills of one library object, in the order they were added, with the
// box of their centres and their processing order: the centre box cut into a
// grid of blocks visited column by column in a serpentine, each block an open
// path from near the end of the one before, every drill then turned to start
// near the end of the drill before it. Drills on one centre are one point of
// a block's path and follow each other; the tour of a block is kicked after
// its descent for as long as its share of the work allows.

#include "flyscan/CDrill.h"
#include "flyscan/LinKernighanTour.h"
#include "flyscan/TDrillCell.h"
#include "flyscan/TDrillEntry.h"
#include "flyscan/TSplitPlan.h"
#include "flyscan/TFlyScanPara.h"
#include "flyscan/shared_ptr.h"

#include <cstdint>
#include <limits>
#include <vector>

namespace NS_ORV_OFS2 {

class CDrillStore
{
public:
    // Cells above this many drills hand the tour each drill's nearest drills
    // and its nearest in each quadrant instead of all pairs.
    static constexpr int32_t kExactPairLimit = 300;
    static constexpr int32_t kCandidateNeighbours = 16;
    static constexpr int32_t kQuadrantNeighbours = 2;
    static constexpr int32_t kMaxGridLines = 4096;
    static constexpr double kTourKickWorkPerPoint = 2000;
    static constexpr double kMinTourKickWork = 50e6;
    static constexpr double kMaxTourKickWorkPerPoint = 300000;

    CDrillStore() { m_para.Init(); }
    CDrillStore(const CDrillStore &) = delete;
    CDrillStore &operator=(const CDrillStore &) = delete;

    // Appends the drill with the centre of its outside rectangle and widens
    // the centre box. A drill without vertices sits at (0, 0).
    void AddEntry(const shared_ptr<CDrill> &drill);
    // Releases every drill, empties the order and resets the centre box.
    void ClearEntries();
    // Empties the order, the cells, the per-drill times and the split plan's
    // windows; its positions and curve stay until the next planning.
    void ResetOrder();

    // Orders all drills starting near (startX, startY); xyRatio scales x
    // differences against y differences for this run only.
    void OrderDrills(double startX, double startY, double xyRatio);
    bool OrderCell(TDrillCell &cell, const TDrillEntry &previous);
    void OrientDrills(const TDrillEntry &start);
    void DistributeToCells();
    static TDrillEntry MakePointEntry(double x, double y);

    // Pair weight of two centres: the x difference scaled by the ratio
    // (narrowed to single precision), in units of 0.00001.
    static int32_t CentreDistance(double ax, double ay, double bx, double by, double xyRatio);
    int32_t CentreDistance(const TDrillEntry &a, const TDrillEntry &b) const;

    // The split mode's plan over the current order and times: windows of the
    // scanner size, the platform path and every drill's platform position.
    // True when every drill lies within the scanner size of its position.
    bool PlanSplit();
    bool CheckSplitPlan() const;

    const TFlyScanPara &InitPara() const { return m_para; }
    void SetInitPara(const TFlyScanPara &para) { m_para = para; }

    std::vector<TDrillEntry> vecEntries;
    std::vector<int32_t> vecOrder;
    // Cumulative processing time of each drill by its position in vecEntries,
    // filled by the split planning.
    std::vector<float> vecTimes;
    std::vector<TDrillCell> vecCells;
    TSplitPlan splitPlan;
    int32_t nColumns = 0;
    int32_t nRows = 0;
    // Lowered by tests to reach the large-cell strategy with few drills.
    int32_t nExactPairLimit = kExactPairLimit;
    // Work of the kicks after a cell tour's descent (TLkOptions), per point of
    // the tour; a small job gets more per point, up to
    // kMinTourKickWork over all drills but at most
    // kMaxTourKickWorkPerPoint per point, and stops taking it once half of
    // it brought no shorter tour. 0 leaves the descent alone.
    double fTourKickWorkPerPoint = kTourKickWorkPerPoint;
    // Box of the entry centres; the minima lie above the maxima while the
    // store is empty.
    float fCenterMinX = std::numeric_limits<float>::infinity();
    float fCenterMinY = std::numeric_limits<float>::infinity();
    float fCenterMaxX = -std::numeric_limits<float>::infinity();
    float fCenterMaxY = -std::numeric_limits<float>::infinity();

private:
    void groupCoincident(const TDrillCell &cell, const std::vector<double> &cx, const std::vector<double> &cy,
                         int32_t s, int32_t t, std::vector<int32_t> &first, std::vector<int32_t> &members,
                         std::vector<int32_t> &pointOf) const;
    bool orderPoints(TDrillCell &cell, const std::vector<double> &x, const std::vector<double> &y, int32_t s,
                     int32_t t, std::vector<int32_t> &path);
    bool orderLargeCell(TDrillCell &cell, const std::vector<double> &cx, const std::vector<double> &cy, int32_t s,
                        int32_t t, std::vector<int32_t> &path);
    static bool walkCycle(const std::vector<int32_t> &cycle, int32_t s, int32_t t, std::vector<int32_t> &path);
    TLkOptions tourOptions(int32_t points, int32_t s, int32_t t) const;

    TFlyScanPara m_para;
    double m_dXYRatio = 1.0;
    double m_dKickWorkPerPoint = 0;
};

} // namespace NS_ORV_OFS2
