/*
 * Holds the state and direct card exchanges that scanner drivers build on. takeScanPara stores the
 * scan record and card pointer, and later commands, offsets and field checks read them from there.
 * Setters change the stored record first and then send what the card needs; pulse widths are only
 * stored, and go out when sendPulseWidths is called. Field checks work in card counts, not
 * millimetres, except IsInField, which converts first.
 */
#include "motion/KScannerDriver.h"

#include "common/CLocaleFormat.h"
#include "common/SaturatedInt.h"
#include "motion/HIMCCBase.h"
#include "motion/ScannerMath.h"

#include <cmath>

namespace {

constexpr int setupReply = 255;

} // namespace

const TOrvScanPara *KScannerDriver::takeScanPara(const TScannerPara &para)
{
    const auto *p = dynamic_cast<const TOrvScanPara *>(&para);
    if (!p || p->nType != 2)
        return nullptr;
    // The record is copied whole, so corrections set later change the driver's copy, while the
    // returned pointer still refers to the caller's record.
    m_para = *p;
    m_card = p->pMcc;
    return p;
}

// --- card exchanges ---------------------------------------------------------

bool KScannerDriver::command(const char *text)
{
    HIMCCBase *c = card();
    return c && c->SendCommand(QString::fromLatin1(text));
}

bool KScannerDriver::command(const std::string &text)
{
    return command(text.c_str());
}

int KScannerDriver::responseInt(const char *request, int replySize)
{
    HIMCCBase *c = card();
    if (!c)
        return 0;
    // Room for 255 characters and the terminator. It starts as an empty string, so an exchange
    // that writes nothing is not parsed from uninitialised memory.
    char reply[setupReply + 1];
    reply[0] = 0;
    // The size is capped at the buffer: a request for 500 characters is passed on as 256.
    c->GetResponse(reply, qMin(replySize, int(sizeof reply)), QString::fromLatin1(request));
    return ScannerMath::leadingInt(reply);
}

// --- laser pulse widths -----------------------------------------------------

KScannerDriver::PulseWidths KScannerDriver::pulseWidths(double halfPeriod, double width1, double width2, short mode)
{
    PulseWidths w;
    // Mode 1 takes its times in eighths of a microsecond, other modes in whole ones. A half period
    // of 80 in mode 1 and one of 10 otherwise both give 50000 Hz; a mode 1 width of 8 becomes 1
    // µs.
    if (mode == 1) {
        w.value = 8000000.0 / (2 * halfPeriod);
        w.width1 = width1 * 0.125;
        w.width2 = width2 * 0.125;
    } else {
        w.value = 1000000.0 / (2 * halfPeriod);
        w.width1 = width1;
        w.width2 = width2;
    }
    return w;
}

bool KScannerDriver::sendPulseWidths(int laser, bool bufferForm)
{
    PulseWidths &w = m_pulse[laser ? 1 : 0];
    // The negated test also catches NaN, and isfinite catches the infinity that a zero half period
    // produces. The replacement is written back through the reference, so GetSpwmPara reports it
    // afterwards.
    if (!(w.value > 0) || !std::isfinite(w.value))
        w.value = 50000.0;
    // Microseconds: 50000 Hz gives 20. With a width of 5 the buffer form sends 5 and the remaining
    // 15, the direct form a duty of 25 percent.
    const double period = 1000000.0 / w.value;
    if (bufferForm)
        return command(formatC(laser ? "G13X%gY%g" : "G12X%fY%f", w.width1, period - w.width1));
    // The duty stays within 0 to 100: a width of 30 in a period of 20 would be 150 and is sent as
    // 100.
    const double duty = qBound(0.0, std::isnan(w.width1) ? 0.0 : w.width1 * 100.0 / period, 100.0);
    return command(formatC(laser ? "SPWM2 %d,%f" : "SPWM %d,%f", saturatedInt(w.value), duty));
}

bool KScannerDriver::SetSpwmPara(double halfPeriod, double width1, double width2, bool secondLaser, short mode)
{
    m_pulse[secondLaser ? 1 : 0] = pulseWidths(halfPeriod, width1, width2, mode);
    return true;
}

void KScannerDriver::GetSpwmPara(int *frequency, int *width1, int *width2)
{
    // Reports the first laser's values; a null pointer skips that value.
    if (frequency)
        *frequency = saturatedInt(m_pulse[0].value);
    if (width1)
        *width1 = saturatedInt(m_pulse[0].width1);
    if (width2)
        *width2 = saturatedInt(m_pulse[0].width2);
}

// --- card variables and spare values ------------------------------------------

void KScannerDriver::SetM48(quint16 value)
{
    command(formatC("M48=%d", int(value)));
    // Kept whether or not the card took the command, so GetM48 returns the last value asked for
    // without an exchange.
    m_m48 = value;
}

quint16 KScannerDriver::GetM48()
{
    return m_m48;
}

int KScannerDriver::GetM58()
{
    return responseInt("M58", setupReply);
}

bool KScannerDriver::SetExtraValue(int index, double value)
{
    if (index == 1)
        m_extra1 = value;
    else if (index == 2)
        m_extra2 = value;
    return true;
}

double KScannerDriver::GetExtraValue(int index)
{
    // An index other than 1 or 2 reads as -1.
    return index == 1 ? m_extra1 : index == 2 ? m_extra2 : -1.0;
}

// --- corrections ------------------------------------------------------------

bool KScannerDriver::sendOffset(int head)
{
    const double xo = head == 1 ? m_para.fLinearTransXO : m_para.f2LinearTransXO;
    const double yo = head == 1 ? m_para.fLinearTransYO : m_para.f2LinearTransYO;
    // The 1,0,0,1 is fixed text. The matrix setters keep their four values in the record and
    // resend just the offset.
    return command(formatC("CSLT %d,1,0,0,1,%.4f,%.4f", head, xo, yo));
}

bool KScannerDriver::SetCorrection(double m11, double m12, double m21, double m22)
{
    m_para.fLinearTransM11 = m11;
    m_para.fLinearTransM12 = m12;
    m_para.fLinearTransM21 = m21;
    m_para.fLinearTransM22 = m22;
    return sendOffset(1);
}

bool KScannerDriver::SetCorrection2(double m11, double m12, double m21, double m22)
{
    m_para.f2LinearTransM11 = m11;
    m_para.f2LinearTransM12 = m12;
    m_para.f2LinearTransM21 = m21;
    m_para.f2LinearTransM22 = m22;
    return sendOffset(2);
}

bool KScannerDriver::SetCorrectionOffset(double xo, double yo)
{
    m_para.fLinearTransXO = xo;
    m_para.fLinearTransYO = yo;
    return sendOffset(1);
}

bool KScannerDriver::SetCorrectionOffset2(double xo, double yo)
{
    m_para.f2LinearTransXO = xo;
    m_para.f2LinearTransYO = yo;
    return sendOffset(2);
}

// --- field ------------------------------------------------------------------

bool KScannerDriver::clampToField(double *x, double *y) const
{
    // The rounded test comes first, so 32767.4 counts stay untouched and do not count as moved,
    // while 32768 is pulled back to 32767.
    const double cx = inField(*x) ? *x : qBound(fieldMin(), *x, fieldMax());
    const double cy = inField(*y) ? *y : qBound(fieldMin(), *y, fieldMax());
    const bool moved = cx != *x || cy != *y;
    *x = cx;
    *y = cy;
    return moved;
}

// In the 16-bit field 32766.9 passes, since it floors to 32767 after the added count, while 32767
// is already beyond. The negated comparison makes NaN beyond as well.
bool KScannerDriver::beyondSpan(double counts) const
{
    // The span truncated as the card's integer counts, one count added.
    return !(std::floor(counts + 1) <= fieldMax());
}

bool KScannerDriver::circleInField(double fromX, double fromY, double cx, double cy) const
{
    // Rounding of the extremes must not refuse a circle that only touches the edge.
    constexpr double slack = 1e-6;
    // The radius is the distance from start to centre. A centre at 30000 with radius 2767 reaches
    // exactly 32767 and is accepted.
    const double r = std::hypot(fromX - cx, fromY - cy);
    const auto inside = [&](double v) { return v - r >= fieldMin() - slack && v + r <= fieldMax() + slack; };
    return inside(cx) && inside(cy);
}

bool KScannerDriver::IsInField(double millimetres)
{
    if (!std::isfinite(millimetres))
        return false;
    return inField(millimetres * m_para.nCaliFactor);
}

// --- other slots ------------------------------------------------------------

bool KScannerDriver::IsReady()
{
    return true;
}

bool KScannerDriver::Close()
{
    // CloseLaser is virtual here, so the concrete driver's own switch-off sequence runs.
    return CloseLaser();
}

double KScannerDriver::GetElapsedSec()
{
    // Unsigned subtraction survives a wrap of the 32-bit millisecond counter: a start of
    // 4294967000 and an end of 704 differ by 1000, which is 1 second.
    return qint32(m_tickEnd - m_tickStart) / 1000.0;
}

int KScannerDriver::GetBufferLimit()
{
    return bufferLimit;
}

bool KScannerDriver::SetValuePair(int a, int b)
{
    m_para.nValueA = a;
    m_para.nValueB = b;
    return true;
}

void KScannerDriver::PostFinish()
{
}

void KScannerDriver::EndPath(bool)
{
}

void KScannerDriver::SetLaserOnDelayOffset(int)
{
}

bool KScannerDriver::ReservedFlagA()
{
    return false;
}

bool KScannerDriver::ReservedFlagB()
{
    return false;
}

int KScannerDriver::ReservedValue()
{
    return 0;
}

const char *KScannerDriver::GetName()
{
    return "MCC_ORV_SCAN";
}
