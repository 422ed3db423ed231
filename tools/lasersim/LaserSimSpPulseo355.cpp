/*
 * Keeps the laser's settings as text in a keyword map and answers requests that read or change
 * them. respond() first offers the input to respondUnterminated(), which knows the gate commands
 * that carry no line end, and only when that declines does it look for a CR and pass the line to
 * answerTo(). Values are stored as they were sent, so a query returns the same characters.
 */
#include "tools/lasersim/LaserSimSpPulseo355.h"

namespace {

bool isNumber(const QByteArray &text, bool integer)
{
    // Qt's number conversions accept a leading blank or plus sign, so both are turned away first.
    if (text.isEmpty() || text.startsWith('+') || text.startsWith(' '))
        return false;
    bool ok = false;
    if (integer)
        text.toLongLong(&ok);
    else
        text.toDouble(&ok);
    return ok;
}

// Length of an optional '-' and the digits that follow it at from.
int numberLength(const QByteArray &input, int from)
{
    int i = from;
    if (i < input.size() && input.at(i) == '-')
        ++i;
    const int digitsFrom = i;
    while (i < input.size() && input.at(i) >= '0' && input.at(i) <= '9')
        ++i;
    // A lone '-' is not a number and gives 0.
    return i > digitsFrom ? i - from : 0;
}

} // namespace

LaserSimSpPulseo355::LaserSimSpPulseo355()
{
    const struct {
        const char *keyword;
        const char *value;
        // Blocks only the driver's "KEY:<number>" form; setValue() can still change the keyword.
        bool readOnly;
    } initial[] = {
        {"Q", "50000", false},     {"EPRF", "50000", false},   {"GEXT", "0", false},      {"D", "0", false},
        {"G", "0", false},         {"SHT", "0", false},        {"C1", "0.00", false},     {"T1", "25.0", true},
        {"MTR:TSPOT", "1", false}, {"MTR:THR", "100", true},   {"SHGD", "2000", false},   {"THGD", "2500", false},
        {"THGD:AUTO", "0", false},
    };
    for (const auto &row : initial) {
        m_values.insert(row.keyword, row.value);
        if (row.readOnly)
            m_readOnly.insert(row.keyword);
    }
}

int LaserSimSpPulseo355::respond(const QByteArray &input, LaserSimAnswer &answer)
{
    bool handled = false;
    const int n = respondUnterminated(input, answer, &handled);
    // handled is needed beside the length, because 0 can mean both "wait for more" and "not a gate
    // command".
    if (handled)
        return n;
    const int cr = input.indexOf('\r');
    if (cr < 0)
        return 0;
    // A line feed is taken along if it is already there, but not waited for.
    const int length = cr + 1 < input.size() && input.at(cr + 1) == '\n' ? cr + 2 : cr + 1;
    answer.bytes = answerTo(input.left(cr));
    return length;
}

int LaserSimSpPulseo355::respondUnterminated(const QByteArray &input, LaserSimAnswer &answer, bool *handled)
{
    static const char *const gates[] = {"CONT:THGD:AUTO", "SHGD", "THGD"};
    for (const char *gate : gates) {
        const QByteArray prefix(gate);
        if (!input.startsWith(prefix)) {
            // Input such as "SH" could become "SHGD" or "SHT:1", so nothing is decided until the
            // next byte tells them apart.
            if (prefix.startsWith(input)) {
                *handled = true; // may still become this command
                return 0;
            }
            continue;
        }
        *handled = true;
        const bool automatic = prefix.startsWith("CONT");
        const QByteArray keyword = automatic ? QByteArray("THGD:AUTO") : prefix;
        if (!automatic && input.size() > prefix.size() && input.at(prefix.size()) == '?') {
            answer.bytes = m_values.value(keyword) + "\r";
            return prefix.size() + 1;
        }
        // The bytes behind the number are left for the next call: "THGD2500THGD?" takes 8 bytes,
        // stores 2500 and leaves "THGD?".
        const int digits = numberLength(input, prefix.size());
        if (digits == 0) {
            // Only the keyword has arrived so far; its number or question mark may follow.
            if (input.size() == prefix.size())
                return 0;
            answer.bytes = "ERROR\r";
            return input.size(); // nothing to make of it
        }
        m_values[keyword] = input.mid(prefix.size(), digits);
        answer.bytes = "OK\r";
        return prefix.size() + digits;
    }
    return 0;
}

QByteArray LaserSimSpPulseo355::answerTo(const QByteArray &line)
{
    if (line == "ON" || line == "OFF") {
        m_values["D"] = line == "ON" ? "1" : "0";
        return "OK\r";
    }
    if (line.startsWith('?')) {
        QByteArray keyword = line.mid(1);
        if (keyword == "C")
            keyword = "C1"; // the current the laser runs at
        // The automatic value has a place in the map but no colon form; here it is treated as
        // unknown, and so it is when set below.
        if (!m_values.contains(keyword) || keyword == "THGD:AUTO")
            return "ERROR\r";
        return m_values.value(keyword) + "\r";
    }
    // Splits at the last colon because keywords contain colons too: "MTR:TSPOT:3" sets MTR:TSPOT
    // to 3. A position of 0 would mean an empty keyword.
    const int colon = line.lastIndexOf(':');
    if (colon <= 0)
        return "ERROR\r";
    const QByteArray keyword = line.left(colon);
    const QByteArray value = line.mid(colon + 1);
    // C1 alone takes decimals: "C1:2.5" is stored, "Q:2.5" is an error.
    if (!m_values.contains(keyword) || m_readOnly.contains(keyword) || keyword == "THGD:AUTO"
        || !isNumber(value, keyword != "C1"))
        return "ERROR\r";
    m_values[keyword] = value;
    return "OK\r";
}
