/*
 * Controls the laser with short text lines ending in CR LF, or through the card's PWM while
 * m_external is set. The setters and readStatus consult that flag: with it, values are remembered
 * and sent to the card; without it, they are written to or read from the laser.
 */
#include "lasers/LASER_KAIPULIN_PICOSECOND.h"

#include "common/CLocaleFormat.h"
#include "lasers/TLaserStatus.h"
#include "lasers/TLaserUVPara.h"

#include <climits>
#include <cmath>

namespace {

const RKeywordLaser::Model kaipulin = {
    "LASER_KAIPULIN_PICOSECOND", KAIPULIN_PICOSECONDPara::Type, 40, true, false,
};

// Replies repeat the two letters of their keyword before the value ("RF0200").
long valueAfterKeyword(const LaserTextLink::Reply &reply)
{
    // The count is checked before skipping two letters. Parsing is decimal, so the leading zero in
    // "RF0200" is harmless and gives 200.
    return reply.count > 2 ? LaserTextLink::leadingLong(reply.text + 2) : 0;
}

} // namespace

LASER_KAIPULIN_PICOSECOND::LASER_KAIPULIN_PICOSECOND() : RKeywordLaser(kaipulin)
{
}

LASER_KAIPULIN_PICOSECOND::~LASER_KAIPULIN_PICOSECOND() = default;

bool LASER_KAIPULIN_PICOSECOND::readStatus(TLaserStatus &status, int mask)
{
    if (mask & TLaserStatus::External)
        status.ext = m_external ? 1 : 0;
    // Marks the failure and ends the read at once; fields filled before it keep their new values.
    const auto failed = [&status] {
        status.error = true;
        status.errorText.clear();
        return false;
    };
    LaserTextLink::Reply reply;
    if (mask & TLaserStatus::Frequency) {
        if (m_external) {
            status.prf = m_frequency;
        } else {
            if (!(reply = exchange("?RF\r\n")).ok)
                return failed();
            const long kilohertz = valueAfterKeyword(reply);
            // The range is tested before multiplying, since overflow of a signed long is
            // undefined; 200 kHz becomes 200000, and toInt then limits the result to int.
            status.prf = LaserTextLink::toInt(kilohertz > LONG_MAX / 1000   ? LONG_MAX
                                              : kilohertz < LONG_MIN / 1000 ? LONG_MIN
                                                                            : kilohertz * 1000);
        }
    }
    if (mask & TLaserStatus::Power) {
        if (m_external) {
            status.pwf = m_power;
        } else {
            if (!(reply = exchange("?PW\r\n")).ok)
                return failed();
            status.pwf = LaserTextLink::toInt(valueAfterKeyword(reply));
        }
    }
    return true;
}

bool LASER_KAIPULIN_PICOSECOND::setPower(double percent)
{
    if (std::isnan(percent))
        return false;
    // Fractions are cut, not rounded: 49.9 becomes 49 and is sent as "PW=049".
    const int p = int(qBound(0.0, percent, 100.0));
    if (m_external) {
        m_power = p;
        return sendRememberedPwm();
    }
    return send(formatC("PW=%03d\r\n", p));
}

bool LASER_KAIPULIN_PICOSECOND::setCurrent(double)
{
    return true;
}

bool LASER_KAIPULIN_PICOSECOND::setFrequency(int hertz)
{
    m_frequency = hertz;
    if (m_external)
        return sendRememberedPwm();
    // The division drops the rest below 1 kHz: 200500 Hz is sent as "RF=0200".
    return ask(formatC("RF=%04d\r\n", hertz / 1000));
}

int LASER_KAIPULIN_PICOSECOND::getErrorStatus()
{
    // Only the arrival of an answer counts; the code in it is not looked at.
    return ask("?RNS\r\n") ? 1 : 0;
}
