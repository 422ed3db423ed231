/*
 * Serves a keyword protocol from a table of values held in memory. respond() takes one line off
 * the input and first compares it with the scripted refusals; only a line that none of them claims
 * reaches answerTo(), which reads or changes the table. Because a refusal returns before that, it
 * leaves the stored values as they were.
 */
#include "tools/lasersim/LaserSimUvKeyword.h"

namespace {

bool isInteger(const QByteArray &text)
{
    // toLongLong() also accepts a leading plus or space, so both are ruled out by hand; "-5" still
    // passes.
    bool ok = false;
    text.toLongLong(&ok);
    return ok && !text.startsWith('+') && !text.startsWith(' ');
}

} // namespace

LaserSimUvKeyword::LaserSimUvKeyword(int minimumReply) : m_minimumReply(minimumReply)
{
    // A laser after power-on: diode, Q-switch and shutter off, internal trigger, 25.3 degrees.
    const struct {
        const char *keyword;
        const char *value;
        bool readOnly;
    } initial[] = {
        {"DIO", "0", false}, {"QSW", "0", false},      {"SHT", "0", false},      {"EXT", "0", false},
        {"PRF", "50000", false}, {"PWF", "500", false}, {"MCS", "500", false},   {"IDI", "0", false},
        {"TDI", "253000", true}, {"T1S", "253000", true}, {"STA", "0", true},
    };
    for (const auto &row : initial) {
        m_values.insert(row.keyword, row.value);
        if (row.readOnly)
            m_readOnly.insert(row.keyword);
    }
}

void LaserSimUvKeyword::refuse(const QByteArray &match, const QByteArray &reply, int times)
{
    // Newest first, because respond() takes the first entry that matches.
    m_refusals.prepend({match, reply, times});
}

int LaserSimUvKeyword::respond(const QByteArray &input, LaserSimAnswer &answer)
{
    const int length = lineLength(input);
    if (length == 0)
        return 0;
    const QByteArray request = input.left(length);
    for (int i = 0; i < m_refusals.size(); ++i) {
        Refusal &r = m_refusals[i];
        // A used-up entry stays in the list at 0 and is passed over, which lets an older match
        // apply again. A negative count is never lowered.
        if (r.times == 0 || !request.startsWith(r.match))
            continue;
        if (r.times > 0)
            --r.times;
        answer.bytes = r.reply;
        return length;
    }
    QByteArray line = request;
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    answer.bytes = answerTo(line);
    return length;
}

QByteArray LaserSimUvKeyword::answerTo(const QByteArray &line)
{
    if (line.startsWith('?')) {
        const QByteArray keyword = line.mid(1);
        if (!m_values.contains(keyword))
            return "ERROR\r\n";
        return padded(m_values.value(keyword));
    }
    const int eq = line.indexOf('=');
    // Covers both a missing "=" (-1) and an empty keyword (0).
    if (eq <= 0)
        return "ERROR\r\n";
    const QByteArray keyword = line.left(eq);
    const QByteArray value = line.mid(eq + 1);
    if (!m_values.contains(keyword) || m_readOnly.contains(keyword) || !isInteger(value))
        return "ERROR\r\n";
    m_values[keyword] = value;
    return padded("OK");
}

QByteArray LaserSimUvKeyword::padded(const QByteArray &body) const
{
    QByteArray out = body;
    // The 2 counts the line end: with a minimum of 8, "OK" gets four spaces, while "253000" gets
    // none.
    while (out.size() + 2 < m_minimumReply)
        out.append(' ');
    return out + "\r\n";
}
