/*
 * Turns jumps, marks, arcs and laser switching into text lines for a galvo scanner card and, with
 * packing on, gathers them in packets headed by their length. Drawing calls scale positions to
 * counts, check them against the field and add delay lines. The text then passes through
 * queueCounted to queueLine, and flushPacket hands a full packet to the card or, in stream mode
 * with the sender on, to a mutex-guarded queue for a second thread. Set-up commands bypass the
 * packet. BeginBuffer comes before the drawing and FinishList after it; QueryBuffer, when polled,
 * closes the buffer once the card is idle.
 */
#include "motion/MCC_ORV_SCANSDG.h"

#include "common/CLocaleFormat.h"
#include "common/CrashLockDeadline.h"
#include "common/KThreadStop.h"
#include "common/KWait.h"
#include "common/ProgramFolder.h"
#include "common/SaturatedInt.h"
#include "motion/HIMCCBase.h"
#include "motion/KCardLink.h"
#include "motion/MccBinding.h"
#include "motion/ScannerMath.h"
#include "motion/TScanMarkPara.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMutexLocker>
#include <chrono>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstring>

namespace {

constexpr int setupReply = 255;
constexpr int pollReply = 50;
constexpr int queryReply = 50; // "PR" of QueryBuffer: at most 49 characters
// Radians, about 0.00006 degrees: ArcToAngle writes a sweep no larger than this as a straight
// line.
constexpr double kTinySweep = 0.000001;

using ScannerMath::finite;
using ScannerMath::leadingInt;
using ScannerMath::single;
using ScannerMath::tickNow;

} // namespace

// The sender gets this while the driver is still being built, so its constructor may keep the
// pointer but not call through it.
MCC_ORV_SCANSDG::MCC_ORV_SCANSDG() : MCC_ORV_SCANSDG(std::make_unique<CSendlineSDGThreadCallback>(this))
{
}

// Takes ownership of the sender. Its thread is not started here but in the first Init that finds a
// card.
MCC_ORV_SCANSDG::MCC_ORV_SCANSDG(std::unique_ptr<CSendlineSDGThreadCallback> sender) : m_sender(std::move(sender))
{
    // A packet is always open, so a stray line never leaves a headless packet.
    startPacket();
}

// The sender holds a pointer to this object, so its thread is joined here, before the queue and
// the mutex are destroyed.
MCC_ORV_SCANSDG::~MCC_ORV_SCANSDG()
{
    stopSender();
}

bool MCC_ORV_SCANSDG::stopSender()
{
    m_sender->requestStop();
    return KThreadStop::join(m_sender.get(), m_sender->objectName());
}

// --- set-up -----------------------------------------------------------------

bool MCC_ORV_SCANSDG::SetScanPara(const TScannerPara &para)
{
    // A null result means the record was not accepted; the driver then keeps its previous delays
    // and speeds.
    const TOrvScanPara *p = takeScanPara(para);
    if (!p)
        return false;
    m_laserOnDelay = p->nLaserOnDelay;
    m_laserOffDelay = p->nLaserOffDelay;
    m_markDelay = p->nMarkDelay;
    m_jumpDelay = p->nJumpDelay;
    m_jumpLengthLimit = p->nJumpLengthLimit;
    m_minJumpDelay = p->nMinJumpDelay;
    m_polygonDelay = p->nPolygonDelay;
    m_cornerMode = p->bCornerDelay;
    m_cornerLimit = p->nCornerLimit;
    m_jumpSpeed = p->fJumpSpeed;
    return true;
}

// Replaces speeds and delays between marks. The jump length limit and the minimum jump delay are
// not touched, so jumpWaitLines goes on using those from SetScanPara.
bool MCC_ORV_SCANSDG::SetMarkPara(const TScanMarkPara &para)
{
    m_jumpSpeed = para.fJumpSpeed;
    m_markSpeed = para.fMarkSpeed;
    m_jumpDelay = para.nJumpDelay;
    m_laserOnDelay = qint16(para.nLaserOnDelay);
    m_laserOffDelay = qint16(para.nLaserOffDelay);
    m_markDelay = para.nMarkDelay;
    m_polygonDelay = para.nPolygonDelay;
    m_cornerMode = para.bCornerDelay;
    m_cornerLimit = para.nCornerLimit;
    // A one-shot flag: the next JumpTo in stream mode reads it and clears it, so it must be set
    // again for each jump that is to keep the laser on.
    if (m_streamMode)
        m_keepLaserAtNextJump = para.bKeepLaserAtJump;
    return true;
}

bool MCC_ORV_SCANSDG::Init()
{
    if (!card())
        return false;
    for (const char *c : {"&2", "i902=4", "i1002=5", "&3", "i1102=4", "i1202=5"})
        command(c);
    // The level read from i30 decides the polarity in switchOutput, so Init has to run before the
    // laser is first switched.
    m_outputLevel = responseInt("i30", setupReply) != 0;
    command("SPWM MODE");
    // Init may be called again, for instance after a reconnect; the set-up commands are then
    // repeated but the thread is started once only.
    if (!m_senderStarted) {
        m_senderStarted = true;
        m_sender->start();
    }
    return true;
}

bool MCC_ORV_SCANSDG::BeginBuffer(QString &reply, bool)
{
    return beginBuffer(reply, false);
}

// Resets the packet stream and opens the card's buffer. Its commands go straight to the card,
// while G81 at the end is the first line to go into the stream. oneHead limits axes and offset to
// the first head and leaves the rest alone.
bool MCC_ORV_SCANSDG::beginBuffer(QString &reply, bool oneHead)
{
    // Packets left from an earlier job go first, or the sender could still feed them into the
    // buffer opened below.
    dropQueue();
    m_bufferStartLines = 0;
    m_dropUntilBegin = false;
    m_streamFailed = false;

    const int f = m_para.nCaliFactor;
    command("close gmbuf");
    KWait::sleep(50);
    command("&2");
    command("I902=4");
    // The factor is the number of counts per unit: 860 gives "#9->860X". mm() divides by the same
    // factor, so the two must agree.
    command(formatC("#9->%dX", f));
    command("I1002=5");
    command(formatC("#10->%dY", f));
    if (!oneHead) {
        command("&3");
        command("I1102=4");
        command(formatC("#11->%dX", f));
        command("I1202=5");
        command(formatC("#12->%dY", f));
    }

    m_lineCount = 0;
    m_linesAtLastPacket = 0;
    startPacket();

    reply.clear();
    if (HIMCCBase *c = card()) {
        if (oneHead) {
            c->GetResponseText(QStringLiteral("open gmbuf"), reply);
        } else {
            char area[setupReply + 1];
            // An empty string up front, so that a call which writes nothing reads as no answer.
            area[0] = 0;
            c->GetResponse(area, setupReply, QStringLiteral("open gmbuf"));
            reply = QString::fromLatin1(area);
        }
    }
    // Only an answer starting with G counts as an open buffer. Otherwise reply carries the card's
    // own text, or a substitute if it said nothing, and no offsets or pulse widths are sent.
    if (!reply.startsWith(QLatin1Char('G'))) {
        if (reply.isEmpty())
            reply = unansweredBufferText();
        return false;
    }

    sendOffset(1);
    if (!oneHead)
        sendOffset(2);
    sendPulseWidths(true);
    command("RL");
    command("R");
    if (m_streamMode)
        queueCounted("G81", 3);
    m_tickStart = tickNow();
    // The first jump of a list finds the laser not yet on, so in stream mode it needs no laser-off
    // lines.
    m_keepLaserAtNextJump = true;
    return true;
}

// Also called by queryBuffer when the card turns idle. If the queue lock can't be had, it returns
// with the buffer still open.
void MCC_ORV_SCANSDG::EndBuffer()
{
    m_tickEnd = tickNow();
    if (!dropQueue())
        return;
    command("close gmbuf");
    KWait::sleep(50);
    command("&1");
}

// --- drawing ----------------------------------------------------------------

double MCC_ORV_SCANSDG::mm(double counts) const
{
    // A factor of zero gives 0 instead of a division by zero.
    return m_para.nCaliFactor ? single(counts / m_para.nCaliFactor) : 0.0;
}

bool MCC_ORV_SCANSDG::clampPoint(double *x, double *y) const
{
    return !skipClamp() && clampToField(x, y);
}

// Switches off with the laser-off delay, then waits the mark delay before anything moves.
void MCC_ORV_SCANSDG::laserOffLines()
{
    queuef("M2D%d", int(m_laserOffDelay));
    if (m_para.bDualLaser)
        queuef("M4D%d", int(m_laserOffDelay));
    queuef("G04D%d", m_markDelay);
}

// Clears the pending mark, so a run of marks switches the laser on once, at its first line. With
// secondLaser false, M3 is left out even when bDualLaser is set.
void MCC_ORV_SCANSDG::laserOnLines(bool secondLaser)
{
    m_laserOnPending = false;
    queuef("M1D%d", int(m_laserOnDelay));
    if (secondLaser && m_para.bDualLaser)
        queuef("M3D%d", int(m_laserOnDelay));
}

// Waits longer the sharper the corner: nothing when going straight on, the polygon delay at 90
// degrees, twice that on a reversal.
void MCC_ORV_SCANSDG::cornerDelay(double turn)
{
    if (m_polygonDelay <= 0)
        return;
    // Rounds to a multiple of 10: a polygon delay of 73 gives 70 at 90 degrees and 150 at 180.
    const int delay = (saturatedInt((1 - std::cos(turn)) * m_polygonDelay + 0.5) + 5) / 10 * 10;
    // Below the limit the laser stays on during the wait; from the limit upwards it is switched
    // off around it. As the comparison is unsigned, a negative limit becomes a huge one and the
    // laser stays on at any corner.
    if (unsigned(delay) < unsigned(m_cornerLimit)) {
        queuef("G04D%d", delay);
        return;
    }
    queuef("M2D%d", int(m_laserOffDelay));
    queuef("G04D%d", delay);
    queuef("M1D%d", int(m_laserOnDelay));
}

// Queues a jump and leaves the laser to be switched on by the next mark. False can mean two
// things: a non-finite point, with nothing queued, or a point pulled back to the field edge, with
// the jump queued all the same.
bool MCC_ORV_SCANSDG::JumpTo(double x, double y)
{
    if (!finite(x, y))
        return false;
    const double f = m_para.nCaliFactor;
    double tx = x * f, ty = y * f;
    const bool clamped = clampPoint(&tx, &ty);

    if (!m_streamMode || !m_keepLaserAtNextJump)
        laserOffLines();
    if (m_streamMode)
        m_keepLaserAtNextJump = false;
    queuef("G06D%g", m_jumpSpeed);
    queuef("G01X%.4fY%.4f", mm(tx), mm(ty));
    jumpWaitLines(tx, ty);
    // The speed stays in force on the card, and the mark methods send none of their own, so the
    // mark speed must be restored here.
    queuef("G06D%g", m_markSpeed);

    m_curX = tx;
    m_curY = ty;
    m_laserOnPending = true;
    return !clamped;
}

void MCC_ORV_SCANSDG::jumpWaitLines(double tx, double ty)
{
    queuef("G04D%d", m_jumpDelay);
    const double length = m_tracker.startPath(tx, ty);
    int delay = m_jumpDelay;
    // Short jumps wait less, on a straight line between minimum and full delay. With delay 500,
    // minimum 100 and limit 1000, a jump of 250 gives 400 * 250 / 1000 + 100 + 5 = 205. The qint64
    // keeps the subtraction from overflowing.
    if (m_jumpLengthLimit > 0 && length < m_jumpLengthLimit && m_jumpDelay >= m_minJumpDelay)
        delay = saturatedInt(double(m_jumpDelay - qint64(m_minJumpDelay)) * length / m_jumpLengthLimit
                             + m_minJumpDelay + 5);
    queuef("G04D%d", delay);
}

// Common start of MarkTo and MarkToRapid. Refused queues nothing; Jumped has queued a clamped jump
// instead of the mark; only with Mark may the caller add its own line. tx and ty are in counts and
// are not set when refused.
MCC_ORV_SCANSDG::MarkStart MCC_ORV_SCANSDG::startMark(double x, double y, double *tx, double *ty)
{
    if (!finite(x, y))
        return MarkStart::Refused;
    const double f = m_para.nCaliFactor;
    *tx = x * f;
    *ty = y * f;
    if (!skipClamp() && !(inField(*tx) && inField(*ty))) {
        JumpTo(x, y);
        return MarkStart::Jumped;
    }
    if (m_laserOnPending)
        laserOnLines(true);
    return MarkStart::Mark;
}

bool MCC_ORV_SCANSDG::MarkTo(double x, double y)
{
    double tx = 0.0, ty = 0.0;
    if (startMark(x, y, &tx, &ty) != MarkStart::Mark)
        return false;
    double turn = 0.0;
    // The turn is known only when the next line arrives, so the corner wait goes in ahead of that
    // line. Without corner mode, a fixed polygon delay follows each line instead.
    if (m_cornerMode && m_tracker.addLine(tx, ty, &turn))
        cornerDelay(turn);
    queuef("G01X%.4fY%.4f", mm(tx), mm(ty));
    if (!m_cornerMode && m_polygonDelay > 0)
        queuef("G04D%d", m_polygonDelay);
    m_curX = tx;
    m_curY = ty;
    return true;
}

bool MCC_ORV_SCANSDG::MarkToRapid(double x, double y)
{
    double tx = 0.0, ty = 0.0;
    // Outside the field the dot becomes a jump, and that is no dot marked.
    if (startMark(x, y, &tx, &ty) != MarkStart::Mark)
        return false;
    queuef("G00X%.4fY%.4f", mm(tx), mm(ty));
    m_curX = tx;
    m_curY = ty;
    return true;
}

bool MCC_ORV_SCANSDG::ArcTo(const double end[2], const double start[2], const double centre[2], bool clockwise)
{
    if (!end || !start || !centre || !finite(end[0], end[1]) || !finite(start[0], start[1])
        || !finite(centre[0], centre[1]))
        return false;
    const double f = m_para.nCaliFactor;
    const double ex = end[0] * f, ey = end[1] * f;
    // Unlike MarkTo, an end point outside the field queues no jump: the call is refused and the
    // position stays as it was.
    if (!skipClamp() && !(inField(ex) && inField(ey)))
        return false;
    if (beyondSpan(std::hypot(ex - m_curX, ey - m_curY)))
        return false;
    if (m_laserOnPending)
        laserOnLines(false);
    queuef(clockwise ? "G02X%.4fY%.4fI%.4fJ%.4f" : "G03X%.4fY%.4fI%.4fJ%.4f", single(end[0]), single(end[1]),
           single(centre[0] - start[0]), single(centre[1] - start[1]));
    if (m_polygonDelay > 0)
        queuef("G04D%d", m_polygonDelay);
    m_curX = ex;
    m_curY = ey;
    return true;
}

bool MCC_ORV_SCANSDG::ArcToAngle(double centreX, double centreY, double sweepDegrees)
{
    // An infinite sweep may pass, since qBound cuts it to a full turn below; NaN would survive
    // that and is refused.
    if (!finite(centreX, centreY) || std::isnan(sweepDegrees))
        return false;
    const double f = m_para.nCaliFactor;
    if (beyondSpan(std::hypot(m_curX - centreX * f, m_curY - centreY * f)))
        return false;
    const double limited = qBound(-360.0, sweepDegrees, 360.0);
    const double sweep = ScannerMath::radians(limited);
    // An arc that would leave the field is not drawn clamped: it is refused.
    if (!skipClamp() && !circleInField(m_curX, m_curY, centreX * f, centreY * f))
        return false;

    // The start is taken before m_curX and m_curY move to the end point; the centre offsets i and
    // j further down still need it.
    const double fromX = f ? m_curX / f : 0.0;
    const double fromY = f ? m_curY / f : 0.0;
    double endX = 0.0, endY = 0.0;
    ScannerMath::arcEnd(fromX, fromY, centreX, centreY, sweep, &endX, &endY);
    m_curX = endX * f;
    m_curY = endY * f;
    clampPoint(&m_curX, &m_curY);

    if (m_laserOnPending)
        laserOnLines(true);
    double turn = 0.0;
    const double i = single(centreX - fromX), j = single(centreY - fromY);
    if (sweep > kTinySweep || sweep < -kTinySweep) {
        // A positive sweep runs clockwise here, hence G02.
        const bool clockwise = sweep > 0;
        if (m_cornerMode && m_tracker.addArc(endX * f, endY * f, centreX * f, centreY * f, clockwise, &turn))
            cornerDelay(turn);
        queuef(clockwise ? "G02X%.4fY%.4fI%.4fJ%.4f" : "G03X%.4fY%.4fI%.4fJ%.4f", single(endX), single(endY), i,
               j);
    } else {
        if (m_cornerMode && m_tracker.addLine(endX * f, endY * f, &turn))
            cornerDelay(turn);
        queuef("G01X%.4fY%.4f", single(endX), single(endY));
    }
    if (!m_cornerMode && m_polygonDelay > 0 && arcPolygonDelay(limited))
        queuef("G04D%d", m_polygonDelay);
    return true;
}

// Here every arc gets the polygon delay, whatever its sweep.
bool MCC_ORV_SCANSDG::arcPolygonDelay(double) const
{
    return true;
}

bool MCC_ORV_SCANSDG::ArcToChords(double centreX, double centreY, double startX, double startY, double sweepRadians,
                                  double tolerance)
{
    // Each chord end goes through MarkTo and so gets the same field check, laser-on lines and
    // corner waits as a drawn line.
    return ScannerMath::markChords(centreX, centreY, startX, startY, sweepRadians, tolerance,
                                   [this](double x, double y) { return MarkTo(x, y); });
}

void MCC_ORV_SCANSDG::LaserOff()
{
    laserOffLines();
    m_tracker.restart();
}

// Only changes the driver's own idea of the position; nothing is queued. Returns X in counts: x =
// 2 with factor 860 gives 1720. A non-finite point leaves the position alone, yet the next mark
// still switches the laser on.
double MCC_ORV_SCANSDG::SetCurPos(double x, double y)
{
    const double f = m_para.nCaliFactor;
    if (finite(x, y)) {
        m_curX = x * f;
        m_curY = y * f;
    }
    m_laserOnPending = true;
    return m_curX;
}

// --- laser ------------------------------------------------------------------

void MCC_ORV_SCANSDG::LaserPulse(unsigned duration)
{
    queueCounted("M1", 2);
    if (m_para.bDualLaser)
        queueCounted("M3", 2);
    queuef("G04D%u", duration);
    queueCounted("M2", 2);
    if (m_para.bDualLaser)
        queueCounted("M4", 2);
}

bool MCC_ORV_SCANSDG::sendPulseWidths(bool bufferForm)
{
    bool ok = KScannerDriver::sendPulseWidths(0, bufferForm);
    // The call stands before "&& ok" so that the second laser is served even when the first one
    // failed.
    if (m_para.bDualLaser)
        ok = KScannerDriver::sendPulseWidths(1, bufferForm) && ok;
    return ok;
}

bool MCC_ORV_SCANSDG::switchOutput(bool on)
{
    switch (m_para.nLaserCtrlMode) {
    case 0:
        // The output is set to m_outputLevel for on and to its opposite for off: with level 0, on
        // sends M43=0 and off sends M43=1.
        return command(formatC("M43=%d", on == m_outputLevel ? 1 : 0));
    case 1:
        return command(formatC("M40=%d", on == m_outputLevel ? 1 : 0));
    case 2:
        command(on ? "FLC PA,1" : "FLC PA,0"); // its answer is not looked at
        return true;
    default:
        return true;
    }
}

bool MCC_ORV_SCANSDG::OpenLaser()
{
    // The widths go first, so that the outputs open with the current pulse settings.
    sendPulseWidths(false);
    bool ok = switchOutput(true);
    ok = command("SPWM OPEN") && ok;
    if (m_para.bDualLaser)
        ok = command("SPWM2 OPEN") && ok;
    return ok;
}

bool MCC_ORV_SCANSDG::CloseLaser()
{
    bool ok = switchOutput(false);
    ok = command("SPWM CLOSE") && ok;
    if (m_para.bDualLaser)
        command("SPWM2 CLOSE");
    return ok;
}

// --- other slots ------------------------------------------------------------

void MCC_ORV_SCANSDG::SetStreamMode(bool stream, bool useSender)
{
    m_streamMode = stream;
    m_useSender = useSender;
    m_sender->wake();
}

void MCC_ORV_SCANSDG::SetNoClamp(bool noClamp)
{
    m_noClamp = noClamp;
}

// --- packet stream ----------------------------------------------------------

void MCC_ORV_SCANSDG::startPacket()
{
    // Copies the terminating zero as well. The four digits are a placeholder that flushPacket
    // overwrites with the real length.
    std::memcpy(m_packet, "$0006|", headerLength + 1);
    m_packetLength = headerLength;
}

bool MCC_ORV_SCANSDG::queuef(const char *format, ...)
{
    char line[packetSize];
    va_list args;
    va_start(args, format);
    const int n = vformatCTo(line, sizeof line, format, args);
    va_end(args);
    if (n < 0 || n >= int(sizeof line))
        return false; // longer than any packet takes
    return queueCounted(line, n);
}

// Counts the line after queueLine has run. If the line forces a flush, the flushed packet
// therefore carries the count without it: with 40 lines packed, the 41st sends a packet of 40 and
// then becomes the first of the next. A line that failed to send is still counted.
bool MCC_ORV_SCANSDG::queueCounted(const char *line, int length)
{
    if (m_para.bPackLines && length > maxLineLength)
        return false; // it could never fit a packet; nothing counted
    const bool ok = queueLine(line, length);
    // Only the producer writes the count; the sender just reads it.
    m_lineCount.store(m_lineCount.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    return ok;
}

bool MCC_ORV_SCANSDG::queueLine(const char *line, int length)
{
    if (!m_para.bPackLines) {
        HIMCCBase *c = card();
        const bool sent = c && c->SendLine(QString::fromLatin1(line, length));
        if (!sent)
            m_streamFailed = true;
        return sent;
    }
    if (length > maxLineLength)
        return false;
    bool ok = true;
    // Keeps room for the line, its separator and the closing zero. The packet restarts even when
    // the flush failed; the new line then opens the next one.
    if (m_packetLength + length + 1 >= packetSize) {
        ok = flushPacket(true);
        startPacket();
    }
    std::memcpy(m_packet + m_packetLength, line, size_t(length));
    m_packetLength += length;
    m_packet[m_packetLength++] = '|';
    m_packet[m_packetLength] = 0;
    return ok;
}

bool MCC_ORV_SCANSDG::flushPacket(bool flowControl)
{
    char digits[16];
    // The length is sent one higher than the characters held: "$0006|G81|" has 10 and goes out as
    // "$0011|G81|".
    std::snprintf(digits, sizeof digits, "%04d", m_packetLength + 1);
    std::memcpy(m_packet + 1, digits, 4);

    // The sender path copies the packet, so m_packet can be refilled at once. flowControl has no
    // effect here, and the drawing thread does not wait for the card.
    if (m_streamMode && m_useSender) {
        Packet p;
        p.totalLines = m_lineCount;
        p.text = QString::fromLatin1(m_packet, m_packetLength);
        p.lines = m_lineCount - m_linesAtLastPacket;
        {
            QMutexLocker lock(&m_queueMutex);
            m_packetQueue.enqueue(p);
        }
        m_linesAtLastPacket = m_lineCount;
        // Woken after the lock is released, so the sender does not run straight into a held mutex.
        m_sender->wake();
        record(m_packet, m_packetLength);
        return false;
    }
    if (flowControl)
        waitForRoom();
    HIMCCBase *c = card();
    const bool ok = c && c->SendLine(QString::fromLatin1(m_packet, m_packetLength));
    if (!ok)
        m_streamFailed = true;
    record(m_packet, m_packetLength);
    return ok;
}

// Blocks the calling thread, asking again every 100 ms until the card reports fewer lines than
// bufferLimit.
void MCC_ORV_SCANSDG::waitForRoom()
{
    while (responseInt("PR", pollReply) >= bufferLimit)
        KWait::sleep(100);
}

bool MCC_ORV_SCANSDG::SendLine(const char *line)
{
    if (!line)
        return false;
    const size_t length = std::strlen(line);
    if (length > size_t(INT_MAX))
        return false;
    return queueCounted(line, int(length));
}

int MCC_ORV_SCANSDG::GetLineCount()
{
    return m_lineCount;
}

void MCC_ORV_SCANSDG::FinishList()
{
    // G82 closes what G81 opened in beginBuffer, so the two must stay under the same stream-mode
    // condition.
    if (m_streamMode) {
        LaserOff();
        queueCounted("G82", 3);
    }
    JumpTo(0, 0);
    if (m_para.bPackLines) {
        // The last packet is rarely full, so it has to be pushed out here; otherwise its lines
        // would stay in m_packet and queryBuffer would go on reporting busy.
        flushPacket(false);
        startPacket();
    }
    m_linesAtLastPacket = 0;
}

bool MCC_ORV_SCANSDG::QueryBuffer(int *thirdField, int *fourthField, int *fifthFieldIsR)
{
    return queryBuffer(m_para.nCardNo, queryReply, thirdField, fourthField, fifthFieldIsR);
}

// True means still working. An idle card has a side effect: the buffer is closed through
// EndBuffer. A reply such as "0,I,120,340,R" gives idle, 120, 340 and 1; with fewer than two
// commas it counts as busy and the output values stay untouched.
bool MCC_ORV_SCANSDG::queryBuffer(int cardNo, int replySize, int *thirdField, int *fourthField, int *fifthFieldIsR)
{
    // While packets wait or are being sent, an idle card has merely run ahead of the sender, so it
    // is not even asked.
    if (m_streamMode && m_useSender && !queueEmpty())
        return true;
    QByteArray area(qMax(replySize, 1), '\0');
    char *reply = area.data();
    const int r = MccBinding::mcc_get_response
        ? KCardLink::instance()->call([&] { return MccBinding::mcc_get_response(cardNo, "PR", reply, area.size()); })
        : -1;
    if (!KCardLink::answered(r)) {
        // Whether the card is busy is unknown: the job cannot count as done,
        // nor wait for ever on a card that does not answer.
        m_streamFailed = true;
        return false;
    }
    reply[area.size() - 1] = 0;

    const char *first = std::strchr(reply, ',');
    if (!first)
        return true;
    // Lines still in the open packet also count as work, even if the card reports I.
    const bool busy = (m_para.bPackLines && m_packetLength > headerLength) || first[1] != 'I';
    const char *second = std::strchr(first + 1, ',');
    if (!second)
        return true;
    if (thirdField)
        *thirdField = leadingInt(second + 1);
    if (const char *third = std::strchr(second + 1, ',')) {
        if (fourthField)
            *fourthField = leadingInt(third + 1);
        const char *fourth = std::strchr(third + 1, ',');
        if (fourth && fifthFieldIsR)
            *fifthFieldIsR = fourth[1] == 'R' ? 1 : 0;
    }
    if (!busy)
        EndBuffer();
    return busy;
}

// Takes the lock anew for each packet. False means a lock attempt failed and packets may remain. A
// packet already taken by the sender is not recalled.
bool MCC_ORV_SCANSDG::dropQueue()
{
    for (;;) {
        if (!CrashLockDeadline::take(m_queueMutex))
            return false;
        const bool empty = m_packetQueue.isEmpty();
        if (!empty)
            m_packetQueue.dequeue();
        m_queueMutex.unlock();
        if (empty)
            return true;
    }
}

bool MCC_ORV_SCANSDG::takePacket(Packet *packet)
{
    QMutexLocker lock(&m_queueMutex);
    if (m_packetQueue.isEmpty())
        return false;
    *packet = m_packetQueue.dequeue();
    // Raised under the same lock as the dequeue, so queueEmpty can't catch a packet that is
    // neither queued nor in flight. Each packet taken needs one packetDone, or queryBuffer stays
    // busy.
    ++m_packetsInFlight;
    return true;
}

void MCC_ORV_SCANSDG::packetDone()
{
    QMutexLocker lock(&m_queueMutex);
    // The count stops at zero: a negative one would keep queueEmpty false.
    if (m_packetsInFlight > 0)
        --m_packetsInFlight;
}

bool MCC_ORV_SCANSDG::queueEmpty()
{
    QMutexLocker lock(&m_queueMutex);
    return m_packetQueue.isEmpty() && m_packetsInFlight == 0;
}

// --- recording --------------------------------------------------------------

void MCC_ORV_SCANSDG::record(const char *text, int length)
{
    if (!m_record)
        return;
    m_record->write(text, length);
    m_record->write("\r\n", 2);
    // Flushed after each entry, so the record is current if the program dies.
    m_record->flush();
}

// Acts on a marker text: opens or closes the record, writes a note into it, or sets the buffer
// start. Text it doesn't know is queued as an ordinary line, and on cards other than 1 and 2 that
// holds for the known markers too.
bool MCC_ORV_SCANSDG::NewFile(QString marker)
{
    const QByteArray text = marker.toUtf8();
    if (m_para.nCardNo != 1 && m_para.nCardNo != 2) {
        queueCounted(text.constData(), text.size());
        return true;
    }
    auto openRecord = [this](const QString &path) {
        // An open record is kept, so CloseFile must come before a new one can start. If the file
        // can't be opened, the job runs on without a record.
        if (m_record)
            return;
        auto file = std::make_unique<QFile>(path);
        if (file->open(QIODevice::WriteOnly | QIODevice::Truncate))
            m_record = std::move(file);
    };
    if (marker == QLatin1String("NewFile")) {
        const QString folder = programFolder() + QStringLiteral("/Cnclog");
        QDir().mkpath(folder);
        const QDateTime now = QDateTime::currentDateTime();
        const QDate d = now.date();
        const QTime t = now.time();
        openRecord(folder + QLatin1Char('/')
                   + QString::fromStdString(formatC("%04d%02d%02d-%02d%02d%02d", d.year(), d.month(), d.day(),
                                                    t.hour(), t.minute(), t.second()))
                   + QStringLiteral(".lds"));
    } else if (marker == QLatin1String("NewFileCap")) {
        openRecord(programFolder() + QStringLiteral("/NewFileCap.lds"));
    } else if (marker.startsWith(QLatin1String("Block"))) {
        record(text.constData(), text.size());
    } else if (marker == QLatin1String("CloseFile")) {
        m_record.reset();
    } else if (marker.mid(1, 9) == QLatin1String("opengmbuf") || marker.startsWith(QLatin1String("MTBUF"))
               || marker == QLatin1String("Finish")) {
        record(text.constData(), text.size());
    } else if (marker.startsWith(QLatin1String("BufferStart:"))) {
        // Skips the 12 characters of "BufferStart:", so "BufferStart:250" gives 250.
        m_bufferStartLines = leadingInt(text.constData() + 12);
        m_sender->wake();
    } else {
        queueCounted(text.constData(), text.size());
    }
    return true;
}
