/*
 * Runs a laser whose readings all come in one STATUS line, so readStatus sends a single request
 * and fills the other fields from memory or with 0. Setters that reach the laser go through
 * command, which takes a line of text as success. While m_externalTrigger is set, setPower and
 * setFrequency remember their value and hand over to cardPwm instead of writing to the laser. The
 * link must be open before a status can be read.
 */
#include "lasers/LASER_BELLIN.h"

#include "common/CLocaleFormat.h"
#include "lasers/LaserReply.h"
#include "lasers/TLaserStatus.h"
#include "lasers/TLaserUVPara.h"

#include <cmath>
#include <cstring>

namespace {

// Clamped to 0..100 and truncated; not a number is 0.
int percentOf(double p)
{
    // NaN is caught first because converting it to int is undefined; 99.9 gives 99.
    return std::isnan(p) ? 0 : int(qBound(0.0, p, 100.0));
}

QByteArray text(const std::string &s)
{
    return QByteArray::fromStdString(s);
}

} // namespace

LASER_BELLIN::LASER_BELLIN() : m_link("LASER_BELLIN")
{
    m_link.setLineEnd("\r\n"); // a cut answer, or one run together with another, is none
}

LASER_BELLIN::~LASER_BELLIN() = default;

const char *LASER_BELLIN::modelName() const
{
    return "LASER_BELLIN";
}

bool LASER_BELLIN::configure(const TLaserUVPara &para, int port, QString settings)
{
    if (para.type != BellinPara::Type)
        return false;
    m_link.configure(port, settings);
    return true;
}

bool LASER_BELLIN::openPort()
{
    return m_link.applySettings();
}

bool LASER_BELLIN::connect()
{
    return m_link.isOpen() || m_link.reopen();
}

void LASER_BELLIN::closePort()
{
    m_link.close();
}

bool LASER_BELLIN::command(const QByteArray &line)
{
    // Sent and answered with a line of text: silence, a closed line and noise are failures.
    const LaserTextLink::Reply reply = m_link.exchange(line, ReplyWaitMs);
    if (reply.count <= 0)
        return false;
    if (LaserTextLink::isPlainText(reply.text, reply.count))
        return true;
    m_link.rejectLast();
    return false;
}

// Walks the line once with p: for F=20000 PWF=50 it passes F= and the digits, then leaves 50 and
// the line end to isNumberLine. F= without digits fails because p has not moved from digits.
bool LASER_BELLIN::isStatusLine(const char *text)
{
    // "F=" digits " PWF=" a number, CR LF.
    if (std::strncmp(text, "F=", 2) != 0)
        return false;
    const char *p = text + 2;
    const char *digits = p;
    while (*p >= '0' && *p <= '9')
        ++p;
    if (p == digits || std::strncmp(p, " PWF=", 5) != 0)
        return false;
    return LaserTextLink::isNumberLine(p + 5, "\r\n");
}

bool LASER_BELLIN::setPower(double percent)
{
    // cardPwm takes no argument, so the new value has to be stored before it is called.
    m_power = percentOf(percent);
    if (m_externalTrigger)
        return cardPwm();
    return command(text(formatC("PWF=%d\r\n", m_power)));
}

bool LASER_BELLIN::setFrequency(int hertz)
{
    m_frequency = hertz;
    if (m_externalTrigger)
        return cardPwm();
    return command(text(formatC("F=%d\r\n", hertz)));
}

bool LASER_BELLIN::setQSwitch(bool on)
{
    // The laser's LD.EN setting is driven from here; setDiode sends nothing.
    return command(text(formatC("LD.EN=%d\r\n", on ? 1 : 0)));
}

bool LASER_BELLIN::setTriggerMode(bool external)
{
    m_externalTrigger = external;
    return command(text(formatC("TRIG.MODE=%d\r\n", external ? 1 : 0)));
}

bool LASER_BELLIN::readStatus(TLaserStatus &status, int mask)
{
    if (!m_link.isOpen())
        return false;
    const LaserTextLink::Reply answer = m_link.exchange("STATUS\r\n", ReplyWaitMs);
    // Silence, a closed line, or an answer that is not the status line
    // ("F=<Hz> PWF=<percent>" and CR LF) is no status.
    if (answer.count <= 0)
        return false;
    if (!isStatusLine(answer.text)) {
        m_link.rejectLast(); // another request's answer, or noise
        return false;
    }
    const char *reply = answer.text;
    // The frequency follows the first "=", the power the next one.
    const char *frequency = LaserReply::afterEquals(reply);
    // For F=20000 PWF=50, frequency points at 20000 PWF=50 and power at 50, so
    // intAfterEquals(frequency) further down yields 50 and not 20000.
    const char *power = LaserReply::afterEquals(frequency);
    const bool whole = frequency && power;
    // In external trigger the remembered value is reported instead of the laser's, but the STATUS
    // exchange above must still have succeeded.
    if (mask & TLaserStatus::Frequency) {
        if (m_externalTrigger)
            status.prf = m_frequency;
        else if (whole)
            status.prf = LaserReply::intAfterEquals(reply);
    }
    if (mask & TLaserStatus::Power) {
        if (m_externalTrigger)
            status.pwf = m_power;
        else if (whole)
            status.pwf = LaserReply::intAfterEquals(frequency);
    }
    // The status line holds no diode, Q-switch or shutter state, so those fields become 0, each
    // only if its bit is set.
    if (mask & TLaserStatus::Diode)
        status.dio = 0;
    if (mask & TLaserStatus::QSwitch)
        status.qsw = 0;
    if (mask & TLaserStatus::Shutter)
        status.sht = 0;
    if (mask & TLaserStatus::External)
        status.ext = m_externalTrigger ? 1 : 0;
    if (mask & TLaserStatus::Current2)
        status.ia = 0;
    // Has to follow the Current2 step: with both bits set is becomes 0, with Current alone it
    // takes the ia the caller passed in.
    if (mask & TLaserStatus::Current)
        status.is = status.ia;
    return true;
}

bool LASER_BELLIN::setDiode(bool)
{
    // Nothing is sent, yet true is returned, so a caller that checks results carries on;
    // setCurrent and setShutter do the same.
    return true;
}

bool LASER_BELLIN::setCurrent(double)
{
    return true;
}

bool LASER_BELLIN::setShutter(bool)
{
    return true;
}

double LASER_BELLIN::getCurrent()
{
    return 0.0;
}

double LASER_BELLIN::getTemperature()
{
    return 0.0;
}

int LASER_BELLIN::getErrorStatus()
{
    return 0;
}

bool LASER_BELLIN::setLaserIndex(bool second)
{
    // Only stored here; no command goes to the laser.
    m_laserIndex = second;
    return true;
}
