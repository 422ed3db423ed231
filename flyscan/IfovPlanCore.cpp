/*
 * Runs one planning attempt as a fixed chain of stages over a shared context, with the stages
 * timed when statistics are kept. A stage that returns false ends the attempt there, so later
 * stages can rely on what earlier ones left behind.
 */
#include "flyscan/IfovPlanCore.h"

#include "flyscan/IfovPathPreparation.h"
#include "flyscan/IfovPlatformPlan.h"
#include "flyscan/IfovSampling.h"
#include "flyscan/IfovTimeLaw.h"
#include "flyscan/TPlanPoint.h"

#include <utility>

namespace NS_ORV_OFS2 {

// A long plan holds tens of millions of points.
static_assert(sizeof(TPlanPoint) <= 136, "a planned point must stay small");

void PlanIfovCore(TIfovPlanContext &context, PlanGroups &groups)
{
    groups.clear();
    TIfovPlanStats *stats = context.pStats;
    if (stats)
        ++stats->nAttempts;
    if (!IfovTimedStage(stats ? &stats->fPrepareMs : nullptr, [&] { return PrepareIfovPaths(context); }))
        return;
    TIfovToolPath path;
    if (!IfovTimedStage(stats ? &stats->fTimeLawMs : nullptr, [&] { return BuildIfovToolPath(context, path); })) {
        // Of the exits in this function, only a failed time law also zeroes the half scanner range
        // in the context's record.
        context.para.fHalfScanner = 0.0;
        return;
    }
    std::vector<TPathPoint> platform;
    int64_t ramp = 0;
    // With a slow platform this rewrites the times in path, so sampling has to come after it.
    if (!PlanIfovPlatform(context, path, platform, ramp))
        return;
    if (!IfovTimedStage(stats ? &stats->fSamplingMs : nullptr,
                        [&] { return SampleIfovGroups(context, path, platform, ramp, groups); }))
        return;
    IfovTimedStage(stats ? &stats->fArcMs : nullptr, [&] { MarkIfovArcs(context, path, groups); });
}

PlanGroups PlanIfovJob(TIfovPlanPara &para, std::vector<ScanPath> &polylines)
{
    return PlanIfovPaths(para, std::move(polylines), PlanIfovCore);
}

} // namespace NS_ORV_OFS2
