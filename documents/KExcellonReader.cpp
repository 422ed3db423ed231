#include "documents/KExcellonReader.h"

#include "documents/ImportText.h"
#include "documents/KReadMonitor.h"

#include <QCoreApplication>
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

// "000.000" after a unit word: the digits as zeros around a point.
bool formatWord(const QByteArray &word, int *integer, int *decimals)
{
    const int point = word.indexOf('.');
    if (point < 0 || word.size() > 19 || word.count('0') != word.size() - 1)
        return false;
    *integer = point;
    *decimals = word.size() - point - 1;
    return true;
}

// The zero suppression a unit line names after its comma: LZ, TZ, or neither.
int zerosOfWord(const QByteArray &word)
{
    return word == "LZ" ? KDrillFormat::LeadingZerosPresent
        : word == "TZ"  ? KDrillFormat::TrailingZerosPresent
                        : KDrillFormat::WholeUnits;
}

// Calls f(text, length) for every line of content, stripped of blanks, tabs,
// carriage returns and line feeds at both ends. Within a monitored read the
// lines stop when it is cancelled, and the reading pass tells how far it got.
template <typename F>
void forEachStrippedLine(const QByteArray &content, F f, bool reading = false)
{
    const char *p = content.constData();
    int pos = 0, start = 0, length = 0;
    KReadMonitor *monitor = KReadMonitor::current();
    int lines = 0;
    while (nextLine(p, content.size(), &pos, &start, &length)) {
        if (monitor && ++lines % 4096 == 0) {
            if (monitor->cancelled())
                return;
            if (reading)
                monitor->setRatio(double(pos) / double(content.size()));
        }
        int from = start;
        int to = start + length;
        while (from < to && isStripped(p[from]))
            ++from;
        while (to > from && isStripped(p[to - 1]))
            --to;
        f(p + from, to - from);
    }
}

// What a first look over the whole file finds stated and written.
struct FileScan
{
    bool header = false; // M48
    int units = -1; // of the first unit statement
    int zeros = 0; // of the first unit line with a comma, 0 when none
    int formatInt = -1, formatDec = -1; // a FILE_FORMAT comment
    double largestTool = 0;
    int numbers = 0; // coordinates written without a point, of two digits or more
    int leadingZero = 0; // of them, those that start with a zero
    int maxLength = 0;
};

// The stripped line s[0..n) into the scan.
void scanLine(const char *s, int n, FileScan *scan)
{
    if (n == 0)
        return;
    if (startsWith(s, n, 0, "M48")) {
        scan->header = true;
        return;
    }
    const bool inch = startsWith(s, n, 0, "INCH");
    if (inch || startsWith(s, n, 0, "METRIC")) {
        if (scan->units < 0)
            scan->units = inch ? KDrillFormat::Inch : KDrillFormat::Metric;
        const QList<QByteArray> words = QByteArray::fromRawData(s, n).split(',');
        for (int k = 1; k < words.size() && k <= 2; ++k) {
            int integer = 0, decimals = 0;
            if (formatWord(words[k], &integer, &decimals)) {
                if (scan->formatInt < 0) {
                    scan->formatInt = integer;
                    scan->formatDec = decimals;
                }
            } else if (k == 1 && scan->zeros == 0) {
                scan->zeros = zerosOfWord(words[k]);
            }
        }
        return;
    }
    if ((startsWith(s, n, 0, "M71") || startsWith(s, n, 0, "M72")) && (n == 3 || !isDigit(s[3]))) {
        if (scan->units < 0)
            scan->units = s[2] == '1' ? KDrillFormat::Metric : KDrillFormat::Inch;
        return;
    }
    if (s[0] == ';') {
        // ";FILE_FORMAT=2:4", as some CAM programs note the digits.
        const QByteArray line = QByteArray::fromRawData(s, n).toUpper();
        const int at = line.indexOf("FILE_FORMAT=");
        if (at >= 0) {
            int pos = at + 12;
            const int integer = readDigits(s, n, &pos);
            if (pos < n && s[pos] == ':' && pos > at + 12) {
                ++pos;
                const int from = pos;
                const int decimals = readDigits(s, n, &pos);
                if (pos > from && integer <= 9 && decimals <= 9) {
                    scan->formatInt = integer;
                    scan->formatDec = decimals;
                }
            }
        }
        return;
    }
    if (s[0] == 'T') {
        const void *c = std::memchr(s, 'C', size_t(n));
        if (c) {
            int pos = int(static_cast<const char *>(c) - s) + 1;
            const double d = readDecimal(s, n, &pos);
            if (std::isfinite(d) && d > scan->largestTool)
                scan->largestTool = d;
        }
        return;
    }
    if (!std::strchr("GXYM", s[0]))
        return;
    for (int i = 0; i < n; ++i) {
        if (s[i] != 'X' && s[i] != 'Y')
            continue;
        int j = i + 1;
        if (j < n && (s[j] == '-' || s[j] == '+'))
            ++j;
        const int first = j;
        while (j < n && isDigit(s[j]))
            ++j;
        const int length = j - first;
        if (length < 2 || (j < n && s[j] == '.'))
            continue;
        ++scan->numbers;
        scan->leadingZero += s[first] == '0' ? 1 : 0;
        scan->maxLength = std::max(scan->maxLength, length);
    }
}

// Tools this large are millimetres: inch boards stay below 0.3 in (7.6 mm).
const double LargestInchTool = 0.3;

} // namespace

KExcellonReader::KExcellonReader() = default;

void KExcellonReader::setBoardFormat(const KDrillFormat &format)
{
    m_boardFormat = format;
    m_hasBoardFormat = true;
}

// Settles what the file does not state before the first line is read, so
// that tools and holes ahead of a late unit line read in the file's units.
void KExcellonReader::planFormat(const QByteArray &content)
{
    FileScan scan;
    forEachStrippedLine(content, [&scan](const char *s, int n) { scanLine(s, n, &scan); });
    const auto say = [this](const QString &text) { m_assumptions.append(text); };
    const bool written = scan.numbers > 0 || scan.largestTool > 0;

    // Units: the first unit statement; else the board's; else inch for a file
    // without header, as the format has it, and otherwise by the tool sizes.
    int units = scan.units;
    if (units < 0) {
        if (m_hasBoardFormat)
            units = m_boardFormat.units;
        else if (!scan.header)
            units = KDrillFormat::Inch;
        else
            units = scan.largestTool >= LargestInchTool ? KDrillFormat::Metric : KDrillFormat::Inch;
        if (written)
            say(units == KDrillFormat::Inch ? QCoreApplication::translate("QObject", "未声明单位，按英寸读取")
                                            : QCoreApplication::translate("QObject", "未声明单位，按毫米读取"));
    }

    // Zeros: with leading zeros present some numbers start with a zero; where
    // none does, the leading ones were left out.
    int zeros = scan.zeros ? scan.zeros : int(KDrillFormat::LeadingZerosPresent);
    if (!scan.zeros && scan.numbers > 0) {
        zeros = scan.leadingZero > 0 ? KDrillFormat::LeadingZerosPresent : KDrillFormat::TrailingZerosPresent;
        say(zeros == KDrillFormat::LeadingZerosPresent
                ? QCoreApplication::translate("QObject", "未声明零省略方式，按省略尾零读取")
                : QCoreApplication::translate("QObject", "未声明零省略方式，按省略前导零读取"));
    }

    // Digits: stated, else (when the file leaves its zeros or units unsaid)
    // the board's, else the defaults of the units widened to the longest number.
    int integer = units == KDrillFormat::Inch ? 2 : 3;
    int decimals = units == KDrillFormat::Inch ? 4 : 3;
    bool planned = false;
    if (scan.formatInt >= 0) {
        integer = scan.formatInt;
        decimals = scan.formatDec;
        planned = true;
    } else if ((!scan.zeros || scan.units < 0) && scan.numbers > 0) {
        if (m_hasBoardFormat && m_boardFormat.units == units) {
            integer = m_boardFormat.integerDigits;
            decimals = m_boardFormat.decimalDigits;
            say(QCoreApplication::translate("QObject", "未声明坐标格式，按同板Gerber层的%1:%2格式读取")
                    .arg(integer)
                    .arg(decimals));
        } else {
            if (zeros == KDrillFormat::LeadingZerosPresent && scan.maxLength > integer + decimals)
                decimals = scan.maxLength - integer;
            else if (zeros == KDrillFormat::TrailingZerosPresent && scan.maxLength - decimals > integer)
                decimals = scan.maxLength - integer;
            say(QCoreApplication::translate("QObject", "未声明坐标格式，按%1:%2格式读取").arg(integer).arg(decimals));
        }
        planned = true;
    }
    m_planDigits = planned;
    m_planUnits = units;
    m_planInt = integer;
    m_planDec = decimals;
    m_zeros = zeros;
    setUnits(units);
}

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
    m_planDigits = false;
    m_assumptions.clear();
    if (formatGiven) {
        m_units = format.units;
        m_zeros = format.zeros;
        m_intDigits = format.integerDigits;
        m_decDigits = format.decimalDigits;
    } else {
        planFormat(content);
    }
    target->tools.clear();

    forEachStrippedLine(
        content,
        [this](const char *s, int n) {
            Line line;
            if (parseLine(s, n, &line))
                carryOut(line);
        },
        true);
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
    // A format word in its place ("INCH,00.0000") names no zeros: the
    // planned ones stay.
    int integer = 0, decimals = 0;
    if (!formatWord(word, &integer, &decimals))
        m_zeros = zerosOfWord(word);
}

void KExcellonReader::setUnits(int units)
{
    m_units = units;
    if (m_planDigits && units == m_planUnits) {
        m_intDigits = m_planInt;
        m_decDigits = m_planDec;
    } else if (units == KDrillFormat::Inch) {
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
