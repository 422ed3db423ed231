#include "lasers/EdgewaveLaser.h"

#include "common/CLocaleFormat.h"
#include "lasers/LaserReply.h"
#include "lasers/TLaserStatus.h"
#include "lasers/TLaserUVPara.h"

#include <QMutexLocker>
#include <climits>
#include <cmath>

namespace {

constexpr int replyWaitMs = 20;

// A reading as an int status field: truncated, held to the int range.
int truncatedReading(double v)
{
    return int(qBound(double(INT_MIN), v, double(INT_MAX)));
}

} // namespace

EdgewaveLaser::EdgewaveLaser(const Model &model) : UvSerialLaser(std::string(), false, 0), m_model(model)
{
}

EdgewaveLaser::~EdgewaveLaser() = default;

int EdgewaveLaser::clampedFrequency(int hertz)
{
    return qBound(minFrequency, hertz, maxFrequency);
}

LaserTextLink::Reply EdgewaveLaser::exchange(const std::string &command)
{
    LaserTextLink::Reply reply = m_link.exchange(QByteArray::fromStdString(command), replyWaitMs);
    if (!reply.sent())
        reply.setCommunicationError(); // a closed line answers as a silent laser
    {
        QMutexLocker lock(&m_replyLock);
        m_replyText = QByteArray(reply.text);
    }
    reply.ok = reply.count > 0;
    return reply;
}

QByteArray EdgewaveLaser::replyText() const
{
    QMutexLocker lock(&m_replyLock);
    return m_replyText;
}

void EdgewaveLaser::sendIntegerPwm() const
{
    if (scanner)
        sendCardPwm(m_power, m_frequency, false, Integer16Pwm);
}

bool EdgewaveLaser::setLaserIndex(bool)
{
    return false;
}

bool EdgewaveLaser::configure(const TLaserUVPara &para, int port, QString settings)
{
    if (para.type != m_model.recordType)
        return false;
    m_link.configure(port, settings);
    return true;
}

bool EdgewaveLaser::setPulseParameter(double value)
{
    if (std::isnan(value))
        return false; // no width to send
    return command(formatC("w172 %d\r", int(50 / qBound(1.5, value, 10.0))));
}

int EdgewaveLaser::getFrequency()
{
    const LaserTextLink::Reply reply = exchange("r73 \r");
    if (!reply.ok)
        return 0;
    if (!LaserReply::afterEquals(reply.text))
        return m_model.frequencyWithoutValue;
    return LaserReply::intAfterEquals(reply.text);
}

double EdgewaveLaser::getPower()
{
    const LaserTextLink::Reply reply = exchange(m_model.powerQuery);
    if (!reply.ok)
        return -1.0;
    if (!LaserReply::afterEquals(reply.text))
        return m_model.powerWithoutValue;
    return LaserReply::doubleAfterEquals(reply.text);
}

bool EdgewaveLaser::readStatus(TLaserStatus &status, int mask)
{
    if (mask & TLaserStatus::Diode)
        status.dio = getDiodeState() ? 1 : 0;
    if (mask & TLaserStatus::QSwitch)
        status.qsw = 0;
    if (mask & TLaserStatus::Shutter)
        status.sht = 0;
    if (mask & TLaserStatus::External)
        status.ext = 0;
    if (mask & TLaserStatus::Frequency)
        status.prf = m_external ? m_frequency.load() : getFrequency();
    if (mask & TLaserStatus::Power)
        status.pwf = m_external ? m_power.load() : truncatedReading(getPower());

    // The currents are read whatever the mask asks.
    const double current = currentReading();
    status.is = current;
    status.ia = current;
    return true;
}

double EdgewaveLaser::currentReading()
{
    if (!m_link.isOpen())
        return 0;
    const LaserTextLink::Reply reply = exchange("r172 \r");
    if (!reply.ok)
        return 0;
    if (!LaserReply::afterEquals(reply.text))
        return m_model.currentWithoutValue;
    // A reading of 0 (or one that does not parse) has no current to give.
    const double reading = LaserReply::doubleAfterEquals(reply.text);
    const double v = reading != 0 ? 50 / reading : 0;
    return std::isfinite(v) ? v : 0;
}

bool EdgewaveLaser::setDiode(bool)
{
    return true;
}

bool EdgewaveLaser::setCurrent(double)
{
    return true;
}

bool EdgewaveLaser::setShutter(bool)
{
    return true;
}

double EdgewaveLaser::getCurrent()
{
    return 0.0;
}

double EdgewaveLaser::getTemperature()
{
    return 1.0;
}
