/*
 * Holds what the simulated lasers have in common: a table that turns a name into a new responder,
 * the conversion between raw bytes and script text, and the search for a line end. create() and
 * names() read the same table, so a row added there is both listed and creatable. decode() undoes
 * encode() byte for byte, and lineLength() tells a responder how much of the collected input makes
 * up its first line.
 */
#include "tools/lasersim/LaserSimResponder.h"

#include "tools/lasersim/LaserSimAioDsh355.h"
#include "tools/lasersim/LaserSimBellin.h"
#include "tools/lasersim/LaserSimEdgewave.h"
#include "tools/lasersim/LaserSimGraceBlazer.h"
#include "tools/lasersim/LaserSimGuoshen.h"
#include "tools/lasersim/LaserSimHuaeayspruce.h"
#include "tools/lasersim/LaserSimHuaeayspruceOlive.h"
#include "tools/lasersim/LaserSimJptFiber.h"
#include "tools/lasersim/LaserSimJptSeal355.h"
#include "tools/lasersim/LaserSimQcw150.h"
#include "tools/lasersim/LaserSimRKeyword.h"
#include "tools/lasersim/LaserSimScriptedResponder.h"
#include "tools/lasersim/LaserSimSpPulseo355.h"
#include "tools/lasersim/LaserSimUvKeyword.h"
#include "tools/lasersim/LaserSimYppGn20.h"

namespace {

using Factory = std::unique_ptr<LaserSimResponder> (*)();

// One row per responder name; each laser model adds its own.
const struct {
    // Matched whole and case-sensitively by create(); with two equal names the first row would
    // win.
    const char *name;
    // A plain function pointer, which the rows' lambdas convert to only as long as they capture
    // nothing; a variant's constructor argument is therefore written into its row.
    Factory create;
} responderTable[] = {
    {"scripted", [] { return std::unique_ptr<LaserSimResponder>(new LaserSimScriptedResponder); }},
    {"uv", [] { return std::unique_ptr<LaserSimResponder>(new LaserSimUvKeyword); }},
    {"uv-aopico", [] { return std::unique_ptr<LaserSimResponder>(new LaserSimUvKeyword(8)); }},
    {"sp-pulseo355", [] { return std::unique_ptr<LaserSimResponder>(new LaserSimSpPulseo355); }},
    {"huaeayspruce-q532",
     [] { return std::unique_ptr<LaserSimResponder>(new LaserSimHuaeayspruce(LaserSimHuaeayspruce::Q532)); }},
    {"huaeayspruce-poplar355",
     [] { return std::unique_ptr<LaserSimResponder>(new LaserSimHuaeayspruce(LaserSimHuaeayspruce::Poplar355)); }},
    {"huaeayspruce-35512",
     [] { return std::unique_ptr<LaserSimResponder>(new LaserSimHuaeayspruce(LaserSimHuaeayspruce::S35512)); }},
    {"huaeayspruce-35510", [] { return std::unique_ptr<LaserSimResponder>(new LaserSimHuaeayspruceOlive); }},
    {"haimuxing",
     [] { return std::unique_ptr<LaserSimResponder>(new LaserSimRKeyword(LaserSimRKeyword::Haimuxing)); }},
    {"luogen-lns532",
     [] { return std::unique_ptr<LaserSimResponder>(new LaserSimRKeyword(LaserSimRKeyword::Luogen)); }},
    {"kaipulin",
     [] { return std::unique_ptr<LaserSimResponder>(new LaserSimRKeyword(LaserSimRKeyword::Kaipulin)); }},
    {"bellin", [] { return std::unique_ptr<LaserSimResponder>(new LaserSimBellin); }},
    {"aio-dsh355", [] { return std::unique_ptr<LaserSimResponder>(new LaserSimAioDsh355); }},
    {"grace-blazer", [] { return std::unique_ptr<LaserSimResponder>(new LaserSimGraceBlazer); }},
    {"jpt-seal355", [] { return std::unique_ptr<LaserSimResponder>(new LaserSimJptSeal355); }},
    {"ypp-gn20", [] { return std::unique_ptr<LaserSimResponder>(new LaserSimYppGn20); }},
    {"edgewave", [] { return std::unique_ptr<LaserSimResponder>(new LaserSimEdgewave); }},
    {"guoshen", [] { return std::unique_ptr<LaserSimResponder>(new LaserSimGuoshen); }},
    {"jpt-fiber", [] { return std::unique_ptr<LaserSimResponder>(new LaserSimJptFiber); }},
    {"qcw150", [] { return std::unique_ptr<LaserSimResponder>(new LaserSimQcw150); }},
};

// Returns the value 0 to 15, or -1 for any other character, which lets decode() use the same -1
// for a missing digit.
int hexDigit(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

} // namespace

LaserSimResponder::~LaserSimResponder() = default;

// Every call makes a fresh responder owned by the caller, so two lasers of one name share no
// state.
std::unique_ptr<LaserSimResponder> LaserSimResponder::create(const QString &name)
{
    for (const auto &row : responderTable)
        if (name == QLatin1String(row.name))
            return row.create();
    return nullptr;
}

QStringList LaserSimResponder::names()
{
    QStringList out;
    for (const auto &row : responderTable)
        out << QLatin1String(row.name);
    return out;
}

// Works on the UTF-8 bytes, so a character outside ASCII becomes several bytes. Nothing is
// rejected: an escape that cannot be read stays in the output as written.
QByteArray LaserSimResponder::decode(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    for (int i = 0; i < utf8.size(); ++i) {
        const char c = utf8.at(i);
        // A backslash at the very end has nothing to escape and is kept as an ordinary byte.
        if (c != '\\' || i + 1 >= utf8.size()) {
            out.append(c);
            continue;
        }
        const char e = utf8.at(++i);
        switch (e) {
        case 'r': out.append('\r'); break;
        case 'n': out.append('\n'); break;
        case 't': out.append('\t'); break;
        case '0': out.append('\0'); break;
        case '\\': out.append('\\'); break;
        case 'x': {
            // Exactly two digits are read: "\x0D4" gives the byte 0x0D (0 * 16 + 13) followed by
            // the character 4.
            const int hi = i + 1 < utf8.size() ? hexDigit(QChar(utf8.at(i + 1))) : -1;
            const int lo = i + 2 < utf8.size() ? hexDigit(QChar(utf8.at(i + 2))) : -1;
            if (hi < 0 || lo < 0) {
                // Only the backslash and the x are put out here; whatever follows them is read by
                // the next rounds as normal text.
                out.append("\\x");
                break;
            }
            out.append(char(hi * 16 + lo));
            // Skips the two digits; the loop's own step then moves past the second one.
            i += 2;
            break;
        }
        default: out.append('\\').append(e); break;
        }
    }
    return out;
}

QString LaserSimResponder::encode(const QByteArray &bytes)
{
    QString out;
    for (const char c : bytes) {
        // char may be signed, and a byte such as 0xE1 would then be negative and miss the range
        // check below.
        const uchar u = uchar(c);
        switch (u) {
        case '\r': out += QLatin1String("\\r"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\t': out += QLatin1String("\\t"); break;
        // The backslash must be doubled, or decode() would take it and the next character for an
        // escape.
        case '\\': out += QLatin1String("\\\\"); break;
        default:
            // Always writes two digits, so a digit that follows in the data cannot be drawn into
            // the escape. A zero byte comes out as \x00, not \0; decode() reads both.
            if (u < 0x20 || u > 0x7e)
                out += QStringLiteral("\\x%1").arg(uint(u), 2, 16, QLatin1Char('0'));
            else
                out += QLatin1Char(c);
        }
    }
    return out;
}

// The count includes the line end: "ab\r\ncd" gives 4, "ab\rcd" gives 3, and "ab\r" gives 0 until
// another byte arrives. An empty line still counts, with its end alone.
int LaserSimResponder::lineLength(const QByteArray &input)
{
    for (int i = 0; i < input.size(); ++i) {
        if (input.at(i) == '\n')
            return i + 1;
        if (input.at(i) == '\r') {
            if (i + 1 >= input.size())
                return 0; // its "\n" may still come
            return input.at(i + 1) == '\n' ? i + 2 : i + 1;
        }
    }
    return 0;
}
