/*
 * Turns Gerber text into images, layers and traces in millimetres, plus a table of apertures.
 * Lines are joined until one ends in "*" or "%", and parseStatement then walks the joined text,
 * sending parameter blocks to parseParameter and gathering the other words into a Command for
 * execute. Units, digits, mirror, aperture, interpolation and the current point are members that
 * later statements build on, so statements must be handled in file order. execute settles the
 * modes first and then lets makeStep add to the last layer of the last image. Failures set
 * m_error, which stops the reading.
 */
#include "documents/KGerberParser.h"

#include "documents/ImportText.h"
#include "documents/KReadMonitor.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

const int NameLimit = 49;
const int ModifierLimit = 102;
const int CoordinateLimit = 25; // characters looked at for one coordinate
const double ZeroOffset = 1e-6; // I and J both below this give no arc
const double SamePoint = 1e-9;

// Must accept line breaks too: a joined statement may carry CR characters, and blanks between
// parameters are skipped with this.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

int digitValue(char c)
{
    return c >= '0' && c <= '9' ? c - '0' : 0;
}

// The index of the next "*" from i, or n when there is none.
int starAt(const char *s, int n, int i)
{
    const void *star = i < n ? std::memchr(s + i, '*', size_t(n - i)) : nullptr;
    return star ? int(static_cast<const char *>(star) - s) : n;
}

// The index after the next "*" from i, or n when there is none.
int passOver(const char *s, int n, int i)
{
    const int star = starAt(s, n, i);
    return star < n ? star + 1 : n;
}

// The text from i up to the next "*" (or the end), at most NameLimit characters.
QString nameUpToStar(const char *s, int n, int i)
{
    return QString::fromLatin1(s + i, std::min(starAt(s, n, i) - i, NameLimit));
}

// A double result, so a large digit count gives a huge or infinite value instead of an integer
// overflow.
double power10(int e)
{
    return std::pow(10.0, double(e));
}

// Both angles come from atan2, so their difference lies within one turn either way and a single
// correction is enough. Counter-clockwise from 170 to -170 degrees gives -340, corrected to 20.
// Equal angles give 0, not a full circle.
double normalisedSweep(double from, double to, bool clockwise)
{
    double sweep = to - from;
    if (clockwise) {
        if (sweep > 0)
            sweep -= 2 * M_PI;
    } else if (sweep < 0) {
        sweep += 2 * M_PI;
    }
    return sweep;
}

} // namespace

KGerberParser::KGerberParser() = default;

// False when the file cannot be opened, the user cancels or a statement is malformed. What was
// read up to then stays in target, which holds the "unknown" image even if opening fails.
bool KGerberParser::read(KGerberData *target, const QString &path)
{
    setUp(target);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return parseContent(file.readAll());
}

bool KGerberParser::readContent(KGerberData *target, const QByteArray &content)
{
    setUp(target);
    return parseContent(content);
}

// Adds a first image with one layer, so that images.last() and layers.last() are valid before any
// IN or LN parameter arrives. Target is appended to, not emptied.
void KGerberParser::setUp(KGerberData *target)
{
    m_data = target;
    KGerberImage image;
    image.name = QStringLiteral("unknown");
    image.layers.append(KGerberLayer{QStringLiteral("unknown"), {}});
    target->images.append(image);
    m_statement.clear();
    m_lastX = m_lastY = 0;
}

bool KGerberParser::parseContent(const QByteArray &content)
{
    const char *p = content.constData();
    int pos = 0, start = 0, length = 0;
    KReadMonitor *monitor = KReadMonitor::current();
    int lines = 0;
    while (nextLine(p, content.size(), &pos, &start, &length)) {
        // The monitor is optional, and it is asked only once per 4096 lines to keep its cost low
        // on large files.
        if (monitor && ++lines % 4096 == 0) {
            if (monitor->cancelled())
                return false;
            monitor->setRatio(double(pos) / double(content.size()));
        }
        // Text mode: the CR of a CR LF pair is not part of the line.
        if (length > 0 && p[start + length - 1] == '\r')
            --length;
        addLine(p + start, length);
        // addLine returns nothing, so this flag is how a failure in parseStatement gets here.
        if (m_error)
            return false;
    }
    return true;
}

// Holds back a line that does not end in "*" or "%", so a command may be split: "X100" followed by
// "Y200D01*" is parsed as "X100Y200D01*". Trailing blanks are ignored for this test only, and
// blank lines add nothing.
void KGerberParser::addLine(const char *line, int n)
{
    int last = n - 1;
    while (last >= 0 && (line[last] == ' ' || line[last] == '\t'))
        --last;
    if (last < 0)
        return;
    if (line[last] != '*' && line[last] != '%') {
        m_statement.append(line, n);
        return;
    }
    if (m_statement.isEmpty()) {
        parseStatement(line, n);
        return;
    }
    m_statement.append(line, n);
    QByteArray statement;
    // The swap empties m_statement before parsing, so the next line starts a new statement
    // whatever the outcome.
    statement.swap(m_statement);
    parseStatement(statement.constData(), statement.size());
}

// Walks one statement. Being inside a "%" block or a macro is kept in members because both can
// span several statements; the Command is local, so it cannot. Returns false only with m_error
// set.
bool KGerberParser::parseStatement(const char *s, int n)
{
    Command command;
    int i = 0;
    while (i < n) {
        if (m_inMacro) {
            // The macro body is not read; its block ends at the next "%".
            const void *close = std::memchr(s + i, '%', size_t(n - i));
            if (!close)
                return true;
            // Stops on the "%" itself, not after it: m_inBlock is still set, so the test below
            // sees the "%" and closes the block.
            i = int(static_cast<const char *>(close) - s);
            m_inMacro = false;
        }
        if (m_inBlock) {
            while (i < n && isBlank(s[i]))
                ++i;
            if (i >= n)
                break;
            if (s[i] == '%') {
                m_inBlock = false;
                ++i;
                continue;
            }
            // A parameter's text ends at its "*", and at the "%" closing the
            // block when the "*" is missing.
            const void *close = std::memchr(s + i, '%', size_t(n - i));
            // The parameter parsers get the text only up to the closing "%", so their end checks
            // also keep them from running into the commands after the block.
            const int end = close ? int(static_cast<const char *>(close) - s) : n;
            const int used = parseParameter(s + i, end - i);
            if (used < 0) {
                m_error = true;
                return false;
            }
            // Zero is kept for AM: the text here has at least one character and every other
            // parameter uses up some of it. The macro branch then moves i forward on the next
            // pass.
            if (used == 0)
                m_inMacro = true;
            i += used;
            continue;
        }

        const char c = s[i++];
        switch (c) {
        case '%':
            m_inBlock = true;
            break;
        case '*':
            // An empty command, such as a second "*" in a row, is not executed.
            if (command.used && !execute(command))
                return false;
            command = Command();
            break;
        case ' ':
        case '\t':
        case '\r':
        case '\n':
            break;
        case 'G': {
            int code = readDigits(s, n, &i);
            if (code == 4) {
                // A comment runs to its "*"; the command it is part of is dropped.
                i = passOver(s, n, i);
                command = Command();
                break;
            }
            // Mirroring one axis reverses the sense of turning, so G02 and G03 change places (5 -
            // 2 = 3). With both axes mirrored the two swaps cancel out, as they should for a half
            // turn.
            if (code == 2 || code == 3) {
                if (m_mirror[XAxis])
                    code = 5 - code;
                if (m_mirror[YAxis])
                    code = 5 - code;
            }
            // The first G or M word fixes the kind of the command. Further G codes are collected
            // only for a G command, so "G54G01" keeps both codes, in order, for execute.
            if (command.kind == Coordinates) {
                command.kind = GCommand;
                command.code = code;
            }
            if (command.kind == GCommand)
                command.gCodes.append(code);
            command.used = true;
            break;
        }
        case 'M': {
            const int code = readDigits(s, n, &i);
            if (command.kind == Coordinates) {
                command.kind = MCommand;
                command.code = code;
            }
            command.used = true;
            break;
        }
        case 'D':
            command.operation = readDigits(s, n, &i);
            command.used = true;
            break;
        case 'X':
        case 'Y': {
            const Axis axis = c == 'X' ? XAxis : YAxis;
            double v = coordinate(s, n, &i, axis, true);
            // Incremental values count from the current point, which only execute moves.
            if (m_notation == Incremental)
                v += axis == XAxis ? m_lastX : m_lastY;
            if (axis == XAxis) {
                command.x = v;
                command.xGiven = true;
            } else {
                command.y = v;
                command.yGiven = true;
            }
            command.used = true;
            break;
        }
        case 'I':
            command.i = coordinate(s, n, &i, XAxis, false);
            command.used = true;
            break;
        case 'J':
            command.j = coordinate(s, n, &i, YAxis, false);
            command.used = true;
            break;
        default:
            if (command.kind == Coordinates)
                command.kind = OtherWord;
            command.used = true;
            break;
        }
    }
    // A last command without its "*" still runs when the statement ends.
    if (command.used)
        return execute(command);
    return true;
}

// Returns how many characters the parameter used, 0 for a macro definition whose body is to be
// skipped, or -1 for a malformed one, which ends the reading. Unknown parameters are passed over
// up to their "*".
int KGerberParser::parseParameter(const char *s, int n)
{
    if (n < 2)
        return passOver(s, n, 0);
    const char a = s[0];
    const char b = s[1];
    if (a == 'A' && b == 'D')
        return parseApertureDefinition(s, n);
    if (a == 'A' && b == 'M')
        return 0;
    if (a == 'F' && b == 'S')
        return parseFormat(s, n);
    if (a == 'M' && b == 'I')
        return parseMirror(s, n);
    if (a == 'M' && b == 'O') {
        m_unitStated = true;
        // m_unit is the factor from file units to millimetres. Anything other than "MM" is taken
        // as inches. Values already converted are not revisited, so the unit has to come before
        // the lengths it applies to.
        if (n >= 4 && s[2] == 'M' && s[3] == 'M') {
            m_unit = 1;
        } else {
            m_unit = 25.4;
            std::fputs("unit: inch\n", stdout);
        }
        return passOver(s, n, 2);
    }
    if (a == 'O' && b == 'F')
        return parseOffsetOrScale(s, n, &m_offset[XAxis], &m_offset[YAxis]);
    if (a == 'S' && b == 'F')
        return parseOffsetOrScale(s, n, &m_scale[XAxis], &m_scale[YAxis]);
    if ((a == 'I' || a == 'L') && b == 'N') {
        const QString name = nameUpToStar(s, n, 2);
        // A new image needs a layer of its own at once, since traces go to the last layer of the
        // last image. The modes and the current point carry on across images and layers.
        if (a == 'I') {
            KGerberImage image;
            image.name = name;
            image.layers.append(KGerberLayer{QStringLiteral("unknown"), {}});
            m_data->images.append(image);
        } else {
            m_data->images.last().layers.append(KGerberLayer{name, {}});
        }
        return passOver(s, n, 2);
    }
    return passOver(s, n, 0);
}

// Reads for example "ADD10C,0.05X0.02*": number 10, the name up to the comma, then modifiers
// separated by "X". In inches the two modifiers are stored as 1.27 and 0.508 mm.
int KGerberParser::parseApertureDefinition(const char *s, int n)
{
    int i = 2;
    if (i < n && s[i] == 'D')
        ++i;
    const int number = readDigits(s, n, &i);
    // Numbers up to 3 are refused because execute reads D01 to D03 as operations, so such an
    // aperture could not be selected.
    if (number <= 3 || i >= n)
        return -1;
    const int end = starAt(s, n, i);
    const int next = end < n ? end + 1 : n;
    const void *comma = std::memchr(s + i, ',', size_t(end - i));
    const int nameEnd = comma ? int(static_cast<const char *>(comma) - s) : end;

    KAperture aperture;
    aperture.number = number;
    const int nameLength = nameEnd - i;
    // One-letter names are the standard shapes; a longer name refers to a macro. An empty name
    // leaves the default type.
    if (nameLength == 1) {
        switch (s[i]) {
        case 'C': aperture.type = KAperture::Circle; break;
        case 'R': aperture.type = KAperture::Rectangle; break;
        case 'O': aperture.type = KAperture::Obround; break;
        case 'P': aperture.type = KAperture::Polygon; break;
        default: aperture.type = KAperture::Other; break;
        }
    } else if (nameLength > 1) {
        aperture.type = KAperture::Macro;
    }
    if (comma) {
        int from = nameEnd + 1;
        for (;;) {
            const void *x = std::memchr(s + from, 'X', size_t(end - from));
            const int to = x ? int(static_cast<const char *>(x) - s) : end;
            // Tested before each append, so ModifierLimit values are accepted and one more fails
            // the reading.
            if (aperture.modifiers.size() == ModifierLimit)
                return -1;
            int pos = from;
            aperture.modifiers.append(readDecimal(s, to, &pos));
            if (!x)
                break;
            from = to + 1;
        }
    }
    // Only lengths are converted. A polygon's first modifier is its diameter, while the next two
    // are a vertex count and an angle, which no unit may scale. Macro modifiers stay as written.
    const bool lengths = aperture.type == KAperture::Circle || aperture.type == KAperture::Rectangle
        || aperture.type == KAperture::Obround;
    for (int k = 0; k < aperture.modifiers.size(); ++k) {
        if (lengths || (aperture.type == KAperture::Polygon && k == 0)) {
            aperture.modifiers[k] *= m_unit;
            unitUsed();
        }
    }
    m_data->apertures.insert(number, aperture);
    return next;
}

// Reads for example "FSLAX24Y24*": leading zeros omitted, absolute, two integer and four decimal
// digits on each axis. Every read is checked against n, and text that ends before its "*" is
// malformed.
int KGerberParser::parseFormat(const char *s, int n)
{
    int i = 2;
    if (i >= n)
        return -1;
    const char zeros = s[i++];
    m_zeros = zeros == 'T' ? TrailingZerosOmitted : zeros == 'D' ? DecimalNotation : LeadingZerosOmitted;
    if (i >= n)
        return -1;
    m_notation = s[i++] == 'I' ? Incremental : Absolute;
    for (;;) {
        if (i >= n)
            return -1;
        const char c = s[i];
        if (c == '*')
            return i + 1;
        switch (c) {
        case 'N':
        case 'G':
        case 'D':
        case 'M': {
            if (i + 1 >= n)
                return -1;
            const int d = digitValue(s[i + 1]);
            (c == 'N' ? m_nDigits : c == 'G' ? m_gDigits : c == 'D' ? m_dDigits : m_mDigits) = d;
            i += 2;
            break;
        }
        case 'X':
        case 'Y': {
            if (i + 2 >= n)
                return -1;
            const Axis axis = c == 'X' ? XAxis : YAxis;
            m_intDigits[axis] = digitValue(s[i + 1]);
            m_decDigits[axis] = digitValue(s[i + 2]);
            i += 3;
            break;
        }
        default:
            i += 2;
            break;
        }
    }
}

// Expects exactly two letter and digit pairs, as in "MIA1B0*"; a missing pair or another letter is
// malformed.
int KGerberParser::parseMirror(const char *s, int n)
{
    int i = 2;
    for (int pair = 0; pair < 2; ++pair) {
        if (i + 1 >= n)
            return -1;
        const char letter = s[i];
        const bool on = s[i + 1] != '0';
        if (letter == 'A' || letter == 'a')
            m_mirror[XAxis] = m_mirror[XAxis] || on;
        else if (letter == 'B' || letter == 'b')
            m_mirror[YAxis] = m_mirror[YAxis] || on;
        else
            return -1;
        i += 2;
    }
    return passOver(s, n, i);
}

// Shared by OF and SF: a and b are the stored values for the two axes, and an axis that is not
// named keeps what it had. Offsets stay in file units, as coordinate converts the sum later.
int KGerberParser::parseOffsetOrScale(const char *s, int n, double *a, double *b)
{
    int i = 2;
    while (i < n && s[i] != '*') {
        const char c = s[i];
        if (c == 'A' || c == 'B') {
            if (i + 1 >= n)
                return -1;
            ++i;
            *(c == 'A' ? a : b) = readDecimal(s, n, &i);
        } else {
            ++i;
        }
    }
    return i < n ? i + 1 : n;
}

// The flag limits each assumption to one line, however often it applies. The context "QObject"
// must match the one in the callers' QT_TRANSLATE_NOOP, or the translation is not found.
void KGerberParser::assume(bool *noted, const char *text)
{
    if (*noted)
        return;
    *noted = true;
    m_assumptions.append(QCoreApplication::translate("QObject", text));
}

// Called where a length is converted, so a file without lengths reports no assumed unit.
void KGerberParser::unitUsed()
{
    if (!m_unitStated)
        assume(&m_unitNoted, QT_TRANSLATE_NOOP("QObject", "未声明单位，按英寸读取"));
}

// Reads one number at pos, moves pos past it and returns millimetres. With four decimal digits in
// inches, "15000" becomes 1.5 and then 38.1 mm.
double KGerberParser::coordinate(const char *s, int n, int *pos, Axis axis, bool withOffset)
{
    const int i = *pos;
    unitUsed();
    bool point = false;
    const int length = decimalLength(s + i, std::min(n - i, CoordinateLimit), &point);
    *pos = i + length;
    double v = decimalValue(s + i, length);
    // A number written with its decimal point is in file units as it stands.
    if (point)
        return v * m_unit;
    if (m_zeros == TrailingZerosOmitted) {
        // With trailing zeros omitted the integer digits are counted from the left, and a sign is
        // not a digit. With two integer digits, "015" has e = 1 and gives 1.5, while "1" has e =
        // -1 and gives 10.
        const int signs = length > 0 && (s[i] == '+' || s[i] == '-') ? 1 : 0;
        const int e = length - signs - m_intDigits[axis];
        v = e >= 0 ? v / power10(e) : v * power10(-e);
    } else {
        v /= power10(m_decDigits[axis]);
    }
    // The order matters: the offset is in file units and is itself scaled and mirrored, and the
    // unit comes last.
    if (withOffset)
        v += m_offset[axis];
    v *= m_scale[axis];
    if (m_mirror[axis])
        v = -v;
    return v * m_unit;
}

// Applies one finished command: fills in missing coordinates, updates the modal state, then makes
// a step. Returns false only for a malformed file; a command that merely draws nothing returns
// true.
bool KGerberParser::execute(Command &c)
{
    // An axis that is not given keeps its current value, so "X500D01*" moves along X alone.
    if (!c.xGiven)
        c.x = m_lastX;
    if (!c.yGiven)
        c.y = m_lastY;
    const bool coordinates = c.xGiven || c.yGiven;

    // Bare coordinates repeat the interpolation in force and go on as a G command. Before any mode
    // is set only a move is accepted, as linear; a draw or flash there fails the reading.
    if (c.kind == Coordinates && coordinates) {
        int mode = m_interpolation;
        if (mode == NoInterpolation) {
            const int operation = c.operation ? c.operation : m_operation;
            if (operation != Move) {
                m_error = true;
                return false;
            }
            mode = Linear;
        }
        c.kind = GCommand;
        c.code = mode;
        c.gCodes.append(mode);
    }

    int operation = c.operation;
    bool apertureSelect = false;
    // D01 to D03 are modal, so a command without a D word repeats the last one. A higher number
    // selects an aperture and leaves the stored operation alone: after "D10*", coordinates on
    // their own still draw if drawing was in force.
    if (operation == 0) {
        if (m_operation >= Draw && m_operation <= Flash)
            operation = m_operation;
    } else if (operation <= Flash) {
        m_operation = operation;
    } else {
        m_aperture = operation;
        m_interpolation = Linear;
        apertureSelect = true;
    }
    // A plain selection ends here. With G54 the codes below still have to be applied.
    if (apertureSelect && !c.gCodes.contains(54))
        return true;

    for (const int g : c.gCodes) {
        switch (g) {
        case 1:
        case 55:
            m_interpolation = Linear;
            break;
        case 2:
            m_interpolation = ClockwiseArc;
            break;
        case 3:
            m_interpolation = CounterClockwiseArc;
            break;
        case 54:
            if (c.operation > Flash)
                m_aperture = c.operation;
            m_interpolation = Linear;
            break;
        case 74:
            m_singleQuadrant = true;
            m_quadrantStated = true;
            break;
        case 75:
            m_singleQuadrant = false;
            m_quadrantStated = true;
            break;
        default:
            break;
        }
    }

    // A value that overflowed must not become the current point, since later steps and incremental
    // values start from it.
    if (!std::isfinite(c.x) || !std::isfinite(c.y))
        return true;
    // "D03*" alone flashes at the current point.
    if (!coordinates && c.operation == Flash && c.kind != MCommand && c.kind != OtherWord) {
        makeStep(Flash, m_interpolation, c);
        return true;
    }
    // M commands and commands with unknown words skip this and only move the current point.
    if (c.kind == GCommand && coordinates) {
        int mode = m_interpolation;
        // Reached when the G codes set no interpolation. Linear serves for this move alone and
        // m_interpolation stays unset.
        if (mode == NoInterpolation) {
            if (operation != Move)
                return true;
            mode = Linear;
        }
        // A step that could not be made leaves the current point where it was.
        if (!makeStep(operation, mode, c))
            return true;
    }
    m_lastX = c.x;
    m_lastY = c.y;
    return true;
}

KGerberLayer &KGerberParser::currentLayer()
{
    return m_data->images.last().layers.last();
}

// Adds one step to the current layer, or returns false without touching it. A move opens a trace
// and the draws after it extend it: a move to (0,0) with draws to (10,0) and (10,5) gives one
// trace of three points.
bool KGerberParser::makeStep(int operation, int mode, const Command &c)
{
    const bool arc = mode == ClockwiseArc || mode == CounterClockwiseArc;
    KTracePoint point;
    point.x = c.x;
    point.y = c.y;
    if (operation == Draw && arc) {
        if (std::fabs(c.i) < ZeroOffset && std::fabs(c.j) < ZeroOffset)
            return false;
        if (!m_quadrantStated)
            assume(&m_quadrantNoted, QT_TRANSLATE_NOOP("QObject", "未声明圆弧象限模式，按单象限读取"));
        // In multi-quadrant mode equal ends are a full circle, so such an arc does get its centre.
        const bool zeroLength = std::fabs(c.x - m_lastX) < SamePoint && std::fabs(c.y - m_lastY) < SamePoint;
        // A single-quadrant arc cannot close on itself: it is a zero-length step.
        if (!(m_singleQuadrant && zeroLength)) {
            double cx = 0, cy = 0;
            if (!arcCentre(c, mode, &cx, &cy))
                return false;
            point.kind = mode == ClockwiseArc ? KTracePoint::Clockwise : KTracePoint::CounterClockwise;
            point.centreX = cx;
            point.centreY = cy;
        }
    } else if (operation == Flash && arc && m_aperture < 10) {
        return false;
    } else if (operation < Draw || operation > Flash) {
        return false;
    }

    KGerberLayer &layer = currentLayer();
    if (layer.traces.isEmpty())
        layer.traces.append(KTrace{m_aperture, {}, false});

    switch (operation) {
    case Draw: {
        KTrace &last = layer.traces.last();
        // An empty last trace means that no path is open: a draw then needs its own start point,
        // taken from the current position.
        if (!last.points.isEmpty()) {
            last.points.append(point);
        } else {
            KTracePoint start;
            start.x = m_lastX;
            start.y = m_lastY;
            layer.traces.append(KTrace{m_aperture, {start, point}, false});
            // The empty trace closes the path again, so the next draw without a move makes a
            // separate trace. The reference last may be invalid after the appends and must not be
            // used here.
            layer.traces.append(KTrace{m_aperture, {}, false});
        }
        return true;
    }
    case Move:
        layer.traces.append(KTrace{m_aperture, {point}, false});
        return true;
    default:
        layer.traces.append(KTrace{m_aperture, {point}, true});
        // Without this empty trace a following draw would add its point to the flash. Readers of a
        // layer must therefore expect traces without points.
        layer.traces.append(KTrace{m_aperture, {}, false});
        return true;
    }
}

// Finds the centre from the current point, so it must run before execute moves that point. False
// means no usable centre, and the step is dropped.
bool KGerberParser::arcCentre(const Command &c, int mode, double *cx, double *cy) const
{
    if (!m_singleQuadrant) {
        *cx = m_lastX + c.i;
        *cy = m_lastY + c.j;
        return std::isfinite(*cx) && std::isfinite(*cy);
    }
    // Single-quadrant: I and J are distances without sign. Take the centre for
    // which the arc in this direction turns at most 90 degrees and lies
    // nearest to a true circle through both ends.
    const bool clockwise = mode == ClockwiseArc;
    const double di = std::fabs(c.i);
    const double dj = std::fabs(c.j);
    bool found = false;
    double bestDifference = 0;
    // Tries the four sign combinations. Counter-clockwise from (1,0) to (0,1) with I = 1 and J =
    // 0, the centre (2,0) needs about 333 degrees and is rejected; (0,0) needs 90 and has equal
    // radii.
    for (const double sx : {1.0, -1.0}) {
        for (const double sy : {1.0, -1.0}) {
            const double x = m_lastX + sx * di;
            const double y = m_lastY + sy * dj;
            if (!std::isfinite(x) || !std::isfinite(y))
                continue;
            const double from = std::atan2(m_lastY - y, m_lastX - x);
            const double to = std::atan2(c.y - y, c.x - x);
            const double sweep = normalisedSweep(from, to, clockwise);
            // The small margin keeps exact quarter circles, whose computed sweep may come out
            // slightly above 90 degrees.
            if (std::fabs(sweep) > M_PI / 2 + 1e-6)
                continue;
            const double difference
                = std::fabs(std::hypot(m_lastX - x, m_lastY - y) - std::hypot(c.x - x, c.y - y));
            if (!found || difference < bestDifference) {
                found = true;
                bestDifference = difference;
                *cx = x;
                *cy = y;
            }
        }
    }
    return found;
}
