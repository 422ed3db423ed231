#include "documents/KPltImport.h"

#include "documents/ByteReader.h"
#include "documents/ImportText.h"
#include "documents/ImportTarget.h"
#include "entities/KEntityLine.h"
#include "entities/KEntityPoint.h"
#include "entities/KEntityPolyline.h"
#include "settings/KLayerDefaults.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

struct Mnemonic
{
    char name[3];
    int code;
};

// The HP-GL/2 instruction groups, each in its order.
const Mnemonic mnemonics[] = {
    {"CO", 101}, {"DF", 102}, {"IN", 103}, {"IP", 104}, {"IR", 105}, {"IW", 106}, {"PG", 107}, {"RO", 108},
    {"RP", 109}, {"SC", 110},
    {"AA", 201}, {"AR", 202}, {"AT", 203}, {"CI", 204}, {"PA", 205}, {"PD", 206}, {"PE", 207}, {"PR", 208},
    {"PU", 209}, {"RT", 210},
    {"EA", 301}, {"EP", 302}, {"ER", 303}, {"EW", 304}, {"FP", 305}, {"PM", 306}, {"RA", 307}, {"RR", 308},
    {"WG", 309},
    {"AC", 401}, {"FT", 402}, {"LA", 403}, {"LT", 404}, {"PW", 405}, {"RF", 406}, {"SM", 407}, {"SP", 408},
    {"UL", 409}, {"WU", 410},
    {"AD", 501}, {"CF", 502}, {"CP", 503}, {"DI", 504}, {"DR", 505}, {"DT", 506}, {"DV", 507}, {"ES", 508},
    {"LB", 509}, {"LO", 510}, {"SA", 511}, {"SD", 512}, {"SI", 513}, {"SL", 514}, {"SR", 515}, {"SS", 516},
    {"TD", 517},
    {"BP", 601}, {"CT", 602}, {"DL", 603}, {"EC", 604}, {"FR", 605}, {"MC", 606}, {"MG", 607}, {"MT", 608},
    {"NR", 609}, {"OE", 610}, {"OH", 611}, {"OI", 612}, {"OP", 613}, {"OS", 614}, {"PS", 615}, {"QL", 616},
    {"ST", 617}, {"VS", 618},
    {"CR", 701}, {"NP", 702}, {"PC", 703}, {"SV", 704}, {"TR", 705},
    {"FI", 801}, {"FN", 802}, {"SB", 803},
    {"DC", 901}, {"DP", 902}, {"OD", 903},
    {"BR", 1001}, {"BZ", 1002}, {"PP", 1004},
    {"LM", 1101},
};
static_assert(sizeof mnemonics / sizeof mnemonics[0] == 89, "the HP-GL/2 mnemonic table has 89 entries");

const char enterHpgl2[] = " ENTER LANGUAGE=HPGL2";

// Colour (24-bit RGB) to layer, shared by every import of the process.
QHash<QRgb, int> &colorLayers()
{
    static QHash<QRgb, int> map;
    return map;
}

// Splits a parameter text into tokens at blanks and commas, and before a sign
// that follows a number ("100-200" is two numbers). Blanks around a comma
// belong to it; a comma with no token before it gives an empty token.
class Tokens
{
public:
    Tokens(const char *text, int length)
        : m_text(text)
        , m_length(length)
    {
    }

    // False at the end of the text and at a token longer than the limit,
    // which ends the parameters.
    bool next(const char **token, int *length)
    {
        int i = m_pos;
        while (i < m_length && m_text[i] == ' ')
            ++i;
        if (i >= m_length)
            return false;
        int end = i;
        while (end < m_length && m_text[end] != ' ' && m_text[end] != ','
               && !(end > i && (m_text[end] == '-' || m_text[end] == '+')))
            ++end;
        if (end - i > KPltImport::MaxTokenLength) {
            m_pos = m_length;
            return false;
        }
        *token = m_text + i;
        *length = end - i;
        while (end < m_length && m_text[end] == ' ')
            ++end;
        if (end < m_length && m_text[end] == ',')
            ++end;
        m_pos = end;
        return true;
    }

private:
    const char *m_text;
    int m_length;
    int m_pos = 0;
};

// An integer parameter: sign and digits, saturating; 0 when there are none.
int integerToken(const char *token, int length)
{
    int pos = 0;
    const bool negative = length > 0 && token[0] == '-';
    if (length > 0 && (token[0] == '-' || token[0] == '+'))
        pos = 1;
    const int value = readDigits(token, length, &pos);
    return negative ? -value : value;
}

bool samePoint(const QPointF &a, const QPointF &b)
{
    return a.x() == b.x() && a.y() == b.y();
}

bool finitePoint(const QPointF &p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

// Up to max numbers of a parameter text; the count read.
int numbers(const char *params, int length, double *values, int max)
{
    Tokens tokens(params, length);
    const char *token;
    int n;
    int count = 0;
    while (count < max && tokens.next(&token, &n))
        values[count++] = finiteDecimal(token, n);
    return count;
}

int upper(int c)
{
    return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
}

} // namespace

KPltImport::KPltImport(KDocument *document)
    : m_document(document)
{
    m_history.fill(0);
    m_palette.fill(0);
    QHash<QRgb, int> &map = colorLayers();
    // In index order, so of two layers with one colour the higher one wins.
    for (int i = 0; i < defaultLayerColors.size(); ++i)
        map.insert(defaultLayerColors.at(i).rgb() & 0xffffff, i);
}

const QStringList &KPltImport::fileSuffixes()
{
    static const QStringList suffixes{QStringLiteral("plt"), QStringLiteral("hpgl"), QStringLiteral("hpg"),
                                      QStringLiteral("plo")};
    return suffixes;
}

int KPltImport::mnemonicCode(int first, int second)
{
    static const std::array<int, 26 * 26> codes = [] {
        std::array<int, 26 * 26> table;
        table.fill(0);
        for (const Mnemonic &m : mnemonics)
            table[size_t((m.name[0] - 'A') * 26 + (m.name[1] - 'A'))] = m.code;
        return table;
    }();
    first = upper(first);
    second = upper(second);
    if (first < 'A' || first > 'Z' || second < 'A' || second > 'Z')
        return 0;
    return codes[size_t((first - 'A') * 26 + (second - 'A'))];
}

int KPltImport::layerOfColor(QRgb rgb)
{
    return colorLayers().value(rgb & 0xffffff, 0);
}

QRgb KPltImport::defaultPenColor(int pen)
{
    static const QRgb first[9] = {
        qRgb(0, 0, 0),     qRgb(0, 0, 255),     qRgb(255, 0, 0),     qRgb(0, 255, 0),     qRgb(255, 0, 255),
        qRgb(255, 255, 0), qRgb(0, 255, 255),   qRgb(152, 152, 152), qRgb(192, 192, 192),
    };
    return pen >= 0 && pen < 9 ? first[pen] : qRgb(128, 128, 128);
}

bool KPltImport::importFile(const QString &path)
{
    m_historyCount = 0;
    m_penDown = false;
    resetModes();
    m_position = QPointF();
    m_unit = DefaultUnit;
    m_palette.fill(0);
    m_pcl = false;
    m_pjl = false;
    m_pending.clear();

    // Only regular files: a device or pipe could be read forever.
    if (!QFileInfo(path).isFile())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;

    for (int pen = 0; pen < int(m_palette.size()); ++pen)
        m_palette[size_t(pen)] = defaultPenColor(pen);
    m_pendingMnemonic[0] = 0;
    m_pending.reserve(MaxPendingPoints);

    ByteReader in(&file);
    m_in = &in;
    // A command cut off by the end of the file is carried out as a plotter
    // does: the ";" after the last command is optional.
    for (Read read = readCommand(); read != None; read = readCommand()) {
        carryOut(m_command.constData() + 2, m_command.size() - 2);
        m_historyCount = 0;
        if (read == Last)
            break;
    }
    emitPending();
    m_in = nullptr;
    return true;
}

// The next byte as the file's text mode gives it (a CR before an LF is not
// seen); -1 at the end of the file and at a byte 0xFF, which ends reading.
int KPltImport::next()
{
    int c = m_in->get();
    if (c == '\r' && m_in->peek() == '\n')
        c = m_in->get();
    return c == 0xff ? -1 : c;
}

void KPltImport::addHistory(int c)
{
    if (m_historyCount < HistorySize) {
        m_history[size_t((m_historyStart + m_historyCount++) % HistorySize)] = char(c);
    } else {
        m_history[size_t(m_historyStart)] = char(c);
        m_historyStart = (m_historyStart + 1) % HistorySize;
    }
}

void KPltImport::resetModes()
{
    m_penLowered = false;
    m_relative = false;
    m_chordDeviation = false;
    m_labelTerminator = 3;
}

// Reads up to the end of the next command into m_command.
KPltImport::Read KPltImport::readCommand()
{
    m_command.clear();
    if (m_pendingMnemonic[0]) {
        m_command.append(m_pendingMnemonic, 2);
        m_pendingMnemonic[0] = 0;
        return readParameters();
    }
    int held = -1;
    for (;;) {
        if (m_pjl && !skipPjl())
            return None;
        const int c = next();
        if (c < 0)
            return None;
        if (c == 27) {
            if (!readEscape())
                return None;
            continue;
        }
        if (c < 0x20 || c > 0x7e || m_pcl)
            continue;
        addHistory(c);
        if (held >= 0 && mnemonicCode(held, c)) {
            m_command.append(char(held));
            m_command.append(char(c));
            return readParameters();
        }
        if (c == ';' && m_penDown)
            implicitPenDown();
        held = c;
    }
}

// The parameter text of the command whose letters are in m_command, up to ";",
// an escape or the next mnemonic.
KPltImport::Read KPltImport::readParameters()
{
    m_code = mnemonicCode(m_command.at(0), m_command.at(1));
    if (m_code == LB)
        return readLabel();
    // Encoded data may hold any letter pair: PE ends only at ";" or an escape.
    const bool encoded = m_code == PE;
    // The quoted text of a comment or a plot name is text, ";" included.
    const bool quotable = m_code == CO || m_code == BP;
    bool quoted = false;
    int held = -1;
    for (;;) {
        const int c = next();
        if (c < 0) {
            if (held >= 0)
                m_command.append(char(held));
            return Last;
        }
        if (c == 27) {
            m_pcl = true;
            break;
        }
        if (c < 0x20 || c > 0x7e)
            continue;
        if (quotable && c == '"')
            quoted = !quoted;
        if (c == ';' && !quoted)
            break;
        addHistory(c);
        if (held < 0) {
            held = c;
            continue;
        }
        if (!encoded && !quoted && mnemonicCode(held, c)) {
            m_pendingMnemonic[0] = char(held);
            m_pendingMnemonic[1] = char(c);
            return Complete;
        }
        m_command.append(char(held));
        held = c;
    }
    if (held >= 0)
        m_command.append(char(held));
    return Complete;
}

// The text of a label runs to the label terminator: any letters in it, ";"
// included, are text and start no command.
KPltImport::Read KPltImport::readLabel()
{
    for (;;) {
        const int c = next();
        if (c < 0)
            return Last;
        if (c == m_labelTerminator)
            return Complete;
        if (c == 27) {
            m_pcl = true;
            return Complete;
        }
        if (c >= 0x20 && c <= 0x7e)
            m_command.append(char(c));
    }
}

// After an escape byte outside a command; false when reading ends.
bool KPltImport::readEscape()
{
    int c = next();
    if (c < 0)
        return false;
    if (c != '%')
        return true;
    c = next();
    if (c < 0)
        return false;
    if (c == '-') {
        for (const char *expected = "12345X"; *expected; ++expected) {
            c = next();
            if (c < 0)
                return false;
            if (c != *expected)
                return true;
        }
        m_pjl = true;
    } else if (c == '0' || c == '1') {
        c = next();
        if (c < 0)
            return false;
        if (c == 'A')
            m_pcl = true;
        else if (c == 'B')
            m_pcl = false;
    }
    return true;
}

// Passes over PJL lines up to "@PJL ENTER LANGUAGE=HPGL2"; false when reading
// ends first.
bool KPltImport::skipPjl()
{
    static const char tag[] = "@PJL";
    const int lineLength = int(sizeof enterHpgl2) - 1;
    int matched = 0;
    while (m_pjl) {
        int c = next();
        if (c < 0)
            return false;
        if (c != tag[matched]) {
            matched = c == '@' ? 1 : 0;
            continue;
        }
        if (++matched < 4)
            continue;
        matched = 0;
        int length = 0;
        bool equal = true;
        while ((c = next()) != '\n') {
            if (c < 0)
                return false;
            equal = equal && length < lineLength && c == enterHpgl2[length];
            ++length;
        }
        if (equal && length == lineLength)
            m_pjl = false;
    }
    return true;
}

// A ";" outside a command while the pen is down: the bare pairs read since the
// last command are drawn as a PD.
void KPltImport::implicitPenDown()
{
    QByteArray params;
    bool valid = true;
    for (int i = 0; i < m_historyCount; ++i) {
        const char c = m_history[size_t((m_historyStart + i) % HistorySize)];
        if (c == ';')
            break;
        if (!((c >= '0' && c <= '9') || c == '+' || c == ',' || c == '-' || c == ' ')) {
            valid = false;
            break;
        }
        params.append(c);
    }
    m_historyCount = 0;
    if (valid)
        penDown(params.constData(), params.size());
}

void KPltImport::penDown(const char *params, int length)
{
    plot(params, length, Down);
}

void KPltImport::carryOut(const char *params, int length)
{
    switch (m_code) {
    case PD:
        plot(params, length, Down);
        break;
    case PU:
        plot(params, length, Up);
        break;
    case PA:
    case PR:
        m_relative = m_code == PR;
        plot(params, length, Current);
        break;
    case AA:
    case AR:
        arc(params, length, m_code == AR);
        break;
    case CI:
        circle(params, length);
        break;
    case IN:
        // Pen up: the stroke ends.
        emitPending();
        resetModes();
        break;
    case DF:
        m_relative = false;
        m_chordDeviation = false;
        m_labelTerminator = 3;
        break;
    case CT: {
        double mode = 0;
        numbers(params, length, &mode, 1);
        m_chordDeviation = mode == 1;
        break;
    }
    case DT:
        // The terminator is the character right after the letters; none
        // restores the default, ETX.
        m_labelTerminator = length > 0 && params[0] != ',' ? params[0] : char(3);
        break;
    case PE:
        encodedPolyline(params, length);
        break;
    case SP:
        selectPen(params, length);
        break;
    case PC:
        penColor(params, length);
        break;
    default:
        break;
    }
}

// The pairs of PU, PD, PA and PR: absolute or, after PR, offsets from the
// pen. A trailing x without its y still moves the pen's x.
void KPltImport::plot(const char *params, int length, Pen pen)
{
    if (pen != Current)
        m_penLowered = pen == Down;
    const QPointF strokeStart = m_position;
    Tokens tokens(params, length);
    const char *token;
    int n;
    bool haveX = false;
    // An offset that would leave the range of doubles keeps the coordinate.
    const auto coordinate = [this](double current, double value) {
        const double v = m_relative ? current + value : value;
        return std::isfinite(v) ? v : current;
    };
    while (tokens.next(&token, &n)) {
        const double value = finiteDecimal(token, n) * m_unit;
        if (!haveX) {
            m_position.setX(coordinate(m_position.x(), value));
            haveX = true;
            continue;
        }
        m_position.setY(coordinate(m_position.y(), value));
        haveX = false;
        moveTo(m_position, strokeStart);
    }
    if (pen == Down)
        m_penDown = true;
    else if (pen == Up)
        emitPending();
}

// The chord angle in degrees of an arc of the radius (millimetres), from the
// chord parameter when there is one: an angle, or after CT1 the greatest
// distance of a chord from the arc in plotter units.
double KPltImport::chordAngle(const double *value, double radius) const
{
    double angle = DefaultChordAngle;
    if (value) {
        angle = std::fabs(*value);
        if (m_chordDeviation) {
            const double deviation = std::fabs(*value) * m_unit;
            angle = deviation >= radius ? 180 : 2 * std::acos(1 - deviation / radius) * 180 / M_PI;
        }
    }
    return std::min(180.0, std::max(0.5, angle));
}

// A pen move with the pen as it is: a chord of the stroke, or the stroke ends.
void KPltImport::moveTo(const QPointF &point, const QPointF &strokeStart)
{
    m_position = point;
    if (m_penLowered)
        addPoint(point, strokeStart);
    else
        emitPending();
}

// AA x,y,sweep[,chord] about an absolute centre, AR about one relative to the
// pen: from the pen, counter-clockwise for a positive sweep in degrees, in
// equal chords no wider than the chord angle.
void KPltImport::arc(const char *params, int length, bool relative)
{
    double v[4];
    const int count = numbers(params, length, v, 4);
    if (count < 3)
        return;
    QPointF centre(v[0] * m_unit, v[1] * m_unit);
    if (relative)
        centre += m_position;
    const double sweep = std::min(360.0, std::max(-360.0, v[2]));
    const double radius = std::hypot(m_position.x() - centre.x(), m_position.y() - centre.y());
    if (sweep == 0 || !(radius > 0) || !std::isfinite(radius) || !finitePoint(centre))
        return;
    const double chord = chordAngle(count > 3 ? &v[3] : nullptr, radius);
    const int chords = std::max(1, int(std::ceil(std::fabs(sweep) / chord - 1e-9)));
    const double start = std::atan2(m_position.y() - centre.y(), m_position.x() - centre.x());
    const QPointF strokeStart = m_position;
    for (int i = 1; i <= chords; ++i) {
        const double a = start + sweep * M_PI / 180 * i / chords;
        moveTo(centre + radius * QPointF(std::cos(a), std::sin(a)), strokeStart);
    }
}

// CI radius[,chord]: a closed stroke about the pen, whatever the pen's state,
// from 0 degrees (180 for a negative radius) counter-clockwise; the pen ends
// at the centre.
void KPltImport::circle(const char *params, int length)
{
    double v[2];
    const int count = numbers(params, length, v, 2);
    if (count < 1)
        return;
    const double radius = std::fabs(v[0] * m_unit);
    if (!(radius > 0) || !std::isfinite(radius))
        return;
    emitPending();
    const QPointF centre = m_position;
    const double chord = chordAngle(count > 1 ? &v[1] : nullptr, radius);
    const int chords = std::max(1, int(std::ceil(360 / chord - 1e-9)));
    const double start = v[0] < 0 ? M_PI : 0;
    const QPointF first = centre + radius * QPointF(std::cos(start), std::sin(start));
    if (!finitePoint(first))
        return;
    addPoint(first, first);
    for (int i = 1; i < chords; ++i) {
        const double a = start + 2 * M_PI * i / chords;
        addPoint(centre + radius * QPointF(std::cos(a), std::sin(a)), first);
    }
    addPoint(first, first);
    emitPending();
}

void KPltImport::selectPen(const char *params, int length)
{
    if (!m_pending.empty())
        emitPending();
    Tokens tokens(params, length);
    const char *token;
    int n;
    if (!tokens.next(&token, &n))
        return;
    const int pen = integerToken(token, n);
    if (pen >= 1 && pen <= 256)
        m_pen = pen - 1;
}

void KPltImport::penColor(const char *params, int length)
{
    int values[5];
    int count = 0;
    Tokens tokens(params, length);
    const char *token;
    int n;
    while (count < 5 && tokens.next(&token, &n))
        values[count++] = integerToken(token, n);
    if (count == 0 || values[0] < 0 || values[0] > 255)
        return;
    const int pen = values[0];
    if (count == 1) {
        if (pen <= 7)
            m_palette[size_t(pen)] = defaultPenColor(pen);
    } else if (count == 4) {
        for (int i = 1; i < 4; ++i)
            if (values[i] < 0 || values[i] > 255)
                return;
        m_palette[size_t(pen)] = qRgb(values[1], values[2], values[3]);
    }
}

// PE in its 7-bit form: base-32 numbers whose last digit is marked, zig-zag
// signed, in pairs relative to the pen unless "=" makes one absolute; "<"
// lifts the pen for one pair, ":" selects a pen.
void KPltImport::encodedPolyline(const char *params, int length)
{
    // The stroke a PD left open ends here, as a pen change inside PE ends it.
    if (!m_pending.empty())
        emitPending();
    if (length == 0)
        return;
    if (params[0] != '7') {
        qDebug() << "PE: 8-bit encoded data is not read; the command is passed over";
        return;
    }
    bool penSelect = false, move = false, absolute = false, haveX = false;
    qint64 x = 0;
    int i = 1;
    while (i < length) {
        const char c = params[i];
        if (c < '?') {
            if (c == ':')
                penSelect = true;
            else if (c == '<')
                move = true;
            else if (c == '=')
                absolute = true;
            ++i;
            continue;
        }
        // A run of digits "?".."^" ended by one of "_".."~"; five digits count.
        qint64 raw = 0, weight = 1;
        int digits = 0;
        bool ended = false;
        while (i < length && params[i] >= '?') {
            const int d = params[i] >= '_' ? params[i] - '_' : params[i] - '?';
            ended = params[i] >= '_';
            ++i;
            if (digits < 5) {
                raw += d * weight;
                weight *= 32;
            }
            ++digits;
            if (ended)
                break;
        }
        if (!ended)
            continue; // an unfinished number is no number
        if (penSelect) {
            penSelect = false;
            if (!m_pending.empty())
                emitPending();
            const qint64 pen = raw / 2;
            if (pen >= 1 && pen <= 256)
                m_pen = int(pen) - 1;
            continue;
        }
        const qint64 value = raw % 2 == 0 ? raw / 2 : -(raw - 1) / 2;
        if (!haveX) {
            x = value;
            haveX = true;
            continue;
        }
        haveX = false;
        const QPointF delta(double(x) * m_unit, double(value) * m_unit);
        const QPointF strokeStart = m_position;
        m_position = absolute ? delta : m_position + delta;
        if (move)
            emitPending();
        else
            addPoint(m_position, strokeStart);
        move = absolute = false;
    }
}

void KPltImport::addPoint(const QPointF &point, const QPointF &strokeStart)
{
    if (m_pending.empty() && !samePoint(point, strokeStart))
        m_pending.push_back(strokeStart);
    if (int(m_pending.size()) >= MaxPendingPoints) {
        const QPointF last = m_pending.back();
        emitPending();
        m_pending.push_back(last);
    }
    m_pending.push_back(point);
}

void KPltImport::emitPending()
{
    const size_t n = m_pending.size();
    if (n == 1) {
        addEntity(KEntityHandle(new KEntityPoint(m_pending[0].x(), m_pending[0].y())));
    } else if (n == 2) {
        addEntity(KEntityHandle(new KEntityLine(m_pending[0].x(), m_pending[0].y(), m_pending[1].x(), m_pending[1].y())));
    } else if (n > 2) {
        QList<KPolylineVertex> vertices;
        vertices.reserve(int(n));
        for (const QPointF &p : m_pending)
            vertices.append(KPolylineVertex{p.x(), p.y(), 0});
        addEntity(KEntityHandle(new KEntityPolyline(vertices)));
    }
    m_pending.clear();
    m_penDown = false;
}

void KPltImport::addEntity(const KEntityHandle &entity)
{
    entity->setLayer(layerOfColor(m_palette[size_t(m_pen)]));
    addImportedEntity(m_document, entity);
}
