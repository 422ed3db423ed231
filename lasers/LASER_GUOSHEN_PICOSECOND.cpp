#include "lasers/LASER_GUOSHEN_PICOSECOND.h"

#include "common/CLocaleFormat.h"
#include "lasers/TLaserStatus.h"
#include "lasers/TLaserUVPara.h"

#include <QDebug>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

// Replies carry their number at a fixed place after a keyword.
constexpr size_t frequencyAt = 5;
constexpr size_t powerAt = 7;
constexpr size_t errorAt = 12;

// The number from character `at` of a reply on; the reply buffer is zeroed
// beyond what came, so a short reply reads as empty there.
const char *from(const LaserTextLink::Reply &reply, size_t at)
{
    return reply.text + qMin(at, std::strlen(reply.text));
}

// The keyword a query's answer begins with; null for a setting.
const char *answerKeyword(const std::string &command)
{
    static const struct {
        const char *query;
        const char *keyword;
    } keywords[] = {{"F?", "FREQ:"}, {"SPO?", "SPOWER:"}, {"ERRLASER?", "ERRORSTATUS:"}};
    for (const auto &k : keywords)
        if (command.compare(0, std::strlen(k.query), k.query) == 0)
            return k.keyword;
    return nullptr;
}

int saturated(double v)
{
    return int(qBound(double(INT_MIN), v, double(INT_MAX)));
}

} // namespace

LASER_GUOSHEN_PICOSECOND::LASER_GUOSHEN_PICOSECOND()
    : UvSerialLaser("LASER_GUOSHEN_PICOSECOND", true, 100)
{
    m_link.setLineEnd("\r\n"); // a cut or run-together answer is none
}

LASER_GUOSHEN_PICOSECOND::~LASER_GUOSHEN_PICOSECOND() = default;

const char *LASER_GUOSHEN_PICOSECOND::modelName() const
{
    return "LASER_GUOSHEN_PICOSECOND";
}

bool LASER_GUOSHEN_PICOSECOND::configure(const TLaserUVPara &para, int port, QString settings)
{
    if (para.type != GUOSHEN_PICOSECONDPara::Type)
        return false;
    m_link.configure(port, settings);
    return true;
}

LaserTextLink::Reply LASER_GUOSHEN_PICOSECOND::exchange(const std::string &command)
{
    // Queries end in "?"; they are asked again while no answer of theirs
    // comes back. An answer counts when it repeats the query's keyword.
    const bool isQuery = command.find('?') != std::string::npos;
    const char *keyword = answerKeyword(command);
    LaserTextLink::Reply reply;
    for (int i = 0; i < (isQuery ? queryTries : 1); ++i) {
        reply = m_link.exchange(QByteArray::fromStdString(command), replyWaitMs);
        reply.ok = reply.count > 0 && (!keyword || std::strncmp(reply.text, keyword, std::strlen(keyword)) == 0);
        if (reply.count > 0 && !reply.ok)
            m_link.rejectLast(); // an answer to another request
        if (reply.ok || !reply.sent())
            break;
    }
    return reply;
}

bool LASER_GUOSHEN_PICOSECOND::setPower(double percent)
{
    // NaN and values beyond int fall outside 0..100 here and are ignored too.
    if (!(percent > -1.0 && percent < 101.0))
        return true;
    const int a = int(percent);
    m_power = a;
    if (m_external)
        sendPwm();
    else
        exchange(formatC("SPO%d\r\n", a));
    return true;
}

bool LASER_GUOSHEN_PICOSECOND::setFrequency(int hertz)
{
    m_frequency = hertz;
    if (m_external)
        return sendPwm();
    exchange(formatC("F%d\r\n", hertz / 1000));
    return true;
}

bool LASER_GUOSHEN_PICOSECOND::setTriggerMode(bool external)
{
    m_external = external;
    return external;
}

bool LASER_GUOSHEN_PICOSECOND::setDiode(bool on)
{
    qDebug() << "LASER_GUOSHEN_PICOSECOND setDiode" << on;
    return true;
}

bool LASER_GUOSHEN_PICOSECOND::setCurrent(double amperes)
{
    qDebug() << "LASER_GUOSHEN_PICOSECOND setCurrent" << amperes;
    return true;
}

bool LASER_GUOSHEN_PICOSECOND::setQSwitch(bool on)
{
    qDebug() << "LASER_GUOSHEN_PICOSECOND setQSwitch" << on;
    return true;
}

bool LASER_GUOSHEN_PICOSECOND::setShutter(bool open)
{
    qDebug() << "LASER_GUOSHEN_PICOSECOND setShutter" << open;
    return true;
}

double LASER_GUOSHEN_PICOSECOND::getPower()
{
    const LaserTextLink::Reply reply = exchange("SPO?\r\n");
    return reply.ok ? LaserTextLink::leadingDouble(from(reply, powerAt)) + 0.5 : 0.0;
}

int LASER_GUOSHEN_PICOSECOND::getErrorStatus()
{
    const LaserTextLink::Reply reply = exchange("ERRLASER?\r\n");
    return reply.ok ? LaserTextLink::leadingInt(from(reply, errorAt)) : 0;
}

double LASER_GUOSHEN_PICOSECOND::getCurrent()
{
    return 1.0;
}

double LASER_GUOSHEN_PICOSECOND::getTemperature()
{
    return 0.0;
}

bool LASER_GUOSHEN_PICOSECOND::readStatus(TLaserStatus &status, int mask)
{
    if (mask & TLaserStatus::Diode)
        status.dio = 1;
    if (mask & TLaserStatus::QSwitch)
        status.qsw = 1;
    if (mask & TLaserStatus::Shutter)
        status.sht = 1;
    if (mask & TLaserStatus::External)
        status.ext = m_external ? 1 : 0;
    LaserTextLink::Reply reply;
    if (mask & TLaserStatus::Frequency) {
        if (!statusQuery(status, "F?\r\n", &reply))
            return false;
        // kHz on the laser's side.
        status.prf = m_external ? m_frequency.load()
                                : saturated(double(LaserTextLink::leadingInt(from(reply, frequencyAt))) * 1000);
    }
    if (!(mask & TLaserStatus::Power))
        return true;
    if (!statusQuery(status, "SPO?\r\n", &reply))
        return false;
    status.pwf = m_external ? m_power.load() : saturated(LaserTextLink::leadingDouble(from(reply, powerAt)) + 0.5);
    return true;
}
