/*
 * Maps a port number or a Windows port name to a device path; the name form checks and parses the
 * text, then passes the number on to the other.
 */
#include "common/SerialPortPath.h"

#include <cctype>
#include <climits>
#include <cstdlib>

std::string serialPortPath(int port)
{
    const char *dir = std::getenv("VARNOK_SERIAL_DIR");
    if (dir && *dir)
        return std::string(dir) + "/COM" + std::to_string(port);
    // COM1 becomes /dev/ttyS0; the wider type keeps the subtraction from overflowing at INT_MIN.
    return "/dev/ttyS" + std::to_string(static_cast<long long>(port) - 1);
}

std::string serialPortPath(const std::string &name)
{
    std::string text = name;
    if (text.compare(0, 4, "\\\\.\\") == 0)
        text.erase(0, 4);
    if (text.size() < 4 || std::toupper(static_cast<unsigned char>(text[0])) != 'C'
        || std::toupper(static_cast<unsigned char>(text[1])) != 'O'
        || std::toupper(static_cast<unsigned char>(text[2])) != 'M')
        return std::string();
    long long n = 0;
    for (size_t i = 3; i < text.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return std::string();
        n = n * 10 + (text[i] - '0');
        // Checked after each digit, so n cannot overflow however long the text is.
        if (n > INT_MAX)
            return std::string();
    }
    if (n < 1)
        return std::string(); // Windows counts ports from 1
    return serialPortPath(static_cast<int>(n));
}
