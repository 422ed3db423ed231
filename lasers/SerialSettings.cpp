/*
 * Parses the text of a serial port's settings and opens a device with them through POSIX calls.
 * read fills the object field by field; openLine opens and locks the device, then calls applyTo,
 * which has toTermios rewrite the attributes the device reports. speedCode serves both ends: read
 * uses it to refuse a baud rate that toTermios could not set. A bad field does not undo the good
 * ones, so callers must look at the result of read or at problems.
 */
#include "lasers/SerialSettings.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Compares the trimmed, upper-cased field with both spellings, so " e" and "2" give EvenParity;
// "1" matches no row and leaves parity untouched.
bool parseParity(const QString &field, SerialSettings::Parity *parity)
{
    const QString t = field.trimmed().toUpper();
    static const struct {
        const char *letter;
        const char *number;
        SerialSettings::Parity parity;
    } table[] = {
        {"N", "0", SerialSettings::NoParity},    {"E", "2", SerialSettings::EvenParity},
        {"O", "3", SerialSettings::OddParity},   {"S", "4", SerialSettings::SpaceParity},
        {"M", "5", SerialSettings::MarkParity},
    };
    for (const auto &row : table) {
        if (t == QLatin1String(row.letter) || t == QLatin1String(row.number)) {
            *parity = row.parity;
            return true;
        }
    }
    return false;
}

} // namespace

unsigned SerialSettings::speedCode(qint32 baud)
{
    static const struct {
        qint32 baud;
        speed_t code;
    } table[] = {
        {50, B50},         {75, B75},         {110, B110},         {134, B134},         {150, B150},
        {200, B200},       {300, B300},       {600, B600},         {1200, B1200},       {1800, B1800},
        {2400, B2400},     {4800, B4800},     {9600, B9600},       {19200, B19200},     {38400, B38400},
        {57600, B57600},   {115200, B115200}, {230400, B230400},   {460800, B460800},   {500000, B500000},
        {576000, B576000}, {921600, B921600}, {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
        {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
    };
    for (const auto &row : table)
        if (row.baud == baud)
            return row.code;
    return 0;
}

SerialSettings SerialSettings::fromText(const QString &text, QStringList *problems)
{
    SerialSettings s;
    s.read(text, problems);
    return s;
}

bool SerialSettings::read(const QString &text, QStringList *problems)
{
    SerialSettings &s = *this;
    bool valid = true;
    const QStringList fields = text.split(QLatin1Char(','));
    auto problem = [&](const QString &what) {
        valid = false;
        if (problems)
            problems->append(what);
    };
    auto number = [&](int index, bool *ok) -> uint {
        *ok = false;
        // A missing field leaves ok false, so it is reported just as an unreadable one is.
        if (index >= fields.size())
            return 0;
        return fields.at(index).trimmed().toUInt(ok, 10);
    };

    bool ok = false;
    const uint baud = number(0, &ok);
    // The upper bound is tested before the cast, which would turn a larger number negative.
    if (ok && baud <= 0x7fffffffu && speedCode(qint32(baud)) != 0)
        s.baudRate = qint32(baud);
    else
        problem(QStringLiteral("baud rate \"%1\"").arg(fields.value(0)));

    if (fields.size() < 2 || !parseParity(fields.at(1), &s.parity))
        problem(QStringLiteral("parity \"%1\"").arg(fields.value(1)));

    const uint data = number(2, &ok);
    if (ok && data >= 5 && data <= 8)
        s.dataBits = int(data);
    else
        problem(QStringLiteral("data bits \"%1\"").arg(fields.value(2)));

    const uint stop = number(3, &ok);
    if (ok && (stop == 1 || stop == 2))
        s.stopBits = int(stop);
    else
        problem(QStringLiteral("stop bits \"%1\"").arg(fields.value(3)));
    return valid;
}

int SerialSettings::openLine(const std::string &path, QString *problem) const
{
    const QString name = QString::fromStdString(path);
    // Shared way out after a failure: closes what was opened and gives -1. The reason is built
    // before the call, so errno is read before close can change it.
    auto fail = [&](int fd, const QString &why) {
        if (fd >= 0)
            ::close(fd);
        if (problem)
            *problem = why;
        return -1;
    };
    // O_NONBLOCK keeps open from waiting for a carrier, and O_NOCTTY keeps the line from becoming
    // the controlling terminal.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return fail(fd, QStringLiteral("cannot open %1: %2").arg(name, QString::fromLocal8Bit(strerror(errno))));
    // Locking comes before applyTo, so a line that another holder has locked keeps its settings.
    // The lock belongs to the open descriptor and ends when its last copy is closed.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return fail(fd, QStringLiteral("%1 is in use").arg(name));
    if (!applyTo(fd))
        return fail(fd, QStringLiteral("%1 refuses the settings").arg(name));
    ::tcflush(fd, TCIOFLUSH);
    return fd;
}

bool SerialSettings::applyTo(int fd) const
{
    termios tio{};
    return ::tcgetattr(fd, &tio) == 0 && toTermios(tio) && ::tcsetattr(fd, TCSANOW, &tio) == 0;
}

bool SerialSettings::toTermios(termios &tio) const
{
    ::cfmakeraw(&tio);
    // The old size, parity, stop and flow bits must go first, because the new ones are only OR-ed
    // in below.
    tio.c_cflag &= ~tcflag_t(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    tio.c_cflag |= CLOCAL | CREAD;
    switch (dataBits) {
    case 5: tio.c_cflag |= CS5; break;
    case 6: tio.c_cflag |= CS6; break;
    case 7: tio.c_cflag |= CS7; break;
    default: tio.c_cflag |= CS8; break;
    }
    tio.c_iflag &= ~tcflag_t(IXON | IXOFF | IXANY | INPCK);
    switch (parity) {
    case NoParity: break;
    case EvenParity: tio.c_cflag |= PARENB; tio.c_iflag |= INPCK; break;
    case OddParity: tio.c_cflag |= PARENB | PARODD; tio.c_iflag |= INPCK; break;
    // CMSPAR makes the parity bit constant: 0 here, 1 when PARODD is added for mark.
    case SpaceParity: tio.c_cflag |= PARENB | CMSPAR; break;
    case MarkParity: tio.c_cflag |= PARENB | CMSPAR | PARODD; break;
    }
    if (stopBits == 2)
        tio.c_cflag |= CSTOPB;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    const speed_t speed = speedCode(baudRate);
    // Speed 0 stops here, as B0 would mean hanging up instead of a rate.
    return speed != 0 && ::cfsetispeed(&tio, speed) == 0 && ::cfsetospeed(&tio, speed) == 0;
}
