#include "lasers/LASER_BELLIN.h"

#include "common/CLocaleFormat.h"
#include "common/NamedLock.h"
#include "lasers/LaserReply.h"
#include "lasers/LaserTextLink.h"
#include "lasers/TLaserStatus.h"
#include "lasers/TLaserUVPara.h"

#include <cmath>
#include <cstring>

namespace {

// Clamped to 0..100 and truncated; not a number is 0.
int percentOf(double p)
{
    return std::isnan(p) ? 0 : int(qBound(0.0, p, 100.0));
}

QByteArray text(const std::string &s)
{
    return QByteArray::fromStdString(s);
}

} // namespace

LASER_BELLIN::LASER_BELLIN() : m_lock(NamedLock::get("LASER_BELLIN"))
{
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
    m_port = port;
    m_settings = settings;
    return true;
}

bool LASER_BELLIN::openPort()
{
    m_rs232.setPort(m_port, m_settings);
    return m_rs232.applySettings();
}

bool LASER_BELLIN::connect()
{
    return m_rs232.isOpen() || m_rs232.reopen();
}

void LASER_BELLIN::closePort()
{
    m_rs232.close();
}

bool LASER_BELLIN::command(const QByteArray &line)
{
    char reply[256];
    // Sent and answered: silence and a closed line are failures.
    return LaserReply::exchange(m_rs232, m_lock, line, ReplyWaitMs, reply, sizeof reply) > 0;
}

bool LASER_BELLIN::setPower(double percent)
{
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
    return command(text(formatC("LD.EN=%d\r\n", on ? 1 : 0)));
}

bool LASER_BELLIN::setTriggerMode(bool external)
{
    m_externalTrigger = external;
    return command(text(formatC("TRIG.MODE=%d\r\n", external ? 1 : 0)));
}

bool LASER_BELLIN::readStatus(TLaserStatus &status, int mask)
{
    if (!m_rs232.isOpen())
        return false;
    char reply[StatusReplySize];
    const int count = LaserReply::exchange(m_rs232, m_lock, "STATUS\r\n", ReplyWaitMs, reply, sizeof reply);
    // Silence, a closed line, or an answer that is not the status line
    // ("F=<Hz> PWF=<percent>" and CR LF) is no status.
    if (count <= 0 || std::strncmp(reply, "F=", 2) != 0 || !std::strstr(reply, " PWF=")
        || !LaserTextLink::isOneLine(QByteArray(reply, count), "\r\n"))
        return false;
    // The frequency follows the first "=", the power the next one.
    const char *frequency = LaserReply::afterEquals(reply);
    const char *power = LaserReply::afterEquals(frequency);
    const bool whole = frequency && power;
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
    if (mask & TLaserStatus::Current)
        status.is = status.ia;
    return true;
}

bool LASER_BELLIN::setDiode(bool)
{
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
    m_laserIndex = second;
    return true;
}
