#include "lasers/LASER_KAIPULIN_PICOSECOND.h"

#include "common/CLocaleFormat.h"
#include "common/NamedLock.h"
#include "lasers/TLaserStatus.h"
#include "lasers/TLaserUVPara.h"

namespace {

constexpr quint8 waitMs = 40;
// Replies repeat the two letters of their keyword before the value ("RF0200").
constexpr int valueOffset = 2;

} // namespace

LASER_KAIPULIN_PICOSECOND::LASER_KAIPULIN_PICOSECOND()
    : SerialLaserModel(KAIPULIN_PICOSECONDPara::Type, NamedLock::get("LASER_KAIPULIN_PICOSECOND"), 0)
{
}

LASER_KAIPULIN_PICOSECOND::~LASER_KAIPULIN_PICOSECOND() = default;

bool LASER_KAIPULIN_PICOSECOND::ask(const std::string &command)
{
    return exchange(command, waitMs, true) > 0;
}

bool LASER_KAIPULIN_PICOSECOND::readStatus(TLaserStatus &status, int mask)
{
    if (mask & TLaserStatus::External)
        status.ext = m_trigger;
    if (mask & TLaserStatus::Frequency) {
        if (isExternal()) {
            status.prf = m_frequency;
        } else {
            if (!ask("?RF\r\n"))
                return statusFailed(status, false);
            status.prf = saturateInt(replyInt(replyFrom(valueOffset)) * 1000.0);
        }
    }
    if (mask & TLaserStatus::Power) {
        if (isExternal()) {
            status.pwf = m_power;
        } else {
            if (!ask("?PW\r\n"))
                return statusFailed(status, false);
            status.pwf = replyInt(replyFrom(valueOffset));
        }
    }
    return true;
}

bool LASER_KAIPULIN_PICOSECOND::setPower(double percent)
{
    const int p = clampPercent(percent, 0, 100);
    if (isExternal()) {
        m_power = p;
        return cardPwm();
    }
    ask(formatC("PW=%03d\r\n", p));
    return true;
}

bool LASER_KAIPULIN_PICOSECOND::setCurrent(double)
{
    return true;
}

bool LASER_KAIPULIN_PICOSECOND::setFrequency(int hertz)
{
    m_frequency = hertz;
    if (isExternal())
        return cardPwm();
    return ask(formatC("RF=%04d\r\n", hertz / 1000));
}

bool LASER_KAIPULIN_PICOSECOND::setTriggerMode(bool external)
{
    m_trigger = external ? 1 : 0;
    return true;
}

int LASER_KAIPULIN_PICOSECOND::getErrorStatus()
{
    return ask("?RNS\r\n") ? 1 : 0;
}

const char *LASER_KAIPULIN_PICOSECOND::modelName() const
{
    return "LASER_KAIPULIN_PICOSECOND";
}
