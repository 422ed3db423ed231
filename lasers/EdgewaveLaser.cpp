/*
 * Talks to the laser in register commands and turns the text replies into numbers. Queries and
 * writes go through exchange(), which keeps the last reply text and decides whether the answer
 * counts. The getters and readStatus() then pass an accepted reply to frequencyOf(), powerOf() or
 * currentOf(), which fall back to the model's own values when the reply has no "=". In external
 * trigger readStatus() reports the remembered power and frequency instead of asking for them.
 */
#include "lasers/EdgewaveLaser.h"

#include "common/CLocaleFormat.h"
#include "lasers/LaserReply.h"
#include "lasers/TLaserStatus.h"
#include "lasers/TLaserUVPara.h"

#include <QMutexLocker>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

constexpr int replyWaitMs = 20;

// A reading as an int status field: truncated, held to the int range.
int truncatedReading(double v)
{
    // The bound comes before the cast because converting a double outside the int range is
    // undefined; 12.9 becomes 12.
    return int(qBound(double(INT_MIN), v, double(INT_MAX)));
}

} // namespace

EdgewaveLaser::EdgewaveLaser(const Model &model) : UvSerialLaser(std::string(), false, 0), m_model(model)
{
    m_link.setLineEnd("\r\n");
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
        // The lock covers only the copy, not the wait for the laser, so replyText() from another
        // thread is not held up by a running exchange.
        QMutexLocker lock(&m_replyLock);
        m_replyText = QByteArray(reply.text);
    }
    reply.ok = reply.count > 0;
    // "r<n> \r" is answered "r<n>=<value>": another register's answer is none.
    if (reply.ok && command.size() > 1 && command[0] == 'r' && LaserReply::afterEquals(reply.text)) {
        // For "r73 \r" this is "r73=", so "r172=5" is refused. Including the "=" keeps a register
        // from matching a longer number that starts with the same digits. A reply without "="
        // never gets here and stays accepted.
        const std::string named = command.substr(0, command.find(' ')) + "=";
        reply.ok = std::strncmp(reply.text, named.c_str(), named.size()) == 0;
        if (!reply.ok)
            m_link.rejectLast();
    }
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
    // Checked before the link is touched, so another model's record leaves port and settings as
    // they were.
    if (para.type != m_model.recordType)
        return false;
    m_link.configure(port, settings);
    return true;
}

bool EdgewaveLaser::setPulseParameter(double value)
{
    if (std::isnan(value))
        return false; // no width to send
    // The clamp also rules out a division by zero. The result is truncated to 5..33: 10 sends 5, 2
    // sends 25, and 1.5 sends 33.
    return command(formatC("w172 %d\r", int(50 / qBound(1.5, value, 10.0))));
}

int EdgewaveLaser::frequencyOf(const LaserTextLink::Reply &reply) const
{
    if (!LaserReply::afterEquals(reply.text))
        return m_model.frequencyWithoutValue;
    return LaserReply::intAfterEquals(reply.text);
}

double EdgewaveLaser::powerOf(const LaserTextLink::Reply &reply) const
{
    if (!LaserReply::afterEquals(reply.text))
        return m_model.powerWithoutValue;
    return LaserReply::doubleAfterEquals(reply.text);
}

double EdgewaveLaser::currentOf(const LaserTextLink::Reply &reply) const
{
    if (!LaserReply::afterEquals(reply.text))
        return m_model.currentWithoutValue;
    // A reading of 0 (or one that does not parse) has no current to give.
    const double reading = LaserReply::doubleAfterEquals(reply.text);
    // Reverses the formula of setPulseParameter(): a reading of 25 gives 2. The finite check turns
    // a reading that is not a number, or one so small that the quotient overflows, into 0.
    const double v = reading != 0 ? 50 / reading : 0;
    return std::isfinite(v) ? v : 0;
}

int EdgewaveLaser::getFrequency()
{
    const LaserTextLink::Reply reply = exchange("r73 \r");
    return reply.ok ? frequencyOf(reply) : 0;
}

double EdgewaveLaser::getPower()
{
    const LaserTextLink::Reply reply = exchange(m_model.powerQuery);
    return reply.ok ? powerOf(reply) : -1.0;
}

bool EdgewaveLaser::readStatus(TLaserStatus &status, int mask)
{
    if (mask & TLaserStatus::Diode)
        status.dio = getDiodeState() ? 1 : 0;
    // These three switches are not queried; when asked for, they are reported as 0.
    if (mask & TLaserStatus::QSwitch)
        status.qsw = 0;
    if (mask & TLaserStatus::Shutter)
        status.sht = 0;
    if (mask & TLaserStatus::External)
        status.ext = 0;
    if (mask & TLaserStatus::Frequency) {
        // No exchange here, so a silent line cannot fail this field; the currents below are still
        // read from the laser.
        if (m_external) {
            status.prf = m_frequency.load();
        } else {
            const LaserTextLink::Reply reply = exchange("r73 \r");
            if (!reply.ok)
                return false;
            status.prf = frequencyOf(reply);
        }
    }
    if (mask & TLaserStatus::Power) {
        if (m_external) {
            status.pwf = m_power.load();
        } else {
            const LaserTextLink::Reply reply = exchange(m_model.powerQuery);
            if (!reply.ok)
                return false;
            // Stored unscaled, so 12.7 becomes 12; HILaserBase::readStatus() multiplies its power
            // by 10 instead.
            status.pwf = truncatedReading(powerOf(reply));
        }
    }

    // The currents are read whatever the mask asks.
    const LaserTextLink::Reply reply = exchange("r172 \r");
    if (!reply.ok)
        return false;
    const double current = currentOf(reply);
    status.is = current;
    status.ia = current;
    return true;
}

// Accepted without sending anything, as are setCurrent() and setShutter(). The true differs from
// the base classes' false, which means the operation is not available.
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

// A fixed value without an exchange; the measured current is available only through readStatus().
double EdgewaveLaser::getCurrent()
{
    return 0.0;
}

double EdgewaveLaser::getTemperature()
{
    return 1.0;
}
