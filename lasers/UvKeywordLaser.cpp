#include "lasers/UvKeywordLaser.h"

#include "common/CLocaleFormat.h"
#include "lasers/LaserReply.h"
#include "lasers/TLaserStatus.h"
#include "lasers/TLaserUVPara.h"

#include <climits>
#include <cmath>
#include <cstring>

namespace {

constexpr int queryWaitMs = 20;
constexpr int shortestRefusal = 8; // a shorter refusal is read as a broken line

// The records of this family share their layout after the type id.
struct FrequencyLimits
{
    int minFrequency;
    int maxFrequency;
};

bool frequencyLimits(const TLaserUVPara &para, FrequencyLimits *out)
{
    if (auto *p = dynamic_cast<const TOPTOWAVEUV12Para *>(&para))
        *out = {p->minFrequency, p->maxFrequency};
    else if (auto *p = dynamic_cast<const INNGUPLUSE355Para *>(&para))
        *out = {p->minFrequency, p->maxFrequency};
    else if (auto *p = dynamic_cast<const TOPTOWAVEAOPICOPara *>(&para))
        *out = {p->minFrequency, p->maxFrequency};
    else
        return false;
    return true;
}

// A setting's answer: a line of text that begins with "OK" (some models pad
// it with spaces).
bool isAcknowledgement(const LaserTextLink::Reply &reply)
{
    return reply.count >= 2 && LaserTextLink::isPlainText(reply.text, reply.count)
           && std::strncmp(reply.text, "OK", 2) == 0;
}

} // namespace

UvKeywordLaser::UvKeywordLaser(const Model &model) : UvSerialLaser(model.name, false, 95), m_model(model)
{
    // One answer is one CR LF line: a cut answer, or a late one run together
    // with the next, is no answer.
    m_link.setLineEnd("\r\n");
}

UvKeywordLaser::~UvKeywordLaser() = default;

const char *UvKeywordLaser::modelName() const
{
    return m_model.name;
}

LaserTextLink::Reply UvKeywordLaser::exchange(const std::string &command)
{
    const bool query = !command.empty() && command[0] == '?';
    LaserTextLink::Reply reply =
        m_link.exchange(QByteArray::fromStdString(command), query ? queryWaitMs : m_model.settingWaitMs);
    if (!reply.sent() || reply.count == 0)
        return reply; // closed (empty text) or silent ("COMMUNICATION ERROR")
    if (reply.count < m_model.minimumReply) {
        reply.setCommunicationError();
        return reply;
    }
    if (LaserReply::isRefusal(reply.text)) {
        if (reply.count < shortestRefusal)
            reply.setCommunicationError();
        return reply;
    }
    // A query is answered with a number, a setting with "OK": anything else
    // (the command echoed, an answer meant for another request, noise that
    // happens to end a line) is no answer, and an answer of this request may
    // still be under way.
    reply.ok = query ? LaserTextLink::isNumberLine(reply.text, "\r\n") : isAcknowledgement(reply);
    if (!reply.ok)
        m_link.rejectLast();
    return reply;
}

bool UvKeywordLaser::statusValue(TLaserStatus &status, const char *query, long *value)
{
    LaserTextLink::Reply reply;
    if (!statusQuery(status, query, &reply))
        return false;
    *value = LaserTextLink::leadingLong(reply.text);
    return true;
}

bool UvKeywordLaser::statusFrequency(TLaserStatus &status)
{
    if (m_external) {
        status.prf = m_frequency;
        return true;
    }
    long value = 0;
    if (!statusValue(status, "?PRF\r\n", &value))
        return false;
    const long unit = m_model.frequencyUnit;
    const long hertz = value > LONG_MAX / unit ? LONG_MAX : value < LONG_MIN / unit ? LONG_MIN : value * unit;
    status.prf = LaserTextLink::toInt(hertz);
    return true;
}

bool UvKeywordLaser::configure(const TLaserUVPara &para, int port, QString settings)
{
    FrequencyLimits limits;
    if (para.type != m_model.recordType || !frequencyLimits(para, &limits))
        return false;
    m_link.configure(port, settings);
    m_minFrequency = limits.minFrequency;
    m_maxFrequency = limits.maxFrequency;
    return true;
}

bool UvKeywordLaser::setPower(double percent)
{
    if (std::isnan(percent))
        return false; // no power to clamp, nothing sent or remembered
    const double clamped = qBound(0.0, percent, 99.0);
    const int p = int(clamped);
    m_power = p;
    if (m_external)
        return sendRememberedPwm();
    return command(formatC("%s=%d\r\n", m_model.powerKeyword, int(clamped * 10)));
}

bool UvKeywordLaser::setFrequency(int hertz)
{
    if (hertz < m_minFrequency || hertz > m_maxFrequency)
        return false;
    m_frequency = hertz;
    if (m_external)
        return sendRememberedPwm();
    return command(formatC("PRF=%d\r\n", hertz / m_model.frequencyUnit));
}

bool UvKeywordLaser::setShutter(bool open)
{
    return command(open ? "SHT=1\r\n" : "SHT=0\r\n");
}

double UvKeywordLaser::getTemperature()
{
    const LaserTextLink::Reply reply = exchange(formatC("?%s\r\n", m_model.temperatureKeyword));
    return reply.ok ? LaserTextLink::leadingInt(reply.text) / 10000.0 : -1.0;
}

int UvKeywordLaser::getErrorStatus()
{
    const LaserTextLink::Reply reply = exchange("?STA\r\n");
    return reply.ok ? LaserTextLink::leadingInt(reply.text) : 0;
}
