/*
 * Turns scanner moves in millimetres into text lines of the card's language and delivers them
 * through the caller's card object. A move is converted by toCounts, printed by queuef and passed
 * to QueueLine, which sends it at once or gathers it for sendPacket; set-up text goes through
 * command, outside the packet and the line count. The moves share the current position in counts
 * and the laser state. SetScanPara must come first, since it supplies the card and the scale, then
 * BeginBuffer, the moves, FinishList, and QueryBuffer until it reports idle, which closes the
 * buffer.
 */
#include "flyscan/MCC_ORV_SCANSDG.h"

#include "common/CLocaleFormat.h"
#include "flyscan/HIMCC.h"
#include "flyscan/TOrvScanPara.h"
#include "flyscan/TScanMarkPara.h"

#include <chrono>
#include <climits>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace NS_ORV_OFS2 {

namespace {

constexpr double kPi = 3.1415926535898;
constexpr int kLineBuffer = 256;
constexpr int kMaxChords = 10000000;

// A stored delay or value times ten, kept inside 32 bits.
int32_t timesTen(int64_t v)
{
    v *= 10;
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v);
}

// Millimetres printed in single precision; a value that rounds to zero is
// printed unsigned.
double printable(double mm)
{
    const float f = float(mm);
    // Coordinates are printed with four decimals, so -0.00003 would otherwise appear as "-0.0000".
    // An infinite or NaN quotient, as from a scale still at zero, also becomes 0.
    if (!std::isfinite(f) || std::fabs(f) < 0.00005f)
        return 0.0;
    return double(f);
}

// The leading decimal integer of a reply, saturated; 0 when there is none.
int32_t leadingInt(const char *text)
{
    errno = 0;
    const long long v = std::strtoll(text, nullptr, 10);
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return int32_t(v);
}

// Whether the reply, without trailing white space, is exactly word.
bool replyIs(const char *reply, const char *word)
{
    size_t n = std::strlen(reply);
    while (n > 0 && (reply[n - 1] == ' ' || reply[n - 1] == '\t' || reply[n - 1] == '\r' || reply[n - 1] == '\n'))
        --n;
    return n == std::strlen(word) && std::memcmp(reply, word, n) == 0;
}

} // namespace

MCC_ORV_SCANSDG::MCC_ORV_SCANSDG()
{
    m_extra[3] = 50000;
    m_laserPolarity = 1;
}

MCC_ORV_SCANSDG::~MCC_ORV_SCANSDG() = default;

const char *MCC_ORV_SCANSDG::GetName()
{
    return "MCC_ORV_SCAN";
}

bool MCC_ORV_SCANSDG::Config()
{
    return true;
}

uint32_t MCC_ORV_SCANSDG::tickNow()
{
    using namespace std::chrono;
    // The 32-bit count wraps after about 49.7 days. Two ticks are therefore subtracted as
    // uint32_t, which stays right across one wrap.
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

bool MCC_ORV_SCANSDG::command(const char *format, ...)
{
    if (!m_card)
        return false;
    char text[kLineBuffer];
    va_list args;
    va_start(args, format);
    const int n = vformatCTo(text, sizeof text, format, args);
    va_end(args);
    if (n < 0 || n >= int(sizeof text))
        return false;
    // Goes to the card at once: it overtakes lines still waiting in the packet, is not counted,
    // and is sent even while the stream is held after a lost packet.
    return m_card->SendCommand(std::string(text, size_t(n)));
}

// --- configuration ---------------------------------------------------------

bool MCC_ORV_SCANSDG::SetScanPara(const TOrvScanPara &para)
{
    // Counts per mm divide every coordinate the driver prints.
    if (para.nType != 2 || para.nCaliFactor == 0)
        return false;
    m_card = para.pMCC;
    m_packLines = para.nPackLines;
    m_laserCtrlMode = para.nLaserCtrlMode;
    m_keptPara = para.nValue0;
    m_timingA = para.nValueA;
    m_timingB = para.nValueB;
    m_laserOnDelay = para.nLaserOnDelay;
    m_laserOffDelay = para.nLaserOffDelay;
    // The dwell and the jump and mark delays are stored times ten, as the G04 lines print them,
    // while the laser-on and laser-off delays above stay unscaled for M1 and M2. A dwell of 5 is
    // printed as "G04D50".
    m_laserOffDwell = timesTen(para.nLaserOffDwell);
    m_jumpDelay = timesTen(para.nJumpDelay);
    m_minJumpDelay = timesTen(para.nMinJumpDelay);
    m_markDelay = timesTen(para.nMarkDelay);
    m_jumpLengthLimit = para.nJumpLengthLimit;
    m_keptValue1 = para.nValueC;
    m_keptValue2 = timesTen(para.nValueD);
    m_jumpSpeed = para.fJumpSpeed;
    m_head[0] = {para.fLinearTransM11, para.fLinearTransM12, para.fLinearTransM21,
                 para.fLinearTransM22, para.fLinearTransXO,  para.fLinearTransYO};
    m_head[1] = {para.f2LinearTransM11, para.f2LinearTransM12, para.f2LinearTransM21,
                 para.f2LinearTransM22, para.f2LinearTransXO,  para.f2LinearTransYO};
    m_countsPerMm = para.nCaliFactor;
    m_corFile1 = para.szCorFile;
    m_corFile2 = para.szCorFile2;
    return true;
}

bool MCC_ORV_SCANSDG::SetMarkPara(const TScanMarkPara &para)
{
    m_markSpeed = para.fMarkSpeed;
    m_jumpSpeed = para.fJumpSpeed;
    m_jumpDelay = timesTen(para.nJumpDelay);
    m_laserOnDelay = uint16_t(para.nLaserOnDelay);
    m_laserOffDelay = uint16_t(para.nLaserOffDelay);
    m_laserOffDwell = timesTen(para.nLaserOffDwell);
    m_markDelay = timesTen(para.nMarkDelay);
    return true;
}

bool MCC_ORV_SCANSDG::SetTimingPair(int32_t a, int32_t b)
{
    m_timingA = a;
    m_timingB = b;
    return true;
}

void MCC_ORV_SCANSDG::SetNoClamp(int32_t noClamp)
{
    m_noClamp = noClamp;
}

// --- line packets ----------------------------------------------------------

void MCC_ORV_SCANSDG::restartPacket()
{
    std::memcpy(m_packet, "$0006|", kPacketStart + 1);
    m_packetLength = kPacketStart;
}

bool MCC_ORV_SCANSDG::lost(PacketFault kind, const char *reply)
{
    // Only the first fault is kept, because it marks where the gap begins; BeginBuffer clears it.
    // The result is always false so that callers can return it directly.
    if (m_fault.kind == PacketFault::None) {
        m_fault.packet = m_packetsSent;
        m_fault.kind = kind;
        m_fault.reply = reply;
        while (!m_fault.reply.empty() && std::isspace(static_cast<unsigned char>(m_fault.reply.back())))
            m_fault.reply.pop_back();
    }
    return false;
}

// Sends the packet and restarts it. asLine: one program line through
// SendLine (the card client checks the "[CNC]"); otherwise the handshake:
// "[CNC]" ends it, "[FUL]" waits and sends again for a bounded time, "[ERR]"
// or a failed exchange drops the packet, anything else is resent a few times.
// A packet that does not arrive holds the stream (StreamBroken).
bool MCC_ORV_SCANSDG::sendPacket(bool asLine)
{
    if (m_packetLength < kPacketStart || m_packetLength >= kPacketSize)
        restartPacket();
    char field[16];
    // The field holds the packet's length plus one: with the single line "M1" the packet is 9
    // characters long and reads "$0010|M1|". The length stays below 1460, so four digits are
    // enough.
    std::snprintf(field, sizeof field, "%04d", m_packetLength + 1);
    std::memcpy(m_packet + 1, field, 4);
    // The copy allows resending after the buffer is emptied. The buffer restarts even when nothing
    // can be sent, so lines for a held stream are dropped, not kept for later.
    const std::string packet(m_packet, size_t(m_packetLength));
    restartPacket();
    if (!m_card || StreamBroken())
        return false;
    ++m_packetsSent;
    if (asLine)
        return m_card->SendLine(packet) || lost(PacketFault::NotTaken);

    int resends = 0;
    // The time limit for "[FUL]" runs from the first attempt, not from the first such reply. These
    // waits do not use up resends.
    const uint32_t fullSince = tickNow();
    for (;;) {
        char reply[50];
        if (!m_card->GetResponse(reply, sizeof reply, packet))
            return lost(PacketFault::NoAnswer);
        reply[sizeof reply - 1] = 0;
        if (replyIs(reply, "[CNC]"))
            return true;
        if (replyIs(reply, "[ERR]"))
            return lost(PacketFault::Refused, reply);
        if (replyIs(reply, "[FUL]")) {
            if (uint32_t(tickNow() - fullSince) >= uint32_t(kFullTimeoutMs))
                return lost(PacketFault::Full, reply);
            std::this_thread::sleep_for(std::chrono::milliseconds(kFullRetryMs));
            continue;
        }
        // Three resends follow the first attempt, so the fourth unknown reply gives the packet up.
        if (++resends > kPacketResends)
            return lost(PacketFault::BadReply, reply);
    }
}

bool MCC_ORV_SCANSDG::QueueLine(const char *text)
{
    // Counted before any test, so refused lines are included in GetLineCount.
    ++m_lineCount;
    if (!text || StreamBroken())
        return false;
    if (!m_packLines)
        return m_card && (m_card->SendLine(text) || lost(PacketFault::NotTaken));
    if (m_packetLength < kPacketStart)
        restartPacket();
    const size_t length = std::strlen(text);
    // A line that no packet can hold is refused rather than cut.
    if (length + 1 + kPacketStart >= size_t(kPacketSize))
        return false;
    // sendPacket restarts the packet, so the line is then stored right behind the header. One byte
    // stays free for the terminating zero: a line of 1452 characters still fits, as 1452 + 1 + 6
    // is below 1460.
    if (m_packetLength + length + 1 >= size_t(kPacketSize) && !sendPacket(false))
        return false; // the line would follow a gap
    std::memcpy(m_packet + m_packetLength, text, length);
    m_packetLength += int32_t(length);
    m_packet[m_packetLength++] = '|';
    m_packet[m_packetLength] = 0;
    return true;
}

bool MCC_ORV_SCANSDG::queuef(const char *format, ...)
{
    char text[kLineBuffer];
    va_list args;
    va_start(args, format);
    const int n = vformatCTo(text, sizeof text, format, args);
    va_end(args);
    if (n < 0 || n >= int(sizeof text)) {
        ++m_lineCount;
        return false;
    }
    return QueueLine(text);
}

bool MCC_ORV_SCANSDG::FlushPacket()
{
    if (!m_packLines)
        return !StreamBroken();
    if (m_packetLength <= kPacketStart) {
        restartPacket();
        return !StreamBroken(); // nothing to send
    }
    return sendPacket(false);
}

bool MCC_ORV_SCANSDG::SendLine(const char *line)
{
    return QueueLine(line);
}

// --- coordinates -----------------------------------------------------------

bool MCC_ORV_SCANSDG::toCounts(double mm, int32_t *counts) const
{
    // Half a count away from zero; the sign is the product's, so a mirrored
    // axis (negative counts per mm) rounds the same way.
    double c = double(m_countsPerMm) * mm;
    // With -100 counts per mm, 0.126 mm gives -12.6, then -13.1, which is cut to -13; with +100 it
    // gives 13. Exactly 0 becomes -0.5 and is cut to 0.
    c += c > 0 ? 0.5 : -0.5;
    bool inRange = true;
    double t;
    if (std::isnan(c)) {
        t = 0;
        inRange = false;
    } else {
        t = std::trunc(c);
    }
    const double low = m_noClamp ? double(INT32_MIN) : -32768.0;
    const double high = m_noClamp ? double(INT32_MAX) : 32767.0;
    // The flag widens the accepted range from 16 to 32 bits. A result of 40000 becomes 32767 and
    // false without it, but stays 40000 and true with it. Infinity is clamped and reported false
    // either way.
    if (t < -32768.0 || t > 32767.0)
        inRange = m_noClamp != 0 && std::isfinite(c) && t >= low && t <= high;
    if (t < low)
        t = low;
    if (t > high)
        t = high;
    *counts = int32_t(t);
    return inRange;
}

bool MCC_ORV_SCANSDG::IsInRange(double value)
{
    // The flag is cleared for the test, so the answer refers to the 16-bit range even during a
    // no-clamp run, and is restored afterwards.
    const int32_t keep = m_noClamp;
    m_noClamp = 0;
    int32_t counts;
    const bool inRange = toCounts(value, &counts);
    m_noClamp = keep;
    return inRange;
}

bool MCC_ORV_SCANSDG::queueMove(const char *code, int32_t x, int32_t y)
{
    // Printing from counts means the line carries the rounded position the driver remembers, not
    // the caller's value: at 100 counts per mm, 0.126 mm is printed as 0.1300.
    const double cpm = double(m_countsPerMm);
    return queuef("%sX%.4fY%.4f", code, printable(x / cpm), printable(y / cpm));
}

// --- moves -----------------------------------------------------------------

bool MCC_ORV_SCANSDG::jumpTo(int32_t x, int32_t y)
{
    bool queued = true;
    if (m_noClamp && m_firstJump) {
        m_firstJump = 0; // the run starts where the last one ended: no laser-off pair
    } else {
        queued &= queuef("M2D%d", int(m_laserOffDelay));
        queued &= queuef("G04D%d", int(m_laserOffDwell));
    }
    queued &= queuef("G06D%g", m_jumpSpeed);
    queued &= queueMove("G01", x, y);
    int64_t delay = m_jumpDelay;
    // Short jumps get a shorter delay, linear in the distance in counts. With a jump delay of 500,
    // a smallest delay of 100 and a limit of 1000, a jump of 250 gets 400 * 250 / 1000 + 100 + 5 =
    // 205. If the smallest delay exceeded the jump delay the slope would be negative, so the full
    // delay is used then.
    if (m_jumpLengthLimit != 0 && m_jumpDelay >= m_minJumpDelay) {
        const double d = std::hypot(double(x) - double(m_curX), double(y) - double(m_curY));
        if (d < double(m_jumpLengthLimit))
            delay = int64_t(double(m_jumpDelay - m_minJumpDelay) * d / m_jumpLengthLimit + m_minJumpDelay + 5);
    }
    queued &= queuef("G04D%d", int(delay));
    // The marking speed is put back at once, because the mark methods print no speed of their own.
    queued &= queuef("G06D%g", m_markSpeed);
    m_curX = x;
    m_curY = y;
    m_laserOff = 1;
    return queued;
}

bool MCC_ORV_SCANSDG::JumpTo(double x, double y)
{
    int32_t cx, cy;
    const bool inX = toCounts(x, &cx);
    const bool inY = toCounts(y, &cy);
    const bool queued = jumpTo(cx, cy);
    return inX && inY && queued;
}

bool MCC_ORV_SCANSDG::MarkTo(double x, double y)
{
    int32_t cx, cy;
    const bool inX = toCounts(x, &cx);
    const bool inY = toCounts(y, &cy);
    // A target out of range is not marked: the beam jumps to the clamped point, and false is
    // returned even when that jump was queued. MarkToRapid returns the jump's own result instead.
    if (!inX || !inY) {
        jumpTo(cx, cy);
        return false;
    }
    bool queued = true;
    if (m_laserOff) {
        m_laserOff = 0;
        queued &= queuef("M1D%d", int(m_laserOnDelay));
    }
    queued &= queueMove("G01", cx, cy);
    if (m_markDelay != 0)
        queued &= queuef("G04D%d", int(m_markDelay));
    m_curX = cx;
    m_curY = cy;
    return queued;
}

bool MCC_ORV_SCANSDG::MarkToRapid(double x, double y)
{
    int32_t cx, cy;
    const bool inX = toCounts(x, &cx);
    const bool inY = toCounts(y, &cy);
    if (!inX || !inY)
        return jumpTo(cx, cy);
    bool queued = true;
    if (m_laserOff) {
        m_laserOff = 0;
        queued &= queuef("M1D%d", int(m_laserOnDelay));
    }
    queued &= queueMove("G00", cx, cy);
    m_curX = cx;
    m_curY = cy;
    return queued;
}

bool MCC_ORV_SCANSDG::ArcToAngle(double centreX, double centreY, double sweepDegrees)
{
    // The arc starts at the remembered position; the centre in counts serves just the range and
    // radius tests.
    int32_t ccx, ccy;
    if (!toCounts(centreX, &ccx) || !toCounts(centreY, &ccy))
        return false;
    const double radius = std::hypot(double(m_curX) - ccx, double(m_curY) - ccy);
    if (!(radius + 1 <= 32767.0) || int64_t(radius + 1) > 32767)
        return false;
    if (std::isnan(sweepDegrees))
        return false;
    const double degrees = sweepDegrees > 360 ? 360 : sweepDegrees < -360 ? -360 : sweepDegrees;
    const double sweep = degrees * kPi / 180.0;
    const double cpm = double(m_countsPerMm);
    const double sx = m_curX / cpm;
    const double sy = m_curY / cpm;
    const double dx = sx - centreX;
    const double dy = sy - centreY;
    // Clockwise by the sweep.
    const double c = std::cos(sweep);
    const double s = std::sin(sweep);
    // With the centre at 0,0 and the start at 1,0, a sweep of 90 ends at 0,-1, so a positive sweep
    // runs clockwise with Y pointing up.
    const double ex = centreX + dx * c + dy * s;
    const double ey = centreY - dx * s + dy * c;
    int32_t nx, ny;
    toCounts(ex, &nx);
    toCounts(ey, &ny);
    m_curX = nx;
    m_curY = ny;

    bool queued = true;
    if (m_laserOff) {
        m_laserOff = 0;
        queued &= queuef("M1D%d", int(m_laserOnDelay));
    }
    const double i = printable(centreX - sx);
    const double j = printable(centreY - sy);
    if (sweep > 1e-6)
        queued &= queuef("G02X%.4fY%.4fI%.4fJ%.4f", printable(ex), printable(ey), i, j);
    else if (sweep < -1e-6)
        queued &= queuef("G03X%.4fY%.4fI%.4fJ%.4f", printable(ex), printable(ey), i, j);
    else
        queued &= queuef("G01X%.4fY%.4f", printable(ex), printable(ey));
    if (m_markDelay != 0)
        queued &= queuef("G04D%d", int(m_markDelay));
    return queued;
}

bool MCC_ORV_SCANSDG::ArcAsLines(double centreX, double centreY, double startX, double startY, double sweepRadians,
                                 double tolerance)
{
    // Nothing here moves the beam to the start point: the first chord is marked from the current
    // position, so the caller must already stand there.
    const double r = std::hypot(startX - centreX, startY - centreY);
    // A chord spanning the angle 2 * acos((r - tolerance) / r) departs from the arc by the
    // tolerance. For radius 10, tolerance 0.01 and a quarter turn that angle is about 0.0894, and
    // 1.5708 / 0.0894 = 17.6 gives 18 chords.
    const double chords = std::ceil(std::fabs(sweepRadians / (2.0 * std::acos((r - tolerance) / r))));
    // A zero radius, a tolerance of 0 or less or above the diameter gives no
    // usable chord count.
    if (!std::isfinite(chords) || chords < 1 || chords > kMaxChords)
        return false;
    const int n = int(chords);
    const double dx = startX - centreX;
    const double dy = startY - centreY;
    bool result = false;
    for (int i = 1; i <= n; ++i) {
        // Each angle is computed from i, so rounding errors do not add up and the last chord ends
        // at the full sweep. Positive sweeps run counter-clockwise, opposite to ArcToAngle.
        const double a = sweepRadians * i / n;
        const double c = std::cos(a);
        const double s = std::sin(a);
        result = MarkTo(centreX + dx * c - dy * s, centreY + dx * s + dy * c);
    }
    return result;
}

bool MCC_ORV_SCANSDG::LaserOff()
{
    bool queued = queuef("M2D%d", int(m_laserOffDelay));
    queued &= queuef("G04D%d", int(m_laserOffDwell));
    return queued;
}

bool MCC_ORV_SCANSDG::LaserPulse(int32_t time)
{
    bool queued = QueueLine("M1");
    queued &= queuef("G04D%d", int(time));
    queued &= QueueLine("M2");
    return queued;
}

// --- the run ---------------------------------------------------------------

bool MCC_ORV_SCANSDG::BeginBuffer()
{
    if (!m_card)
        return false;
    const int cpm = m_countsPerMm;
    command("close gmbuf");
    command("&2");
    command("I902=4");
    command("#9->%dX", cpm);
    command("I1002=5");
    command("#10->%dY", cpm);
    command("&3");
    command("I1102=4");
    command("#11->%dX", cpm);
    command("I1202=5");
    command("#12->%dY", cpm);
    // Clearing the fault below releases a stream held since the last run. It must happen before
    // G81 is queued, or that line would be refused. Lines left in the packet are dropped.
    m_lineCount = 0;
    m_packetsSent = 0;
    m_fault = StreamFault();
    restartPacket();
    char reply[255];
    std::memset(reply, 0, sizeof reply);
    if (!m_card->GetResponse(reply, sizeof reply, "open gmbuf") || reply[0] != 'G')
        return false;
    SendCorrection(1);
    SendCorrection(2);
    SendPulseSetting(true);
    command("RL");
    command("R");
    m_openTick = tickNow();
    m_firstJump = 1;
    // In a no-clamp run G81 is the first queued line, and FinishList queues the matching G82.
    return !m_noClamp || QueueLine("G81");
}

bool MCC_ORV_SCANSDG::FinishList()
{
    bool sent = true;
    if (m_noClamp)
        sent &= QueueLine("G82");
    int32_t zero;
    toCounts(0.0, &zero);
    // Going through jumpTo rather than a plain move adds the laser-off lines after a mark, so the
    // list does not end with the laser on.
    sent &= jumpTo(zero, zero);
    if (m_packLines)
        sent &= sendPacket(true);
    return sent;
}

void MCC_ORV_SCANSDG::EndBuffer()
{
    // GetElapsedSec measures up to this tick. QueryBuffer calls this method at each idle poll, so
    // polling on after the first idle answer moves the end of the measured time.
    m_closeTick = tickNow();
    command("close gmbuf");
    command("&1");
}

bool MCC_ORV_SCANSDG::QueryBuffer(int32_t *level, int32_t *overflow, int32_t *restart)
{
    char reply[49];
    std::memset(reply, 0, sizeof reply);
    const bool answered = m_card && m_card->GetResponse(reply, sizeof reply, "PR");
    m_lastQueryLost = !answered;
    reply[sizeof reply - 1] = 0;
    // A reply such as "PR,B,120,0,R" reads as busy, level 120, overflow 0 and restart 1; text
    // before the first comma is not used. Outputs whose comma is missing keep the caller's value.
    const char *first = answered ? std::strchr(reply, ',') : nullptr;
    const char *second = first ? std::strchr(first + 1, ',') : nullptr;
    // The outputs stay untouched and the buffer stays open. LastQueryFailed tells this case from a
    // card that is really busy.
    if (!second) {
        // No readable state is no proof that the card finished.
        m_lastQueryFailed = true;
        return true;
    }
    m_lastQueryFailed = false;
    // Lines held back after a lost packet will never go out: they keep
    // nothing busy.
    const bool busy = (m_packLines && m_packetLength > kPacketStart && !StreamBroken()) || first[1] == 'B';
    const char *third = second + 1;
    const char *fourth = std::strchr(third, ',');
    const char *fifth = fourth ? std::strchr(fourth + 1, ',') : nullptr;
    if (level)
        *level = leadingInt(third);
    if (fourth && overflow)
        *overflow = leadingInt(fourth + 1);
    if (fifth && restart)
        *restart = fifth[1] == 'R' ? 1 : 0;
    if (!busy)
        EndBuffer();
    return busy;
}

double MCC_ORV_SCANSDG::GetElapsedSec()
{
    // The unsigned difference survives a wrap of the tick: opened at 4294967000 and closed at 704
    // gives 1000 ms, that is 1 second.
    return double(uint32_t(m_closeTick - m_openTick)) / 1000.0;
}

int32_t MCC_ORV_SCANSDG::GetLineCount()
{
    return m_lineCount;
}

int32_t MCC_ORV_SCANSDG::GetBufferLimit()
{
    return kBufferLimit;
}

// --- card set-up and the laser ---------------------------------------------

bool MCC_ORV_SCANSDG::Open()
{
    if (!m_card)
        return false;
    const bool first = m_card->LoadCorFile(m_corFile1.c_str(), 1);
    const bool second = m_card->LoadCorFile(m_corFile2.c_str(), 2);
    command("&2");
    command("i902=4");
    command("i1002=5");
    command("&3");
    command("i1102=4");
    command("i1202=5");
    char reply[255];
    std::memset(reply, 0, sizeof reply);
    m_card->GetResponse(reply, sizeof reply, "i30");
    reply[sizeof reply - 1] = 0;
    // The number read here is the level OpenLaser sends to switch the laser on; CloseLaser sends
    // the opposite. A reply without a leading number gives 0.
    m_laserPolarity = leadingInt(reply);
    command("SPWM MODE");
    opened = first && second;
    return first && second;
}

bool MCC_ORV_SCANSDG::Close()
{
    return CloseLaser();
}

bool MCC_ORV_SCANSDG::SendPulseSetting(bool timingForm)
{
    double f = m_extra[3];
    // Written as a negation so that NaN fails the test too. The default is stored as well, so
    // later calls work from the same frequency.
    if (!(f > 0) || !std::isfinite(f)) {
        f = 50000;
        m_extra[3] = f;
    }
    // The period in microseconds. At 50000 Hz it is 20; with a high time of 5 the timing form is
    // "G12X5Y15" and the frequency form has a duty of 25 percent.
    const double p = 1e6 / f;
    const double h = m_extra[4];
    if (timingForm)
        return command("G12X%gY%g", h, p - h);
    double duty = h * 100.0 / p;
    duty = duty > 100 ? 100 : duty > 0 ? duty : 0;
    const int hz = f >= double(INT_MAX) ? INT_MAX : int(f);
    return command("SPWM %d,%f", hz, duty);
}

bool MCC_ORV_SCANSDG::OpenLaser()
{
    bool ok = SendPulseSetting(false);
    switch (m_laserCtrlMode) {
    case 0:
        ok &= command("M43=%d", int(m_laserPolarity));
        break;
    case 1:
        ok &= command("M40=%d", int(m_laserPolarity));
        break;
    case 2:
        command("FLC PA,1");
        break;
    default:
        break;
    }
    ok &= command("SPWM OPEN");
    return ok;
}

bool MCC_ORV_SCANSDG::CloseLaser()
{
    bool ok = true;
    switch (m_laserCtrlMode) {
    case 0:
        ok &= command("M43=%d", m_laserPolarity ? 0 : 1);
        break;
    case 1:
        ok &= command("M40=%d", m_laserPolarity ? 0 : 1);
        break;
    case 2:
        command("FLC PA,0");
        break;
    default:
        break;
    }
    ok &= command("SPWM CLOSE");
    return ok;
}

bool MCC_ORV_SCANSDG::SetSpwmPara(double frequency, double dutyPercent, bool send)
{
    // 1e6 / f must be a period the card can take.
    if (!std::isfinite(frequency) || !(frequency > 0) || !std::isfinite(dutyPercent))
        return false;
    const double p = 1e6 / frequency;
    const double h = dutyPercent / 100.0 * p;
    m_extra[3] = frequency;
    m_extra[4] = h;
    // Queued in order with the moves, so the change falls between the marks around it, whereas
    // SendPulseSetting sends at once. For 20000 Hz and 30 percent the line is "G12X15Y35".
    if (send)
        return queuef("G12X%gY%g", h, p - h);
    return true;
}

bool MCC_ORV_SCANSDG::SetM48(uint16_t value)
{
    // Stored even if the command fails, so GetM48 returns the last requested value, not one read
    // from the card.
    m_m48 = value;
    return command("M48=%d", int(value));
}

uint16_t MCC_ORV_SCANSDG::GetM48()
{
    return m_m48;
}

int32_t MCC_ORV_SCANSDG::GetM58()
{
    char reply[255];
    std::memset(reply, 0, sizeof reply);
    if (m_card)
        m_card->GetResponse(reply, sizeof reply, "M58");
    reply[sizeof reply - 1] = 0;
    return leadingInt(reply);
}

bool MCC_ORV_SCANSDG::SetExtraValue(int index, double value)
{
    // Other indices are ignored, yet the result is true. This keeps the pulse frequency and high
    // time, entries 3 and 4, from being overwritten here.
    if (index == 1 || index == 2)
        m_extra[index] = value;
    return true;
}

double MCC_ORV_SCANSDG::GetExtraValue(int index)
{
    return index == 1 || index == 2 ? m_extra[index] : -1.0;
}

// --- head corrections ------------------------------------------------------

bool MCC_ORV_SCANSDG::SendCorrection(int head)
{
    const Correction &c = m_head[head == 2 ? 1 : 0];
    return command("CSLT %d,%.16f,%.16f,%.16f,%.16f,%.4f,%.4f", head == 2 ? 2 : 1, c.m11, c.m12, c.m21, c.m22,
                   c.xo, c.yo);
}

bool MCC_ORV_SCANSDG::setMatrix(int head, double m11, double m12, double m21, double m22)
{
    // The index is not checked, so head must be 1 or 2. The values are stored before sending, and
    // BeginBuffer sends them again for each run.
    Correction &c = m_head[head - 1];
    c.m11 = m11;
    c.m12 = m12;
    c.m21 = m21;
    c.m22 = m22;
    return SendCorrection(head);
}

bool MCC_ORV_SCANSDG::setOffset(int head, double x, double y)
{
    m_head[head - 1].xo = x;
    m_head[head - 1].yo = y;
    return SendCorrection(head);
}

bool MCC_ORV_SCANSDG::SetCorrection(double m11, double m12, double m21, double m22)
{
    return setMatrix(1, m11, m12, m21, m22);
}

bool MCC_ORV_SCANSDG::SetCorrectionOffset(double x, double y)
{
    return setOffset(1, x, y);
}

bool MCC_ORV_SCANSDG::SetCorrection2(double m11, double m12, double m21, double m22)
{
    return setMatrix(2, m11, m12, m21, m22);
}

bool MCC_ORV_SCANSDG::SetCorrectionOffset2(double x, double y)
{
    return setOffset(2, x, y);
}

} // namespace NS_ORV_OFS2
