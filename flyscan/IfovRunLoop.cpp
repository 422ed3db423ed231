#include "flyscan/IfovRunLoop.h"

#include "common/CLocaleFormat.h"
#include "flyscan/CErrInfoStack.h"
#include "flyscan/CutText.h"
#include "flyscan/FlyRunTexts.h"
#include "flyscan/FlyScan2D.h"
#include "flyscan/HIMCC.h"
#include "flyscan/ToSingle.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace NS_ORV_OFS2 {

namespace {

constexpr const char *kNoFeature = "检验功能标志失败！";
constexpr const char *kProgramStartLost = "PLB START失败：请检查板卡连接！";
constexpr const char *kProgramStopped = "等待PLB执行过程中用户强制退出！";
constexpr const char *kProgramInfoLost = "PLB INFO查询失败：请检查板卡连接！";
constexpr const char *kRunningField = "IsRunning:[";
constexpr const char *kNoProgram = "PLB程序未下载到板卡，请重新规划！";

double single(double v)
{
    return double(ToSingle(v));
}

// A packet the card did not take holds the scanner's stream; the loops
// look at it after every line (streamLost).
void scannerLine(FlyScan2D &fly, const std::string &line)
{
    fly.pScanner->SendLine(line.c_str());
}

// A galvo packet lost on the way: the card is held where it is, since the
// lines after the gap never reach it.
bool streamLost(FlyScan2D &fly, HIMCC &card, CErrInfoStack &errors)
{
    if (!fly.PushStreamFault(errors, IfovRunLoop::kPlace))
        return false;
    card.SendCommand("RE");
    return true;
}

// A forced stop between two streamed lines holds the card where it is.
bool streamStopped(FlyScan2D &fly, HIMCC &card, CErrInfoStack &errors)
{
    if (!fly.ForcedStop())
        return false;
    errors.PushErr(IfovRunLoop::kPlace, FlyRunTexts::kStreamStopped);
    card.SendCommand("RE");
    return true;
}

// Work mode 8: the dots wait on the galvo side for the platform, which the
// motor side walks through the planned points.
// The radius of "G89…R0.1" in mm.
constexpr double kDotRadius = 0.1;

} // namespace

void IfovRunLoop::DotLead(const std::vector<TPlanPoint> &points, size_t from, size_t at, double radius, double *x,
                          double *y)
{
    const double px = points[at].fPlatX, py = points[at].fPlatY;
    // The first choice: the point of the way ahead at the radius, which the
    // platform comes straight at.
    double ahead = 0.0;
    bool found = false;
    for (size_t j = at + 1; j < points.size() && !found; ++j) {
        const double bx = points[j].fPlatX - px, by = points[j].fPlatY - py;
        if (std::hypot(bx, by) < radius)
            continue;
        ahead = std::atan2(by, bx);
        found = true;
    }
    // The places the platform passes close by before it brings the dot: the
    // target must lie farther than the radius from each, or the dot fires
    // there.
    std::vector<size_t> near;
    for (size_t j = std::min(from, at); j < at; ++j)
        if (std::hypot(points[j].fPlatX - px, points[j].fPlatY - py) < 2 * radius)
            near.push_back(j);
    const auto clearance = [&](double angle) {
        const double tx = px + radius * std::cos(angle), ty = py + radius * std::sin(angle);
        double least = INFINITY;
        for (const size_t j : near)
            least = std::min(least, std::hypot(points[j].fPlatX - tx, points[j].fPlatY - ty) - radius);
        return least;
    };
    double best = ahead;
    double bestClearance = clearance(ahead);
    // The card's lines carry the platform to 0.001 mm: a margin well above
    // that.
    constexpr int kDirections = 64;
    constexpr double kMargin = 0.005;
    for (int k = 0; k < kDirections && bestClearance < kMargin; ++k) {
        const double angle = ahead + 6.283185307179586 * k / kDirections;
        const double c = clearance(angle);
        if (c > bestClearance) {
            best = angle;
            bestClearance = c;
        }
    }
    *x = px + radius * std::cos(best);
    *y = py + radius * std::sin(best);
}

namespace {

bool streamDots(FlyScan2D &fly, HIMCC &card, double zx, double zy, CErrInfoStack &errors)
{
    if (!fly.CardCommands(errors, IfovRunLoop::kPlace, {"BSG"}))
        return false;
    const std::vector<TPlanPoint> &points = fly.vecPlanPoints;
    size_t previous = 0;
    // The galvo moves between dots at jump speed, well before the platform
    // brings the next one.
    scannerLine(fly, formatC("G06D%.3f", fly.para.LayersPara.Layers[0].fJumpSpeed));
    for (const TDotMark &dot : fly.vecDotMarks) {
        double x = dot.fPlatX, y = dot.fPlatY;
        if (dot.nPoint >= 0 && size_t(dot.nPoint) < points.size()) {
            // The galvo takes the dot's own offset before the platform brings
            // it, so the dot lands on its point, not beside it.
            const size_t at = size_t(dot.nPoint);
            const TPlanPoint &point = points[at];
            scannerLine(fly, formatC("G01X%.4fY%.4f", point.fGalvoX, point.fGalvoY));
            // The card fires as the platform comes within the radius: the
            // target is the point of the platform's way ahead that lies just
            // that far from the dot's place, so it fires where the platform
            // is planned to be.
            IfovRunLoop::DotLead(points, previous, at, kDotRadius, &x, &y);
            previous = at;
        }
        scannerLine(fly, formatC("G89X%fY%fD%dR0.1", zx + x, zy + y, dot.nValue));
        if (streamLost(fly, card, errors) || streamStopped(fly, card, errors))
            return false;
    }
    fly.pScanner->FlushPacket();
    if (streamLost(fly, card, errors) || !fly.CardCommands(errors, IfovRunLoop::kPlace, {"BSM"}))
        return false;
    for (const TPlanPoint &point : fly.vecPlanPoints) {
        scannerLine(fly, formatC("G30X%.3fY%.3f", zx + point.fPlatX, zy + point.fPlatY));
        if (streamLost(fly, card, errors) || streamStopped(fly, card, errors))
            return false;
    }
    fly.pScanner->FlushPacket();
    return !streamLost(fly, card, errors) && fly.CardCommands(errors, IfovRunLoop::kPlace, {"BSG"});
}

bool streamSamples(FlyScan2D &fly, HIMCC &card, double zx, double zy, CErrInfoStack &errors)
{
    for (const TPlanPoint &point : fly.vecPlanPoints) {
        scannerLine(fly, IfovRunLoop::SampleLine(fly, point, zx, zy));
        if (streamLost(fly, card, errors) || streamStopped(fly, card, errors))
            return false;
    }
    return true;
}

// Stops the card's program after a failed poll.
bool stopProgram(HIMCC &card)
{
    card.SendCommand("PLB STOP 3,1");
    FlyScan2D::SleepMs(FlyScan2D::kWaitPollMs);
    return false;
}

// Work modes 9 and 10: the card runs program buffer 3 by itself, the loop
// polls it until it ends.
// The card's program moves only the galvo: the platform is brought to the
// place the program was planned for and stands there before it starts.
bool placeProgramPlatform(FlyScan2D &fly, HIMCC &card, CErrInfoStack &errors)
{
    if (!fly.bProgramPlatform)
        return true;
    if (!card.OpenBuffer()) {
        errors.PushErr(IfovRunLoop::kPlace, FlyRunTexts::kMotorBufferFailed);
        return false;
    }
    double zx = 0.0, zy = 0.0;
    card.GetZero(&zx, &zy);
    const TFlyScanPara &scan = fly.para.FlyScanPara;
    const char *const place = IfovRunLoop::kPlace;
    if (!fly.MotorLine(errors, place, formatC("G07X%.3f", scan.fFlyMaxInterpAcc)) ||
        !fly.MotorLine(errors, place, formatC("G06D%.3f", scan.fFlyJumpDesVel)) ||
        !fly.MotorLine(errors, place,
                       formatC("G00X%.4fY%.4f", single(zx + fly.fProgramPlatX), single(zy + fly.fProgramPlatY))) ||
        !fly.CardCommands(errors, place, {"R"})) {
        card.CloseBuffer();
        return false;
    }
    while (!card.IsBufferEmpty()) {
        if (fly.ForcedStop()) {
            card.SendCommand("RE");
            errors.PushErr(IfovRunLoop::kPlace, FlyRunTexts::kMotorWaitStopped);
            card.CloseBuffer();
            return false;
        }
        FlyScan2D::SleepMs(FlyScan2D::kWaitPollMs);
    }
    card.CloseBuffer();
    return true;
}

bool runProgram(FlyScan2D &fly, HIMCC &card, int32_t repeats, CErrInfoStack &errors)
{
    card.SendCommand("close gmbuf");
    FlyScan2D::SleepMs(IfovRunLoop::kProgramStartMs);
    char reply[256] = {};
    if (!card.GetResponse(reply, int(sizeof reply), formatC("plb start 3,%d,10", repeats))) {
        errors.PushErr(IfovRunLoop::kPlace, kProgramStartLost);
        return false;
    }
    reply[sizeof reply - 1] = 0;
    if (std::strstr(reply, "[ERR]")) {
        errors.PushErr(IfovRunLoop::kPlace, CutText(std::string("PLB START失败：") + reply).c_str());
        return false;
    }
    for (;;) {
        if (fly.ForcedStop()) {
            errors.PushErr(IfovRunLoop::kPlace, kProgramStopped);
            return stopProgram(card);
        }
        std::memset(reply, 0, sizeof reply);
        if (!card.GetResponse(reply, int(sizeof reply), "PLB INFO 3")) {
            errors.PushErr(IfovRunLoop::kPlace, kProgramInfoLost);
            return false;
        }
        reply[sizeof reply - 1] = 0;
        const char *running = std::strstr(reply, kRunningField);
        if (!running) {
            errors.PushErr(IfovRunLoop::kPlace,
                           CutText(std::string("PLB INFO查询失败：错误的返回值-[") + reply + "]").c_str());
            return stopProgram(card);
        }
        if (std::atoi(running + std::strlen(kRunningField)) == 0)
            return true;
        FlyScan2D::SleepMs(FlyScan2D::kWaitPollMs);
    }
}

// The card takes galvo lines only while the galvo buffer is open, and the
// program runs with it closed: the laser set-up goes before the program and
// has run when it starts, and the buffer is opened again for the tail that
// centres the galvo.
bool runProgramWithGalvo(FlyScan2D &fly, HIMCC &card, int32_t repeats, CErrInfoStack &errors)
{
    fly.pScanner->FlushPacket();
    int32_t overflow = 0;
    if (streamLost(fly, card, errors) || !fly.WaitGalvoBuffer(errors, IfovRunLoop::kPlace, overflow) ||
        !runProgram(fly, card, repeats, errors))
        return false;
    if (!fly.pScanner->BeginBuffer()) {
        errors.PushErr(IfovRunLoop::kPlace, FlyRunTexts::kGalvoBufferFailed);
        return false;
    }
    return true;
}

// The end of every run that opened both buffers.
int endRun(FlyScan2D &fly, HIMCC &card, int result)
{
    fly.bSendCsol = false;
    card.SendCommand("endgat");
    card.CloseBuffer();
    fly.pScanner->EndBuffer();
    return result;
}

} // namespace

unsigned IfovRunLoop::FeatureMask(const char *reply)
{
    const char *field = reply ? std::strstr(reply, "FPGA:") : nullptr;
    if (!field)
        return 0;
    // "FPGA:<version>[<hex mask>": the version itself is not used.
    const char *p = field + 5;
    while (*p == ' ' || *p == '\t')
        ++p;
    const char *number = p;
    while ((*p >= '0' && *p <= '9') || *p == '.' || *p == '+' || *p == '-' || *p == 'e' || *p == 'E')
        ++p;
    if (p == number || *p != '[')
        return 0;
    char *end = nullptr;
    const unsigned long mask = std::strtoul(p + 1, &end, 16);
    return end == p + 1 ? 0 : unsigned(mask);
}

std::string IfovRunLoop::SampleLine(const FlyScan2D &fly, const TPlanPoint &point, double zx, double zy)
{
    const double x = single(point.fPlatX + point.fGalvoX);
    const double y = single(point.fPlatY + point.fGalvoY);
    const double u = single(zx + point.fPlatX);
    const double v = single(zy + point.fPlatY);
    if (!point.vecArc)
        return formatC("G88X%.3fY%.3fU%.3fV%.3fM%dD%d", x, y, u, v, point.nLaserCmd, point.nDelayUs);
    const std::array<double, 4> &arc = *point.vecArc;
    double cx = 0.0, cy = 0.0;
    fly.TransformPoint(arc[0], arc[1], &cx, &cy);
    return formatC("G88X%.3fY%.3fU%.3fV%.3fI%.3fJ%.3fR%.3fF%dM%dD%d", x, y, u, v, single(cx), single(cy),
                   single(arc[2]), arc[3] <= 0 ? 1 : 0, point.nLaserCmd, point.nDelayUs);
}

std::string IfovRunLoop::PulseLine(const char *code, double power, int32_t frequency)
{
    const double period = 1e6 / frequency;
    const double high = power / 100 * period;
    return formatC("%sX%.3fY%.3f", code, high, period - high);
}

int IfovRunLoop::Run(FlyScan2D &fly, CErrInfoStack &errors)
{
    HIMCC *const card = fly.pMCC;
    if (!card)
        return 0;
    const TFlyScanPara &scan = fly.para.FlyScanPara;
    const TLayerPara &layer = fly.para.LayersPara.Layers[0];
    const int32_t mode = scan.nWorkMode;

    char version[1024] = {};
    card->GetResponse(version, int(sizeof version), "ver");
    version[sizeof version - 1] = 0;
    const unsigned features = FeatureMask(version);
    if ((mode == 9 && !(features & kProgramFeatureMode9)) || (mode == 10 && !(features & kProgramFeatureMode10))) {
        errors.PushErr(kPlace, kNoFeature);
        return 0;
    }
    // A period of 1e6 / 0 would reach the card as "G12XnanYnan".
    if (!(layer.nFreq > 0)) {
        errors.PushErr(kPlace, FlyRunTexts::kBadFrequency);
        return 0;
    }

    // Modes 9 and 10 run a card program: no platform lines of their own.
    const bool motor = mode != 9 && mode != 10;
    // Only the program the last planning downloaded: program buffer 3 may
    // still hold an older one.
    if (!motor && !fly.bProgramPlatform) {
        errors.PushErr(kPlace, kNoProgram);
        return 0;
    }
    if (!motor && !placeProgramPlatform(fly, *card, errors))
        return 0;
    // Nothing is opened for a plan without points, so the card is left as it
    // was found.
    if (motor && fly.vecPlanPoints.empty())
        return 0;
    if (motor && !card->OpenBuffer()) {
        errors.PushErr(kPlace, FlyRunTexts::kMotorBufferFailed);
        return 0;
    }
    if (!fly.pScanner || !fly.pScanner->BeginBuffer()) {
        if (fly.pScanner)
            errors.PushErr(kPlace, FlyRunTexts::kGalvoBufferFailed);
        // An open program buffer would take the next commands as its lines.
        card->CloseBuffer();
        return 0;
    }

    double zx, zy;
    if (!fly.CardCommands(errors, kPlace, {"RE"}) || !fly.SendFollowSetup(card, zx, zy, errors, kPlace))
        return endRun(fly, *card, 0);

    if (motor) {
        const TPlanPoint &first = fly.vecPlanPoints.front();
        // The platform's start and its hand-over to the galvo: without them
        // the two sides never meet.
        const auto motorLine = [&](const std::string &line) { return fly.MotorLine(errors, kPlace, line); };
        if (!fly.CardCommands(errors, kPlace, {"BSM"}) || !motorLine(formatC("G07X%.3f", scan.fFlyMaxInterpAcc)) ||
            !motorLine(formatC("G06D%.3f", scan.fFlyJumpDesVel)) ||
            !motorLine(formatC("G00X%.4fY%.4f", single(zx + first.fPlatX), single(zy + first.fPlatY))) ||
            !motorLine("G85D2") || !motorLine("G86") || !fly.CardCommands(errors, kPlace, {"BSG"}))
            return endRun(fly, *card, 0);
        scannerLine(fly, formatC("G06D%.3f", scan.fFlyProcDesVel));
        scannerLine(fly, formatC("G01X%.4fY%.4f", first.fGalvoX, first.fGalvoY));
        scannerLine(fly, formatC("G04D%d", layer.nJumpDelay));
        scannerLine(fly, "G86");
        scannerLine(fly, "G85D2");
    }

    if (!fly.CardCommands(errors, kPlace, {"gatgat", "R"}))
        return endRun(fly, *card, 0);

    scannerLine(fly, PulseLine("G12", layer.fPower, layer.nFreq));
    if (layer.nFreq2 > 0)
        scannerLine(fly, PulseLine("G13", layer.fPower2, layer.nFreq2));
    if (scan.nLaserType == 1)
        scannerLine(fly, formatC("M6D%d", FlyScan2D::AnalogPowerLevel(layer.fPower)));
    scannerLine(fly, formatC("M13D%.2f", layer.fPower * 10 / 100));
    scannerLine(fly, formatC("M14D%.2f", layer.fPower2 * 10 / 100));
    // Dots land where the platform brings them with the galvo standing; a
    // galvo following a held point would put every dot on the first one.
    const bool follow = motor && mode != 8;
    if (follow)
        scannerLine(fly, "G81");
    if (fly.bSendCsol && !fly.CardCommands(errors, kPlace, {fly.strCsol1, fly.strCsol2}))
        return endRun(fly, *card, 0);

    bool streamed;
    if (mode == 8)
        streamed = streamDots(fly, *card, zx, zy, errors);
    else if (!motor)
        streamed = runProgramWithGalvo(fly, *card, layer.nRepeatCnt, errors);
    else
        streamed = streamSamples(fly, *card, zx, zy, errors);
    if (!streamed)
        return endRun(fly, *card, 0);

    scannerLine(fly, formatC("G04D%d", layer.nMarkDelay));
    if (follow)
        scannerLine(fly, "G82");
    scannerLine(fly, "G01X0Y0");
    scannerLine(fly, formatC("G04D%d", layer.nJumpDelay));
    fly.pScanner->FlushPacket();
    if (streamLost(fly, *card, errors) || !fly.CardCommands(errors, kPlace, {"BSM"}))
        return endRun(fly, *card, 0);
    if (motor) {
        while (!card->IsBufferEmpty()) {
            if (fly.ForcedStop()) {
                card->SendCommand("RE");
                errors.PushErr(kPlace, FlyRunTexts::kMotorWaitStopped);
                return endRun(fly, *card, 0);
            }
            FlyScan2D::SleepMs(FlyScan2D::kWaitPollMs);
        }
    }
    if (!fly.CardCommands(errors, kPlace, {"BSG"}))
        return endRun(fly, *card, 0);
    int32_t overflow = 0;
    if (!fly.WaitGalvoBuffer(errors, kPlace, overflow) || fly.PushOverflow(errors, kPlace, overflow))
        return endRun(fly, *card, 0);
    return endRun(fly, *card, 1);
}

} // namespace NS_ORV_OFS2
