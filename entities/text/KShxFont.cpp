/*
 * Turns SHX font data into a table of glyph byte programs and runs such a program to produce a
 * path as text tokens like "moveto:x,y|" and "lineto:x,y|". Loading clears the old font, picks a
 * reader by the signature at the start of the data, and the readers hand their glyphs to
 * putLink(). Callers map a character to a code with glyphCode() and pass the code to
 * strokeProgram(), which interprets the bytes and follows subshape references recursively. The
 * codec name is shared between fonts behind a mutex; the glyph table has no lock, so a load must
 * not overlap with drawing.
 */
#include "entities/text/KShxFont.h"

#include "entities/text/KShxFontResolver.h"
#include "entities/text/ShxGlyphPath.h"

#include <QDebug>
#include <QFile>
#include <QMutex>
#include <QTextCodec>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

namespace {

// Codes 1 to 255 index the glyph table directly; glyphs with other codes are stored from this
// index on.
const int kSlots = 256;
// The binary readers fetch header fields at offsets up to 30 without a check of their own, so
// shorter data has to be refused before they run.
const int kMinFileSize = 40;

// Guards s_codecName, which one thread may set while another encodes a character.
QMutex s_codecMutex;
QByteArray s_codecName = QByteArrayLiteral("GBK");

// Little-endian: bytes 05 01 give 261. The range is not checked here, so the caller must know that
// both bytes exist. A count above 32767 comes out negative, and fits() then refuses it.
qint16 readI16(const QByteArray &d, qint64 pos)
{
    const auto *p = reinterpret_cast<const uchar *>(d.constData()) + pos;
    return qint16(quint16(p[0] | (p[1] << 8)));
}

quint16 readU16(const QByteArray &d, qint64 pos)
{
    return quint16(readI16(d, pos));
}

// The bytes are widened to unsigned first, because a top byte of 128 or more shifted by 24 does
// not fit a signed int. An offset that turns out negative is refused by fits().
qint32 readI32(const QByteArray &d, qint64 pos)
{
    const auto *p = reinterpret_cast<const uchar *>(d.constData()) + pos;
    return qint32(quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24));
}

// A stretch [pos, pos + count) lies inside the data.
bool fits(const QByteArray &d, qint64 pos, qint64 count)
{
    // The 64-bit sum cannot overflow for the 16 and 32 bit values read from a file. An empty
    // stretch exactly at the end still fits.
    return pos >= 0 && count >= 0 && pos + count <= d.size();
}

// Stops at the first zero byte, after maxLen bytes or at the end of the data, whichever comes
// first; the zero is not part of the result.
QByteArray cString(const QByteArray &d, qint64 pos, qint64 maxLen)
{
    QByteArray out;
    for (qint64 i = 0; i < maxLen && pos + i < d.size(); ++i) {
        const char c = d.at(int(pos + i));
        if (c == 0)
            break;
        out.append(c);
    }
    return out;
}

} // namespace

KShxFont::KShxFont() = default;
KShxFont::~KShxFont() = default;

// Affects later glyphCode() calls for all fonts. The name is not checked here; localCodec() falls
// back to the locale's codec when it is unknown.
void KShxFont::setLocalCodecName(const QByteArray &name)
{
    QMutexLocker lock(&s_codecMutex);
    s_codecName = name;
}

QTextCodec *KShxFont::localCodec()
{
    QByteArray name;
    {
        // The lock covers just the copy of the name, so the codec lookup runs without holding it.
        QMutexLocker lock(&s_codecMutex);
        name = s_codecName;
    }
    QTextCodec *codec = QTextCodec::codecForName(name);
    return codec ? codec : QTextCodec::codecForLocale();
}

// Returns the code under which the glyph is looked up, or 0 when there is none. Only the first
// character of the string counts.
quint16 KShxFont::glyphCode(const QString &character)
{
    if (character.isEmpty())
        return 0;
    // A character outside the basic plane takes two UTF-16 units, which must reach the codec
    // together.
    const int len = (character.at(0).isHighSurrogate() && character.size() > 1) ? 2 : 1;
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    const QByteArray bytes = localCodec()->fromUnicode(character.constData(), len, &state);
    // A character without a local encoding has no glyph (the codec would give '?').
    if (state.invalidChars > 0 || bytes.isEmpty())
        return 0;
    const quint16 b0 = quint8(bytes.at(0));
    const quint16 b1 = bytes.size() > 1 ? quint8(bytes.at(1)) : 0;
    // The first encoded byte ends up in the low half: a one-byte character keeps its value, and
    // the GBK bytes B0 A1 give 0xA1B0. Bytes after the second are ignored.
    return quint16(b1 << 8 | b0);
}

bool KShxFont::loadByName(const QString &fontName)
{
    const QString path = KShxFontResolver::resolve(fontName);
    // A name that resolves to nothing also empties the font, so glyphs of the previous font cannot
    // be drawn by mistake.
    if (path.isEmpty()) {
        clear();
        return false;
    }
    return load(QFile::encodeName(path));
}

void KShxFont::clear()
{
    m_glyphs.clear();
    m_name.clear();
    m_hasName = false;
    m_escapeRanges.clear();
    m_escapeCount = 0;
    m_above = m_below = m_modes = m_width = m_encoding = m_kind = 0;
    m_loaded = false;
}

// Creates the empty slots that putLink() indexes without a size check, so this must run before any
// reader.
void KShxFont::resetTable()
{
    m_glyphs.clear();
    m_glyphs.resize(kSlots);
}

// Takes ownership of the glyph. For a repeated code from 1 to 255 the later glyph replaces the
// earlier one; for other codes both stay, and glyph() finds the earlier one.
void KShxFont::putLink(std::unique_ptr<fontchrlink> link, bool)
{
    const quint16 code = link->code;
    if (code >= 1 && code <= 255)
        m_glyphs[code] = std::move(link);
    else
        m_glyphs.push_back(std::move(link));
}

int KShxFont::glyphCount() const
{
    int n = 0;
    // Unused slots hold null and must not be counted.
    for (const auto &g : m_glyphs)
        n += g ? 1 : 0;
    return n;
}

// Returns null for an unknown code and on an empty font. The pointer belongs to the font and ends
// with the next load or clear().
const fontchrlink *KShxFont::glyph(quint16 code) const
{
    if (code >= 1 && code <= 255)
        return int(m_glyphs.size()) > code ? m_glyphs[code].get() : nullptr;
    // Codes outside 1 to 255 are searched one by one in loading order, so the cost grows with the
    // size of a big font.
    for (size_t i = kSlots; i < m_glyphs.size(); ++i) {
        if (m_glyphs[i] && m_glyphs[i]->code == code)
            return m_glyphs[i].get();
    }
    return nullptr;
}

bool KShxFont::load(const QByteArray &path)
{
    // Cleared before the file is opened, so a failed load leaves an empty font and not the
    // previous one.
    clear();
    QFile file(QFile::decodeName(path));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    if (file.size() < kMinFileSize)
        return false;
    const QByteArray data = file.readAll();
    file.close();
    return loadData(data);
}

// Returns true once the data is long enough and a reader has run, even if that reader stopped
// early or found no glyph; glyphCount() tells how many there are.
bool KShxFont::loadData(const QByteArray &data)
{
    clear();
    if (data.size() < kMinFileSize)
        return false;

    static const char unifontSig[] = "AutoCAD-86 unifont 1.0\r\n\x1a";
    static const char bigfontSig[] = "AutoCAD-86 bigfont 1.0\r\n\x1a";
    resetTable();
    // The comparison stops before the last digit of the version, which then selects between the
    // two shape kinds.
    if (std::memcmp(data.constData(), "AutoCAD-86 shapes 1.", 20) == 0) {
        qDebug() << "shape文件";
        m_kind = data.at(20) == '1' ? Shapes11 : Shapes10;
        readShapes(data);
    } else if (std::memcmp(data.constData(), unifontSig, 25) == 0) {
        readUnifont(data);
        m_kind = Unifont;
    } else if (std::memcmp(data.constData(), bigfontSig, 25) == 0) {
        readBigFont(data);
        m_kind = BigFont;
    } else {
        // Data without a known signature is read as shape source text.
        readShapeSource(data);
    }
    m_loaded = true;
    return true;
}

// Layout: the number of entries at offset 28, an index of 4 bytes per entry (number and length)
// from offset 30, then the definitions back to back in index order. With 3 entries the definitions
// start at 42.
void KShxFont::readShapes(const QByteArray &data)
{
    const qint16 n = readI16(data, 28);
    if (n <= 0)
        return;
    struct Entry { qint16 number; qint16 count; };
    std::vector<Entry> index;
    index.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        const qint64 pos = 30 + 4 * qint64(i);
        if (!fits(data, pos, 4))
            break;
        index.push_back({readI16(data, pos), readI16(data, pos + 2)});
    }
    const qint64 defStart = 30 + 4 * qint64(n);

    // An entry numbered 0 in first place holds the font information and not a shape. Its values
    // are taken from the end: with 9 bytes the name fills bytes 0 to 3, a zero follows, and above,
    // below and modes are bytes 5, 6 and 7.
    if (!index.empty() && index.front().number == 0) {
        const qint64 c = index.front().count;
        if (c >= 4 && fits(data, defStart, c)) {
            m_name = cString(data, defStart, qMax<qint64>(0, c - 5));
            m_above = quint8(data.at(int(defStart + c - 4)));
            m_below = quint8(data.at(int(defStart + c - 3)));
            m_modes = quint8(data.at(int(defStart + c - 2)));
        }
        m_hasName = true;
    } else {
        m_name = QByteArrayLiteral("Shape Definition");
        m_hasName = true;
        m_above = 1;
    }

    qint64 pos = defStart;
    for (const Entry &e : index) {
        if (!fits(data, pos, e.count))
            return; // a definition that would run past the end ends the reading
        // The bytes of entry 0 still have to be stepped over, since a definition's position is the
        // sum of the lengths before it.
        if (e.number == 0) {
            pos += e.count;
            continue;
        }
        qint64 used = 0;
        QByteArray name;
        // A definition starts with a zero-terminated name, and the rest is the program. Of 8 bytes
        // starting with "BOX" and a zero, 4 remain. Without a zero the name takes everything and
        // no glyph is stored.
        while (used < e.count) {
            const char c = data.at(int(pos + used));
            ++used;
            if (c == 0)
                break;
            name.append(c);
        }
        const qint64 rest = e.count - used;
        if (rest > 0) {
            auto link = std::make_unique<fontchrlink>();
            link->code = quint16(e.number);
            link->count = qint16(rest);
            link->bytes = data.mid(int(pos + used), int(rest));
            link->name = name;
            putLink(std::move(link), true);
        }
        pos += e.count;
    }
}

// The information block has its length d at offset 29 and starts at 31. With d = 12 the name lies
// in bytes 31 to 36, above, below, modes and encoding are bytes 37 to 40, and the glyph records
// start at 43.
void KShxFont::readUnifont(const QByteArray &data)
{
    const qint16 d = readI16(data, 29);
    if (d < 6 || !fits(data, 25, qint64(d) + 6))
        return;
    m_name = cString(data, 31, d - 6);
    m_hasName = true;
    m_above = quint8(data.at(25 + d));
    m_below = quint8(data.at(26 + d));
    m_modes = quint8(data.at(27 + d));
    m_encoding = quint8(data.at(28 + d));

    qint64 pos = 31 + qint64(d);
    // A record is a 2-byte code, a 2-byte length and that many bytes. The bound guarantees the 4
    // header bytes; a negative or too large length ends the reading and keeps the glyphs found so
    // far.
    while (pos < qint64(data.size()) - 4) {
        const qint16 code = readI16(data, pos);
        const qint16 c = readI16(data, pos + 2);
        pos += 4;
        if (!fits(data, pos, c))
            return;
        // n is the length of the name with its zero: 'A', 0 and four more bytes give n = 2 and a
        // program of 4 bytes. A record that begins with the zero has n = 1 and stays unnamed.
        qint64 n = 0;
        const qint64 zero = data.indexOf('\0', int(pos));
        if (zero >= 0 && zero < pos + c)
            n = zero - pos + 1;
        // When the zero is the last byte, nothing would be left after a name, so the whole record
        // counts as program.
        if (n >= c)
            n = 0;
        auto link = std::make_unique<fontchrlink>();
        link->code = quint16(code);
        if (n > 1)
            link->name = data.mid(int(pos), int(n - 1));
        link->count = qint16(c - n);
        link->bytes = data.mid(int(pos + n), int(c - n));
        putLink(std::move(link), true);
        pos += c;
    }
}

// Layout: the number of index entries at offset 27, the number of ranges at 29, the ranges from 31
// with 4 bytes each, then index entries of 8 bytes: code, length and a 4-byte offset from the
// start of the data.
void KShxFont::readBigFont(const QByteArray &data)
{
    const qint16 n = readI16(data, 27);
    const qint8 r = qint8(data.at(29));
    if (n <= 0 || r < 0)
        return;
    if (!fits(data, 31, 4 * qint64(r)))
        return;
    m_escapeCount = r;
    for (int i = 0; i < r; ++i) {
        // A range is two 2-byte values, of which the first byte of each is kept, so m_escapeRanges
        // holds two bytes per range.
        m_escapeRanges.append(data.at(31 + 4 * i));
        m_escapeRanges.append(data.at(33 + 4 * i));
    }
    const qint64 indexStart = 31 + 4 * qint64(r);
    for (int i = 0; i < n; ++i) {
        const qint64 entry = indexStart + 8 * qint64(i);
        if (!fits(data, entry, 8))
            return;
        const quint8 b0 = quint8(data.at(int(entry)));
        const quint8 b1 = quint8(data.at(int(entry + 1)));
        const qint64 c = readU16(data, entry + 2);
        const qint64 offset = readI32(data, entry + 4);
        // One entry that points outside the data ends the reading; the glyphs before it stay.
        if (!fits(data, offset, c))
            return;
        if (i == 0) {
            // The font information: name, zero, above, below, modes [, width].
            const QByteArray info = data.mid(int(offset), int(c));
            const int zero = info.indexOf('\0');
            m_name = zero >= 0 ? info.left(zero) : info;
            m_hasName = true;
            if (zero >= 0) {
                const int after = info.size() - zero - 1;
                if (after >= 1) m_above = quint8(info.at(zero + 1));
                if (after >= 2) m_below = quint8(info.at(zero + 2));
                if (after >= 3) m_modes = quint8(info.at(zero + 3));
                // The width is taken only if another byte follows it, so a block with exactly four
                // bytes after the zero leaves m_width at 0.
                if (after > 4) m_width = quint8(info.at(zero + 4));
            }
        }
        // The first byte becomes the high one to match glyphCode(): A1 B0 in the file gives
        // 0xA1B0, the same as B0 A1 from the codec.
        const quint16 key = quint16(b0 << 8 | b1);
        if (key == 0)
            continue;
        // Zero bytes in front of the program are dropped; an entry made of zeros alone gives no
        // glyph.
        qint64 start = offset;
        while (start < offset + c && data.at(int(start)) == 0)
            ++start;
        const qint64 count = offset + c - start;
        if (count <= 0)
            continue;
        auto link = std::make_unique<fontchrlink>();
        link->code = key;
        // The length in the file can reach 65535, but count is a signed 16-bit field, so longer
        // programs are cut to 32767 bytes.
        link->count = qint16(qMin<qint64>(count, 32767));
        link->bytes = data.mid(int(start), int(link->count));
        putLink(std::move(link), true);
    }
}

// ---------------------------------------------------------------------------
// Shape source text

struct KShxFont::Reader
{
    // Number token of shape source: hexadecimal after a leading 0, with a minus
    // setting bit 7 (up to two digits) or bit 15; decimal otherwise.
    static quint16 number(const QByteArray &line, int &i)
    {
        const int n = line.size();
        while (i < n && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        bool minus = false;
        if (i < n && (line[i] == '+' || line[i] == '-')) {
            minus = line[i] == '-';
            ++i;
        }
        quint32 value = 0;
        if (i < n && line[i] == '0') {
            ++i;
            int digits = 0;
            // "-0A" has one digit after the leading 0 and gives 0x0A with bit 7 set, 0x8A; with
            // three or four digits the minus sets bit 15.
            while (i < n && digits < 4 && std::isxdigit(uchar(line[i]))) {
                const char c = line[i];
                const int v = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
                value = value * 16 + quint32(v);
                ++digits;
                ++i;
            }
            if (minus)
                value |= digits < 3 ? 0x80u : 0x8000u;
        } else {
            while (i < n && std::isdigit(uchar(line[i]))) {
                // Masking after each digit makes a long number wrap at 65536 instead of
                // overflowing.
                value = (value * 10 + quint32(line[i] - '0')) & 0xFFFFu;
                ++i;
            }
            if (minus)
                value = quint32(-qint32(value));
        }
        // The rest of the token, its comma and the blanks after it are consumed, so i stands at
        // the next token or at the end of the line. An empty token counts as 0 and still moves i
        // on.
        while (i < n && line[i] != ',')
            ++i;
        if (i < n)
            ++i;
        while (i < n && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        return quint16(value & 0xFFFFu);
    }
};

// Works line by line: a header with the font name, a line of font values, then for each shape a
// '*' line with code, byte count and name, followed by lines of program bytes. "*65,5,A" announces
// code 65 with 5 bytes and the name A.
void KShxFont::readShapeSource(const QByteArray &data)
{
    int pos = 0;
    const int size = data.size();
    bool headerFound = false;
    bool infoPending = false;
    fontchrlink *current = nullptr;
    int filled = 0;
    bool skipping = false; // the data lines of shape 0
    bool ended = false;

    while (pos < size && !ended) {
        QByteArray raw;
        while (pos < size) {
            const char c = data.at(pos);
            // A byte FF ends the text; what was collected of the current line is still processed.
            if (c == char(0xFF)) {
                ended = true;
                break;
            }
            ++pos;
            if (c == '\n' || c == 0)
                break;
            if (c == '\r')
                continue;
            if (raw.size() < 511)
                raw.append(c);
        }
        const int semi = raw.indexOf(';');
        if (semi >= 0)
            raw.truncate(semi);
        // Parentheses only group numbers for the reader and carry no value.
        raw.replace("(", "");
        raw.replace(")", "");
        int lead = 0;
        while (lead < raw.size() && std::isspace(uchar(raw[lead])))
            ++lead;
        const QByteArray line = raw.mid(lead);
        if (line.isEmpty())
            continue;

        // Everything before the first line with two commas is ignored; the text after the second
        // comma is the font name.
        if (!headerFound) {
            if (line.count(',') >= 2) {
                const int first = line.indexOf(',');
                const int second = line.indexOf(',', first + 1);
                m_name = line.mid(second + 1);
                m_hasName = true;
                headerFound = true;
                infoPending = true;
            }
            continue;
        }
        if (infoPending) {
            infoPending = false;
            // Missing values at the end of the line keep the 0 set by clear(). The last value sets
            // m_kind, which decides how the interpreter reads subshape operands.
            quint8 *fields[5] = {&m_above, &m_below, &m_modes, &m_encoding, &m_kind};
            int i = 0;
            for (int k = 0; k < 5 && i < line.size(); ++k)
                *fields[k] = quint8(Reader::number(line, i));
            continue;
        }

        if (line.at(0) == '*') {
            int i = 1;
            while (i < line.size() && std::isspace(uchar(line[i])))
                ++i;
            quint16 code = 0;
            if (i < line.size() && std::isdigit(uchar(line[i]))) {
                code = Reader::number(line, i);
            } else {
                // A few characters may be given by name instead of by number. An unknown name
                // leaves the code at 0, so its data lines are skipped.
                const QByteArray rest = line.mid(i).toUpper();
                if (rest.startsWith("DEGREE_SIGN"))
                    code = 176;
                else if (rest.startsWith("PLUS_OR_MINUS_SIGN"))
                    code = 177;
                else if (rest.startsWith("DIAMETER_SYMBOL"))
                    code = 8709;
                while (i < line.size() && line[i] != ',')
                    ++i;
                if (i < line.size())
                    ++i;
            }
            current = nullptr;
            if (code == 0) {
                skipping = true;
                continue;
            }
            skipping = false;
            if (i >= line.size())
                return;
            const qint16 count = qint16(Reader::number(line, i));
            // A missing or non-positive count ends the reading, with the earlier shapes kept.
            if (count < 1)
                return;
            auto link = std::make_unique<fontchrlink>();
            link->code = code;
            link->count = count;
            // Filled with zeros in advance, so a shape with too few data bytes ends in zeros,
            // which the interpreter passes over.
            link->bytes = QByteArray(count, '\0');
            link->name = line.mid(i);
            // The table owns the glyph from putLink() on. This pointer stays valid while the table
            // grows, because only the owning pointers move and not the glyph itself.
            current = link.get();
            filled = 0;
            putLink(std::move(link), true);
            continue;
        }
        if (skipping || !current)
            continue;
        int i = 0;
        // The bytes may spread over several lines; whatever exceeds the announced count is
        // dropped.
        while (i < line.size() && filled < current->count) {
            const int before = i;
            current->bytes[filled++] = char(Reader::number(line, i) & 0xFF);
            if (i == before)
                break;
        }
    }
}

// ---------------------------------------------------------------------------
// Stroke programs

namespace {

const float kPi = 3.1415926f;
const int kStackSize = 102;
const int kMaxDepth = 16;
const qint64 kMaxSteps = 200000; // work budget of one top-level program

// Checks before converting, since casting a float outside the int range is undefined. 2.7 gives 2
// and -2.7 gives -2.
int truncCoord(float v)
{
    if (!std::isfinite(v))
        return 0;
    if (v > 1e9f)
        return 1000000000;
    if (v < -1e9f)
        return -1000000000;
    return int(v); // toward zero
}

// Turns an angle in octants, eighths of a full turn, into radians: 2 is a quarter turn.
float theta(float k) { return k * kPi * 0.25f; }

QString num(float v) { return QString::number(double(v), 'f', 6); }

} // namespace

// The output, the step count and the list of active codes are references shared by the nested runs
// of one program, so the limits hold for the whole and not for each subshape.
struct KShxFont::Interpreter
{
    const KShxFont &font;
    QString &out;
    qint64 &steps;
    std::vector<quint16> &active; // codes being interpreted (cycle check)

    void run(quint16 code, float ox, float oy, float sx, float sy) const;
};

// Position, pen, stack and scale are local to a run, so a subshape starts at 0,0 with the pen up
// and cannot change those of its caller. The offset ox, oy is added only when a point is written.
void KShxFont::Interpreter::run(quint16 code, float ox, float oy, float sx, float sy) const
{
    const fontchrlink *g = font.glyph(code);
    if (!g) {
        qDebug() << "canot find font code\n:" << code;
        return;
    }
    const QByteArray &b = g->bytes;
    const int n = b.size();
    int i = 0;
    // Execution starts at the first pen command; bytes before it are ignored, and a glyph without
    // one draws nothing.
    while (i < n && b.at(i) != 1 && b.at(i) != 2)
        ++i;
    if (i >= n)
        return;

    bool pen = false;
    int x = 0, y = 0;
    int stack[kStackSize][2];
    int sp = 0;
    int prev = -1;

    auto byteAt = [&](int k) { return quint8(b.at(k)); };
    auto sbyteAt = [&](int k) { return qint8(b.at(k)); };
    auto point = [&](const char *tok, float px, float py) {
        out += QLatin1String(tok);
        out += num(px);
        out += QLatin1Char(',');
        out += num(py);
        out += QLatin1Char('|');
    };
    // The position is kept in whole units and truncated at each step: from 0 a move by 5 at scale
    // 0.5 lands on 2, and the next move starts from there. A move by 0,0 writes the current point
    // again if the pen is down.
    auto move = [&](float dx, float dy) {
        x = truncCoord(float(x) + sx * dx);
        y = truncCoord(float(y) + sy * dy);
        if (pen)
            point("lineto:", float(x) + ox, float(y) + oy);
    };

    // An octant or fractional arc reaches the path as the chord from its start
    // (angle a, in octants) to the end octant e; scale factors do not apply.
    auto arcTo = [&](float a, int e, float r, bool cw) {
        float dx = r * (std::cos(theta(float(e))) - std::cos(theta(a)));
        float dy = r * (std::sin(theta(float(e))) - std::sin(theta(a)));
        // A clockwise arc comes in as the counterclockwise one between the same ends, so its chord
        // is turned around here.
        if (cw) {
            dx = -dx;
            dy = -dy;
        }
        out += QLatin1String("anglearc|");
        x = truncCoord(float(x) + dx);
        y = truncCoord(float(y) + dy);
        move(0, 0);
    };

    while (i < n) {
        // Stops runaway programs by work done and by output length, about four million characters;
        // what was written so far is kept.
        if (++steps > kMaxSteps || out.size() > (1 << 22))
            return;
        const int cmd = byteAt(i++);
        const bool skip = prev == 14;
        // Zero bytes do not count as a command, so the effect of code 14 lasts over them until the
        // next real one.
        if (cmd != 0)
            prev = cmd;
        // Commands skipped after code 14 pass over their operand bytes.
        static const int operandBytes[13] = {0, 0, 0, 0, 0, 0, 0, 1, 2, 0, 2, 5, 3};
        // After 14, the bytes 8 5 0 are passed over as a whole. Without the table the operands 5
        // and 0 would be run as commands.
        if (skip && cmd < 13 && operandBytes[cmd] > 0) {
            i = qMin(n, i + operandBytes[cmd]);
            move(0, 0);
            continue;
        }
        switch (cmd) {
        case 0:
            break;
        case 1:
            if (!skip) {
                pen = true;
                out += QLatin1String("pendown|");
            }
            point("moveto:", float(x) + ox, float(y) + oy);
            break;
        case 2:
            if (!skip) {
                pen = false;
                out += QLatin1String("penup|");
            }
            move(0, 0);
            break;
        case 3:
        case 4:
            if (!skip && i < n) {
                const int v = byteAt(i++);
                // 3 divides the scale and 4 multiplies it, so 3 2 followed later by 4 2 restores
                // it. A factor of 0 is ignored, as it would divide by zero or flatten the rest.
                if (v != 0) {
                    if (cmd == 3) { sx /= float(v); sy /= float(v); }
                    else { sx *= float(v); sy *= float(v); }
                }
            }
            move(0, 0);
            break;
        case 5:
            // A push on a full stack and a pop from an empty one are ignored, so an unbalanced
            // program cannot reach outside the array.
            if (!skip && sp < kStackSize) {
                stack[sp][0] = x;
                stack[sp][1] = y;
                ++sp;
            }
            move(0, 0);
            break;
        case 6:
            if (!skip && sp > 0) {
                --sp;
                x = stack[sp][0];
                y = stack[sp][1];
            }
            move(0, 0);
            break;
        case 7: {
            quint16 sub = 0;
            float bx = 0, by = 0;
            // Unifont subshape codes take two bytes, high byte first. Other kinds use one byte,
            // where 0 announces a longer form with a two-byte code and a signed x and y offset for
            // the subshape's origin.
            if (font.m_kind == Unifont) {
                if (i + 2 > n)
                    return;
                sub = quint16(byteAt(i) << 8 | byteAt(i + 1));
                i += 2;
            } else {
                if (i >= n)
                    return;
                sub = byteAt(i++);
                if (sub == 0) {
                    if (i + 6 > n)
                        return;
                    sub = quint16(byteAt(i) << 8 | byteAt(i + 1));
                    bx = sbyteAt(i + 2);
                    by = sbyteAt(i + 3);
                    i += 6;
                }
            }
            // Only codes on the current call chain are refused. A subshape may be used twice in a
            // row, but one that leads back to itself, or nesting beyond kMaxDepth, is skipped
            // while the caller goes on.
            if (std::find(active.begin(), active.end(), sub) != active.end()
                || int(active.size()) >= kMaxDepth) {
                qDebug() << "KShxFont: subshape" << sub << "of code" << code << "refers back to itself";
            } else {
                active.push_back(sub);
                run(sub, ox + bx, oy + by, sx, sy);
                active.pop_back();
            }
            move(0, 0);
            break;
        }
        case 8:
            if (i + 2 > n)
                return;
            move(sbyteAt(i), sbyteAt(i + 1));
            i += 2;
            break;
        case 9: {
            bool closed = false;
            // Signed x and y pairs follow until a 0,0 pair, so a single command can draw a whole
            // polyline.
            while (i + 2 <= n) {
                const int dx = sbyteAt(i), dy = sbyteAt(i + 1);
                i += 2;
                if (dx == 0 && dy == 0) {
                    closed = true;
                    break;
                }
                move(dx, dy);
            }
            if (!closed)
                i = n; // no (0, 0) pair: the sequence ends with the glyph
            move(0, 0);
            break;
        }
        case 10: {
            if (i + 2 > n)
                return;
            int r = byteAt(i);
            const int spec = byteAt(i + 1);
            i += 2;
            if (r == 0)
                r = 1;
            // Bits 4 to 6 give the start octant, bits 0 to 2 the octants spanned, with 0 for a
            // full circle, and bit 7 clockwise.
            const int s = (spec >> 4) & 7;
            int c = spec & 7;
            const bool cw = spec & 0x80;
            // A clockwise arc starts from its far end: spec 0x82 has s = 0 and c = 2, so a is 254
            // and e wraps to 0. The wrap at 256 keeps the angle, since 256 is a multiple of 8.
            const int a = cw ? ((s - c) & 0xFF) : s;
            if (c == 0)
                c = 8;
            const int e = (a + c) & 0xFF;
            arcTo(float(a), e, float(r), cw);
            break;
        }
        case 11: {
            if (i + 5 > n)
                return;
            const int so = byteAt(i), eo = byteAt(i + 1);
            const int rr = byteAt(i + 2) * 256 + byteAt(i + 3);
            const int spec = byteAt(i + 4);
            i += 5;
            const int s = (spec >> 4) & 7;
            const int c = spec & 7;
            const bool cw = spec & 0x80;
            // The offsets count 256ths of an octant: so = 128 with start octant 1 gives 1.5
            // octants, or 67.5 degrees.
            float A = float(so) / 256.0f + float(s);
            float E = float(eo) / 256.0f + float(c);
            const float R = float(qMax(1, rr));
            if (cw) {
                A = A - E;
                if (A < 0)
                    A += 8;
            }
            if (E == 0)
                E = 8;
            const int e = int(A + E) & 0xFF;
            arcTo(A, e, R, cw);
            break;
        }
        case 12: {
            if (i + 3 > n)
                return;
            const int dx = sbyteAt(i), dy = sbyteAt(i + 1);
            // Limiting -128 to -127 keeps the bulge within -1 to 1.
            const int raw = qBound(-127, int(sbyteAt(i + 2)), 127);
            i += 3;
            const float bulge = float(raw) / 127.0f;
            // With the pen up no curve points are needed, and the move below is enough.
            if (pen) {
                const QPointF p0(float(x) + ox, float(y) + oy);
                const QPointF p1(p0.x() + double(sx * float(dx)), p0.y() + double(sy * float(dy)));
                const ShxArc arc = shxBulgeArc(p0, p1, bulge);
                if (arc.valid) {
                    float alpha = float(arc.startAngle);
                    float sweep = float(arc.endAngle) - alpha;
                    if (bulge < 0) {
                        sweep = -sweep;
                        alpha = float(arc.endAngle);
                    }
                    if (sweep > 3.1415f)
                        sweep = float(2 * M_PI) - sweep;
                    if (sweep < -3.1415f)
                        sweep = float(-2 * M_PI) - sweep;
                    // A negative half circle must turn the other way than a positive
                    // one; the folding above leaves both at -pi.
                    if (bulge < 0)
                        sweep = std::abs(sweep);
                    // Seven points between the ends split the arc into eight equal parts; the move
                    // after this block adds the end point. If the arc is not valid, that move
                    // alone draws a straight line.
                    for (int k = 1; k <= 7; ++k) {
                        const float ang = alpha + float(k) * sweep * 0.125f;
                        point("lineto:", float(arc.center.x() + arc.radius * std::cos(ang)),
                              float(arc.center.y() + arc.radius * std::sin(ang)));
                    }
                }
            }
            move(dx, dy);
            break;
        }
        case 13: {
            bool closed = false;
            while (i + 2 <= n) {
                const int dx = sbyteAt(i), dy = sbyteAt(i + 1);
                i += 2;
                if (dx == 0 && dy == 0) {
                    closed = true;
                    break;
                }
                i = qMin(n, i + 1);
            }
            if (!closed)
                i = n;
            move(0, 0);
            break;
        }
        case 14:
            if (skip)
                prev = 0; // a skipped 14 arms nothing
            move(0, 0);
            break;
        case 15:
            move(0, 0);
            break;
        default: {
            static const float dirs[16][2] = {
                {1, 0}, {1, 0.5f}, {1, 1}, {0.5f, 1}, {0, 1}, {-0.5f, 1}, {-1, 1}, {-1, 0.5f},
                {-1, 0}, {-1, -0.5f}, {-1, -1}, {-0.5f, -1}, {0, -1}, {0.5f, -1}, {1, -1}, {1, -0.5f}};
            // The high four bits are the length and the low four the direction: 0x24 goes 2 units
            // along direction 4, straight up. The longer axis counts as 1, so diagonals reach grid
            // points.
            const int len = cmd >> 4;
            const int k = cmd & 15;
            move(float(len) * dirs[k][0], float(len) * dirs[k][1]);
            break;
        }
        }
    }
}

// Runs one glyph at offset ox, oy with scale sx, sy. The working state lives in locals, so calls
// on an unchanged font do not disturb each other.
QString KShxFont::strokeProgram(quint16 code, float ox, float oy, float sx, float sy) const
{
    if (!glyph(code)) {
        qDebug() << "canot find font code\n:" << code;
        // A single space marks a missing glyph, while a glyph that draws nothing gives an empty
        // string.
        return QStringLiteral(" ");
    }
    QString out;
    qint64 steps = 0;
    // The top-level code is on the list from the start, so a subshape that refers to it is caught
    // as well.
    std::vector<quint16> active{code};
    Interpreter{*this, out, steps, active}.run(code, ox, oy, sx, sy);
    return out;
}
