#include "flyscan/IFOV3Runner.h"

#include "common/CLocaleFormat.h"
#include "flyscan/CErrInfoStack.h"
#include "flyscan/CFlyThread.h"
#include "flyscan/FlyRunTexts.h"
#include "flyscan/FlyScan2D.h"
#include "flyscan/HIMCC.h"
#include "flyscan/IFOV3Profiler.h"
#include "flyscan/ToSingle.h"

#include <algorithm>
#include <initializer_list>
#include <cmath>

namespace NS_ORV_OFS2 {

namespace {

double single(double v)
{
    return double(ToSingle(v));
}

} // namespace

double IFOV3Runner::QueryNumber(HIMCC &card, const std::string &query)
{
    char reply[kReplySize] = {};
    if (!card.GetResponse(reply, kReplySize, query))
        return 0.0;
    reply[kReplySize - 1] = 0;
    const double value = parseDoubleC(reply);
    // "nan" or "inf" would turn every wait into nonsense.
    return std::isfinite(value) ? value : 0.0;
}

std::string IFOV3Runner::OverflowAdvice(int flag, double fieldMm)
{
    std::string text = formatC("振镜飞行溢出！溢出标志：[% d]\n你可以按如下方式进行参数调节：\n"
                               "1、尝试增大振镜视场（GFOV）到 %g mm 以上；\n"
                               "2、尝试调整平台最大加速度参数（激光点快于平台时加大，慢于平台时减小）；\n"
                               "3、尝试适当减小振镜与平台运动速度；\n"
                               "4、尝试保持振镜与平台速度相近。",
                               flag, fieldMm);
    if (text.size() > 1023)
        text.resize(1023);
    return text;
}

int IFOV3Runner::Run(FlyScan2D &fly, CErrInfoStack &errors)
{
    HIMCC *card = fly.pMCC;
    if (!card) {
        errors.PushErr(kRunPlace, FlyRunTexts::kNoCard);
        return 0;
    }
    if (!card->OpenBuffer()) {
        errors.PushErr(kRunPlace, FlyRunTexts::kMotorBufferFailed);
        return 0;
    }
    double zx, zy;
    if (!fly.SendFollowSetup(card, zx, zy, errors, kRunPlace)) {
        card->CloseBuffer();
        return 0;
    }

    const TIfov3Plan &plan = fly.ifov3Plan;
    // A plan whose item lists do not match its paths is not run past them.
    const size_t count = std::min(plan.vecPaths.size(), plan.vecItems.size());
    for (size_t i = 0; i < count; ++i) {
        const shared_ptr<CDrill> &path = plan.vecPaths[i];
        const int32_t repeats = path ? fly.LayerOf(*path).nRepeatCnt : 1;
        for (int32_t run = 0; run < repeats; ++run) {
            if (!fly.FlyByIFOV3ForOnePath(path, plan.vecItems[i], errors)) {
                card->SendCommand("RE");
                card->CloseBuffer();
                return 0;
            }
        }
        if (fly.para.pThread && fly.para.pThread->stopRequest.load()) {
            errors.PushErr(kRunPlace, "正常停止IFOV3飞行加工过程！");
            card->CloseBuffer();
            return 0;
        }
    }
    card->CloseBuffer();
    return 1;
}

int IFOV3Runner::RunPath(FlyScan2D &fly, const shared_ptr<CDrill> &path, const std::vector<TIfov3Item> &items,
                         CErrInfoStack &errors)
{
    HIMCC *card = fly.pMCC;
    MCC_ORV_SCANSDG *scanner = fly.pScanner.get();
    if (!card || !scanner)
        return 0;
    double zx = 0.0, zy = 0.0;
    card->GetZero(&zx, &zy);
    if (!path || path->vertices.size() < 2) {
        errors.PushErr(kPathPlace, FlyRunTexts::kFewVertices);
        return 0;
    }
    if (!scanner->BeginBuffer()) {
        errors.PushErr(kPathPlace, FlyRunTexts::kGalvoBufferFailed);
        return 0;
    }
    const auto fail = [&] {
        scanner->EndBuffer();
        return 0;
    };
    // A refused emission leaves the path unmarked; it must not pass as done.
    // A packet lost on the way says so itself.
    auto refused = [&] {
        if (!fly.PushStreamFault(errors, kPathPlace))
            errors.PushErr(kPathPlace, FlyRunTexts::kDrillFailed);
        return fail();
    };
    // Platform lines and the commands that start and route both sides: the
    // two sides wait for each other, so none may go missing.
    const auto sendMotor = [&](const std::string &line) { return fly.MotorLine(errors, kPathPlace, line); };
    const auto sendCard = [&](std::initializer_list<std::string> commands) {
        return fly.CardCommands(errors, kPathPlace, commands);
    };
    const TFlyScanPara &scan = fly.para.FlyScanPara;
    const TLayerPara &layer = fly.LayerOf(*path);
    // The layer check of the emission, before anything moves.
    double probe = 0.0;
    if (items.empty() || !fly.LaserOnForLayer(layer, &probe))
        return refused();

    if (scan.nLaserType == 1)
        scanner->SendLine(formatC("M6D%d", FlyScan2D::AnalogPowerLevel(layer.fPower)).c_str());
    scanner->SendLine(formatC("M13D%.2f", layer.fPower * 10 / 100).c_str());
    if ((fly.bSendCsol && !sendCard({fly.strCsol1, fly.strCsol2})) || !sendCard({"BSG", "RE", "BSM", "RE"}))
        return fail();

    const double acc = scan.fFlyMaxInterpAcc;
    const double procVel = scan.fFlyProcDesVel;
    const double smoothing = QueryNumber(*card, "I5190");
    if (!sendMotor(formatC("G08X0Y0Z0.005I%g", smoothing)) || !sendMotor(formatC("G07X%.3fY%.3f", acc, acc)))
        return fail();
    const double accLength = QueryNumber(*card, formatC("SCPL %.3f,%.3fFF%.3f", acc, procVel, smoothing));
    const double accTime =
        QueryNumber(*card, formatC("SCPT %.3f,%.3f,%.3fFF%.3f", accLength, procVel, acc, smoothing));
    const double leadDistance = std::max(0.0, accTime * layer.fMarkSpeed / 1000 - accLength);
    const double leadMs = std::max(0.0, leadDistance / layer.fMarkSpeed * 1000);
    const double offsetMs = QueryNumber(*card, "I5291");

    double galvoMs = 0.0;
    double moveMs = 0.0;
    double prevPlatX = 0.0, prevPlatY = 0.0;
    bool started = false;
    // Where the scanner really stands: a partial item moves the last
    // commanded point to the field border for the estimates, but sends
    // nothing, so the next arc's centre offset must start from here.
    double sentX = 0.0, sentY = 0.0;
    auto markTo = [&](const TIfov3Item &item, bool last) {
        fly.fLastX = sentX;
        fly.fLastY = sentY;
        const bool ok = fly.MarkToVertex(item.x, item.y, item.arc, layer, nullptr, true) &&
                        (!last || fly.LaserOffForLayer(layer, nullptr));
        sentX = fly.fLastX;
        sentY = fly.fLastY;
        return ok;
    };
    // The time of the mark to the item from the last commanded point.
    auto estimateTo = [&](const TIfov3Item &item, bool last, double *seconds) {
        return fly.MarkToVertex(item.x, item.y, item.arc, layer, seconds, false) &&
               (!last || fly.LaserOffForLayer(layer, seconds));
    };

    for (size_t u = 0; u < items.size(); ++u) {
        const TIfov3Item &item = items[u];
        const bool last = u + 1 == items.size();
        if (item.nKind != IFOV3Profiler::kPlatform) {
            double seconds = 0.0;
            if (!estimateTo(item, last, &seconds) || !markTo(item, last))
                return refused();
            galvoMs += seconds * 1000;
        } else {
            if (!sendCard({"BSM"}))
                return fail();
            double speed = scan.fFlyJumpDesVel;
            if (u > 0) {
                double seconds = 0.0;
                if (!estimateTo(item, last, &seconds))
                    return refused();
                const double waitMs = seconds * 1000 + galvoMs - moveMs - (leadMs + offsetMs);
                if (waitMs > 0 && !sendMotor(formatC("G04D%.3f", waitMs)))
                    return fail();
                galvoMs = 0.0;
                const double distance = std::hypot(item.fPlatX - prevPlatX, item.fPlatY - prevPlatY);
                moveMs = QueryNumber(*card, formatC("SCPT %.3f,%.3f,%.3fFF%.3f", distance, procVel, acc, smoothing));
                speed = procVel;
            }
            if (!sendMotor(formatC("G06D%.3f", single(speed))) ||
                !sendMotor(formatC("G01X%.3fY%.3f", single(item.fPlatX + zx), single(item.fPlatY + zy))))
                return fail();
            // The galvo starts following once the platform stands over the
            // first field, not while it still travels there.
            if (u == 0 && (!sendMotor("G86") || !sendMotor("G85D2")))
                return fail();
            if (!sendCard({"BSG"}))
                return fail();
            if (u == 0) {
                scanner->SendLine("G86");
                scanner->SendLine("G85D2");
                scanner->SendLine("G81");
                fly.TransformPoint(item.fPlatX, item.fPlatY, &fly.fLastX, &fly.fLastY);
                double seconds = 0.0;
                if (!fly.JumpToPoint(item.x, item.y, layer, &seconds, false) ||
                    !fly.JumpToPoint(item.x, item.y, layer, nullptr, true) || !fly.LaserOnForLayer(layer, nullptr))
                    return refused();
                galvoMs = seconds * 1000;
                sentX = fly.fLastX;
                sentY = fly.fLastY;
            } else if (!item.bPartial) {
                if (!markTo(item, last))
                    return refused();
            } else {
                // The border point is where the mark continues from in time,
                // in the same frame as every commanded point.
                fly.TransformPoint(item.x, item.y, &fly.fLastX, &fly.fLastY);
            }
            prevPlatX = item.fPlatX;
            prevPlatY = item.fPlatY;
        }
        // A lost packet holds the stream: what follows it never goes out.
        if (fly.PushStreamFault(errors, kPathPlace))
            return fail();
        if (fly.ForcedStop()) {
            errors.PushErr(kPathPlace, "循环发送振镜CNC数据过程中用户强制退出！");
            return fail();
        }
        if (!started && scanner->GetLineCount() > scanner->GetBufferLimit()) {
            if (!sendCard({"R", "BSM", "R", "BSG"}))
                return fail();
            started = true;
        }
    }

    scanner->SendLine("G82");
    scanner->SendLine(formatC("G06D%.3f", single(layer.fJumpSpeed)).c_str());
    scanner->SendLine("G01X0Y0");
    scanner->FinishList();
    if (fly.PushStreamFault(errors, kPathPlace) || !sendCard({"BSM"}) || !sendMotor("G04D1") ||
        (!started && !sendCard({"BSG", "R", "BSM", "R"})))
        return fail();

    while (!card->IsBufferEmpty()) {
        if (fly.ForcedStop()) {
            errors.PushErr(kPathPlace, FlyRunTexts::kMotorWaitStopped);
            return fail();
        }
        FlyScan2D::SleepMs(FlyScan2D::kWaitPollMs);
    }
    if (!sendCard({"BSG"}))
        return fail();
    int32_t overflow = 0;
    if (!fly.WaitGalvoBuffer(errors, kPathPlace, overflow))
        return fail();
    if (overflow != 0) {
        // The field the marks need: the planned one plus the lead the
        // galvo takes on the platform at either side.
        const double field = std::max(scan.fScannerSizeX, scan.fScannerSizeY) + 2 * leadDistance;
        errors.PushErr(kOverflowPlace, OverflowAdvice(overflow, field).c_str());
        return 0;
    }
    return 1;
}

} // namespace NS_ORV_OFS2
