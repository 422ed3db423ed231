#pragma once

// The IFOV planning of work modes 0 and 3 to 10 behind
// FlyScan2D::PrepareIFOVFly: the moving-average planner of mode 0; for the
// other modes the drills as polylines, the path planner's sample groups turned
// into planned points and, in modes 9 and 10, the planned points downloaded
// as card program 3721 into program buffer 3. Every success leaves a preview
// of the platform path in the split plan's position list.

#include "flyscan/CDrill.h"
#include "flyscan/CDrillStore.h"
#include "flyscan/ScanPath.h"
#include "flyscan/TDotMark.h"
#include "flyscan/TFlyScanPara.h"
#include "flyscan/TIfovPlanPara.h"
#include "flyscan/TLayerPara.h"
#include "flyscan/TPlanPoint.h"
#include "flyscan/TPlanSample.h"
#include "flyscan/TSplitPlan.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <functional>
#include <vector>

namespace NS_ORV_OFS2 {

class CErrInfoStack;
class FlyScan2D;
class HIMCC;

class IfovPlanFrame
{
public:
    static constexpr const char *kPlace = "FlyScan2D::PrepareIFOVFly";
    static constexpr size_t kMaxProgramPoints = 480000;
    static constexpr size_t kProgramBufferSize = 104857600;
    static constexpr size_t kProgramLineLimit = 1024;
    static constexpr int kProgramId = 3721;
    static constexpr size_t kPreviewPoints = 10000;

    // The whole planning run: 1 on success, else 0 with one entry on errors.
    static int Prepare(FlyScan2D &fly, CDrillStore &store, CErrInfoStack &errors);

    // Work mode 0: drills in processing order, sampled every servo period T.
    static int PrepareMovingAverage(FlyScan2D &fly, CDrillStore &store, CErrInfoStack &errors, int servoPeriodUs);
    // Work modes 3 to 10 with the path planner of the implementation.
    static int PreparePaths(FlyScan2D &fly, CDrillStore &store, CErrInfoStack &errors, int servoPeriodUs);

    // The record of the path planner for one run (vecDotTimes aside).
    static TIfovPlanPara MakePlanPara(const TFlyScanPara &scan, int servoPeriodUs);

    // Points of an arc at most tol from it: n + 1 points from angle a to e,
    // n = |2 (e - a) / h| with h = acos(1 - tol / r), at least 3.
    static void DiscretizeArc(const double centre[2], double r, double a, double e, double tol, ScanPath &out);
    // A drill as one polyline, starting from (0, 0) for an arc on its first
    // vertex.
    static ScanPath DrillToPolyline(const CDrill &drill);

    // Sample groups into planned points by work mode; dot marks in mode 8
    // from order (the drill of each processing group) and the store. False
    // when a dot's order or drill index lies outside the lists. converted,
    // when set, hears of each group once it is read for the last time (the
    // caller may release it).
    static bool ConvertGroups(int32_t workMode, const std::vector<std::vector<TPlanSample>> &groups,
                              const TLayerPara &layer, const std::vector<int32_t> &order, const CDrillStore &store,
                              std::vector<TPlanPoint> &points, std::vector<TDotMark> &dots,
                              const std::function<void(size_t group)> &converted = {});
    static TPlanPoint FromSample(const TPlanSample &sample);

    // The card program of the first count points into buffer; its length in
    // bytes, or 0 when it does not fit. lines receives the line count c.
    static size_t WriteProgram(const std::vector<TPlanPoint> &points, size_t count, const TFlyScanPara &scan,
                               const TLayerPara &layer, char *buffer, size_t capacity, int32_t *lines);
    // Program download and program buffer 3 (modes 9 and 10).
    static int DownloadProgram(FlyScan2D &fly, CErrInfoStack &errors);

    // Every b-th platform position, b = max(1, n / 10000).
    static void FillPreview(const std::vector<TPlanPoint> &points, std::vector<TSplitPoint> &positions);
};

} // namespace NS_ORV_OFS2
