/*
 * Carries the serial dialogue shared by a family of laser models and decides whether an answer may
 * be believed. Setters and readers build a command text and pass it to exchange, which sends it
 * over m_link, sorts out silence and refusals and hands the rest to judged. There the text is
 * checked against the table of number queries given to the constructor, so a caller that sees ok
 * can parse the number without checking its form again.
 */
#include "lasers/HUAEAYSPRUCELaser.h"

#include "common/CLocaleFormat.h"
#include "lasers/TLaserStatus.h"
#include "lasers/TLaserUVPara.h"

#include <QLoggingCategory>
#include <climits>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

Q_LOGGING_CATEGORY(lcHuaeayspruce, "varnok.lasers.huaeayspruce")

constexpr int queryWaitMs = 20;
constexpr int commandWaitMs = 250;
constexpr int shortestRefusal = 8; // a shorter refusal is read as a broken line

} // namespace

// No exchange lock: the empty name.
HUAEAYSPRUCELaser::HUAEAYSPRUCELaser(int recordType, std::vector<NumberAnswer> numberAnswers)
    : UvSerialLaser(std::string(), true, 95), m_recordType(recordType), m_numberAnswers(std::move(numberAnswers))
{
    m_link.setLineEnd("\n"); // a cut answer, or one run together with another, is none
}

HUAEAYSPRUCELaser::~HUAEAYSPRUCELaser() = default;

bool HUAEAYSPRUCELaser::configure(const TLaserUVPara &para, int port, QString settings)
{
    // A record of another type is refused before the link is touched, so an earlier configuration
    // stays.
    if (para.type != m_recordType)
        return false;
    m_link.configure(port, settings);
    return true;
}

bool HUAEAYSPRUCELaser::setPower(double percent)
{
    if (!m_external)
        return true;
    return rememberPower(percent, 99) && sendRememberedPwm();
}

bool HUAEAYSPRUCELaser::setLaserIndex(bool)
{
    return false;
}

bool HUAEAYSPRUCELaser::setQSwitch(bool on)
{
    return command(on ? "G:1\r\n" : "G:0\r\n");
}

double HUAEAYSPRUCELaser::getTemperature()
{
    return 1.0;
}

LaserTextLink::Reply HUAEAYSPRUCELaser::exchange(const std::string &command)
{
    const bool query = !command.empty() && command[0] == '?';
    LaserTextLink::Reply reply =
        m_link.exchange(QByteArray::fromStdString(command), query ? queryWaitMs : commandWaitMs);
    if (!reply.sent() || reply.count == 0)
        return reply; // closed (empty text) or silent ("COMMUNICATION ERROR")
    if (reply.text[0] == '?') {
        // A refusal keeps its text from 8 bytes on; a 7-byte one is replaced by the communication
        // error. Neither goes through judged, so rejectLast is not called for them.
        if (reply.count < shortestRefusal)
            reply.setCommunicationError();
        return reply;
    }
    return judged(command, reply);
}

LaserTextLink::Reply HUAEAYSPRUCELaser::judged(const std::string &command, LaserTextLink::Reply reply)
{
    reply.ok = LaserTextLink::isPlainText(reply.text, reply.count) && answersWithItsNumber(command, reply);
    if (!reply.ok) {
        reply.count = 0;
        reply.setCommunicationError();
        m_link.rejectLast();
    }
    return reply;
}

bool HUAEAYSPRUCELaser::answersWithItsNumber(const std::string &command, const LaserTextLink::Reply &reply) const
{
    for (const NumberAnswer &a : m_numberAnswers) {
        // The whole command is compared, line end included, so a table entry must spell the query
        // exactly as it is sent.
        if (command != a.query)
            continue;
        // With an offset of 3, a 3-byte reply has no character left for a number and fails; the
        // test on count keeps the pointer below inside the reply.
        if (std::strncmp(reply.text, a.keyword, std::strlen(a.keyword)) != 0 || reply.count <= a.offset)
            return false;
        const char *number = reply.text + a.offset;
        if (!LaserTextLink::isNumberLine(number, "\n") && !LaserTextLink::isNumberLine(number, "\r\n"))
            return false;
        // Digits beyond any int are no frequency or current of this laser.
        const long whole = LaserTextLink::leadingLong(number);
        return whole > INT_MIN && whole < INT_MAX;
    }
    return true; // a setting, or a state word ("?D", "?G"), which any text answers
}

bool HUAEAYSPRUCELaser::rememberPower(double percent, int max)
{
    if (std::isnan(percent))
        return false;
    // With a max of 99, 63.9 is kept as 63, 150 as 99 and -5 as 0. NaN is turned away first
    // because converting it to int is undefined.
    m_power = int(qBound(0.0, percent, double(max)));
    return true;
}

bool HUAEAYSPRUCELaser::setCurrent(double amperes)
{
    // The negated >= makes NaN fail along with negative values, and isfinite stops infinity. 12.34
    // goes out as "C112.3" and the line end.
    if (!(amperes >= 0) || !std::isfinite(amperes))
        return false;
    return command(formatC("C1%.1f\r\n", amperes));
}

double HUAEAYSPRUCELaser::getCurrent()
{
    const LaserTextLink::Reply reply = exchange("?C1\r\n");
    return reply.ok ? LaserTextLink::leadingDouble(reply.text) : -1.0;
}

bool HUAEAYSPRUCELaser::readDiodeAndQSwitch(TLaserStatus &status, int mask)
{
    LaserTextLink::Reply reply;
    if (mask & TLaserStatus::Diode) {
        if (!statusQuery(status, "?D\r\n", &reply))
            return false;
        status.dio = std::strncmp(reply.text, "ON", 2) == 0 ? 1 : 0;
    }
    if (mask & TLaserStatus::QSwitch) {
        if (!statusQuery(status, "?G\r\n", &reply))
            return false;
        if (std::strncmp(reply.text, "OPEN", 4) == 0) {
            status.qsw = 1;
            status.sht = 1;
        } else {
            status.qsw = 0;
        }
    }
    return true;
}

bool HUAEAYSPRUCELaser::readStatusWith(TLaserStatus &status, int mask, const std::function<bool()> &askFrequency)
{
    if (!readDiodeAndQSwitch(status, mask))
        return false;
    // In external trigger the frequency is filled in whatever the mask says, and askFrequency is
    // not called.
    if (m_external)
        status.prf = m_frequency;
    else if ((mask & TLaserStatus::Frequency) && !askFrequency())
        return false;
    if (mask & TLaserStatus::Current) {
        LaserTextLink::Reply reply;
        if (!statusQuery(status, "?C1\r\n", &reply))
            return false;
        status.is = LaserTextLink::leadingDouble(reply.text);
    }
    // Comes after the current query so that mask 0xC0 fills both fields from a single "?C1".
    if (mask & TLaserStatus::Current2)
        status.ia = status.is;
    return true;
}

bool HUAEAYSPRUCELaser::statusInt(TLaserStatus &status, const char *query, int *field)
{
    LaserTextLink::Reply reply;
    // The field is written only after a good reply; a failure leaves its old value.
    if (!statusQuery(status, query, &reply))
        return false;
    *field = LaserTextLink::leadingInt(reply.text);
    return true;
}

void HUAEAYSPRUCELaser::logArgument(const char *operation, double value) const
{
    qCDebug(lcHuaeayspruce, "%s %s(%s)", modelName(), operation, formatC("%g", value).c_str());
}
