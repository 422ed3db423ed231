#include "documents/KExcellonReader.h"

#include "documents/ImportText.h"

#include <QFile>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isStripped(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool startsWith(const char *s, int n, int i, const char *word)
{
    const int length = int(std::strlen(word));
    return n - i >= length && std::memcmp(s + i, word, size_t(length)) == 0;
}

// The digits after the first occurrence of letter in s[from..n), or 0.
qint32 valueAfter(const char *s, int n, int from, char letter)
{
    const void *at = from < n ? std::memchr(s + from, letter, size_t(n - from)) : nullptr;
    if (!at)
        return 0;
    int pos = int(static_cast<const char *>(at) - s) + 1;
    return readDigits(s, n, &pos);
}

} // namespace

KExcellonReader::KExcellonReader() = default;

bool KExcellonReader::read(KDrillData *target, const QString &path, bool formatGiven, const KDrillFormat &format)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // The state is set up and the tools emptied as for any reading.
        readContent(target, QByteArray(), formatGiven, format);
        return false;
    }
    readContent(target, file.readAll(), formatGiven, format);
    return true;
}

void KExcellonReader::readContent(KDrillData *target, const QByteArray &content, bool formatGiven,
                                  const KDrillFormat &format)
{
    m_data = target;
    m_units = KDrillFormat::Metric;
    m_zeros = KDrillFormat::LeadingZerosPresent;
    m_intDigits = 3;
    m_decDigits = 3;
    m_tool = 1;
    m_formatGiven = formatGiven;
    m_recording = false;
    m_pattern.clear();
    m_patternX = m_patternY = 0;
    m_lastX = m_lastY = 0;
    m_limitReported = false;
    if (formatGiven) {
        m_units = format.units;
        m_zeros = format.zeros;
        m_intDigits = format.integerDigits;
        m_decDigits = format.decimalDigits;
    }
    target->tools.clear();

    const char *p = content.constData();
    int pos = 0, start = 0, length = 0;
    while (nextLine(p, content.size(), &pos, &start, &length)) {
        int from = start;
        int to = start + length;
        while (from < to && isStripped(p[from]))
            ++from;
        while (to > from && isStripped(p[to - 1]))
            --to;
        Line line;
        if (parseLine(p + from, to - from, &line))
            carryOut(line);
    }
}

bool KExcellonReader::parseLine(const char *s, int n, Line *line)
{
    if (n == 0)
        return true;
    if (s[0] == '\0' || !std::strchr("GIMTXY", s[0]))
        return false;
    bool afterG = false;
    int i = 0;
    while (i < n) {
        const char c = s[i];
        switch (c) {
        case 'G':
            ++i;
            line->g = readDigits(s, n, &i);
            line->gPresent = true;
            afterG = true;
            break;
        case 'I':
            if (!startsWith(s, n, i, "INCH"))
                return false;
            line->kind = UnitsLine;
            parseUnits(s, n, i + 4, KDrillFormat::Inch);
            return true;
        case 'M':
            if (i + 1 < n && isDigit(s[i + 1])) {
                ++i;
                line->kind = MCode;
                line->code = readDigits(s, n, &i);
                break;
            }
            if (!startsWith(s, n, i, "METRIC"))
                return false;
            line->kind = UnitsLine;
            parseUnits(s, n, i + 6, KDrillFormat::Metric);
            return true;
        case 'T': {
            ++i;
            line->code = readDigits(s, n, &i);
            if (i >= n) {
                line->kind = ToolSelection;
                return true;
            }
            const void *c = std::memchr(s + i, 'C', size_t(n - i));
            if (!c)
                return false;
            int pos = int(static_cast<const char *>(c) - s) + 1;
            double diameter = readDecimal(s, n, &pos);
            if (m_units == KDrillFormat::Inch)
                diameter *= 25.4;
            if (!std::isfinite(diameter))
                return false;
            line->kind = ToolDefinition;
            line->tool.diameter = diameter;
            line->tool.feed = valueAfter(s, n, i, 'F');
            line->tool.retract = valueAfter(s, n, i, 'B');
            line->tool.speed = valueAfter(s, n, i, 'S');
            line->tool.hits = valueAfter(s, n, i, 'H');
            return true;
        }
        case 'X':
        case 'Y': {
            ++i;
            double v = 0;
            if (!coordinate(s, n, &i, &v))
                return false;
            if (c == 'X') {
                (afterG ? line->x2 : line->x) = v;
                (afterG ? line->x2Given : line->xGiven) = true;
            } else {
                (afterG ? line->y2 : line->y) = v;
                (afterG ? line->y2Given : line->yGiven) = true;
            }
            if (line->kind == Nothing)
                line->kind = Coordinates;
            break;
        }
        default:
            ++i;
            break;
        }
    }
    return true;
}

void KExcellonReader::parseUnits(const char *s, int n, int from, int units)
{
    if (m_formatGiven)
        return;
    setUnits(units);
    const void *comma = from < n ? std::memchr(s + from, ',', size_t(n - from)) : nullptr;
    if (!comma)
        return;
    // The word after the first comma, up to the next one ("METRIC,TZ,000.000").
    const int at = int(static_cast<const char *>(comma) - s) + 1;
    const void *next = std::memchr(s + at, ',', size_t(n - at));
    const int end = next ? int(static_cast<const char *>(next) - s) : n;
    const QByteArray word(s + at, end - at);
    m_zeros = word == "LZ" ? KDrillFormat::LeadingZerosPresent
        : word == "TZ"     ? KDrillFormat::TrailingZerosPresent
                           : KDrillFormat::WholeUnits;
}

void KExcellonReader::setUnits(int units)
{
    m_units = units;
    if (units == KDrillFormat::Inch) {
        m_intDigits = 2;
        m_decDigits = 4;
    } else {
        m_intDigits = 3;
        m_decDigits = 3;
    }
}

bool KExcellonReader::coordinate(const char *s, int n, int *pos, double *value) const
{
    const int start = *pos;
    bool point = false;
    const int length = decimalLength(s + start, n - start, &point);
    const double unit = m_units == KDrillFormat::Inch ? 25.4 : 1.0;
    if (point) {
        // Written with its decimal point: the number itself, in file units.
        *pos = start + length;
        *value = decimalValue(s + start, length) * unit;
        return std::isfinite(*value);
    }
    int i = start;
    const bool negative = i < n && s[i] == '-';
    if (i < n && (s[i] == '-' || s[i] == '+'))
        ++i;
    const int firstDigit = i;
    long long integer = 0;
    while (i < n && isDigit(s[i])) {
        const int d = s[i] - '0';
        integer = integer > (LLONG_MAX - d) / 10 ? LLONG_MAX : integer * 10 + d;
        ++i;
    }
    const int digits = i - firstDigit;
    *pos = digits > 0 ? i : start;
    double v = double(integer);
    if (m_zeros == KDrillFormat::LeadingZerosPresent)
        v /= std::pow(10.0, double(digits - m_intDigits));
    else if (m_zeros == KDrillFormat::TrailingZerosPresent)
        v /= std::pow(10.0, double(m_decDigits));
    *value = (negative ? -v : v) * unit;
    return std::isfinite(*value);
}

bool KExcellonReader::appendPath(const KTrace &path)
{
    if (m_data->paths.size() >= m_pathLimit) {
        if (!m_limitReported)
            std::printf("drill file: more than %d holes, the rest are dropped\n", m_pathLimit);
        m_limitReported = true;
        return false;
    }
    m_data->paths.append(path);
    return true;
}

void KExcellonReader::carryOut(const Line &line)
{
    if (line.kind == MCode && line.code == 2 && !line.xGiven && !line.yGiven)
        return;
    const double px = line.xGiven ? line.x : m_lastX;
    const double py = line.yGiven ? line.y : m_lastY;

    switch (line.kind) {
    case Coordinates: {
        if (!m_data->tools.contains(m_tool))
            return;
        if (line.gPresent && line.g == 93)
            return;
        KTrace path;
        path.number = m_tool;
        KTracePoint start;
        start.x = px;
        start.y = py;
        path.points.append(start);
        const bool slot = line.gPresent && line.g == 85;
        if (slot) {
            // A coordinate the end leaves out is the start's.
            KTracePoint end;
            end.x = line.x2Given ? line.x2 : px;
            end.y = line.y2Given ? line.y2 : py;
            path.points.append(end);
        }
        appendPath(path);
        if (m_recording)
            m_pattern.append(path);
        if (!slot) {
            m_lastX = px;
            m_lastY = py;
        }
        return;
    }
    case MCode:
        switch (line.code) {
        case 25:
            m_recording = true;
            m_pattern.clear();
            m_patternX = m_patternY = 0;
            break;
        case 1:
            m_recording = false;
            break;
        case 2: {
            // A repeat offset that leaves an axis out does not move along it.
            const double ox = (line.xGiven ? line.x : 0) + m_patternX;
            const double oy = (line.yGiven ? line.y : 0) + m_patternY;
            if (!std::isfinite(ox) || !std::isfinite(oy))
                break;
            for (const KTrace &recorded : std::as_const(m_pattern)) {
                KTrace copy = recorded;
                for (KTracePoint &p : copy.points) {
                    p.x += ox;
                    p.y += oy;
                }
                if (!appendPath(copy))
                    break;
            }
            m_patternX = ox;
            m_patternY = oy;
            break;
        }
        case 71:
        case 72:
            // The unit codes act as METRIC and INCH lines without a comma.
            if (!m_formatGiven)
                setUnits(line.code == 71 ? KDrillFormat::Metric : KDrillFormat::Inch);
            break;
        default:
            break;
        }
        break;
    case ToolDefinition:
        m_data->tools.insert(line.code, line.tool);
        m_tool = line.code;
        break;
    case ToolSelection:
        if (!m_data->tools.contains(line.code))
            return;
        m_tool = line.code;
        break;
    default:
        break;
    }
    m_lastX = px;
    m_lastY = py;
}
