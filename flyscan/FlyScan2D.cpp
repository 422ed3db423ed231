/*
 * Plans and runs laser work in which a platform and a galvo scanner move together. SetInitPara
 * comes first, since planning and running read the parameters and the card it stores; Prepare then
 * builds the plan of the chosen work mode, and Fly streams that plan and waits for the card to
 * finish. In the split and path-fill modes the platform program goes to the motor buffer and the
 * galvo program to the scanner, with trigger lines keeping the two in step. The emission methods
 * serve twice: given an estimate pointer they only add up seconds, without one they send lines,
 * and both ways work from the shared last position fLastX, fLastY. A stop request arrives through
 * atomic flags in the thread object, which the run loops poll.
 */
#include "flyscan/FlyScan2D.h"

#include "common/CLocaleFormat.h"
#include "flyscan/CArc.h"
#include "flyscan/CErrInfoStack.h"
#include "flyscan/CFlyThread.h"
#include "flyscan/CSplitCurve.h"
#include "flyscan/CTraceLog.h"
#include "flyscan/CutText.h"
#include "flyscan/DrillFile.h"
#include "flyscan/FlyRunTexts.h"
#include "flyscan/GetModulePath.h"
#include "flyscan/HIMCC.h"
#include "flyscan/ICadDraw.h"
#include "flyscan/ICoordTrans.h"
#include "flyscan/IFOV3Profiler.h"
#include "flyscan/IFOV3Runner.h"
#include "flyscan/IfovPlanCore.h"
#include "flyscan/IfovPlanFrame.h"
#include "flyscan/IfovRunLoop.h"
#include "flyscan/MessageBox.h"
#include "flyscan/PathWalker.h"
#include "flyscan/TOrvScanPara.h"
#include "flyscan/TickCount.h"
#include "flyscan/ToSingle.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace NS_ORV_OFS2 {

namespace {

constexpr double kTwoPi = 6.283185307179586;
// More grid lines than this would not be a grid anyone can look at, and a
// tiny stored block size would draw for ever.
constexpr double kMaxGridLines = 10000;
// Microseconds; stands in whenever QueryServoPeriod gets no usable answer, so a caller can
// multiply by the period without checking it.
constexpr int kFallbackServoPeriodUs = 100;
// Upper limit of a believable reply, 100 ms; QueryServoPeriod takes a longer period for a bad
// answer.
constexpr long kMaxServoPeriodUs = 100000;

// Printed values pass through single precision, as the card's tables do.
double single(double v)
{
    // From 16384 upward neighbouring floats are about 0.002 apart, so there the third printed
    // decimal is that of the float and may differ from the double's.
    return double(ToSingle(v));
}

bool usableSpeed(double v)
{
    // The finite test is needed for infinity, which would pass the comparison with 0 and turn
    // every move time into 0.
    return std::isfinite(v) && v > 0;
}

// Zero or broken speeds would give infinite times and "G06D0.000", which
// stalls the card.
bool usableLayer(const TLayerPara &layer)
{
    // Both speeds are tested even by steps that use one of them, so a half-valid layer is refused
    // at its first step and not in the middle of a contour.
    return usableSpeed(layer.fJumpSpeed) && usableSpeed(layer.fMarkSpeed);
}

std::string fixedText(const char *text, size_t size)
{
    // strnlen stops at the array's size, so a name that fills its field to the last byte without a
    // terminating zero is still read within bounds.
    return std::string(text, strnlen(text, size));
}

// Length of the arc from start to end about the centre, or the straight
// distance when the three points make no arc.
double arcLength(const double start[2], const double end[2], int32_t kind, double cx, double cy)
{
    const CArc arc(start, end, TArcInfo{kind, cx, cy});
    // Radius times sweep in radians: a quarter circle of radius 10 gives 10 * 1.5708 = 15.708,
    // where the chord would be 14.142.
    if (arc.IsValid())
        return arc.GetRadius() * arc.GetSweep();
    return std::hypot(end[0] - start[0], end[1] - start[1]);
}

} // namespace

// The scanner object exists from here on, so pScanner can be used at once, but it has no card
// until SetInitPara stores pMCC and ConfigScanner hands it over.
FlyScan2D::FlyScan2D() : pScanner(new MCC_ORV_SCANSDG)
{
    planIfovPaths = PlanIfovJob;
}

FlyScan2D::~FlyScan2D() = default;

// --- set-up ------------------------------------------------------------------

void FlyScan2D::SetInitPara(const TFlyPara &initPara)
{
    // The order matters: ConfigScanner reads para and pMCC, so both are stored before it runs. Its
    // result is dropped here because Fly configures the scanner again and does check it.
    para = initPara;
    pMCC = para.pMCC;
    ConfigScanner();
    drillStore.SetInitPara(para.FlyScanPara);
}

// Builds the scanner's parameters afresh from para.DevicePara on each call and returns whether the
// scanner accepted them. It runs at set-up and again at the start of every Fly, so a run uses the
// device parameters as they stand then.
bool FlyScan2D::ConfigScanner()
{
    const TDevicePara &device = para.DevicePara;
    TOrvScanPara scan;
    scan.pMCC = pMCC;
    scan.nPackLines = 1;
    scan.nLaserCtrlMode = 2;
    // Both heads take head 1's matrix and offset.
    scan.fLinearTransM11 = scan.f2LinearTransM11 = device.fLinearTransM11;
    scan.fLinearTransM12 = scan.f2LinearTransM12 = device.fLinearTransM12;
    scan.fLinearTransM21 = scan.f2LinearTransM21 = device.fLinearTransM21;
    scan.fLinearTransM22 = scan.f2LinearTransM22 = device.fLinearTransM22;
    scan.fLinearTransXO = scan.f2LinearTransXO = device.fLinearTransXO;
    scan.fLinearTransYO = scan.f2LinearTransYO = device.fLinearTransYO;
    scan.nCaliFactor = device.nCaliFactor;
    // The file names sit in fixed-size arrays, hence fixedText with the array's own size instead
    // of a plain string conversion.
    scan.szCorFile = fixedText(device.szCorFile, sizeof device.szCorFile);
    scan.szCorFile2 = fixedText(device.szCorFile2, sizeof device.szCorFile2);
    return pScanner->SetScanPara(scan);
}

// Prepare and Fly both write to the same two file names. A failed save only shows a warning;
// planning or running goes on, since nothing later reads these files here.
void FlyScan2D::writeDebugData()
{
    const std::string ini = GetModulePath("OFS2D_CUR.ini");
    if (!para.SaveToIni(ini.c_str()))
        MessageBox("记录调试数据：保存二维飞行参数文件失败！", "2Dfly", ICON_WARNING);
    const std::string drills = GetModulePath("OFS2D_CUR.stc");
    if (!WriteDrillFile(drillStore, drills.c_str()))
        MessageBox("记录调试数据：保存二维飞行数据文件失败！", "2Dfly", ICON_WARNING);
}

// --- planning and running ----------------------------------------------------

int FlyScan2D::Prepare(CErrInfoStack &errors)
{
    // Returns 1 when a plan was made and 0 when it was not. The debug files are written before the
    // ordering below, so they hold the drills as they came in.
    const TFlyScanPara &scan = para.FlyScanPara;
    if (scan.bWriteDebugData)
        writeDebugData();
    // The ratio belongs to this ordering run only.
    const double ratio = double(ToSingle(scan.fXYRatio));
    const int32_t mode = scan.nWorkMode;
    // Modes 0, 1, 2 and 11 get their drill order here, before their planner walks vecOrder. Modes
    // 3 to 10 reach their planner without this ordering step.
    if (mode <= 2 || mode == 11)
        drillStore.OrderDrills(scan.fFlyStartPosX, scan.fFlyStartPosY, ratio);

    // Each work mode's planner joins this switch with the planner itself; a
    // mode without one is refused.
    switch (mode) {
    case 0:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
        return PrepareIFOVFly(drillStore, errors);
    // EstimateDrillTimes walks the order made above and leaves the running times in the store
    // before PlanSplit is called, so the two calls must keep this sequence.
    case 1:
        // The split planning reports only its result.
        EstimateDrillTimes(drillStore);
        return drillStore.PlanSplit() ? 1 : 0;
    case 2:
        return PreparePathFillFly(drillStore, errors);
    case 11:
        return PrepareIFOV3Fly(drillStore, errors);
    default:
        MessageBox("规划错误：无效的二维飞行加工模式", "FlyScan2D", ICON_WARNING);
        return 0;
    }
}

int FlyScan2D::PrepareIFOVFly(CDrillStore &store, CErrInfoStack &errors)
{
    return IfovPlanFrame::Prepare(*this, store, errors);
}

int FlyScan2D::FlyByIFOVSP(CErrInfoStack &errors)
{
    return IfovRunLoop::Run(*this, errors);
}

// Returns 1 for a completed run and 0 otherwise. The scanner is configured before the run state is
// touched, so a configuration failure leaves the state as the previous run left it.
int FlyScan2D::Fly(CErrInfoStack &errors)
{
    if (para.FlyScanPara.bWriteDebugData)
        writeDebugData();
    if (!ConfigScanner()) {
        errors.PushErr("FlyScan2D::Fly", "初始化振镜对象失败！");
        return 0;
    }
    // The state block is optional; without it the run is the same but reports no progress.
    TFlyState *state = para.pFlyState;
    if (state) {
        state->dwStartTick = TickCount();
        state->bRunning = 1;
        state->nRunningReserved = 0;
        state->nRunCountA = 0;
        state->nRunCountB = 0;
        state->nRunCountC = 0;
        state->bFlyStarted = 1;
    }

    int result = 0;
    // Each work mode's run loop joins this switch with the loop itself; a
    // mode without one is refused.
    switch (para.FlyScanPara.nWorkMode) {
    case 1:
        result = FlyBySplit(errors);
        break;
    case 0:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
        // The plan points must hold their final galvo offsets before streaming begins. The
        // transform starts from the raw coordinates each time, so a second Fly on the same plan
        // does not apply it twice.
        TransformPlanPoints();
        result = FlyByIFOVSP(errors);
        break;
    case 2:
        result = FlyByPathFill(errors);
        break;
    case 11:
        result = FlyByIFOV3(errors);
        break;
    default:
        MessageBox("加工错误：无效的二维飞行加工模式！", "2Dfly", ICON_WARNING);
        result = 0;
        break;
    }

    if (state) {
        // The counters are set to their totals whatever the outcome, so a reader of the state
        // cannot tell a failed run from them; the return value does that.
        state->nDoneA = state->nTotalA;
        state->nDoneB = state->nTotalB;
        state->nDoneC = state->nTotalC;
        state->bRunning = 0;
        state->dwEndTick = TickCount();
    }
    return result;
}

// Only sets flags, so it returns at once and the running loop ends itself at its next check. A
// normal stop leaves ForcedStop false: FlyByPathFill, for one, then finishes the current path and
// stops before the next.
void FlyScan2D::Stop(EStopWay way)
{
    ::CFlyThread *thread = para.pThread;
    if (!thread)
        return;
    // The force flag first, so that a loop seeing the request also sees how.
    thread->stopNow.store(way == STOP_FORCE ? 1 : 0);
    thread->stopRequest.store(1);
}

// Needs both flags, since a normal stop sets stopRequest alone. A run started without a thread
// object is never seen as stopped.
bool FlyScan2D::ForcedStop() const
{
    const ::CFlyThread *thread = para.pThread;
    return thread && thread->stopRequest.load() != 0 && thread->stopNow.load() != 0;
}

// Reads the card's zero into zx and zy and sends it with the follow time; a zero of 1.5, -2 goes
// out as "FG Z1.5000,-2.0000". On a refused command the error is already pushed, and the caller
// still has to close the buffers it opened.
bool FlyScan2D::SendFollowSetup(HIMCC *card, double &zx, double &zy, CErrInfoStack &errors, const char *place) const
{
    // Set first so that both outputs have a value whatever GetZero writes.
    zx = 0.0;
    zy = 0.0;
    card->GetZero(&zx, &zy);
    // Without them the galvo follows the wrong zero or time: every mark lands
    // beside its place.
    for (const std::string &command :
         {formatC("FG Z%.4f,%.4f", zx, zy), formatC("FG T%d", para.FlyScanPara.nGalvoFollowTimeUs)}) {
        if (!card->SendCommand(command)) {
            errors.PushErr(place, CutText(std::string(FlyRunTexts::kCommandLost) + "：" + command).c_str());
            return false;
        }
    }
    return true;
}

void FlyScan2D::SleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Polls the scanner until its buffer has drained and returns 1, or pushes an error and returns 0.
// Each poll hands overflow to the scanner again, so after success it holds what the polls left
// there, and the caller passes it to PushOverflow.
int FlyScan2D::WaitGalvoBuffer(CErrInfoStack &errors, const char *place, int32_t &overflow)
{
    // The card would wait for the lines of a lost packet for ever.
    if (PushStreamFault(errors, place))
        return 0;
    // An unreadable "PR" reply counts as busy; a card that never answers
    // again must not hold the run until the operator stops it.
    using Clock = std::chrono::steady_clock;
    // Counts consecutive failures only: one readable reply sets it back to 0, so scattered bad
    // replies in a long run do not add up to an abort.
    int unreadable = 0;
    bool lost = false;
    Clock::time_point lostSince;
    bool busy = true;
    do {
        int32_t level = 0;
        int32_t restart = 0;
        // Taken before the query, so that the time a lost query itself spends waiting counts
        // towards kLostStateMs.
        const Clock::time_point polled = Clock::now();
        busy = pScanner->QueryBuffer(&level, &overflow, &restart);
        // Tested before the failure limits, so that an operator's stop is reported as a stop even
        // if the same poll would have reached a limit.
        if (ForcedStop()) {
            errors.PushErr(place, "等待振镜缓冲区执行完成过程中用户强制退出！");
            return 0;
        }
        unreadable = pScanner->LastQueryFailed() ? unreadable + 1 : 0;
        // A lost state is limited by time and an unreadable reply by count. lostSince is set only
        // at the first lost poll; renewing it on later ones would keep the limit from ever being
        // reached.
        if (!pScanner->LastQueryLost())
            lost = false;
        else if (!lost) {
            lost = true;
            lostSince = polled;
        }
        if (unreadable >= kMaxUnreadableReplies ||
            (lost && Clock::now() - lostSince >= std::chrono::milliseconds(kLostStateMs))) {
            errors.PushErr(place, "振镜缓冲区状态查询失败！");
            return 0;
        }
        SleepMs(kWaitPollMs);
    } while (busy);
    return 1;
}

// Returns true when the stream is broken, with the reason already pushed, so callers just end
// their run. Each call on a broken stream pushes the error again, which is why they return at the
// first true.
bool FlyScan2D::PushStreamFault(CErrInfoStack &errors, const char *place)
{
    if (!pScanner || !pScanner->StreamBroken())
        return false;
    using Fault = MCC_ORV_SCANSDG::PacketFault;
    const MCC_ORV_SCANSDG::StreamFault &fault = pScanner->LastStreamFault();
    std::string why;
    switch (fault.kind) {
    case Fault::Refused:
        why = "被板卡拒收" + fault.reply;
        break;
    case Fault::NoAnswer:
        why = "没有得到板卡应答";
        break;
    case Fault::Full:
        why = "等待板卡缓冲区超时" + fault.reply;
        break;
    case Fault::BadReply:
        why = "得到无效应答[" + fault.reply + "]";
        break;
    case Fault::NotTaken:
    case Fault::None:
        why = "未被板卡接收";
        break;
    }
    // The reason follows the packet number directly: a refusal of packet 7 reads as the lost-data
    // text, then 第7包, then 被板卡拒收 and the card's reply. CutText bounds the whole, since the reply's
    // length is the card's choice.
    const std::string text = formatC("%s：第%d包", FlyRunTexts::kGalvoDataLost, int(fault.packet)) + why;
    errors.PushErr(place, CutText(text).c_str());
    return true;
}

// Sends one line to the motor buffer. A missing card counts as a line not taken, and the error
// names the line, so a caller only has to leave when this returns false.
bool FlyScan2D::MotorLine(CErrInfoStack &errors, const char *place, const std::string &line)
{
    if (pMCC && pMCC->SendLine(line))
        return true;
    errors.PushErr(place, CutText(std::string(FlyRunTexts::kMotorDataLost) + "：" + line).c_str());
    return false;
}

// Sends the commands in list order and stops at the first one refused, so a later command never
// reaches the card without those before it.
bool FlyScan2D::CardCommands(CErrInfoStack &errors, const char *place, std::initializer_list<std::string> commands)
{
    for (const std::string &command : commands) {
        if (!pMCC || !pMCC->SendCommand(command)) {
            errors.PushErr(place, CutText(std::string(FlyRunTexts::kCommandLost) + "：" + command).c_str());
            return false;
        }
    }
    return true;
}

// True means that an overflow was found and pushed, the reverse of a run result; hence the
// callers' "? 0 : 1".
bool FlyScan2D::PushOverflow(CErrInfoStack &errors, const char *place, int32_t overflow)
{
    if (overflow == 0)
        return false;
    char text[128];
    std::snprintf(text, sizeof text, "振镜飞行溢出！溢出标志：[%d]", overflow);
    errors.PushErr(place, text);
    return true;
}

// Scales a power of 100 to level 255 and rounds up: 50 gives 127.5 and so 128. A value that is not
// finite, or too large for the conversion to int, becomes 0.
int FlyScan2D::AnalogPowerLevel(double power)
{
    const double level = std::ceil(power * 2.55);
    return std::isfinite(level) && std::fabs(level) < 1e9 ? int(level) : 0;
}

// Stores the text for index 1 or 2; a null pointer clears it. Any other index changes nothing, the
// send flag included. The flag is shared by both texts, so the last call decides for both.
void FlyScan2D::TransCsol(const char *text, int index, bool send)
{
    std::string *target = index == 1 ? &strCsol1 : index == 2 ? &strCsol2 : nullptr;
    if (!target)
        return;
    *target = text ? text : "";
    bSendCsol = send;
}

// Always returns a period between 1 and 100000 us. Each failure gives the fallback instead of an
// error code, because the callers scale times by the result.
int FlyScan2D::QueryServoPeriod()
{
    if (!pMCC) {
        MessageBox("MCC未初始化!", "2Dfly", ICON_WARNING);
        return kFallbackServoPeriodUs;
    }
    char reply[50] = {};
    if (!pMCC->GetResponse(reply, sizeof reply, "I10")) {
        MessageBox("GetResponse调用失败!", "2Dfly", ICON_WARNING);
        return kFallbackServoPeriodUs;
    }
    // Ends the text inside the buffer even if the reply filled it, since strtol below reads up to
    // a non-digit.
    reply[sizeof reply - 1] = 0;
    // The card answers "250.0000": the integer part is the period. Anything
    // else would give the planners a step of 0 or worse.
    char *end = nullptr;
    // strtol reports an overflow only through errno and never clears it, so an old error would
    // reject a good reply. A reply of "0.5" parses as 0 and falls below the lower limit, which
    // leads to the fallback.
    errno = 0;
    const long period = std::strtol(reply, &end, 10);
    if (end == reply || errno == ERANGE || period < 1 || period > kMaxServoPeriodUs) {
        CTraceLog::Instance().Log(CTraceLog::Warning, "Invalid servo period reply, using 100 us");
        return kFallbackServoPeriodUs;
    }
    return int(period);
}

// Turns the plan points into alternating travel and marking stretches, each with its start
// position and its duration. With a period of 250 us, laser on at point 4 and off at point 10, the
// travel lasts 4 samples or 1 ms and the marking 6 samples or 1.5 ms. Samples after the last
// laser-off belong to no entry.
std::vector<COrvFlyScan2D::SegmentInfo> FlyScan2D::getAllSegmentInfo()
{
    std::vector<COrvFlyScan2D::SegmentInfo> result;
    const double period = QueryServoPeriod() * 1e-6;
    // Decides which command is looked for next. A repeated laser-on while marking, or a laser-off
    // while travelling, is ignored and its sample simply counted.
    bool between = true;
    int64_t samples = 0;
    double px = 0.0;
    double py = 0.0;
    for (const TPlanPoint &point : vecPlanPoints) {
        if (between && point.nLaserCmd == 1) {
            result.push_back({true, px, py, double(samples) * period});
            px = point.fPlatX + point.fGalvoX;
            py = point.fPlatY + point.fGalvoY;
            samples = 0;
            between = false;
        } else if (!between && point.nLaserCmd == 2) {
            result.push_back({false, px, py, double(samples) * period});
            px = point.fPlatX + point.fGalvoX;
            py = point.fPlatY + point.fGalvoY;
            samples = 0;
            between = true;
        }
        // Counted after the command test, so a point that carries a command belongs to the stretch
        // it opens and not to the one it closes.
        ++samples;
    }
    // The first entry is the jump from (0, 0) to the first stretch.
    if (result.size() >= 2)
        result.erase(result.begin());
    return result;
}

// --- drawing -------------------------------------------------------------------

void FlyScan2D::ShowDrills(ICadDraw *draw)
{
    if (!draw)
        return;
    for (const TDrillEntry &entry : drillStore.vecEntries)
        draw->DrawDrill(entry.pDrill);
}

// Draws what the plan holds, layer by layer: block grid, split windows, platform positions and
// path lengths. A part without data is left out, so it can be called at any stage of planning.
void FlyScan2D::ShowPathPlanResult(ICadDraw *draw)
{
    if (!draw)
        return;
    const CDrillStore &store = drillStore;
    const double blockX = para.FlyScanPara.fBlockSizeX;
    const double blockY = para.FlyScanPara.fBlockSizeY;
    if (!store.vecEntries.empty() && blockX > 0 && blockY > 0) {
        const float minX = store.fCenterMinX;
        const float minY = store.fCenterMinY;
        const double rowsExact = (double(store.fCenterMaxY) - minY) / blockY;
        const double columnsExact = (double(store.fCenterMaxX) - minX) / blockX;
        // Compared as doubles before the conversion to int below, because a tiny block size gives
        // a quotient that no int can hold.
        if (rowsExact <= kMaxGridLines && columnsExact <= kMaxGridLines) {
            // An extent of 25 with blocks of 10 gives 2.5 and so 2 rows. The loop then draws lines
            // at 0, 10, 20 and 30, and top is 3 * 10 above the minimum, so the last, partly used
            // block is closed as well.
            const int rows = int(std::trunc(rowsExact));
            const int columns = int(std::trunc(columnsExact));
            const double top = (rows + 1) * blockY + minY;
            const double right = (columns + 1) * blockX + minX;
            float x = minX;
            for (int k = 0; k <= columns + 1; ++k) {
                const double from[2] = {x, minY};
                const double to[2] = {x, top};
                draw->DrawLine(from, to, 255);
                x = float(x + blockX);
            }
            float y = minY;
            for (int k = 0; k <= rows + 1; ++k) {
                const double from[2] = {minX, y};
                const double to[2] = {right, y};
                draw->DrawLine(from, to, 255);
                y = float(y + blockY);
            }
        }
    }

    const TSplitPlan &plan = store.splitPlan;
    for (const TSplitWindow &window : plan.windows) {
        const double entry[2] = {window.entry.fCenterX, window.entry.fCenterY};
        const double exit[2] = {window.exit.fCenterX, window.exit.fCenterY};
        const double centre[2] = {(double(window.fMinX) + window.fMaxX) / 2, (double(window.fMinY) + window.fMaxY) / 2};
        draw->DrawPoint(entry);
        draw->DrawPoint(exit);
        draw->DrawPoint(centre);
        const std::vector<std::array<double, 2>> box = {{window.fMinX, window.fMinY},
                                                        {window.fMaxX, window.fMinY},
                                                        {window.fMaxX, window.fMaxY},
                                                        {window.fMinX, window.fMaxY}};
        draw->DrawPolyline(box, true, 0xFF00FF);
    }

    if (!plan.positions.empty()) {
        std::vector<std::array<double, 2>> path;
        path.reserve(plan.positions.size());
        for (const TSplitPoint &position : plan.positions) {
            const double point[2] = {position.x, position.y};
            draw->DrawPoint(point);
            path.push_back({point[0], point[1]});
        }
        draw->DrawPolyline(path, false, 0xFFFF);
    }

    double drillLength = 0.0;
    for (size_t i = 1; i < store.vecOrder.size(); ++i) {
        // A negative index becomes a huge size_t here, so the single comparison below filters out
        // both kinds of bad index. Such a pair is left out of the length.
        const size_t a = size_t(store.vecOrder[i - 1]);
        const size_t b = size_t(store.vecOrder[i]);
        if (a >= store.vecEntries.size() || b >= store.vecEntries.size())
            continue;
        const TDrillEntry &p = store.vecEntries[a];
        const TDrillEntry &q = store.vecEntries[b];
        drillLength += std::hypot(double(q.fCenterX) - p.fCenterX, double(q.fCenterY) - p.fCenterY);
    }
    const double platformLength = PlatformPathLength();
    if (drillLength > 1e-6 || platformLength > 1e-6) {
        char text[256];
        const std::string line =
            formatC("DrillPathLen:%.3f mm, PlatformPathLen:%.3f mm", drillLength, platformLength);
        std::snprintf(text, sizeof text, "%s", line.c_str());
        draw->DrawText(text, 0.0, 0.0, 0x5050C8);
    }
}

// Adds up the chords between 10001 evenly spaced parameter values from 0 to the curve's end, so
// the result can fall slightly short of the true length but never exceeds it, apart from rounding.
// Without a curve it is 0.
double FlyScan2D::PlatformPathLength() const
{
    const std::shared_ptr<CSplitCurve> &curve = drillStore.splitPlan.curve;
    if (!curve)
        return 0.0;
    constexpr int kSteps = 10000;
    const double end = curve->MaxParameter();
    double length = 0.0;
    TSplitPoint previous = curve->At(0.0);
    for (int k = 1; k <= kSteps; ++k) {
        const TSplitPoint p = curve->At(end * k / kSteps);
        length += std::hypot(double(p.x) - previous.x, double(p.y) - previous.y);
        previous = p;
    }
    return length;
}

// --- planners ------------------------------------------------------------------

int32_t FlyScan2D::EstimateDrillTimes(CDrillStore &store)
{
    // The estimate runs through the same methods that send lines, and those measure each move from
    // this position, so it needs a defined start.
    fLastX = 0.0;
    fLastY = 0.0;
    // Indexed by drill entry, not by position in the order, and sized anew so that no time of an
    // earlier plan survives.
    store.vecTimes.assign(store.vecEntries.size(), 0.0f);
    double sum = 0.0;
    for (size_t i = 1; i < store.vecOrder.size(); ++i) {
        const size_t index = size_t(store.vecOrder[i]);
        CDrill *drill = store.vecEntries[index].pDrill.get();
        double t = 0.0;
        if (drill && !drill->vertices.empty()) {
            const TLayerPara &layer = LayerOf(*drill);
            if (drill->bUseProgram)
                FlyProgramDrill(*drill, layer, &t);
            else
                FlyPolylineDrill(*drill, layer, &t);
        }
        // vecTimes holds running totals: two drills of 0.2 s and 0.3 s in a row store 0.2 and 0.5.
        // A null or empty drill adds nothing but still gets the total so far. The sum stays in
        // double, so the rounding to float does not build up.
        sum += t;
        store.vecTimes[index] = ToSingle(sum);
    }
    return int32_t(store.vecOrder.size());
}

// Builds two parallel lists, the paths in drill order and the fill points of each; FlyByPathFill
// pairs them by index. When a path fails, the lists of the later paths stay empty.
int FlyScan2D::PreparePathFillFly(CDrillStore &store, CErrInfoStack &errors)
{
    TPathFillPlan &plan = pathFillPlan;
    plan.vecPaths.clear();
    plan.vecFillLists.clear();
    for (const int32_t index : store.vecOrder) {
        plan.vecPaths.push_back(store.vecEntries[size_t(index)].pDrill);
        plan.vecFillLists.emplace_back();
    }
    // The counter is a member and not a local because PreparePathFillFlyForOnePath stamps it into
    // each fill point as the path number.
    for (plan.nCurPath = 0; plan.nCurPath < plan.vecPaths.size(); ++plan.nCurPath)
        if (!PreparePathFillFlyForOnePath(plan.vecPaths[plan.nCurPath], plan.vecFillLists[plan.nCurPath], errors))
            return 0;
    // The points of all paths are also joined into the split plan's positions, from which
    // ShowPathPlanResult draws the platform path.
    std::vector<TSplitPoint> &positions = store.splitPlan.positions;
    positions.clear();
    for (const std::vector<TFillPoint> &fills : plan.vecFillLists)
        for (const TFillPoint &point : fills)
            positions.push_back(TSplitPoint{point.x, point.y});
    return 1;
}

// Walks the path in steps of fFillDist and appends one fill point per step. Points are appended
// without clearing, so the caller passes an empty list; nPoint then counts from 0.
int FlyScan2D::PreparePathFillFlyForOnePath(const shared_ptr<CDrill> &path, std::vector<TFillPoint> &fills,
                                            CErrInfoStack &errors)
{
    static const char *const kPlace = "FlyScan2D::PreparePathFillFlyForOnePath";
    // More fill points than this on one path is a spacing no one meant.
    constexpr double kMaxFillPoints = 10000000;
    if (!path || path->vertices.empty()) {
        errors.PushErr(kPlace, "当前路径孔为空！");
        return 0;
    }
    if (path->vertices.size() < 2) {
        errors.PushErr(kPlace, "当前路径孔顶点数不足2个！");
        return 0;
    }
    PathWalker walker(path);
    // A spacing of 0 or less would step on the spot for ever.
    const double spacing = para.FlyScanPara.fFillDist;
    // Written as a negated condition so that a NaN in either value is refused too. The order
    // protects the division, and the minus 1 leaves room for the point at the path's start, which
    // comes on top of the steps.
    if (!(std::isfinite(spacing) && spacing > 0 && walker.fTotalLength / spacing < kMaxFillPoints - 1)) {
        errors.PushErr(kPlace, "填充间距无效！");
        return 0;
    }
    TFillPoint point;
    point.nPath = int32_t(pathFillPlan.nCurPath);
    // An advance of 0 asks for the start of the path, so the first point lies there and not one
    // spacing in. If the walker has none, the list stays empty and the call still succeeds.
    if (!walker.Advance(0.0, point))
        return 1;
    do {
        point.nPoint = int32_t(fills.size());
        fills.push_back(point);
    } while (walker.Advance(spacing, point));
    return 1;
}

// Gathers the paths in drill order and lets the profiler turn them into vecItems. The profiler
// gets the same error stack, and the message here adds which step of the planning failed.
int FlyScan2D::PrepareIFOV3Fly(CDrillStore &store, CErrInfoStack &errors)
{
    ifov3Plan.vecPaths.clear();
    for (const int32_t index : store.vecOrder)
        ifov3Plan.vecPaths.push_back(store.vecEntries[size_t(index)].pDrill);
    if (!IFOV3Profiler::Profile(ifov3Plan.vecPaths, para, ifov3Plan.vecItems, errors)) {
        errors.PushErr("FlyScan2D::PrepareIFOV3Fly", "二维飞行IFOV3模式规划失败！");
        return 0;
    }
    return 1;
}

// --- run loops -----------------------------------------------------------------

namespace {

// Every window's order positions lie within the order and the platform
// positions, and every order entry names a stored drill.
bool splitPlanCoversWindows(const CDrillStore &store)
{
    const TSplitPlan &plan = store.splitPlan;
    // A window's positions index both lists, so the shorter one sets the limit. With 8 drills in
    // the order and 6 positions the limit is 6: a window 3 to 5 passes, a window 3 to 6 does not.
    const size_t count = std::min(store.vecOrder.size(), plan.positions.size());
    // A window whose last position lies before its first is accepted, since the loops over it in
    // FlyBySplit then do not run.
    for (const TSplitWindow &window : plan.windows)
        if (window.nFirst < 0 || (window.nLast >= window.nFirst && size_t(window.nLast) >= count))
            return false;
    for (const int32_t index : store.vecOrder)
        if (index < 0 || size_t(index) >= store.vecEntries.size())
            return false;
    return true;
}

} // namespace

// Queues the platform program for all windows first, then the galvo program, then starts both and
// waits for them to drain. For a window 3 to 5 the platform goes to position 3, announces it,
// moves on to 4 and 5 and ends with "G86N5"; the galvo side opens with "G86N3" and works the
// drills at order positions 3 to 5.
int FlyScan2D::FlyBySplit(CErrInfoStack &errors)
{
    static const char *const kPlace = "FlyScan2D::FlyBySplit";
    HIMCC *card = pMCC;
    MCC_ORV_SCANSDG *scanner = pScanner.get();
    if (!scanner || !card)
        return 0;
    const CDrillStore &store = drillStore;
    const TSplitPlan &plan = store.splitPlan;
    // A plan that does not match the drills (never planned, or planned for
    // others) would index past them.
    if (!splitPlanCoversWindows(store)) {
        errors.PushErr(kPlace, "分块规划数据无效！");
        return 0;
    }
    if (!card->OpenBuffer()) {
        errors.PushErr(kPlace, FlyRunTexts::kMotorBufferFailed);
        return 0;
    }
    const TFlyScanPara &scan = para.FlyScanPara;
    // A platform line the card did not take would leave the two sides out
    // of step: the run ends at once.
    const auto motorLine = [&](const std::string &line) { return MotorLine(errors, kPlace, line); };

    int result = 0;
    // The common way out once the motor buffer is open. It captures result by reference, so the
    // value is whatever has been set by then: 0 until both buffers have drained without overflow.
    const auto finish = [&] {
        card->SendCommand("endgat");
        scanner->EndBuffer();
        card->CloseBuffer();
        return result;
    };

    double zx, zy;
    if (!CardCommands(errors, kPlace, {"RE"}) || !SendFollowSetup(card, zx, zy, errors, kPlace) ||
        !motorLine(formatC("G07X%.3f", scan.fFlyMaxInterpAcc)) || !motorLine("G08X5.0Y0.3"))
        return finish();

    // The platform path: each window's positions, its first one reached at
    // jump speed and announced to the galvo side.
    for (const TSplitWindow &window : plan.windows) {
        for (int32_t j = window.nFirst; j <= window.nLast; ++j) {
            const bool first = j == window.nFirst;
            const TSplitPoint &position = plan.positions[size_t(j)];
            // The speed line is sent before each move: jump speed to reach the window, processing
            // speed inside it.
            if (!motorLine(formatC("G06D%.3f", first ? scan.fFlyJumpDesVel : scan.fFlyProcDesVel)) ||
                !motorLine(formatC("G01X%.3fY%.3f", card->ToMachineX(position.x), card->ToMachineY(position.y))))
                return finish();
            // The announcement follows the move to the first position and a dwell. Sent earlier,
            // it would release the galvo while the platform is still on its way.
            if (first && (!motorLine("G04D20") || !motorLine("G85D1") || !motorLine("G85D2")))
                return finish();
            if (ForcedStop())
                return finish();
        }
        // Closes the window on the platform side. It pairs with the G85 lines the galvo program
        // sends after the window's last drill, so this number and those lines must change
        // together.
        if (!motorLine("G04D50") || !motorLine(formatC("G86N%d", window.nLast)))
            return finish();
    }

    if (!scanner->BeginBuffer()) {
        errors.PushErr(kPlace, FlyRunTexts::kGalvoBufferFailed);
        // The platform path must not stay queued for the next run to start.
        card->CloseBuffer();
        return 0;
    }
    if (!CardCommands(errors, kPlace, {"RE"}))
        return finish();
    // The power lines are sent once, before the windows, from layer 0; the drills below then take
    // speeds, delays and pulse settings from their own layers.
    const TLayerPara &layer0 = para.LayersPara.Layers[0];
    if (scan.nLaserType == 1)
        sendLine("M6D%d", AnalogPowerLevel(layer0.fPower));
    // A tenth of the layer's power: 50 is sent as 5.00.
    sendLine("M13D%.2f", layer0.fPower * 10 / 100);
    // Starting value for centreGalvo, used when the plan has no window and so no drill has
    // supplied a jump speed.
    double lastJumpSpeed = 3000.0;
    // Sends G82 ahead of the move to 0, 0, ending the following that G81 began. The move runs at
    // the jump speed of the drill worked last.
    const auto centreGalvo = [&] {
        sendLine("G82");
        sendLine("G06D%.3f", single(lastJumpSpeed));
        sendLine("G01X0Y0");
    };

    // Following runs only while the platform is over a window: the galvo
    // starts it once the platform stands at the window's first position, and
    // stands centred while the platform travels to the next one, so the
    // distance between windows never becomes a deflection. A packet lost on
    // the way holds the stream (the scanner sends nothing after it); the
    // run ends at the next drill.
    for (const TSplitWindow &window : plan.windows) {
        sendLine("G86N%d", window.nFirst);
        sendLine("G87");
        sendLine("G81");
        for (int32_t j = window.nFirst; j <= window.nLast; ++j) {
            CDrill *drill = store.vecEntries[size_t(store.vecOrder[size_t(j)])].pDrill.get();
            // Stays false for a null or empty drill, so such an entry ends the run here, although
            // EstimateDrillTimes merely counts it as taking no time.
            bool sent = false;
            if (drill && !drill->vertices.empty()) {
                const TLayerPara &layer = LayerOf(*drill);
                lastJumpSpeed = layer.fJumpSpeed;
                sent = drill->bUseProgram ? FlyProgramDrill(*drill, layer, nullptr)
                                          : FlyPolylineDrill(*drill, layer, nullptr);
            }
            // Asked before the drill's own result, because a lost packet also makes the drill's
            // lines fail and its message names the real cause.
            if (PushStreamFault(errors, kPlace))
                return finish();
            if (!sent) {
                errors.PushErr(kPlace, FlyRunTexts::kDrillFailed);
                return finish();
            }
            if (ForcedStop()) {
                errors.PushErr(kPlace, FlyRunTexts::kStreamStopped);
                return finish();
            }
        }
        sendLine("G85D1");
        sendLine("G85D2");
        centreGalvo();
    }
    if (plan.windows.empty())
        centreGalvo();
    // Both programs are complete at this point. The fault test comes before the start commands, so
    // a stream that lost a packet is never started.
    scanner->FinishList();
    if (PushStreamFault(errors, kPlace) || !CardCommands(errors, kPlace, {"gatgat", "BSM", "R", "BSG", "R"}))
        return finish();

    int32_t overflow = 0;
    if (!WaitGalvoBuffer(errors, kPlace, overflow))
        return finish();
    // The galvo has drained by now and only the motor buffer is left. The run counts as done when
    // that is empty too and no overflow was flagged.
    for (;;) {
        if (card->IsBufferEmpty()) {
            card->CloseBuffer();
            result = PushOverflow(errors, kPlace, overflow) ? 0 : 1;
            break;
        }
        if (ForcedStop()) {
            errors.PushErr(kPlace, FlyRunTexts::kMotorWaitStopped);
            break;
        }
        SleepMs(kWaitPollMs);
    }
    return finish();
}

int FlyScan2D::FlyByIFOV3(CErrInfoStack &errors)
{
    return IFOV3Runner::Run(*this, errors);
}

int FlyScan2D::FlyByIFOV3ForOnePath(const shared_ptr<CDrill> &path, const std::vector<TIfov3Item> &items,
                                    CErrInfoStack &errors)
{
    return IFOV3Runner::RunPath(*this, path, items, errors);
}

// --- emission ------------------------------------------------------------------

const TLayerPara &FlyScan2D::LayerOf(const CDrill &drill) const
{
    // A layer number outside the table falls back to layer 0, so the reference returned is always
    // valid.
    const int32_t layer = drill.nLayer;
    return para.LayersPara.Layers[layer >= 0 && layer < TLayersPara::LayerCount ? layer : 0];
}

// Formats one line and gives it to the scanner. Several callers ignore the result: the scanner
// keeps a lost packet as a stream fault, and PushStreamFault finds it at the next check.
bool FlyScan2D::sendLine(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string line = vformatC(format, args);
    va_end(args);
    return pScanner->SendLine(line.c_str());
}

// Without a user transform the point passes unchanged; otherwise the transform object is used if
// there is one, else the six coefficients. With A=0, B=-1, C=1, D=0, E=10, F=0 the point (2, 3)
// becomes (-3 + 10, 2) = (7, 2).
void FlyScan2D::TransformPoint(double x, double y, double *outX, double *outY) const
{
    if (!bUserCoordTrans) {
        *outX = x;
        *outY = y;
        return;
    }
    if (pCoordTrans) {
        double tx = 0.0;
        double ty = 0.0;
        pCoordTrans->TransPoint(x, y, &tx, &ty);
        *outX = tx;
        *outY = ty;
        return;
    }
    *outX = fCsltA * x + fCsltB * y + fCsltE;
    *outY = fCsltC * x + fCsltD * y + fCsltF;
}

// Estimating adds travel time and delay in seconds: 30 mm at 3000 mm/s with a jump delay of 200 us
// is 0.01 + 0.0002 = 0.0102. In that mode update decides whether the last position moves; when
// sending, it moves regardless.
bool FlyScan2D::JumpToPoint(double x, double y, const TLayerPara &layer, double *estimate, bool update)
{
    if (!usableLayer(layer))
        return false;
    double tx, ty;
    TransformPoint(x, y, &tx, &ty);
    if (estimate) {
        *estimate += std::hypot(tx - fLastX, ty - fLastY) / layer.fJumpSpeed + layer.nJumpDelay / 1e6;
        if (update) {
            fLastX = tx;
            fLastY = ty;
        }
        return true;
    }
    if (!sendLine("G06D%.3f", single(layer.fJumpSpeed)) || !sendLine("G01X%.3fY%.3f", single(tx), single(ty)))
        return false;
    // Moved only after the card side took the line, and kept in transformed coordinates, since the
    // next move's length and arc offsets are measured from here.
    fLastX = tx;
    fLastY = ty;
    return sendLine("G04D%d", layer.nJumpDelay);
}

// Marks from the last position to the given vertex, straight or as an arc of kind 1 (G02) or 2
// (G03). The start is not passed in, so a JumpToPoint or another mark must have come directly
// before.
bool FlyScan2D::MarkToVertex(double x, double y, const TArcInfo &arc, const TLayerPara &layer, double *estimate,
                             bool update)
{
    if (!usableLayer(layer))
        return false;
    double tx, ty;
    TransformPoint(x, y, &tx, &ty);
    const bool isArc = arc.nKind == 1 || arc.nKind == 2;
    double cx = 0.0, cy = 0.0;
    // The centre goes through the same transform as the end point; otherwise the arc would turn
    // about a point of the untransformed drawing.
    if (isArc)
        TransformPoint(arc.cx, arc.cy, &cx, &cy);
    if (estimate) {
        const double start[2] = {fLastX, fLastY};
        const double end[2] = {tx, ty};
        const double length = isArc ? arcLength(start, end, arc.nKind, cx, cy) : std::hypot(tx - fLastX, ty - fLastY);
        *estimate += length / layer.fMarkSpeed;
        if (update) {
            fLastX = tx;
            fLastY = ty;
        }
        return true;
    }
    const bool sent = isArc ? sendLine(arc.nKind == 1 ? "G02X%.3fY%.3fI%.3fJ%.3f" : "G03X%.3fY%.3fI%.3fJ%.3f",
                                       single(tx), single(ty), single(cx - fLastX), single(cy - fLastY))
                            : sendLine("G01X%.3fY%.3f", single(tx), single(ty));
    if (!sent)
        return false;
    fLastX = tx;
    fLastY = ty;
    return true;
}

bool FlyScan2D::LaserOnForLayer(const TLayerPara &layer, double *estimate)
{
    if (!usableLayer(layer))
        return false;
    if (estimate) {
        *estimate += 1e-5;
        return true;
    }
    // The mark speed is set here because JumpToPoint left the jump speed in force. Speed and pulse
    // settings come before M1, so the laser does not start with the previous ones.
    return sendLine("G06D%.3f", single(layer.fMarkSpeed)) && pScanner->SetSpwmPara(layer.nFreq, layer.fPower, true) &&
           sendLine("M1D%d", layer.nLaserOnDelay);
}

// Ends a marked stretch: laser off first, then the mark delay as a dwell. The estimate counts a
// fixed 10 us plus that delay, so a delay of 100 us adds 0.00011 s.
bool FlyScan2D::LaserOffForLayer(const TLayerPara &layer, double *estimate)
{
    if (!usableLayer(layer))
        return false;
    if (estimate) {
        *estimate += 1e-5 + layer.nMarkDelay / 1e6;
        return true;
    }
    return sendLine("M2D%d", layer.nLaserOffDelay) && sendLine("G04D%d", layer.nMarkDelay);
}

// Jumps to the first vertex, marks through the rest and switches the laser off. With fewer than
// two vertices an estimate succeeds and adds nothing, while sending reports failure.
bool FlyScan2D::FlyPolylineDrill(const CDrill &drill, const TLayerPara &layer, double *estimate)
{
    const auto &vertices = drill.vertices;
    if (vertices.size() < 2)
        return estimate != nullptr;
    // All vertices are checked before the first line, so that a hole in the list cannot break off
    // a contour with the laser already on.
    for (const auto &vertex : vertices)
        if (!vertex)
            return false;
    if (!JumpToPoint(vertices[0]->x, vertices[0]->y, layer, estimate, true) || !LaserOnForLayer(layer, estimate))
        return false;
    for (size_t i = 1; i < vertices.size(); ++i) {
        const TDrillVertex &vertex = *vertices[i];
        if (!MarkToVertex(vertex.x, vertex.y, vertex.arc, layer, estimate, true))
            return false;
    }
    return LaserOffForLayer(layer, estimate);
}

bool FlyScan2D::FlyProgramDrill(CDrill &drill, const TLayerPara &layer, double *estimate)
{
    // A drill without a program is the caller's fault; refused, not run.
    if (!drill.pProgram)
        return false;
    const CDrillProgram &program = *drill.pProgram;
    if (program.vecCmds.empty())
        return true;
    // The program's coordinates are relative to the middle of the drill's outer box: a box from 0
    // to 4 in x and 2 to 6 in y puts its origin at (2, 4).
    const TDrillRect &rect = drill.GetOutsideRect();
    return RunDrillProgram(program, (rect.fMinX + rect.fMaxX) / 2, (rect.fMinY + rect.fMaxY) / 2, layer, 0.0,
                           estimate);
}

// Runs the program's commands about the origin, turned by angle in radians. Both modes move
// fLastX, fLastY, so a caller that only estimates must save and restore them if they still matter.
// False means that a speed was unusable, a line was not taken or a spiral was impossible.
bool FlyScan2D::RunDrillProgram(const CDrillProgram &program, double originX, double originY,
                                const TLayerPara &layer, double angle, double *estimate)
{
    if (!usableLayer(layer))
        return false;
    // All speed commands are checked ahead of the loop, because the later moves divide by them and
    // a bad one halfway would leave a half-sent program.
    for (const TProgramCmd &cmd : program.vecCmds)
        if (cmd.nKind == 0 && !usableSpeed(cmd.p1))
            return false;

    const double cosA = std::cos(angle);
    const double sinA = std::sin(angle);
    // Rotated about the origin, still relative to it.
    const auto rotate = [cosA, sinA](double x, double y, double *rx, double *ry) {
        *rx = x * cosA - y * sinA;
        *ry = y * cosA + x * sinA;
    };
    // Absolute, rotated and in single precision, as sent.
    const auto place = [&](double x, double y, double *sx, double *sy) {
        double rx, ry;
        rotate(x, y, &rx, &ry);
        *sx = single(originX + rx);
        *sy = single(originY + ry);
    };

    double speed = layer.fMarkSpeed;
    // From the first move on these hold the previous target in program coordinates, before
    // rotation, while fLastX and fLastY hold the same point as sent.
    double prevX = fLastX - originX;
    double prevY = fLastY - originY;
    bool ok = true;
    const bool sending = estimate == nullptr;
    // Keeps the first failure: the line has already been tried when this is called, so later lines
    // are still attempted, but ok never returns to true.
    const auto send = [&](bool lineSent) { ok = lineSent && ok; };

    for (const TProgramCmd &cmd : program.vecCmds) {
        const double p1 = cmd.p1, p2 = cmd.p2, p3 = cmd.p3, p4 = cmd.p4;
        double time = 0.0;
        switch (cmd.nKind) {
        case 0:
            // Also replaces the layer's mark speed in the time of each move after it.
            speed = p1;
            if (sending)
                send(sendLine("G06D%.3f", single(p1)));
            break;
        case 1: {
            double sx, sy;
            place(p1, p2, &sx, &sy);
            if (sending)
                send(sendLine("G01X%.3fY%.3f", sx, sy));
            // Measured before rotation, which does not change lengths: from (0, 0) to (3, 4) at
            // 500 mm/s is 5 / 500 = 0.01 s.
            time = std::hypot(p1 - prevX, p2 - prevY) / speed;
            fLastX = sx;
            fLastY = sy;
            prevX = p1;
            prevY = p2;
            break;
        }
        case 2:
        case 3: {
            double sx, sy, ri, rj;
            place(p1, p2, &sx, &sy);
            // The offset to the centre is a direction, so it is rotated but not moved to the
            // origin. From (1, 0) about (0, 0) with an angle of 90 degrees the offset (-1, 0)
            // becomes (0, -1).
            rotate(p3 - prevX, p4 - prevY, &ri, &rj);
            if (sending)
                send(sendLine(cmd.nKind == 2 ? "G02X%.3fY%.3fI%.3fJ%.3f" : "G03X%.3fY%.3fI%.3fJ%.3f", sx, sy,
                              single(ri), single(rj)));
            const double start[2] = {prevX, prevY};
            const double end[2] = {p1, p2};
            // The program numbers its arcs 2 and 3, while TArcInfo takes 1 and 2, hence the
            // mapping.
            time = arcLength(start, end, cmd.nKind == 2 ? 1 : 2, p3, p4) / speed;
            fLastX = sx;
            fLastY = sy;
            prevX = p1;
            prevY = p2;
            break;
        }
        case 4:
        case 5: {
            // A spiral about the previous position, from radius p1 to p3 with pitch p2, starting
            // at angle p4. From 0.1 to 0.5 with a pitch of 0.1 it makes 4 turns, 25.13 rad. A zero
            // pitch divides to infinity or NaN, which the test below catches.
            const double sweep = std::fabs(p3 - p1) * kTwoPi / p2;
            // A pitch of 0 or less makes no spiral the card can run.
            if (!std::isfinite(sweep)) {
                ok = false;
                break;
            }
            const bool clockwise = cmd.nKind == 4;
            const double endAngle = clockwise ? p4 - sweep : p4 + sweep;
            const double endX = prevX + p3 * std::cos(endAngle);
            const double endY = prevY + p3 * std::sin(endAngle);
            double startX, startY, centreX, centreY, sendEndX, sendEndY;
            place(prevX + p1 * std::cos(p4), prevY + p1 * std::sin(p4), &startX, &startY);
            place(prevX, prevY, &centreX, &centreY);
            place(endX, endY, &sendEndX, &sendEndY);
            if (sending) {
                // Brings the galvo from the centre to the spiral's first point, because G16 below
                // gets the centre, the radii and the start angle but no start point.
                send(sendLine("G01X%.3fY%.3f", startX, startY));
                send(sendLine("G16X%.3fY%.3fZ%.3fI%.3fJ%.3fS%.3fD%d", p1, p2, p3, centreX, centreY,
                              single(p4 + angle), clockwise ? 1 : 0));
                // With the flag set, an arc whose target is the point it starts from adds a full
                // circle at the end radius, in the spiral's own direction.
                if (cmd.bFlag)
                    send(sendLine("G0%dX%.3fY%.3fI%.3fJ%.3f", clockwise ? 2 : 3, sendEndX, sendEndY,
                                  single(centreX - sendEndX), single(centreY - sendEndY)));
            }
            // The way out to the start radius plus the mean radius times the sweep: 0.1 + 0.3 *
            // 25.13 = 7.64 mm for the spiral above, about 0.0153 s at 500 mm/s.
            time = (p1 + (p1 + p3) / 2 * sweep) / speed;
            fLastX = sendEndX;
            fLastY = sendEndY;
            prevX = endX;
            prevY = endY;
            break;
        }
        case 6:
            // A dwell of practically 0 sends no line. The value is in microseconds, so 250 is sent
            // as "G04D250" and counts as 0.00025 s.
            if (sending && std::fabs(p1) > 1e-6)
                send(sendLine("G04D%g", p1));
            time = p1 / 1e6;
            break;
        case 7:
            if (sending) {
                send(pScanner->SetSpwmPara(p1, p2, true));
                // Rounds down and wraps into 0 to 255 like a byte: 50 gives 127, 120 gives 306 and
                // so 50, and -10 gives -25 and so 231. AnalogPowerLevel rounds up instead, so the
                // two can differ by one for the same power.
                double level = std::trunc(p2 * 255 / 100);
                level = std::isfinite(level) ? std::fmod(level, 256.0) : 0.0;
                if (level < 0)
                    level += 256;
                send(sendLine("M6D%d", int(level)));
            }
            time = 2e-5;
            break;
        case 8:
            if (sending)
                send(sendLine("M1D%g", p1));
            time = 1e-5;
            break;
        case 9:
            if (sending)
                send(sendLine("M2D%g", p1));
            time = 1e-5;
            break;
        // An unknown command kind sends nothing, takes no time and does not fail the program.
        default:
            break;
        }
        if (estimate)
            *estimate += time;
    }
    return ok;
}

// Seconds from one fill point to the next: the program itself, the jump back to its first point
// and a fixed reserve. 0 means that there is no usable cycle, which FlyByPathFillForOnePath takes
// as a refusal.
double FlyScan2D::EstimateProgramCycle(const CDrillProgram &program, const TLayerPara &layer,
                                       const TFlyScanPara &scan)
{
    if (!usableLayer(layer))
        return 0.0;
    double fx = 0.0, fy = 0.0;
    // The first straight move's target is where the next round begins; a program without one is
    // measured from its origin.
    for (const TProgramCmd &cmd : program.vecCmds) {
        if (cmd.nKind == 1) {
            fx = cmd.p1;
            fy = cmd.p2;
            break;
        }
    }
    double ex = program.fEndX;
    double ey = program.fEndY;
    double d;
    if (scan.nFillAngleType == 1) {
        const double c = std::cos(scan.fFillAngle);
        const double s = std::sin(scan.fFillAngle);
        const double rx = ex * c - ey * s - scan.fFillDist;
        const double ry = ey * c + ex * s;
        d = std::hypot(rx - fx, ry - fy);
    } else {
        // The whole spacing is added to the straight distance, which by the triangle inequality
        // covers a step in any direction. From an end at (0.2, 0) back to (0, 0) with a spacing of
        // 0.5 it is 0.7.
        d = std::hypot(ex - fx, ey - fy) + scan.fFillDist;
    }
    // RunDrillProgram moves the last position even when it only estimates, so it is put back
    // afterwards, on failure too. Starting at the first point makes the opening move cost nothing;
    // the jump to it is added below.
    const double savedX = fLastX;
    const double savedY = fLastY;
    fLastX = fx;
    fLastY = fy;
    double time = 0.0;
    const bool ok = RunDrillProgram(program, 0.0, 0.0, layer, 0.0, &time);
    fLastX = savedX;
    fLastY = savedY;
    if (!ok)
        return 0.0;
    // With 0.01 s for the program, a jump of 0.7 mm at 700 mm/s and the reserve of 0.0005 s, the
    // cycle is 0.0115 s.
    return time + d / layer.fJumpSpeed + 5e-4;
}

void FlyScan2D::TransformPlanPoints()
{
    if (!bUserCoordTrans)
        return;
    // The galvo covers what the platform does not: a target at 12 with the platform at 10 leaves a
    // deflection of 2. The platform's own positions stay as planned.
    for (TPlanPoint &point : vecPlanPoints) {
        TransformPoint(point.fRawX, point.fRawY, &point.fX, &point.fY);
        point.fGalvoX = point.fX - point.fPlatX;
        point.fGalvoY = point.fY - point.fPlatY;
    }
}

// --- run loop of work mode 2 ------------------------------------------------

int FlyScan2D::FlyByPathFill(CErrInfoStack &errors)
{
    static const char *const kPlace = "FlyScan2D::FlyByPathFill";
    if (!pMCC) {
        errors.PushErr(kPlace, FlyRunTexts::kNoCard);
        return 0;
    }
    if (!pMCC->OpenBuffer()) {
        errors.PushErr(kPlace, FlyRunTexts::kMotorBufferFailed);
        return 0;
    }
    const TFlyScanPara &scan = para.FlyScanPara;
    double zx, zy;
    // These lines are sent once and hold for all paths. A failure here closes the motor buffer
    // directly, as no path has started yet.
    if (!MotorLine(errors, kPlace, "G08X0Y0Z0.001") ||
        !MotorLine(errors, kPlace, formatC("G07X%.3fY%.3f", scan.fFlyMaxInterpAcc, scan.fFlyMaxInterpAcc)) ||
        !SendFollowSetup(pMCC, zx, zy, errors, kPlace)) {
        pMCC->CloseBuffer();
        return 0;
    }

    TPathFillPlan &plan = pathFillPlan;
    // A plan whose lists disagree runs the paths without points, which
    // refuses them.
    static const std::vector<TFillPoint> kNoFills;
    int result = 1;
    // Advanced in the body and only after success, so that after a failure nCurPath still names
    // the path that failed.
    for (plan.nCurPath = 0; plan.nCurPath < plan.vecPaths.size();) {
        const size_t index = plan.nCurPath;
        const std::vector<TFillPoint> &fills = index < plan.vecFillLists.size() ? plan.vecFillLists[index] : kNoFills;
        if (!FlyByPathFillForOnePath(plan.vecPaths[index], fills, errors)) {
            pMCC->SendCommand("RE");
            result = 0;
            break;
        }
        ++plan.nCurPath;
        // Reacts to a normal stop as well as a forced one, but only between paths, so a normal
        // stop leaves no path half filled.
        if (para.pThread && para.pThread->stopRequest.load() != 0) {
            errors.PushErr(kPlace, "正常停止填充飞行加工过程！");
            result = 0;
            break;
        }
    }
    pMCC->CloseBuffer();
    return result;
}

// Sends one path as two programs: the platform runs along the contour and raises a trigger per
// fill spacing, and the galvo runs the drill's program once per trigger. It returns after both
// buffers have drained. The motor buffer belongs to FlyByPathFill, which opens and closes it.
int FlyScan2D::FlyByPathFillForOnePath(const shared_ptr<CDrill> &path, const std::vector<TFillPoint> &fills,
                                       CErrInfoStack &errors)
{
    static const char *const kPlace = "FlyScan2D::FlyByPathFillForOnePath";
    static const char *const kProgramFailed = "单个填充图形加工失败！";
    if (!pMCC || !pScanner)
        return 0;
    double zx = 0.0, zy = 0.0;
    // The platform lines carry card coordinates, so this zero is added to each target and arc
    // centre; the galvo program below uses the fill points without it.
    pMCC->GetZero(&zx, &zy);
    if (!path || path->vertices.size() < 2) {
        errors.PushErr(kPlace, FlyRunTexts::kFewVertices);
        return 0;
    }
    if (fills.empty()) {
        errors.PushErr(kPlace, "当前路径加工点集合为空！");
        return 0;
    }
    const TFlyScanPara &scan = para.FlyScanPara;
    const TLayerPara &layer = LayerOf(*path);
    // Without a usable cycle (no program, a zero speed of the layer or the
    // program) the platform would get "G06D0.000" and the galvo wait for
    // triggers that never come: refused before anything is opened.
    const CDrillProgram *program = path->pProgram.get();
    const double cycle = program ? EstimateProgramCycle(*program, layer, scan) : 0.0;
    bool usable = std::isfinite(cycle) && cycle > 0;
    for (const auto &vertex : path->vertices)
        usable = usable && vertex;
    if (!usable) {
        errors.PushErr(kPlace, kProgramFailed);
        return 0;
    }
    if (!pScanner->BeginBuffer()) {
        errors.PushErr(kPlace, FlyRunTexts::kGalvoBufferFailed);
        return 0;
    }

    // Ends only the galvo buffer, as this method opened no other.
    const auto fail = [this]() {
        pScanner->EndBuffer();
        return 0;
    };

    if (scan.nLaserType == 1)
        sendLine("M6D%d", AnalogPowerLevel(layer.fPower));
    sendLine("M13D%.2f", layer.fPower * 10 / 100);
    if (!CardCommands(errors, kPlace, {"BSG", "R", "BSM", "RE"}))
        return fail();
    // A platform line the card did not take would leave the galvo waiting
    // for triggers that never come.
    const auto motorLine = [&](const std::string &line) { return MotorLine(errors, kPlace, line); };

    // Platform program: to the first fill point, then along the path with a
    // position trigger every fFillDist from the gate on.
    const TFillPoint &first = fills.front();
    // Kept as rounded for sending, so that the arc offsets below are taken from the point the card
    // was really given and the rounding does not add up along the path.
    double prevX = single(first.x + zx);
    double prevY = single(first.y + zy);
    // The platform may not outrun the galvo: it must need at least one cycle per spacing. With a
    // spacing of 0.5 mm and a cycle of 0.0115 s it is held to 43.478 mm/s unless fFlyProcDesVel is
    // lower. The triggers are enabled only after the move to the first fill point, so trigger and
    // point numbers agree.
    if (!motorLine(formatC("G06D%.3f", single(scan.fFlyJumpDesVel))) ||
        !motorLine(formatC("G01X%.3fY%.3f", prevX, prevY)) ||
        !motorLine(formatC("G06D%.3f", single(std::min(scan.fFlyProcDesVel, scan.fFillDist / cycle)))) ||
        !motorLine("G85D2") || !motorLine(formatC("M21D%.3f", single(scan.fFillDist))) || !motorLine("gatgat"))
        return fail();
    for (size_t i = 1; i < path->vertices.size(); ++i) {
        const TDrillVertex &vertex = *path->vertices[i];
        const double x = single(vertex.x + zx);
        const double y = single(vertex.y + zy);
        const int32_t kind = vertex.arc.nKind;
        const std::string line =
            kind == 1 || kind == 2
                ? formatC(kind == 1 ? "G02X%.3fY%.3fI%.3fJ%.3f" : "G03X%.3fY%.3fI%.3fJ%.3f", x, y,
                          single(vertex.arc.cx + zx - prevX), single(vertex.arc.cy + zy - prevY))
                : formatC("G01X%.3fY%.3f", x, y);
        if (!motorLine(line))
            return fail();
        prevX = x;
        prevY = y;
        if (ForcedStop()) {
            errors.PushErr(kPlace, "循环发送电机CNC数据过程中用户强制退出！");
            return fail();
        }
    }
    // Ends the gate and sets the trigger distance back to 0, so that the next path's approach move
    // raises no triggers.
    if (!motorLine("G04D20") || !motorLine("endgat") || !motorLine("M21D0") ||
        !CardCommands(errors, kPlace, {"BSG"}))
        return fail();

    // Galvo program: the drill's program at every fill point, each released
    // by the point's trigger.
    sendLine("G81");
    // Remembers an early start, so that the closing commands after the loop do not start the
    // buffers a second time.
    bool started = false;
    for (size_t k = 0; k < fills.size(); ++k) {
        const TFillPoint &point = fills[k];
        sendLine("G85D1");
        // Fill points and triggers are both numbered from 0 in path order; a skipped point would
        // shift all later ones by one spacing.
        sendLine("G86N%d", int(k));
        sendLine("G87");
        // With angle type 1 the pattern turns with the path: a point angle of 0.5 rad and a fill
        // angle of 0.1 rad give 0.6. Otherwise each point gets the same fill angle.
        const double angle = scan.nFillAngleType == 1 ? double(point.fAngle) + scan.fFillAngle : scan.fFillAngle;
        const bool ran = RunDrillProgram(*program, point.x, point.y, layer, angle, nullptr);
        // A lost packet holds the stream: the points after it never go out.
        if (PushStreamFault(errors, kPlace))
            return fail();
        if (!ran) {
            errors.PushErr(kPlace, kProgramFailed);
            return fail();
        }
        if (ForcedStop()) {
            errors.PushErr(kPlace, "循环发送单个填充图形振镜CNC数据过程中用户强制退出！");
            return fail();
        }
        // A long path starts before it is all queued, so that neither
        // buffer runs dry while the rest streams.
        if (!started && pScanner->GetLineCount() > pScanner->GetBufferLimit()) {
            if (!CardCommands(errors, kPlace, {"BSM", "R", "BSG"}))
                return fail();
            started = true;
        }
    }

    sendLine("G82");
    sendLine("G06D%.3f", single(layer.fJumpSpeed));
    sendLine("G01X0Y0");
    pScanner->FinishList();
    // A path short enough to fit the buffer is started here, once it is fully queued and the
    // stream has no fault; one started during the loop gets no second "R".
    if (PushStreamFault(errors, kPlace) || !CardCommands(errors, kPlace, {"BSM"}) ||
        (!started && !CardCommands(errors, kPlace, {"R"})))
        return fail();
    // The platform is waited for first, then the galvo, which still has its last fill program to
    // finish after the final trigger.
    while (!pMCC->IsBufferEmpty()) {
        if (ForcedStop()) {
            errors.PushErr(kPlace, FlyRunTexts::kMotorWaitStopped);
            return fail();
        }
        SleepMs(50);
    }
    if (!CardCommands(errors, kPlace, {"BSG"}))
        return fail();

    int32_t overflow = 0;
    if (!WaitGalvoBuffer(errors, kPlace, overflow))
        return fail();
    return PushOverflow(errors, kPlace, overflow) ? 0 : 1;
}

} // namespace NS_ORV_OFS2
