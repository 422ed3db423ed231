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

void sendMotor(HIMCC &card, const std::string &line)
{
    // Motor lines are not checked: a lost line shows in the waits.
    card.SendLine(line);
}

void sendCard(HIMCC &card, std::initializer_list<const char *> commands)
{
    for (const char *command : commands)
        card.SendCommand(command);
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
    fly.SendFollowSetup(card, zx, zy);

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
    // A refused emission leaves the path unmarked; it must not pass as done.
    auto refused = [&] {
        errors.PushErr(kPathPlace, FlyRunTexts::kDrillFailed);
        scanner->EndBuffer();
        return 0;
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
    if (fly.bSendCsol) {
        card->SendCommand(fly.strCsol1);
        card->SendCommand(fly.strCsol2);
    }
    sendCard(*card, {"BSG", "RE", "BSM", "RE"});

    const double acc = scan.fFlyMaxInterpAcc;
    const double procVel = scan.fFlyProcDesVel;
    const double smoothing = QueryNumber(*card, "I5190");
    sendMotor(*card, formatC("G08X0Y0Z0.005I%g", smoothing));
    sendMotor(*card, formatC("G07X%.3fY%.3f", acc, acc));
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
            card->SendCommand("BSM");
            double speed = scan.fFlyJumpDesVel;
            if (u > 0) {
                double seconds = 0.0;
                if (!estimateTo(item, last, &seconds))
                    return refused();
                const double waitMs = seconds * 1000 + galvoMs - moveMs - (leadMs + offsetMs);
                if (waitMs > 0)
                    sendMotor(*card, formatC("G04D%.3f", waitMs));
                galvoMs = 0.0;
                const double distance = std::hypot(item.fPlatX - prevPlatX, item.fPlatY - prevPlatY);
                moveMs = QueryNumber(*card, formatC("SCPT %.3f,%.3f,%.3fFF%.3f", distance, procVel, acc, smoothing));
                speed = procVel;
            }
            sendMotor(*card, formatC("G06D%.3f", single(speed)));
            sendMotor(*card, formatC("G01X%.3fY%.3f", single(item.fPlatX + zx), single(item.fPlatY + zy)));
            if (u == 0) {
                // The galvo starts following once the platform stands over
                // the first field, not while it still travels there.
                sendMotor(*card, "G86");
                sendMotor(*card, "G85D2");
            }
            card->SendCommand("BSG");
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
        if (fly.ForcedStop()) {
            errors.PushErr(kPathPlace, "循环发送振镜CNC数据过程中用户强制退出！");
            scanner->EndBuffer();
            return 0;
        }
        if (!started && scanner->GetLineCount() > scanner->GetBufferLimit()) {
            sendCard(*card, {"R", "BSM", "R", "BSG"});
            started = true;
        }
    }

    scanner->SendLine("G82");
    scanner->SendLine(formatC("G06D%.3f", single(layer.fJumpSpeed)).c_str());
    scanner->SendLine("G01X0Y0");
    scanner->FinishList();
    card->SendCommand("BSM");
    sendMotor(*card, "G04D1");
    if (!started)
        sendCard(*card, {"BSG", "R", "BSM", "R"});

    while (!card->IsBufferEmpty()) {
        if (fly.ForcedStop()) {
            errors.PushErr(kPathPlace, FlyRunTexts::kMotorWaitStopped);
            scanner->EndBuffer();
            return 0;
        }
        FlyScan2D::SleepMs(FlyScan2D::kWaitPollMs);
    }
    card->SendCommand("BSG");
    int32_t overflow = 0;
    if (!fly.WaitGalvoBuffer(errors, kPathPlace, overflow)) {
        scanner->EndBuffer();
        return 0;
    }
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
