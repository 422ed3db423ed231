/*
 * Turns jumps, marks, arcs and laser pulses for two scan heads into card lines and streams them.
 * The drawing calls hand a Head record, the selected one or head 2, to shared private methods; it
 * carries the position in counts, delays, speeds, the packet being filled and the recording file.
 * Lines pass through queue, which sends them singly or gathers them into packets for flushPacket.
 * A list runs from a full BeginBuffer over drawing to FinishList, after which QueryBuffer is
 * polled and closes the buffer once idle. Line count and failure flag are shared by both heads.
 */
#include "motion/MCC_ORV_SCANADG.h"

#include "common/CLocaleFormat.h"
#include "common/KWait.h"
#include "common/ProgramFolder.h"
#include "common/SaturatedInt.h"
#include "motion/HIMCCBase.h"
#include "motion/MccBinding.h"
#include "motion/ScannerMath.h"
#include "motion/TScanMarkPara.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <cmath>
#include <cstdarg>
#include <cstring>

namespace {

constexpr int setupReply = 255;
constexpr int pollReply = 50; // "@G1<PR": at most 49 characters
// In radians; arcs with a sweep no larger than this either way are written as a straight G01.
constexpr double kTinySweep = 0.000001;

using ScannerMath::finite;
using ScannerMath::leadingInt;
using ScannerMath::single;
using ScannerMath::tickNow;

} // namespace

MCC_ORV_SCANADG::MCC_ORV_SCANADG()
{
    // The numbers must be set before startPacket, which picks the packet header by them.
    m_head1.number = 1;
    m_head1.closeSlack = 1;
    // Gives the conversion between millimetres and counts a factor before any scan record has been
    // taken.
    m_para.nCaliFactor = defaultCaliFactor;
    m_head2.number = 2;
    m_head2.closeSlack = 5;
    startPacket(m_head1);
    startPacket(m_head2);
}

MCC_ORV_SCANADG::~MCC_ORV_SCANADG() = default;

// --- set-up -----------------------------------------------------------------

bool MCC_ORV_SCANADG::SetScanPara(const TScannerPara &para)
{
    const TOrvScanPara *p = takeScanPara(para);
    if (!p)
        return false;
    // The record has one set of delays: both heads start from it.
    for (Head *h : {&m_head1, &m_head2}) {
        // The mark speed is not among the copied values; it keeps its earlier setting until
        // SetMarkPara or SetMarkPara2 changes it.
        h->laserOnDelay = p->nLaserOnDelay;
        h->laserOffDelay = p->nLaserOffDelay;
        h->markDelay = p->nMarkDelay;
        h->jumpDelay = p->nJumpDelay;
        h->polygonDelay = p->nPolygonDelay;
        h->jumpSpeed = p->fJumpSpeed;
    }
    return true;
}

void MCC_ORV_SCANADG::applyMarkPara(Head &h, const TScanMarkPara &para)
{
    h.jumpSpeed = para.fJumpSpeed;
    h.markSpeed = para.fMarkSpeed;
    h.jumpDelay = para.nJumpDelay;
    // Both laser delays are narrowed to 16 signed bits here, unlike the mark, jump and polygon
    // delays.
    h.laserOnDelay = qint16(para.nLaserOnDelay);
    h.laserOffDelay = qint16(para.nLaserOffDelay);
    h.markDelay = para.nMarkDelay;
    h.polygonDelay = para.nPolygonDelay;
}

bool MCC_ORV_SCANADG::SetMarkPara(const TScanMarkPara &para)
{
    applyMarkPara(selected(), para);
    return true;
}

bool MCC_ORV_SCANADG::SetMarkPara2(const TScanMarkPara &para)
{
    applyMarkPara(m_head2, para);
    return true;
}

bool MCC_ORV_SCANADG::Init()
{
    // Both correction tables first; the set-up goes out whatever they did.
    bool loaded = true;
    const int tables[] = {1, 2};
    for (int table : tables) {
        const QByteArray path = QFile::encodeName(table == 1 ? m_para.szCorFile : m_para.szCorFile2);
        // The loader is a function pointer that may be null; that counts as a failed table. One
        // failed table makes Init return false even though the card is set up.
        const int r = MccBinding::mcc_gm_load_corfile
                          ? MccBinding::mcc_gm_load_corfile(m_para.nCardNo, path.constData(), table, nullptr, nullptr)
                          : -1;
        loaded = loaded && r >= 0;
    }
    if (!card())
        return false;
    for (const char *c : {"&2", "i902=4", "i1002=5", "&3", "i1102=4", "i1202=5"})
        command(c);
    // The level that means "on" for the M43 or M40 output: 1 when i30 is not zero. openLaser sends
    // it and closeLaser sends its opposite.
    m_outputLevel = responseInt("i30", setupReply) != 0;
    command("SPWM MODE");
    return loaded;
}

void MCC_ORV_SCANADG::SelectHead(int head)
{
    m_selectedHead = head;
}

// --- buffer framing ---------------------------------------------------------

bool MCC_ORV_SCANADG::beginBuffer(Head &h, QString &reply, bool fullSetup)
{
    // With fullSetup the buffer is closed, the axes are scaled and the buffer is reopened and
    // started. Without it just the offset and pulse widths are sent again, leaving the buffer,
    // line count and packet as they are.
    const bool one = h.number == 1;
    if (fullSetup) {
        const int f = factor(h);
        // An earlier buffer is closed first and given 50 ms before the axes are defined anew.
        command(one ? "close gmbuf" : "close gmbuf2");
        KWait::sleep(50);
        command(one ? "&2" : "&3");
        command(one ? "I902=4" : "I1102=4");
        // Counts per unit for the head's axis pair, motors 9 and 10 or 11 and 12. A factor of 1000
        // gives "#9->1000X".
        command(formatC(one ? "#9->%dX" : "#11->%dX", f));
        command(one ? "I1002=5" : "I1202=5");
        command(formatC(one ? "#10->%dY" : "#12->%dY", f));
        // Shared by both heads: a full set-up of either one restarts the count and clears the
        // other's failure too.
        m_lineCount = 0;
        m_streamFailed = false;
        // Lines still waiting in this head's packet are discarded, so they cannot slip into the
        // new list.
        startPacket(h);

        char area[setupReply + 1];
        area[0] = 0;
        if (HIMCCBase *c = card())
            c->GetResponse(area, setupReply, QString::fromLatin1(one ? "open gmbuf" : "open gmbuf2"));
        reply = QString::fromLatin1(area);
        // Only an answer starting with G counts as an open buffer. Otherwise the card's text goes
        // back to the caller, or a fixed text when the card said nothing.
        if (area[0] != 'G') {
            if (reply.isEmpty())
                reply = unansweredBufferText();
            return false;
        }
    }
    sendOffset(h.number);
    sendPulseWidths(h.number - 1, true);
    if (fullSetup) {
        command(one ? "@G1<RL" : "@G2<RL");
        command(one ? "@G1<R" : "@G2<R");
        // The clock starts after the set-up exchanges, so their pauses are not part of the elapsed
        // time.
        m_tickStart = tickNow();
    }
    return true;
}

bool MCC_ORV_SCANADG::BeginBuffer(QString &reply, bool fullSetup)
{
    return beginBuffer(selected(), reply, fullSetup);
}

bool MCC_ORV_SCANADG::BeginBuffer2(QString &reply, bool fullSetup)
{
    return beginBuffer(m_head2, reply, fullSetup);
}

void MCC_ORV_SCANADG::endBuffer(Head &h)
{
    // Taken before the close and its 50 ms pause, so neither adds to the elapsed time.
    m_tickEnd = tickNow();
    command(h.number == 1 ? "close gmbuf" : "close gmbuf2");
    KWait::sleep(50);
}

void MCC_ORV_SCANADG::EndBuffer()
{
    endBuffer(selected());
}

void MCC_ORV_SCANADG::EndBuffer2()
{
    endBuffer(m_head2);
}

void MCC_ORV_SCANADG::finishList(Head &h, bool counted)
{
    // Returns the head to the centre of its field; the jump's first line also switches the laser
    // off.
    jumpTo(h, 0, 0, counted);
    if (m_para.bPackLines) {
        // The partly filled packet must go out now, since no later line will push it. Restarting
        // it matters too: queryBuffer takes a packet longer than its header for unfinished work.
        flushPacket(h, false);
        startPacket(h);
    }
}

void MCC_ORV_SCANADG::FinishList()
{
    finishList(selected(), true);
}

void MCC_ORV_SCANADG::FinishList2()
{
    finishList(m_head2, false);
}

bool MCC_ORV_SCANADG::queryBuffer(Head &h, int *thirdField, int *keepOpen)
{
    char reply[pollReply];
    std::memset(reply, 0, sizeof reply);
    HIMCCBase *c = card();
    if (!c || !c->GetResponse(reply, sizeof reply, QString::fromLatin1(h.number == 1 ? "@G1<PR" : "@G2<PR"))) {
        // Unknown whether the head is busy: never a finished job.
        m_streamFailed = true;
        return false;
    }
    // Guarantees a terminated string for the searches below, however much of the array was filled.
    reply[sizeof reply - 1] = 0;

    const char *first = std::strchr(reply, ',');
    const char *second = first ? std::strchr(first + 1, ',') : nullptr;
    if (!second)
        return false;
    // Lines not yet flushed count as busy, because the card cannot know of them. Otherwise the
    // character after the first comma decides: "0,B,120" is busy and yields 120 as the third
    // field.
    const bool busy = (m_para.bPackLines && h.packetLength > headerLength) || first[1] == 'B';
    if (thirdField)
        *thirdField = leadingInt(second + 1);
    // Polling has a side effect: the first idle answer closes the buffer and stamps the end time.
    // A caller that wants it left open passes a pointer to a non-zero value; a null pointer lets
    // it close.
    if (!busy && (!keepOpen || *keepOpen == 0))
        endBuffer(h);
    return busy;
}

bool MCC_ORV_SCANADG::QueryBuffer(int *thirdField, int *keepOpen, int *)
{
    return queryBuffer(selected(), thirdField, keepOpen);
}

bool MCC_ORV_SCANADG::QueryBuffer2(int *thirdField, int *keepOpen)
{
    return queryBuffer(m_head2, thirdField, keepOpen);
}

int MCC_ORV_SCANADG::GetLineCount()
{
    return m_lineCount;
}

// --- packets ----------------------------------------------------------------

void MCC_ORV_SCANADG::startPacket(Head &h)
{
    // The extra byte copies the terminator. Both headers have the same length, so one headerLength
    // serves either head.
    std::memcpy(h.packet, h.number == 1 ? "@G1<$0006|" : "@G2<$0006|", headerLength + 1);
    h.packetLength = headerLength;
}

bool MCC_ORV_SCANADG::queuef(Head &h, bool counted, const char *format, ...)
{
    char line[packetSize];
    va_list args;
    va_start(args, format);
    const int n = vformatCTo(line, sizeof line, format, args);
    va_end(args);
    // A line that failed to format or did not fit is refused, so no cut-off command reaches the
    // card.
    if (n < 0 || n >= int(sizeof line))
        return false;
    return queue(h, line, n, counted);
}

// Unpacked, every line is its own send. Packed, lines are joined with a closing bar each and the
// result says only whether a flush made on the way succeeded; a line just stored has not been sent
// yet.
bool MCC_ORV_SCANADG::queue(Head &h, const char *line, int length, bool counted)
{
    bool ok = true;
    if (!m_para.bPackLines) {
        HIMCCBase *c = card();
        ok = c && c->SendLine(QString::fromLatin1(line, length));
        if (!ok)
            m_streamFailed = true;
    } else {
        if (length > maxLineLength(h))
            return false; // it could never fit a packet; nothing counted
        // With a slack of 1 the bar lands at packetSize - 2 at the latest and the terminator on
        // the last byte. Head 2's slack of 5 ends its packets four characters earlier.
        if (h.packetLength + length + h.closeSlack >= packetSize) {
            ok = flushPacket(h, true);
            // The packet starts afresh even after a failed send; the failure survives in the
            // return value and m_streamFailed.
            startPacket(h);
        }
        std::memcpy(h.packet + h.packetLength, line, size_t(length));
        h.packetLength += length;
        h.packet[h.packetLength++] = '|';
        h.packet[h.packetLength] = 0;
    }
    if (counted)
        ++m_lineCount;
    return ok;
}

bool MCC_ORV_SCANADG::flushPacket(Head &h, bool flowControl)
{
    char digits[16];
    // Writes the packet's length plus one over the four digits in its header: 45 characters become
    // "0046". Four bytes are copied without the terminator, which would otherwise cut the packet
    // short after the number.
    std::snprintf(digits, sizeof digits, "%04d", h.packetLength + 1);
    std::memcpy(h.packet + prefixLength + 1, digits, 4);
    // Waiting comes before the send, so the card is asked for room while this packet is still held
    // back. finishList skips it for the last packet.
    if (flowControl)
        waitForRoom(h);
    HIMCCBase *c = card();
    const bool ok = c && c->SendLine(QString::fromLatin1(h.packet, h.packetLength));
    if (!ok)
        m_streamFailed = true;
    // Recorded whether or not the send worked. Unpacked lines do not pass here and so are not
    // recorded.
    record(h, h.packet, h.packetLength);
    return ok;
}

void MCC_ORV_SCANADG::waitForRoom(Head &h)
{
    // A reply that is no number (an error, or none at all) reads 0: go on.
    const char *request = h.number == 1 ? "@G1<PR" : "@G2<PR";
    // Blocks the calling thread, asking again every 100 ms: 180000 still waits, 179999 goes on.
    while (responseInt(request, pollReply) >= bufferLimit)
        KWait::sleep(100);
}

bool MCC_ORV_SCANADG::SendLine(const char *line)
{
    if (!line)
        return false;
    const size_t length = std::strlen(line);
    // The length is checked as size_t before it is narrowed to int, so an overlong text cannot
    // turn into a small or negative length.
    return length < size_t(packetSize) && queue(selected(), line, int(length), true);
}

bool MCC_ORV_SCANADG::SendLine2(const char *line)
{
    if (!line)
        return false;
    const size_t length = std::strlen(line);
    return length < size_t(packetSize) && queue(m_head2, line, int(length), false);
}

// --- drawing ----------------------------------------------------------------

double MCC_ORV_SCANADG::mm(const Head &h, double counts) const
{
    const int f = factor(h);
    // A zero factor yields 0 instead of a division by zero.
    return f ? single(counts / f) : 0.0;
}

// Works in counts: scale, clamp to the field, then queue laser off, mark delay, jump speed, move,
// jump delay and mark speed. A target outside the field is still jumped to, at the edge, but the
// result is false.
bool MCC_ORV_SCANADG::jumpTo(Head &h, double x, double y, bool counted)
{
    if (!finite(x, y))
        return false;
    double tx = x * factor(h), ty = y * factor(h);
    const bool clamped = clampToField(&tx, &ty);
    const bool one = h.number == 1;

    queuef(h, counted, one ? "M2D%d" : "M4D%d", int(h.laserOffDelay));
    queuef(h, counted, "G04D%d", h.markDelay);
    queuef(h, counted, "G06D%g", h.jumpSpeed);
    queuef(h, counted, "G01X%.4fY%.4f", mm(h, tx), mm(h, ty));
    // One variable wait: shorter for jumps below the length limit.
    const double length = std::hypot(tx - h.curX, ty - h.curY);
    int delay = h.jumpDelay;
    const int limit = m_para.nJumpLengthLimit, minimum = m_para.nMinJumpDelay;
    // Scales the delay with the distance in counts. With a jump delay of 1000, a minimum of 200
    // and a limit of 1000, a jump of 500 waits 800 * 500 / 1000 + 200 + 5 = 605. The 64-bit
    // difference cannot overflow.
    if (limit > 0 && length < limit && h.jumpDelay >= minimum)
        delay = saturatedInt(double(h.jumpDelay - qint64(minimum)) * length / limit + minimum + 5);
    queuef(h, counted, "G04D%d", delay);
    // markTo and the arcs queue no speed of their own, so the mark speed has to be restored here.
    queuef(h, counted, "G06D%g", h.markSpeed);

    // The clamped target is stored, so the next jump length and arc start from where the head was
    // really sent.
    h.curX = tx;
    h.curY = ty;
    h.laserOnPending = true;
    return !clamped;
}

bool MCC_ORV_SCANADG::JumpTo(double x, double y)
{
    return jumpTo(selected(), x, y, true);
}

bool MCC_ORV_SCANADG::JumpTo2(double x, double y)
{
    return jumpTo(m_head2, x, y, false);
}

void MCC_ORV_SCANADG::laserOnLine(Head &h, bool counted)
{
    // Cleared as the line is queued, so a run of connected marks switches the laser on once, at
    // its first segment; the next jump sets it again.
    h.laserOnPending = false;
    queuef(h, counted, h.number == 1 ? "M1D%d" : "M3D%d", int(h.laserOnDelay));
}

bool MCC_ORV_SCANADG::markTo(Head &h, double x, double y, bool counted)
{
    if (!finite(x, y))
        return false;
    const double tx = x * factor(h), ty = y * factor(h);
    if (!(inField(tx) && inField(ty))) {
        // A mark outside the field is not drawn: the head jumps to the edge with the laser off,
        // and the next valid mark begins with a fresh laser-on line.
        jumpTo(h, x, y, counted);
        return false;
    }
    if (h.laserOnPending)
        laserOnLine(h, counted);
    queuef(h, counted, "G01X%.4fY%.4f", mm(h, tx), mm(h, ty));
    queuef(h, counted, "G04D%d", h.polygonDelay);
    h.curX = tx;
    h.curY = ty;
    return true;
}

bool MCC_ORV_SCANADG::MarkTo(double x, double y)
{
    return markTo(selected(), x, y, true);
}

bool MCC_ORV_SCANADG::MarkTo2(double x, double y)
{
    return markTo(m_head2, x, y, false);
}

bool MCC_ORV_SCANADG::MarkToRapid(double x, double y)
{
    // Head 1's position, factor and delays; the lines go to the selected head.
    Head &one = m_head1;
    if (!finite(x, y))
        return false;
    const double tx = x * factor(one), ty = y * factor(one);
    if (!(inField(tx) && inField(ty))) {
        JumpTo(x, y); // no dot marked
        return false;
    }
    Head &out = selected();
    if (one.laserOnPending) {
        one.laserOnPending = false;
        queuef(out, true, "M1D%d", int(one.laserOnDelay));
    }
    queuef(out, true, "G00X%.4fY%.4f", mm(one, tx), mm(one, ty));
    // Only head 1's position moves on, even when the line went to the other head's queue.
    one.curX = tx;
    one.curY = ty;
    return true;
}

bool MCC_ORV_SCANADG::ArcTo(const double *, const double *, const double *, bool)
{
    return false;
}

bool MCC_ORV_SCANADG::arcToAngle(Head &h, double cx, double cy, double sweepDegrees, bool centreInField,
                                 bool counted)
{
    // All refusals come before the position changes or a line is queued, so a refused arc leaves
    // the head as it was and the caller may draw it another way.
    if (!finite(cx, cy) || std::isnan(sweepDegrees))
        return false;
    const double f = factor(h);
    // Asked for by ArcToAngle2 only; the selected head may use a centre outside the field as long
    // as the circle itself fits.
    if (centreInField && !(inField(cx * f) && inField(cy * f)))
        return false;
    if (beyondSpan(std::hypot(h.curX - cx * f, h.curY - cy * f)))
        return false;
    // More than a full turn is cut to one: 450 degrees becomes 360. An infinite sweep ends up
    // there too; NaN was refused above.
    const double sweep = ScannerMath::radians(qBound(-360.0, sweepDegrees, 360.0));
    // An arc that would leave the field is not drawn clamped: it is refused.
    if (!circleInField(h.curX, h.curY, cx * f, cy * f))
        return false;

    // The start is the stored position, in millimetres, so an arc joins on to the last move.
    const double fromX = f ? h.curX / f : 0.0;
    const double fromY = f ? h.curY / f : 0.0;
    double endX = 0.0, endY = 0.0;
    ScannerMath::arcEnd(fromX, fromY, cx, cy, sweep, &endX, &endY);
    h.curX = endX * f;
    h.curY = endY * f;
    // circleInField allows a little slack, so the computed end may lie a hair outside; the stored
    // position must not.
    clampToField(&h.curX, &h.curY);

    if (h.laserOnPending)
        laserOnLine(h, counted);
    // The centre relative to the start: from (10, 0) about (0, 0) this gives I -10 and J 0.
    const double i = single(cx - fromX), j = single(cy - fromY);
    // The sign picks the command, G02 for positive and G03 for negative.
    if (sweep > kTinySweep)
        queuef(h, counted, "G02X%.4fY%.4fI%.4fJ%.4f", single(endX), single(endY), i, j);
    else if (sweep < -kTinySweep)
        queuef(h, counted, "G03X%.4fY%.4fI%.4fJ%.4f", single(endX), single(endY), i, j);
    else
        queuef(h, counted, "G01X%.4fY%.4f", single(endX), single(endY));
    queuef(h, counted, "G04D%d", h.polygonDelay);
    return true;
}

bool MCC_ORV_SCANADG::ArcToAngle(double centreX, double centreY, double sweepDegrees)
{
    return arcToAngle(selected(), centreX, centreY, sweepDegrees, false, true);
}

bool MCC_ORV_SCANADG::ArcToAngle2(double centreX, double centreY, double sweepDegrees)
{
    return arcToAngle(m_head2, centreX, centreY, sweepDegrees, true, false);
}

bool MCC_ORV_SCANADG::ArcToChords(double centreX, double centreY, double startX, double startY, double sweepRadians,
                                  double tolerance)
{
    // Each chord goes through MarkTo, so field checks, laser-on, polygon delays and line counting
    // work as for straight marks.
    return ScannerMath::markChords(centreX, centreY, startX, startY, sweepRadians, tolerance,
                                   [this](double x, double y) { return MarkTo(x, y); });
}

bool MCC_ORV_SCANADG::ArcToChords2(double centreX, double centreY, double startX, double startY,
                                   double sweepRadians, double tolerance)
{
    return ScannerMath::markChords(centreX, centreY, startX, startY, sweepRadians, tolerance,
                                   [this](double x, double y) { return MarkTo2(x, y); });
}

// --- laser ------------------------------------------------------------------

void MCC_ORV_SCANADG::LaserPulse(unsigned duration)
{
    Head &h = selected();
    const bool one = h.number == 1;
    // Queued like drawing lines, so the pulse takes its place between the marks around it. It does
    // not touch laserOnPending.
    queue(h, one ? "M1" : "M3", 2, true);
    queuef(h, true, "G04D%u", duration);
    queue(h, one ? "M2" : "M4", 2, true);
}

bool MCC_ORV_SCANADG::openLaser(Head &h)
{
    const bool one = h.number == 1;
    bool ok = sendPulseWidths(h.number - 1, false);
    // Modes 0 and 1 switch a different output each; any other mode leaves both alone.
    if (m_para.nLaserCtrlMode == 0)
        ok = command(formatC("M43=%d", m_outputLevel ? 1 : 0)) && ok;
    else if (m_para.nLaserCtrlMode == 1)
        ok = command(formatC("M40=%d", m_outputLevel ? 1 : 0)) && ok;
    // The command stands left of && so that it is sent even when an earlier step failed; ok only
    // collects the failures.
    ok = command(one ? "SPWM OPEN" : "SPWM2 OPEN") && ok;
    return ok;
}

bool MCC_ORV_SCANADG::closeLaser(Head &h)
{
    bool ok = true;
    if (m_para.nLaserCtrlMode == 0)
        ok = command(formatC("M43=%d", m_outputLevel ? 0 : 1));
    else if (m_para.nLaserCtrlMode == 1)
        ok = command(formatC("M40=%d", m_outputLevel ? 0 : 1));
    // Its result is not counted in the return value.
    command("FLC PA,0");
    ok = command(h.number == 1 ? "SPWM CLOSE" : "SPWM2 CLOSE") && ok;
    return ok;
}

bool MCC_ORV_SCANADG::OpenLaser()
{
    return openLaser(selected());
}

bool MCC_ORV_SCANADG::OpenLaser2()
{
    return openLaser(m_head2);
}

bool MCC_ORV_SCANADG::CloseLaser()
{
    // With another head than 1 selected, head 2 is closed and the result is true whatever the card
    // answered.
    if (m_selectedHead != 1) {
        closeLaser(m_head2);
        return true;
    }
    return closeLaser(m_head1);
}

bool MCC_ORV_SCANADG::CloseLaser2()
{
    return closeLaser(m_head2);
}

bool MCC_ORV_SCANADG::SetSpwmPara(double halfPeriod, double width1, double width2, bool secondLaser, short mode)
{
    const PulseWidths w = pulseWidths(halfPeriod, width1, width2, mode);
    // Values for the first laser are given to the second as well. To differ, the second laser must
    // be set after the first.
    m_pulse[1] = w;
    if (!secondLaser)
        m_pulse[0] = w;
    return true;
}

// --- recording --------------------------------------------------------------

void MCC_ORV_SCANADG::record(Head &h, const char *text, int length)
{
    if (!h.record)
        return;
    h.record->write(text, length);
    h.record->write("\r\n", 2);
    // Flushed after each packet, so the file holds everything up to the last one if the program
    // ends abruptly.
    h.record->flush();
}

void MCC_ORV_SCANADG::recordBoth(const QByteArray &text)
{
    record(m_head1, text.constData(), text.size());
    record(m_head2, text.constData(), text.size());
}

bool MCC_ORV_SCANADG::NewFile(QString marker)
{
    const QByteArray text = marker.toUtf8();
    if (marker == QLatin1String("NewFile")) {
        // While a recording is open, a further NewFile keeps it and starts no second pair.
        if (m_head1.record || m_head2.record)
            return true;
        const QString folder = programFolder() + QStringLiteral("/Cnclog");
        QDir().mkpath(folder);
        const QDateTime now = QDateTime::currentDateTime();
        const QDate d = now.date();
        const QTime t = now.time();
        // Date and time to the second, zero-padded so that names sort by time. Both heads share
        // the stem; head 2's file adds "2A".
        const QString stem = folder + QLatin1Char('/')
                             + QString::fromStdString(formatC("%04d%02d%02d-%02d%02d%02d", d.year(), d.month(),
                                                              d.day(), t.hour(), t.minute(), t.second()));
        for (Head *h : {&m_head1, &m_head2}) {
            auto file = std::make_unique<QFile>(stem + (h->number == 1 ? QString() : QStringLiteral("2A"))
                                                + QStringLiteral(".lds"));
            // A file that cannot be opened is dropped and its head stays without a recording,
            // which record() passes over quietly.
            if (file->open(QIODevice::WriteOnly | QIODevice::Truncate))
                h->record = std::move(file);
        }
    } else if (marker == QLatin1String("CloseFile")) {
        // Destroying the QFile closes it.
        m_head1.record.reset();
        m_head2.record.reset();
    } else if (marker.startsWith(QLatin1String("Block")) || marker.startsWith(QLatin1String("MTBUF"))
               || marker.mid(1, 9) == QLatin1String("opengmbuf") || marker == QLatin1String("Finish")) {
        // These markers go to the recordings only, never to the card. The third test skips one
        // leading character, so it matches "opengmbuf" from the second position on.
        recordBoth(text);
    } else if (text.size() < packetSize) {
        // Other text is treated as a card line for the selected head and counted.
        queue(selected(), text.constData(), text.size(), true);
    }
    return true;
}

// --- other slots ------------------------------------------------------------

void MCC_ORV_SCANADG::SetNoClamp(bool)
{
}

