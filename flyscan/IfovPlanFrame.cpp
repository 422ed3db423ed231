/*
 * Turns drills and scan parameters into planned points on the fly object by one of two routes:
 * mode 0 runs the moving-average planner, the others have the drills planned as polylines into
 * sample groups, which are flattened into points with laser commands. Modes 9 and 10 also write
 * the points as a text program and send it to the card before the run counts as prepared. Both
 * routes clear the old points and dot marks first, answer a failure with 0 and a pushed error, and
 * replace the preview only at the end of a successful run.
 */
#include "flyscan/IfovPlanFrame.h"

#include "common/CLocaleFormat.h"
#include "flyscan/ArcGeometry.h"
#include "flyscan/CErrInfoStack.h"
#include "flyscan/CutText.h"
#include "flyscan/FlyRunTexts.h"
#include "flyscan/FlyScan2D.h"
#include "flyscan/GetModulePath.h"
#include "flyscan/HIMCC.h"
#include "flyscan/MessageBox.h"
#include "flyscan/MovingAveragePlanner.h"
#include "flyscan/TSegmentShape.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace NS_ORV_OFS2 {

namespace {

constexpr const char *kNoGroups = "二维飞行数据规划错误,您可以尝试,改小加工速度,或者改大振镜范围.";
constexpr const char *kBadSpeed = "加工速度参数无效！";
constexpr const char *kTooManySamples = "规划数据点数超出上限！";
constexpr const char *kBadDotIndex = "二维飞行数据规划错误：点序号超出范围！";
constexpr const char *kDefineLost = "PLB定义失败：请检查板卡连接！";
constexpr const char *kProgramDataLost = "PLB程序数据未全部送达板卡，规划中止";
constexpr const char *kLoadLost = "PLB LOAD失败：请检查板卡连接！";
constexpr const char *kProgramNeedsPlatform =
    "PLB程序模式下平台不移动：加工范围超出振镜视场，请缩小加工范围或改用其他加工模式！";
// Platform positions closer than this count as one standing place, mm.
constexpr double kStandingTolerance = 1e-6;
constexpr const char *kProgramTooLong = "PLB程序点数超出板卡上限：规划数据点数%d，最多%d点！请减少加工内容或改用其他加工模式。";

// Steps beyond this cannot make an arc any closer to its tolerance.
constexpr double kMaxArcSteps = 1000000.0;
// Released sample memory handed back to the system in steps of this size.
constexpr size_t kTrimBytes = size_t(128) << 20;

// The sample groups are many small blocks: freed, they stay with the
// allocator unless it is asked to give whole free pages back.
void returnFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

// One line of at most limit - 1 bytes at the end of the text; false when it
// would be cut or the buffer is full.
bool appendLine(char *buffer, size_t capacity, size_t &length, const char *format, ...)
    __attribute__((format(printf, 4, 5)));

// The text is formatted into a local line first and copied only when it fits whole, so a refused
// line leaves buffer and length untouched. No terminator is copied: length alone bounds the text.
bool appendLine(char *buffer, size_t capacity, size_t &length, const char *format, ...)
{
    char line[IfovPlanFrame::kProgramLineLimit];
    va_list args;
    va_start(args, format);
    const int n = vformatCTo(line, sizeof line, format, args);
    va_end(args);
    if (n < 0 || size_t(n) >= sizeof line || length + size_t(n) > capacity)
        return false;
    std::memcpy(buffer + length, line, size_t(n));
    length += size_t(n);
    return true;
}

} // namespace

int IfovPlanFrame::Prepare(FlyScan2D &fly, CDrillStore &store, CErrInfoStack &errors)
{
    // Only a program this run downloads may run: a failed planning must not
    // leave the card's older one to be started.
    fly.bProgramPlatform = false;
    const int period = fly.QueryServoPeriod();
    if (fly.para.FlyScanPara.nWorkMode == 0)
        return PrepareMovingAverage(fly, store, errors, period);
    return PreparePaths(fly, store, errors, period);
}

int IfovPlanFrame::PrepareMovingAverage(FlyScan2D &fly, CDrillStore &store, CErrInfoStack &errors,
                                        int servoPeriodUs)
{
    const TFlyScanPara &scan = fly.para.FlyScanPara;
    std::vector<const CDrill *> drills;
    drills.reserve(store.vecOrder.size());
    // Drills are taken in processing order; an index outside the store is dropped instead of
    // failing the run.
    for (int32_t index : store.vecOrder) {
        if (index >= 0 && size_t(index) < store.vecEntries.size())
            drills.push_back(store.vecEntries[size_t(index)].pDrill.get());
    }
    fly.vecPlanPoints.clear();
    fly.vecDotMarks.clear();
    // Path length covered in one servo period: 500 microseconds at a speed of 200 give 0.1.
    const double step = servoPeriodUs * scan.fFlyProcDesVel / 1000000.0;
    // Testing for not greater than zero refuses a NaN as well as zero and negative steps; infinity
    // needs the second test.
    if (!(step > 0) || !std::isfinite(step)) {
        errors.PushErr(kPlace, kBadSpeed);
        return 0;
    }
    MovingAveragePlanner planner(servoPeriodUs, step, scan, fly.para.LayersPara.Layers[0]);
    if (!planner.SampleDrills(drills)) {
        errors.PushErr(kPlace, kTooManySamples);
        return 0;
    }
    // Ramps are added to the already smoothed platform. They lengthen the plan, which is why the
    // sample limit can be hit a second time after sampling has passed.
    planner.SmoothPlatform();
    if (!planner.AddRamps()) {
        errors.PushErr(kPlace, kTooManySamples);
        return 0;
    }
    planner.ToPlanPoints(fly.vecPlanPoints);
    MovingAveragePlanner::CheckGalvoRange(fly.vecPlanPoints, scan.fScannerSizeX);
    FillPreview(fly.vecPlanPoints, store.splitPlan.positions);
    return 1;
}

TIfovPlanPara IfovPlanFrame::MakePlanPara(const TFlyScanPara &scan, int servoPeriodUs)
{
    TIfovPlanPara p;
    const int32_t mode = scan.nWorkMode;
    p.fTimeStep = servoPeriodUs * 1e-6;
    // The smaller side decides, so the half range holds on both axes: a field of 60 by 50 gives
    // 25.
    p.fHalfScanner = 0.5 * std::min(scan.fScannerSizeX, scan.fScannerSizeY);
    p.fHalfBlock = 0.5 * std::min(scan.fBlockSizeX, scan.fBlockSizeY);
    p.fProcVel = scan.fFlyProcDesVel;
    p.fFillSpacing = scan.fFillDist;
    p.fCompValue = scan.fCompensate;
    p.bFill = mode == 4 || mode == 5 || mode == 6;
    p.bRingFill = mode == 5;
    p.bCrossFill = mode == 6;
    // A fill length exists only in mode 7, where it is raised to at least 0.1 so that it cannot be
    // zero or negative.
    p.fFillLength = mode == 7 ? std::max(scan.fFillLength, 0.1) : 0.0;
    p.fPlatVel = scan.fFlyJumpDesVel;
    p.bKeepOrder = scan.bKeepOrder != 0;
    p.bSpiral = scan.bSpiral != 0;
    p.bOutline = scan.bOutline != 0;
    // Modes 9 and 10 replace the configured path type by fixed codes, so the parameter has no
    // effect there.
    p.nPathType = mode == 9 ? 0xffff : mode == 10 ? 0xfffe : scan.nPathType;
    p.fSpareTol = 0.0;
    // Mode 8 overrides the configured keep-order flag. Its dots are therefore matched to drills
    // through plan.vecOrder in ConvertGroups and not by their place in the store.
    if (mode == 8) {
        p.bFill = false;
        p.bKeepOrder = false;
    }
    return p;
}

void IfovPlanFrame::DiscretizeArc(const double centre[2], double r, double a, double e, double tol, ScanPath &out)
{
    // A tiny radius puts 1 - tol / r below -1: the half turn is the widest step.
    const double h = std::acos(std::clamp(1.0 - tol / r, -1.0, 1.0));
    // A chord spanning 2 * h would deviate by exactly tol, so steps of about h / 2 stay well
    // inside it. With r 1, tol 0.001 and a quarter turn, h is about 0.0447 and steps about 70.2,
    // so n is 70 and 71 points are added.
    const double steps = std::fabs(2.0 * (e - a) / h);
    // The minimum also serves a zero sweep and a NaN quotient, which fail the comparison below.
    // The limit is applied while the value is still a double, because a radius so large that h
    // rounds to 0 gives infinity, which must not reach the int conversion.
    int n = 3;
    if (steps > 3.0)
        n = steps < kMaxArcSteps ? int(steps) : int(kMaxArcSteps);
    out.reserve(out.size() + size_t(n) + 1);
    for (int k = 0; k < n; ++k) {
        const double angle = a + k * (e - a) / n;
        out.push_back({centre[0] + r * std::cos(angle), centre[1] + r * std::sin(angle)});
    }
    // The end is computed from e directly, so no rounding of the angle fraction shifts the point
    // where the next segment takes over.
    out.push_back({centre[0] + r * std::cos(e), centre[1] + r * std::sin(e)});
}

// Walks the vertices with the previous one as the start of each segment. A sampled arc begins on
// that previous vertex, which is normally in the path already, so neighbouring points may
// coincide.
ScanPath IfovPlanFrame::DrillToPolyline(const CDrill &drill)
{
    ScanPath path;
    double previous[2] = {0.0, 0.0};
    for (const auto &vertex : drill.vertices) {
        const TDrillVertex &v = *vertex;
        const double point[2] = {v.x, v.y};
        if (v.arc.nKind == 0) {
            path.push_back({v.x, v.y});
        } else {
            const TSegmentShape shape = MakeSegmentShape(previous, point, v.arc);
            const CCircArc *arc = shape.GetCircArc();
            const double r = arc ? arc->GetRadius() : 0.0;
            if (!arc || !arc->IsValid() || !(r > 0) || !std::isfinite(r)) {
                // Nothing to go round: the arc comes down to its end point.
                path.push_back({v.x, v.y});
            } else {
                const double *c = arc->GetCenter();
                const double a = VectorAngle(previous[0] - c[0], previous[1] - c[1]);
                const double s = arc->GetSweep();
                // Kind 1 takes the sweep off the start angle and the other arc kinds add it: from
                // an angle of 2 with a sweep of 0.5 the arc ends at 1.5 or at 2.5.
                const double e = v.arc.nKind == 1 ? a - s : a + s;
                DiscretizeArc(c, r, a, e, 0.001, path);
            }
        }
        // Straight vertices advance the start point too, since a following arc gets its shape from
        // it.
        previous[0] = v.x;
        previous[1] = v.y;
    }
    return path;
}

// The target is platform plus galvo position: a platform at 100 with the galvo at -3 marks at 97.
// Raw and working fields start out equal, and the laser command and delay are left for
// ConvertGroups to set.
TPlanPoint IfovPlanFrame::FromSample(const TPlanSample &s)
{
    TPlanPoint p;
    p.fPlatX = s.fPlatX;
    p.fPlatY = s.fPlatY;
    p.fGalvoX = s.fGalvoX;
    p.fGalvoY = s.fGalvoY;
    p.fRawX = p.fX = s.fPlatX + s.fGalvoX;
    p.fRawY = p.fY = s.fPlatY + s.fGalvoY;
    p.fRawPlatX = s.fPlatX;
    p.fRawPlatY = s.fPlatY;
    // Arc values are taken only as a full set of four; a shorter list is ignored and anything past
    // the fourth is dropped.
    if (s.arc.size() >= 4)
        p.vecArc = std::array<double, 4>{s.arc[0], s.arc[1], s.arc[2], s.arc[3]};
    return p;
}

// Groups alternate, even numbers being moves and odd ones processing, so the parity of g decides
// between laser on and laser off. Points are appended and never reordered, which lets a command be
// set on the point added last. On a false return, points and dots hold what was converted so far.
bool IfovPlanFrame::ConvertGroups(int32_t workMode, const std::vector<std::vector<TPlanSample>> &groups,
                                  const TLayerPara &layer, const std::vector<int32_t> &order,
                                  const CDrillStore &store, std::vector<TPlanPoint> &points,
                                  std::vector<TDotMark> &dots, const std::function<void(size_t group)> &converted)
{
    const auto done = [&](size_t g) {
        if (converted)
            converted(g);
    };
    const int32_t on = layer.nLaserOnDelay;
    const int32_t off = layer.nLaserOffDelay;
    if (workMode == 10) {
        for (size_t g = 0; g < groups.size(); ++g) {
            // The switch belongs to the last point before the group: entering group 1 stamps
            // command 1 with on + 10, entering group 2 stamps command 2 with off. An empty group
            // adds no point, so the next switch overwrites the command on the same point.
            if (g > 0 && !points.empty()) {
                TPlanPoint &last = points.back();
                last.nLaserCmd = (g % 2) ? 1 : 2;
                last.nDelayUs = (g % 2) ? on + 10 : off;
            }
            for (const TPlanSample &s : groups[g])
                points.push_back(FromSample(s));
            done(g);
        }
        return true;
    }
    if (workMode == 9) {
        // One point every ten samples, the count running on across groups.
        int64_t phase = 0;
        // phase is the index of the first sample to keep in the current group, so the spacing of
        // ten is not restarted at a group border.
        for (size_t g = 0; g < groups.size(); ++g) {
            if (g > 0 && !points.empty()) {
                TPlanPoint &last = points.back();
                last.nLaserCmd = (g % 2) ? 1 : 2;
                // The delay makes up for the distance between the last kept point and the border.
                // With phase 5 that point lies five samples before the group, which gives on + 5
                // or off + 4.
                last.nDelayUs = int32_t((g % 2) ? on - phase + 10 : off - phase + 9);
            }
            const int64_t n = int64_t(groups[g].size());
            for (int64_t i = phase; i < n; i += 10)
                points.push_back(FromSample(groups[g][size_t(i)]));
            // Carries the rest of the spacing over. With 25 samples and phase 0 the indexes 0, 10
            // and 20 are kept, four samples follow, and the next group starts at 5. The doubled
            // remainder covers a group shorter than phase: 3 samples at phase 5 keep nothing and
            // leave phase 2.
            phase = 9 - (((n - phase - 1) % 10) + 10) % 10;
            done(g);
        }
        return true;
    }
    for (size_t g = 0; g < groups.size(); ++g) {
        const bool processing = g % 2 == 1;
        for (size_t i = 0; i < groups[g].size(); ++i) {
            points.push_back(FromSample(groups[g][i]));
            TPlanPoint &p = points.back();
            // The off command goes on the first sample of a move, the on command on the second
            // sample of a processing group. A processing group with a single sample therefore gets
            // no on command and, in mode 8, no dot mark.
            if (!processing && i == 0) {
                p.nLaserCmd = 2;
                p.nDelayUs = off;
            } else if (processing && i == 1) {
                p.nLaserCmd = 1;
                p.nDelayUs = on;
                if (workMode == 8) {
                    // The number of dots so far is the place in order, so each processing group
                    // that gets this far uses up one entry.
                    const size_t k = dots.size();
                    if (k >= order.size())
                        return false;
                    const int32_t drill = order[k];
                    if (drill < 0 || size_t(drill) >= store.vecEntries.size() ||
                        !store.vecEntries[size_t(drill)].pDrill)
                        return false;
                    // The mark stores the index of its point in points, so removing or inserting
                    // points ahead of it later would make it refer to another one.
                    dots.push_back({p.fPlatX, p.fPlatY, store.vecEntries[size_t(drill)].pDrill->nDotValue,
                                    int64_t(points.size()) - 1});
                }
            }
        }
        done(g);
    }
    return true;
}

int IfovPlanFrame::PreparePaths(FlyScan2D &fly, CDrillStore &store, CErrInfoStack &errors, int servoPeriodUs)
{
    const TFlyScanPara &scan = fly.para.FlyScanPara;
    const TLayerPara &layer = fly.para.LayersPara.Layers[0];
    const int32_t mode = scan.nWorkMode;
    TIfovPlanPara plan = MakePlanPara(scan, servoPeriodUs);
    std::vector<ScanPath> polylines;
    polylines.reserve(store.vecEntries.size());
    // An entry without a drill still contributes an empty polyline. This keeps polyline indexes
    // equal to store indexes, as the drill lookup for dots requires.
    for (const TDrillEntry &entry : store.vecEntries) {
        if (entry.pDrill)
            polylines.push_back(DrillToPolyline(*entry.pDrill));
        else
            polylines.emplace_back();
    }
    // Dwell times run parallel to the store entries for the same reason, with 0.5 filling the
    // place of an entry without a drill.
    if (mode == 8) {
        for (const TDrillEntry &entry : store.vecEntries)
            plan.vecDotTimes.push_back(entry.pDrill ? entry.pDrill->fDwellTime : 0.5);
    }
    fly.vecPlanPoints.clear();
    fly.vecDotMarks.clear();
    // An unusable frequency would write infinite pulse times into the program.
    if ((mode == 9 || mode == 10) && !(layer.nFreq > 0)) {
        errors.PushErr(kPlace, FlyRunTexts::kBadFrequency);
        return 0;
    }

    std::vector<std::vector<TPlanSample>> groups;
    // With no planner set, groups stays empty and the run ends with the same error as a planning
    // that found nothing.
    if (fly.planIfovPaths)
        groups = fly.planIfovPaths(plan, polylines);
    // Whatever of the polylines the planner left goes before the planned
    // points take their memory.
    std::vector<ScanPath>().swap(polylines);
    if (groups.empty()) {
        errors.PushErr(kPlace, kNoGroups);
        return 0;
    }
    size_t total = 0;
    for (const auto &group : groups)
        total += group.size();
    // Mode 9 keeps one sample in ten, and the group count covers the rounding: 25 samples in 3
    // groups reserve 5 places for the 3 points kept.
    fly.vecPlanPoints.reserve(mode == 9 ? total / 10 + groups.size() : total);
    // Each group is released once converted, so the samples and the planned
    // points are not held in full at once.
    size_t released = 0;
    // Sizes are added up before the swap because the swap drops them. Swapping with a temporary
    // gives the memory up at once, where clear would keep the capacity, and the allocator is asked
    // to trim only after 128 MiB have gathered, not for every group.
    const auto release = [&](size_t g) {
        released += groups[g].capacity() * sizeof(TPlanSample);
        for (const TPlanSample &sample : groups[g])
            released += sample.arc.capacity() * sizeof(double);
        std::vector<TPlanSample>().swap(groups[g]);
        if (released >= kTrimBytes) {
            returnFreedMemory();
            released = 0;
        }
    };
    // ConvertGroups sees groups as const while release empties its members. That works only
    // because the callback comes after the last read of a group and leaves the outer vector at its
    // size.
    if (!ConvertGroups(mode, groups, layer, plan.vecOrder, store, fly.vecPlanPoints, fly.vecDotMarks, release)) {
        errors.PushErr(kPlace, kBadDotIndex);
        return 0;
    }
    groups.clear();
    groups.shrink_to_fit();
    fly.bProgramPlatform = false;
    if ((mode == 9 || mode == 10) && !fly.vecPlanPoints.empty()) {
        // The card's program moves only the galvo: a plan whose platform
        // travels would mark everything beside its place.
        const TPlanPoint &first = fly.vecPlanPoints.front();
        // Positions are compared with the first one and not with their neighbour, so a slow drift
        // counts too: three steps of 0.5e-6 exceed the tolerance although each one alone does not.
        for (const TPlanPoint &p : fly.vecPlanPoints) {
            if (std::fabs(p.fPlatX - first.fPlatX) > kStandingTolerance ||
                std::fabs(p.fPlatY - first.fPlatY) > kStandingTolerance) {
                errors.PushErr(kPlace, kProgramNeedsPlatform);
                fly.vecPlanPoints.clear();
                return 0;
            }
        }
        // The program carries galvo coordinates only, so the place where the platform has to stand
        // is kept separately.
        fly.fProgramPlatX = first.fPlatX;
        fly.fProgramPlatY = first.fPlatY;
    }
    if ((mode == 9 || mode == 10) && !DownloadProgram(fly, errors))
        return 0;
    // Set only once the download has succeeded; on every earlier return the flag stays false.
    fly.bProgramPlatform = mode == 9 || mode == 10;
    FillPreview(fly.vecPlanPoints, store.splitPlan.positions);
    return 1;
}

// Builds the program text line by line. The first failing line clears ok, which stops all further
// writing and turns the result into 0, so a truncated program is never reported as usable.
size_t IfovPlanFrame::WriteProgram(const std::vector<TPlanPoint> &points, size_t count, const TFlyScanPara &scan,
                                   const TLayerPara &layer, char *buffer, size_t capacity, int32_t *lines)
{
    size_t length = 0;
    // Starts at the four header lines that follow the open line. Two points, one of them with a
    // laser command, bring it to 7; the M16D0 and close lines are not counted.
    int32_t c = 4;
    // The frequency must not be zero here. At 50000 the period is 20, and a power of 30 percent
    // splits it into 6 on and 14 off.
    const double period = 1000000.0 / layer.nFreq;
    const double onTime = layer.fPower / 100.0 * period;
    const double firstX = points.empty() ? 0.0 : points[0].fGalvoX;
    const double firstY = points.empty() ? 0.0 : points[0].fGalvoY;
    bool ok = appendLine(buffer, capacity, length, "open prog %d\r\n", kProgramId) &&
              appendLine(buffer, capacity, length, "G06D%.3f\r\n", scan.fFlyProcDesVel) &&
              appendLine(buffer, capacity, length, "M16D1\r\n") &&
              appendLine(buffer, capacity, length, "G01X%.3fY%.3f\r\n", firstX, firstY) &&
              appendLine(buffer, capacity, length, "G12X%.3fY%.3f\r\n", onTime, period - onTime);
    for (size_t i = 0; ok && i < count && i < points.size(); ++i) {
        const TPlanPoint &p = points[i];
        ok = appendLine(buffer, capacity, length, "G00X%.3fY%.3f\r\n", p.fGalvoX, p.fGalvoY);
        ++c;
        if (ok && p.nLaserCmd == 1) {
            ok = appendLine(buffer, capacity, length, "M1D%d\r\n", p.nDelayUs);
            ++c;
        } else if (ok && p.nLaserCmd == 2) {
            ok = appendLine(buffer, capacity, length, "M2D%d\r\n", p.nDelayUs);
            ++c;
        }
    }
    ok = ok && appendLine(buffer, capacity, length, "M16D0\r\n") && appendLine(buffer, capacity, length, "close");
    if (lines)
        *lines = c;
    return ok ? length : 0;
}

int IfovPlanFrame::DownloadProgram(FlyScan2D &fly, CErrInfoStack &errors)
{
    std::vector<TPlanPoint> &points = fly.vecPlanPoints;
    const TFlyScanPara &scan = fly.para.FlyScanPara;
    // Tested here as well because this method can be called on its own and WriteProgram divides by
    // the frequency.
    if (!(fly.para.LayersPara.Layers[0].nFreq > 0)) {
        errors.PushErr(kPlace, FlyRunTexts::kBadFrequency);
        return 0;
    }
    // The card runs one program of at most this many points: the points
    // beyond it would never be marked, so the job is refused before
    // anything is sent.
    if (points.size() > kMaxProgramPoints) {
        // The count is capped at the largest int before the cast, since the message prints it with
        // %d.
        errors.PushErr(kPlace, formatC(kProgramTooLong, int(std::min<size_t>(points.size(), 2147483647u)),
                                       int(kMaxProgramPoints)).c_str());
        points.clear();
        return 0;
    }
    const size_t count = points.size();
    int32_t lines = 0;
    size_t length = 0;
    HIMCC *card = fly.pMCC;
    {
        // The 100 MiB text buffer lives only in this block, so it is freed before the program
        // buffer commands are sent. Its contents start out uninitialised, and length bounds every
        // read of it.
        std::unique_ptr<char[]> text(new char[kProgramBufferSize]);
        length = WriteProgram(points, count, scan, fly.para.LayersPara.Layers[0], text.get(), kProgramBufferSize,
                              &lines);
        // A transfer that did not arrive must not let the card load the
        // program it held before.
        if (length == 0 || !card || !card->DownloadData(text.get(), int(length))) {
            // A text that did not fit, an absent card and a failed transfer all end here; the
            // first is told apart by its length of 0.
            errors.PushErr(kPlace, length == 0 ? kDefineLost : kProgramDataLost);
            return 0;
        }
        if (scan.bWriteDebugData) {
            MessageBox(formatC("开始写调试数据！规划数据点数：%d，实际CNC条数：%d", int(points.size()), int(count))
                           .c_str(),
                       "提示", ICON_INFORMATION);
            // The debug copy is optional: when the file cannot be opened, the download simply goes
            // on.
            const std::string path = GetModulePath("prog 3721.cfg");
            if (FILE *file = std::fopen(path.c_str(), "wb")) {
                std::fwrite(text.get(), 1, length, file);
                std::fclose(file);
            }
        }
    }
    points.erase(points.begin(), points.begin() + std::ptrdiff_t(count));

    char reply[256] = {};
    // The count from WriteProgram plus one equals the number of lines between open and close. The
    // buffer is defined with this size before the program is loaded into it.
    if (!card || !card->GetResponse(reply, int(sizeof reply), formatC("plb def 3,%d", lines + 1))) {
        errors.PushErr(kPlace, kDefineLost);
        return 0;
    }
    // A reply that arrived can still be a refusal, so its text is searched for an error mark;
    // strstr needs the terminator forced in here.
    reply[sizeof reply - 1] = 0;
    if (std::strstr(reply, "[ERR]")) {
        errors.PushErr(kPlace, CutText(std::string("PLB定义失败：") + reply).c_str());
        return 0;
    }
    // Wiped so that nothing left from the first reply can be read as part of the second.
    std::memset(reply, 0, sizeof reply);
    if (!card->GetResponse(reply, int(sizeof reply), formatC("plb load 3,%d", kProgramId))) {
        errors.PushErr(kPlace, kLoadLost);
        return 0;
    }
    reply[sizeof reply - 1] = 0;
    if (std::strstr(reply, "[ERR]")) {
        errors.PushErr(kPlace, CutText(std::string("PLB LOAD失败：") + reply).c_str());
        return 0;
    }
    return 1;
}

void IfovPlanFrame::FillPreview(const std::vector<TPlanPoint> &points, std::vector<TSplitPoint> &positions)
{
    positions.clear();
    // Integer division keeps the preview below twice kPreviewPoints: 19999 points give step 1 and
    // are all kept, 25000 give step 2 and 12500 positions.
    const size_t step = std::max<size_t>(1, points.size() / kPreviewPoints);
    positions.reserve(points.size() / step + 1);
    for (size_t i = 0; i < points.size(); i += step)
        positions.push_back({float(points[i].fPlatX), float(points[i].fPlatY)});
}

} // namespace NS_ORV_OFS2
