/*
 * Each setter keeps its value, then one of three routes applies: combined mode answers true
 * without sending, external trigger goes through sendCardPwm, and otherwise one text line goes out
 * through command. Combined mode is tested first in the power and frequency setters, so it wins
 * over external trigger. Because setDivider builds the combined line from the kept values, it has
 * to be called after frequency, burst number and power. The trigger mode, start and stop commands
 * are sent whichever mode is set.
 */
#include "lasers/LASER_BELLIN_TELNET.h"

#include "common/CLocaleFormat.h"
#include "lasers/TLaserStatus.h"
#include "lasers/TLaserUVPara.h"

#include <QtGlobal>
#include <cmath>
#include <cstring>

namespace {

// A double truncated to int the way a cast does, but never outside int.
int truncated(double v)
{
    // NaN passes through no usable bound and its cast to int is undefined, so it is answered
    // before the clamp.
    if (std::isnan(v))
        return 0;
    // Both limits are exact as doubles, so the cast cannot overflow: 57.9 gives 57, and 3e9 gives
    // 2147483647.
    return int(qBound(-2147483648.0, std::trunc(v), 2147483647.0));
}

// The laser's status answer: one whole line "UserStatus:<fields>\r\n" of
// text. Silence, a closed connection, the query echoed, a cut or garbled
// line, one without fields or run together with another answer is no status.
bool isStatusLine(const char *reply)
{
    static const char head[] = "UserStatus:";
    const int headSize = int(sizeof head - 1);
    const int n = int(std::strlen(reply));
    // The head has 11 characters, so 14 is the shortest line: head, one field character, CR and
    // LF. The length is tested first, which keeps the n - 2 and n - 1 indexes inside the text.
    if (n < headSize + 3 || std::strncmp(reply, head, size_t(headSize)) != 0 || reply[n - 2] != '\r'
        || reply[n - 1] != '\n')
        return false;
    const char *fields = reply + headSize;
    const int fieldsSize = n - headSize - 2;
    bool any = false;
    // A control character among the fields fails the line, which is how a second CR LF from a
    // joined answer is caught. Fields made only of spaces leave any false.
    for (int i = 0; i < fieldsSize; ++i) {
        const unsigned char c = static_cast<unsigned char>(fields[i]);
        if (c < 0x20 || c > 0x7E)
            return false;
        any = any || c != ' ';
    }
    return any;
}

} // namespace

LASER_BELLIN_TELNET::LASER_BELLIN_TELNET() : m_socket(new HITelnet)
{
}

LASER_BELLIN_TELNET::~LASER_BELLIN_TELNET()
{
    delete m_socket;
}

const char *LASER_BELLIN_TELNET::modelName() const
{
    return "LASER_BELLIN_AMBER_NX";
}

bool LASER_BELLIN_TELNET::configure(const TLaserUVPara &para, int port, QString)
{
    // The downcast below is unchecked, so the type has to match first.
    if (para.type != BellinTelAmberNxPara::Type)
        return false;
    m_socket->setHost(static_cast<const BellinTelAmberNxPara &>(para).host, port);
    return true;
}

bool LASER_BELLIN_TELNET::openPort()
{
    return true;
}

bool LASER_BELLIN_TELNET::connect()
{
    return m_socket->telnetConnect();
}

void LASER_BELLIN_TELNET::closePort()
{
}

bool LASER_BELLIN_TELNET::command(const std::string &text, bool logResponse)
{
    // Zeroed so that an exchange that writes nothing leaves an empty string for strstr and the
    // log.
    char reply[ReplySize] = {};
    telnetCommand(m_socket, text.data(), int(text.size()), reply, sizeof reply);
    if (logResponse)
        qInfo("Response=%s", reply);
    return std::strstr(reply, "setsucceed") != nullptr;
}

bool LASER_BELLIN_TELNET::setPower(double percent)
{
    m_power = percent;
    if (m_combinedMode)
        return true;
    if (m_externalTrigger) {
        // The card gets a whole percent within 0..100 (57.9 becomes 57), while m_power keeps the
        // value as given.
        m_pwmPower = std::isnan(percent) ? 0 : int(qBound(0.0, percent, 100.0));
        return sendCardPwm(m_pwmPower, m_frequency, m_laserIndex);
    }
    return command(formatC("OutputPower=%d\r\n", truncated(percent)), false);
}

bool LASER_BELLIN_TELNET::setFrequency(int hertz)
{
    m_frequency = hertz;
    if (m_combinedMode)
        return true;
    if (m_externalTrigger)
        return sendCardPwm(m_pwmPower, m_frequency, m_laserIndex);
    // Integer division drops the part below 1 kHz: 1500 Hz is sent as 1kHz.
    return command(formatC("LaserFrequency=%dkHz\r\n", hertz / 1000), false);
}

bool LASER_BELLIN_TELNET::setBurstNumber(int count)
{
    m_burstNumber = count;
    if (m_combinedMode)
        return true;
    return command(formatC("BurstNumber=%d\r\n", count), true);
}

bool LASER_BELLIN_TELNET::setDivider(int divider)
{
    m_divider = divider;
    // With 50000 Hz, burst number 4, divider 2 and 57.9 percent the line is
    // "COMPCMD=F50B4D2P57.9".
    if (m_combinedMode)
        return command(
            formatC("COMPCMD=F%dB%dD%dP%.1f\r\n", m_frequency / 1000, m_burstNumber, divider, m_power), true);
    return command(formatC("OutputDivider=%d\r\n", divider), true);
}

bool LASER_BELLIN_TELNET::setQSwitch(bool on)
{
    return command(on ? "LaserStart\r\n" : "LaserStop\r\n", true);
}

bool LASER_BELLIN_TELNET::setTriggerMode(bool external)
{
    m_externalTrigger = external;
    return command(external ? "ExtTrigOff\r\n" : "ExtTrigOn\r\n", true);
}

bool LASER_BELLIN_TELNET::reserved33(bool flag)
{
    m_combinedMode = flag;
    return true;
}

bool LASER_BELLIN_TELNET::readStatus(TLaserStatus &status, int mask)
{
    // The kept values are written before the query, so they are in status even when the read
    // fails. The mask covers only frequency and power.
    if (mask & TLaserStatus::Frequency)
        status.prf = m_frequency;
    if (mask & TLaserStatus::Power)
        status.pwf = truncated(m_power);
    status.is = m_burstNumber;
    status.ia = m_divider;
    static const char query[] = "UserStatus\r\n";
    char reply[StatusReplySize] = {};
    return telnetCommand(m_socket, query, int(sizeof query - 1), reply, sizeof reply) && isStatusLine(reply);
}

bool LASER_BELLIN_TELNET::setDiode(bool)
{
    return true;
}

bool LASER_BELLIN_TELNET::setCurrent(double)
{
    return true;
}

bool LASER_BELLIN_TELNET::setShutter(bool)
{
    return true;
}

double LASER_BELLIN_TELNET::getCurrent()
{
    return -1.0;
}

double LASER_BELLIN_TELNET::getTemperature()
{
    return -1.0;
}

bool LASER_BELLIN_TELNET::setLaserIndex(bool second)
{
    m_laserIndex = second;
    return true;
}
