/*
 * Turns settings into lower-case text commands and reads power and frequency back from a fixed
 * character of the reply. The exchange override gives each command the same wait, then passes
 * replies that hold text to the base class for judging. The external-trigger flag steers the rest:
 * while it is set, power and frequency go out as card PWM and the status shows the remembered
 * values.
 */
#include "lasers/LASER_HUAEAYSPRUCE_OLIVE_35510.h"

#include "common/CLocaleFormat.h"
#include "lasers/TLaserStatus.h"
#include "lasers/TLaserUVPara.h"

namespace {

constexpr int waitMs = 200;
// Where the value stands in the replies to "pf?" and "tf?".
constexpr int powerOffset = 13;
constexpr int frequencyOffset = 10;

// The reply read from offset on (an accepted reply holds a number there).
int valueFrom(const LaserTextLink::Reply &reply, int offset)
{
    // The bound check keeps the pointer inside the reply: with 13 characters and offset 13 nothing
    // is left to parse, and the result is 0.
    return offset < reply.count ? LaserTextLink::leadingInt(reply.text + offset) : 0;
}

} // namespace

LASER_HUAEAYSPRUCE_OLIVE_35510::LASER_HUAEAYSPRUCE_OLIVE_35510()
    : HUAEAYSPRUCELaser(HUAEAYSPRUCE_35510Para::Type, {{"pf?\n", "", powerOffset}, {"tf?\n", "", frequencyOffset}})
{
}

LASER_HUAEAYSPRUCE_OLIVE_35510::~LASER_HUAEAYSPRUCE_OLIVE_35510() = default;

LaserTextLink::Reply LASER_HUAEAYSPRUCE_OLIVE_35510::exchange(const std::string &command)
{
    const LaserTextLink::Reply reply = m_link.exchange(QByteArray::fromStdString(command), waitMs);
    // A reply without text is returned as it came, so judged sees only replies with something to
    // check.
    return reply.count > 0 ? judged(command, reply) : reply;
}

bool LASER_HUAEAYSPRUCE_OLIVE_35510::readStatus(TLaserStatus &status, int mask)
{
    if (mask & TLaserStatus::Diode)
        status.dio = 1;
    if (mask & TLaserStatus::QSwitch) {
        status.qsw = 1;
        status.sht = 1;
    }
    LaserTextLink::Reply reply;
    if (mask & TLaserStatus::Power) {
        if (m_external) {
            status.pwf = m_power;
        } else {
            if (!statusQuery(status, "pf?\n", &reply))
                return false;
            status.pwf = valueFrom(reply, powerOffset);
        }
    }
    // The external branch does not look at the mask, so prf is filled in even when the frequency
    // was not asked for.
    if (m_external) {
        status.prf = m_frequency;
    } else if (mask & TLaserStatus::Frequency) {
        if (!statusQuery(status, "tf?\n", &reply))
            return false;
        status.prf = valueFrom(reply, frequencyOffset);
    }
    if (mask & TLaserStatus::Current)
        status.is = 0;
    // Comes after the Current step so that ia takes the 0 just written; with Current2 alone it
    // copies the value status already holds.
    if (mask & TLaserStatus::Current2)
        status.ia = status.is;
    return true;
}

bool LASER_HUAEAYSPRUCE_OLIVE_35510::setPower(double percent)
{
    // Has to come first, since both routes below work from the kept value; a refused percentage
    // ends here with nothing sent.
    if (!rememberPower(percent, 100))
        return false;
    if (m_external)
        return sendRememberedPwm();
    // Percent times ten: 45 goes out as "pf 450".
    return command(formatC("pf %d\n", m_power * 10));
}

bool LASER_HUAEAYSPRUCE_OLIVE_35510::setDiode(bool on)
{
    // No command is sent, yet the call counts as done; setCurrent and setDivider report false
    // instead.
    logArgument("setDiode", on);
    return true;
}

bool LASER_HUAEAYSPRUCE_OLIVE_35510::setCurrent(double amperes)
{
    logArgument("setCurrent", amperes);
    return false;
}

double LASER_HUAEAYSPRUCE_OLIVE_35510::getCurrent()
{
    return 0.0;
}

bool LASER_HUAEAYSPRUCE_OLIVE_35510::setFrequency(int hertz)
{
    m_frequency = qBound(400000, hertz, 10000000);
    if (m_external)
        return sendRememberedPwm();
    return command(formatC("tf %d\n", int(m_frequency)));
}

bool LASER_HUAEAYSPRUCE_OLIVE_35510::setDivider(int divider)
{
    logArgument("setDivider", divider);
    return false;
}

bool LASER_HUAEAYSPRUCE_OLIVE_35510::setQSwitch(bool on)
{
    return command(formatC("state %d\n", on ? 2 : 1));
}

bool LASER_HUAEAYSPRUCE_OLIVE_35510::setShutter(bool open)
{
    // The number runs against the argument: 0 opens, 1 closes.
    return command(formatC("sem %d\n", open ? 0 : 1));
}

bool LASER_HUAEAYSPRUCE_OLIVE_35510::setTriggerMode(bool external)
{
    // Set before the command and kept even when that fails; from here on setPower and setFrequency
    // take the route it selects.
    m_external = external;
    return command(formatC("trig %d\n", external ? 2 : 1));
}

const char *LASER_HUAEAYSPRUCE_OLIVE_35510::modelName() const
{
    return "LASER_HUAEAYSPRUCE_35510";
}
