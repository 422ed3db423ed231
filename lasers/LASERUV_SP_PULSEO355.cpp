/*
 * Talks to a UV laser over a serial line, one request and one reply at a time. Setters pass
 * through send, queries through queryInt, statusQuery or exchange itself; exchange picks the wait
 * and decides whether the text received counts as an answer. m_external, m_power and m_frequency
 * tie the methods together: setPower chooses by the trigger mode between the laser's own command
 * and the card PWM, and readStatus reports from these fields what it does not ask the laser. A
 * closed line fails every exchange, so it has to be opened first.
 */
#include "lasers/LASERUV_SP_PULSEO355.h"

#include "common/CLocaleFormat.h"
#include "lasers/TLaserStatus.h"
#include "lasers/TLaserUVPara.h"

#include <climits>
#include <cmath>

namespace {

constexpr int queryWaitMs = 20;
constexpr int settingWaitMs = 100;
constexpr int connectEprf = 50000;

// Truncates like a C cast, but a value outside int saturates.
int truncated(double v)
{
    // Casting a value outside int is undefined in C++, so the bounds go first: 3000000 percent
    // times 1000 gives 2147483647. NaN passes both tests, so callers must rule it out, as setPower
    // does.
    if (v >= double(INT_MAX))
        return INT_MAX;
    if (v <= double(INT_MIN))
        return INT_MIN;
    return int(v);
}

} // namespace

LASERUV_SP_PULSEO355::LASERUV_SP_PULSEO355() : UvSerialLaser("LASERUV_SP_PULSEO355", true, 1)
{
    m_link.setLineEnd("\r"); // a cut answer, or one run together with another, is none
}

LASERUV_SP_PULSEO355::~LASERUV_SP_PULSEO355() = default;

const char *LASERUV_SP_PULSEO355::modelName() const
{
    return "LASER_SP_PULSEO355";
}

LaserTextLink::Reply LASERUV_SP_PULSEO355::exchange(const std::string &command)
{
    // Only a leading "?" marks a query here: "SHGD?" and "THGD?" wait as settings do.
    const bool isQuery = !command.empty() && command[0] == '?';
    LaserTextLink::Reply reply =
        m_link.exchange(QByteArray::fromStdString(command), isQuery ? queryWaitMs : settingWaitMs);
    if (reply.count <= 0)
        return reply; // closed (empty text) or silent ("COMMUNICATION ERROR")
    // Every query ("?Q", "SHGD?") is read as a number from the first
    // character: anything else (an "OK" meant for a setting) is no answer.
    // A setting takes any line of text.
    const bool asks = command.find('?') != std::string::npos;
    reply.ok = LaserTextLink::isPlainText(reply.text, reply.count)
               && (!asks || LaserTextLink::isNumberLine(reply.text, "\r"));
    if (!reply.ok) {
        // Zeroing count makes a rejected reply look like silence to a caller that tests count
        // instead of ok.
        reply.count = 0;
        reply.setCommunicationError();
        m_link.rejectLast();
    }
    return reply;
}

int LASERUV_SP_PULSEO355::queryInt(const char *command)
{
    const LaserTextLink::Reply reply = exchange(command);
    return reply.ok ? LaserTextLink::leadingInt(reply.text) : -1;
}

bool LASERUV_SP_PULSEO355::configure(const TLaserUVPara &para, int port, QString settings)
{
    // Refuses another laser's parameters before the link is touched, so earlier port settings stay
    // in force.
    if (para.type != PULSEO355Para::Type)
        return false;
    m_link.configure(port, settings);
    return true;
}

bool LASERUV_SP_PULSEO355::connect()
{
    if (!m_link.isOpen() && !m_link.reopen())
        return false;
    // The line is open: whether the laser took these is for the next command to show.
    send("GEXT:1\r");
    // On setPower's scale of 1000 per percent this is 50 percent; m_power is not changed, so
    // readStatus goes on reporting the earlier power in pwf.
    send(formatC("EPRF:%d\r", connectEprf));
    return true;
}

bool LASERUV_SP_PULSEO355::setDivider(int)
{
    return true;
}

bool LASERUV_SP_PULSEO355::setPower(double percent)
{
    if (std::isnan(percent))
        return false; // no power to remember or send
    const int p = truncated(percent);
    m_power = p;
    // The sent value keeps the fraction that m_power loses: 50.5 is remembered as 50 but goes out
    // as EPRF:50500.
    if (!m_external)
        return send(formatC("EPRF:%d\r", truncated(percent * 1000)));
    return sendRememberedPwm();
}

bool LASERUV_SP_PULSEO355::setFrequency(int hertz)
{
    const int f = hertz < 0 ? 1 : qMin(hertz, 2000000);
    // Remembered as clamped and before sending, so in external trigger readStatus reports it even
    // when the laser did not answer.
    m_frequency = f;
    return send(formatC("Q:%d\r", f));
}

bool LASERUV_SP_PULSEO355::setCurrent(double amperes)
{
    // Comparisons with NaN are false, so the clamp below could not turn it into a meaningful
    // current.
    if (std::isnan(amperes))
        return false;
    return send(formatC("C1:%.2f\r", qBound(0.0, amperes, 100.0)));
}

bool LASERUV_SP_PULSEO355::setDiode(bool on)
{
    return send(on ? "ON\r" : "OFF\r");
}

bool LASERUV_SP_PULSEO355::setQSwitch(bool on)
{
    return send(on ? "G:1\r" : "G:0\r");
}

bool LASERUV_SP_PULSEO355::setShutter(bool open)
{
    return send(open ? "SHT:1\r" : "SHT:0\r");
}

bool LASERUV_SP_PULSEO355::getDiodeState()
{
    const LaserTextLink::Reply reply = exchange("?D\r");
    // A failed query reads as off here, while queryShutter takes it as open.
    return reply.ok && LaserTextLink::leadingInt(reply.text) != 0;
}

double LASERUV_SP_PULSEO355::getCurrent()
{
    const LaserTextLink::Reply reply = exchange("?C1\r");
    return reply.ok ? LaserTextLink::leadingDouble(reply.text) : -1.0;
}

int LASERUV_SP_PULSEO355::getFrequency()
{
    return queryInt("?Q\r");
}

double LASERUV_SP_PULSEO355::getTemperature()
{
    const LaserTextLink::Reply reply = exchange("?T1\r");
    return reply.ok ? LaserTextLink::leadingDouble(reply.text) : -1.0;
}

bool LASERUV_SP_PULSEO355::readStatus(TLaserStatus &status, int mask)
{
    const struct {
        int bit;
        const char *query;
        int TLaserStatus::*field;
    } switches[] = {
        {TLaserStatus::Diode, "?D\r", &TLaserStatus::dio},
        {TLaserStatus::QSwitch, "?G\r", &TLaserStatus::qsw},
        {TLaserStatus::Shutter, "?SHT\r", &TLaserStatus::sht},
    };
    LaserTextLink::Reply reply;
    for (const auto &s : switches) {
        if (!(mask & s.bit))
            continue;
        if (!statusQuery(status, s.query, &reply))
            return false;
        status.*s.field = LaserTextLink::leadingInt(reply.text);
    }
    if (mask & TLaserStatus::External)
        status.ext = m_external ? 1 : 0;
    if (mask & TLaserStatus::Frequency) {
        if (m_external) {
            status.prf = m_frequency;
        } else {
            if (!statusQuery(status, "?Q\r", &reply))
                return false;
            status.prf = LaserTextLink::leadingInt(reply.text);
        }
    }
    if (mask & TLaserStatus::Power) {
        if (!statusQuery(status, "?EPRF\r", &reply))
            return false;
        // Kept as the laser gives it, in thousandths of a percent by setPower's scale, whereas pwf
        // below holds whole percent.
        status.eprf = LaserTextLink::leadingInt(reply.text);
    }
    // Runs whatever the mask, but not after a failed query above, which returns first.
    status.pwf = m_power;
    if (mask & (TLaserStatus::Current | TLaserStatus::Current2)) {
        if (!statusQuery(status, "?C\r", &reply))
            return false;
        // One ?C reply fills both fields, whichever of the two bits was set.
        status.is = status.ia = LaserTextLink::leadingDouble(reply.text);
    }
    return true;
}

int LASERUV_SP_PULSEO355::queryMtrTspot()
{
    return queryInt("?MTR:TSPOT\r");
}

bool LASERUV_SP_PULSEO355::setMtrTspot(int value)
{
    // An out-of-range value is refused without sending, so false means either that or no answer.
    if (value < 1 || value > 15)
        return false;
    return send(formatC("MTR:TSPOT:%d\r", value));
}

double LASERUV_SP_PULSEO355::queryMtrThr()
{
    const LaserTextLink::Reply reply = exchange("?MTR:THR\r");
    // The offset is added to a reading only: 200 gives 1700, while a failure stays at -1.
    return reply.ok ? double(LaserTextLink::leadingLong(reply.text)) + 1500 : -1.0;
}

int LASERUV_SP_PULSEO355::queryGext()
{
    return queryInt("?GEXT\r");
}

bool LASERUV_SP_PULSEO355::setGext(bool on)
{
    return send(on ? "GEXT:1\r" : "GEXT:0\r");
}

bool LASERUV_SP_PULSEO355::setEprf(int value)
{
    return send(formatC("EPRF:%d\r", value));
}

bool LASERUV_SP_PULSEO355::queryShutter()
{
    const LaserTextLink::Reply reply = exchange("?SHT\r");
    return !reply.ok || LaserTextLink::leadingInt(reply.text) != 0;
}

int LASERUV_SP_PULSEO355::queryShgd()
{
    return queryInt("SHGD?");
}

bool LASERUV_SP_PULSEO355::setShgd(int value)
{
    if (value < 1 || value > 4095)
        return false;
    return send(formatC("SHGD%d", value));
}

int LASERUV_SP_PULSEO355::queryThgd()
{
    return queryInt("THGD?");
}

bool LASERUV_SP_PULSEO355::setThgd(int value, bool automatic)
{
    // Checked first, so the 1000..4000 limits apply to the manual form only: 50 goes out as
    // CONT:THGD:AUTO50 but is refused when automatic is false.
    if (automatic)
        return send(formatC("CONT:THGD:AUTO%d", value));
    if (value < 1000 || value > 4000)
        return false;
    return send(formatC("THGD%d", value));
}
