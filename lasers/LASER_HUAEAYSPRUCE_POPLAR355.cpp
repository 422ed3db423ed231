/*
 * Queries a laser whose replies repeat the keyword, so values are cut out from a fixed offset and
 * parsed strictly. The table given to the base constructor pairs each query with its expected
 * keyword and the offset of its number, and readStatus has to read with those same offsets. Some
 * setters send no command and only report success, while the frequency goes to the laser or, under
 * external trigger, to the card.
 */
#include "lasers/LASER_HUAEAYSPRUCE_POPLAR355.h"

#include "common/CLocaleFormat.h"
#include "lasers/TLaserStatus.h"
#include "lasers/TLaserUVPara.h"

#include <cmath>

namespace {

// The keyword the laser repeats before its value ("freq ", "ia1 ").
constexpr int frequencyOffset = 5;
constexpr int currentOffset = 4;

// The reply from offset on (nothing when it is shorter), line feeds removed.
QString withoutLineFeeds(const LaserTextLink::Reply &reply, int offset)
{
    const char *text = offset < reply.count ? reply.text + offset : "";
    return QString::fromLatin1(text).remove(QLatin1Char('\n'));
}

} // namespace

LASER_HUAEAYSPRUCE_POPLAR355::LASER_HUAEAYSPRUCE_POPLAR355()
    : HUAEAYSPRUCELaser(HUAEAYSPRUCE_POPLAR355Para::Type, {{"freq?\n", "freq", frequencyOffset},
                                                           {"epfq?\n", "epfq", frequencyOffset},
                                                           {"ia1?\n", "ia1", currentOffset},
                                                           {"ai1?\n", "", 0}})
{
}

LASER_HUAEAYSPRUCE_POPLAR355::~LASER_HUAEAYSPRUCE_POPLAR355() = default;

int LASER_HUAEAYSPRUCE_POPLAR355::integerFrom(const LaserTextLink::Reply &reply, int offset)
{
    bool ok = false;
    // toInt needs the whole rest to be a number: "freq 50000\n" at offset 5 gives 50000, while
    // "freq 50000Hz" fails and gives 0.
    const int v = withoutLineFeeds(reply, offset).toInt(&ok, 10);
    return ok ? v : 0;
}

double LASER_HUAEAYSPRUCE_POPLAR355::numberFrom(const LaserTextLink::Reply &reply, int offset)
{
    bool ok = false;
    const double v = withoutLineFeeds(reply, offset).toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0;
}

bool LASER_HUAEAYSPRUCE_POPLAR355::readStatus(TLaserStatus &status, int mask)
{
    if (!readDiodeAndQSwitch(status, mask))
        return false;
    LaserTextLink::Reply reply;
    if (m_external) {
        status.prf = m_frequency;
    } else {
        if (mask & TLaserStatus::Frequency) {
            if (!statusQuery(status, "freq?\n", &reply))
                return false;
            status.prf = integerFrom(reply, frequencyOffset);
        }
        // Stands outside the mask test: under internal trigger a read of any other bit also costs
        // this exchange and fails with it.
        if (!statusQuery(status, "epfq?\n", &reply))
            return false;
        status.efreq = integerFrom(reply, frequencyOffset);
    }
    if (mask & TLaserStatus::Current) {
        if (!statusQuery(status, "ia1?\n", &reply))
            return false;
        status.is = numberFrom(reply, currentOffset);
    }
    // Follows the Current step to pick up the fresh reading; without that bit it copies what
    // status already holds.
    if (mask & TLaserStatus::Current2)
        status.ia = status.is;
    return true;
}

bool LASER_HUAEAYSPRUCE_POPLAR355::setDiode(bool on)
{
    // The || stops at true for on, so only switching off reaches the line and can fail.
    return on || command("state 0\n");
}

bool LASER_HUAEAYSPRUCE_POPLAR355::setCurrent(double amperes)
{
    // Written as a negated >= so that NaN is refused along with negatives; infinity needs the
    // second test.
    if (!(amperes >= 0) || !std::isfinite(amperes))
        return false;
    return command("state 2\n");
}

double LASER_HUAEAYSPRUCE_POPLAR355::getCurrent()
{
    const LaserTextLink::Reply reply = exchange("ai1?\n");
    // -1 marks a failed read and keeps it apart from a true 0. The number is read from the first
    // character, matching offset 0 in the table.
    return reply.ok ? LaserTextLink::leadingDouble(reply.text) : -1.0;
}

bool LASER_HUAEAYSPRUCE_POPLAR355::setFrequency(int hertz)
{
    // Kept before the branch because sendRememberedPwm takes no argument; 5000 becomes 20000.
    m_frequency = qBound(20000, hertz, 200000);
    if (m_external)
        return sendRememberedPwm();
    return command(formatC("freq %d\n", int(m_frequency)));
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
