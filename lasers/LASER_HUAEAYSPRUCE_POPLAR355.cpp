#include "lasers/LASER_HUAEAYSPRUCE_POPLAR355.h"

#include "common/CLocaleFormat.h"
#include "lasers/TLaserStatus.h"
#include "lasers/TLaserUVPara.h"

#include <cmath>

namespace {

// The keyword the laser repeats before its value ("freq ", "ia1 ").
constexpr int frequencyOffset = 5;
constexpr int currentOffset = 4;

QString withoutLineFeeds(const char *text)
{
    return QString::fromLatin1(text).remove(QLatin1Char('\n'));
}

} // namespace

LASER_HUAEAYSPRUCE_POPLAR355::LASER_HUAEAYSPRUCE_POPLAR355()
    : HUAEAYSPRUCELaser(HUAEAYSPRUCE_POPLAR355Para::Type)
{
}

LASER_HUAEAYSPRUCE_POPLAR355::~LASER_HUAEAYSPRUCE_POPLAR355() = default;

int LASER_HUAEAYSPRUCE_POPLAR355::integerFrom(int offset) const
{
    bool ok = false;
    const int v = withoutLineFeeds(replyFrom(offset)).toInt(&ok, 10);
    return ok ? v : 0;
}

double LASER_HUAEAYSPRUCE_POPLAR355::numberFrom(int offset) const
{
    bool ok = false;
    const double v = withoutLineFeeds(replyFrom(offset)).toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0;
}

bool LASER_HUAEAYSPRUCE_POPLAR355::readStatus(TLaserStatus &status, int mask)
{
    if (!readDiodeAndQSwitch(status, mask))
        return statusFailed(status);
    if (isExternal()) {
        status.prf = m_frequency;
    } else {
        if (mask & TLaserStatus::Frequency) {
            if (!askQuestionMark("freq?\n"))
                return statusFailed(status);
            status.prf = integerFrom(frequencyOffset);
        }
        if (!askQuestionMark("epfq?\n"))
            return statusFailed(status);
        status.efreq = integerFrom(frequencyOffset);
    }
    if (mask & TLaserStatus::Current) {
        if (!askQuestionMark("ia1?\n"))
            return statusFailed(status);
        status.is = numberFrom(currentOffset);
    }
    if (mask & TLaserStatus::Current2)
        status.ia = status.is;
    return true;
}

bool LASER_HUAEAYSPRUCE_POPLAR355::setDiode(bool on)
{
    return on || askQuestionMark("state 0\n");
}

bool LASER_HUAEAYSPRUCE_POPLAR355::setCurrent(double amperes)
{
    if (!(amperes >= 0) || !std::isfinite(amperes))
        return false;
    return askQuestionMark("state 2\n");
}

double LASER_HUAEAYSPRUCE_POPLAR355::getCurrent()
{
    return askQuestionMark("ai1?\n") ? replyDouble(m_reply) : -1.0;
}

bool LASER_HUAEAYSPRUCE_POPLAR355::setFrequency(int hertz)
{
    m_frequency = qBound(20000, hertz, 200000);
    if (isExternal())
        return cardPwm();
    return askQuestionMark(formatC("freq %d\n", m_frequency));
}

bool LASER_HUAEAYSPRUCE_POPLAR355::setDivider(int divider)
{
    logArgument("setDivider", divider);
    return true;
}

bool LASER_HUAEAYSPRUCE_POPLAR355::setShutter(bool open)
{
    logArgument("setShutter", open);
    return true;
}

const char *LASER_HUAEAYSPRUCE_POPLAR355::modelName() const
{
    return "LASER_HUAEAYSPRUCE_POPLAR355";
}
