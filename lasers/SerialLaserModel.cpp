/*
 * Carries commands and replies between a laser model and its serial port, and turns reply text
 * into bounded numbers. configure only stores the port and settings, which openPort later hands to
 * the transport. exchange fills the one reply buffer that replyFrom and statusFailed read, so each
 * exchange replaces the text of the one before, and older pointers into it show the new content.
 */
#include "lasers/SerialLaserModel.h"

#include "common/CLocaleFormat.h"
#include "common/NamedLock.h"
#include "lasers/LaserReply.h"
#include "lasers/TLaserStatus.h"
#include "lasers/TLaserUVPara.h"

#include <QLoggingCategory>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {
Q_LOGGING_CATEGORY(lcModel, "varnok.lasers.model")
}

SerialLaserModel::SerialLaserModel(int recordType, NamedLock *lock, int trigger)
    : m_trigger(trigger), m_recordType(recordType), m_lock(lock)
{
}

SerialLaserModel::~SerialLaserModel() = default;

bool SerialLaserModel::configure(const TLaserUVPara &para, int port, QString settings)
{
    if (para.type != m_recordType)
        return false;
    m_port = port;
    m_settings = settings;
    return true;
}

bool SerialLaserModel::openPort()
{
    m_rs232.setPort(m_port, m_settings);
    return m_rs232.applySettings();
}

bool SerialLaserModel::connect()
{
    // An open port is left as it is; reopen runs only when it is closed.
    return m_rs232.isOpen() || m_rs232.reopen();
}

void SerialLaserModel::closePort()
{
    m_rs232.close();
}

int SerialLaserModel::exchange(const std::string &command, quint8 waitMs, bool evenWhenClosed)
{
    if (!evenWhenClosed && !m_rs232.isOpen()) {
        // Clearing the buffer keeps an earlier reply from being taken for this command's.
        std::memset(m_reply, 0, sizeof m_reply);
        m_replyCount = 0;
        return -1;
    }
    // Held from the write through the read, so that no other holder of this lock can send in
    // between.
    NamedLock::Guard guard(m_lock);
    m_rs232.write(QByteArray::fromStdString(command));
    m_replyCount = LaserReply::read(m_rs232, waitMs, m_reply, sizeof m_reply);
    return m_replyCount;
}

const char *SerialLaserModel::replyFrom(int offset) const
{
    return offset >= 0 && offset < m_replyCount ? m_reply + offset : "";
}

int SerialLaserModel::replyInt(const char *text)
{
    if (!text)
        return 0;
    const long v = std::strtol(text, nullptr, 10); // saturates at LONG_MIN/LONG_MAX
    // With a 64-bit long, "3000000000" parses in full and is cut to INT_MAX here.
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : int(v);
}

double SerialLaserModel::replyDouble(const char *text)
{
    if (!text)
        return 0;
    const double v = parseDoubleC(text);
    return std::isfinite(v) ? v : 0;
}

int SerialLaserModel::clampPercent(double percent, int lo, int hi)
{
    // Tested first because a NaN has no place between the bounds and cannot be converted to int.
    if (std::isnan(percent))
        return lo;
    return int(std::trunc(qBound(double(lo), percent, double(hi))));
}

int SerialLaserModel::saturateInt(double value)
{
    if (std::isnan(value))
        return 0;
    // Compared as double before the cast, since converting a value outside int's range is
    // undefined.
    if (value >= double(INT_MAX))
        return INT_MAX;
    if (value <= double(INT_MIN))
        return INT_MIN;
    return int(value);
}

bool SerialLaserModel::statusFailed(TLaserStatus &status, bool withReply) const
{
    status.error = true;
    status.errorText = withReply ? QString::fromLatin1(m_reply) : QString();
    return false;
}

void SerialLaserModel::logArgument(const char *operation, double value) const
{
    qCDebug(lcModel, "%s %s(%s)", modelName(), operation, formatC("%g", value).c_str());
}
