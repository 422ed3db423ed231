#pragma once
// One loaded SHX stroke font: compiled shapes (1.0/1.1), Unicode fonts, big
// fonts and shape source text. The glyph table keeps the raw shape bytes of
// each character; strokeProgram() turns them into pen moves.
#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <memory>
#include <vector>

class QTextCodec;

// One glyph definition of an SHX font.
struct fontchrlink
{
    quint16 code = 0;  // character code (big fonts: the double-byte key)
    qint16 count = 0;  // number of shape bytes
    QByteArray bytes;  // the shape bytes, without the name
    QByteArray name;   // empty when the definition has none
};

class KShxFont
{
public:
    enum Kind { Shapes10 = 0, Shapes11 = 1, Unifont = 2, BigFont = 3 };

    KShxFont();
    ~KShxFont();
    KShxFont(const KShxFont &) = delete;
    KShxFont &operator=(const KShxFont &) = delete;

    // Reads the file (path in the local 8-bit file-name encoding). False when it
    // cannot be opened or holds fewer than 40 bytes.
    bool load(const QByteArray &path);
    // The same for the bytes of a font file already in memory.
    bool loadData(const QByteArray &data);
    // Opens the bare font file name inside the font folder (see KShxFontResolver).
    bool loadByName(const QString &fontName);
    void clear();

    // Codes 1..255 from their slot, others by a linear search after the slots.
    const fontchrlink *glyph(quint16 code) const;

    // The pen moves of one glyph as "token|" text; one space for a missing code.
    QString strokeProgram(quint16 code, float ox, float oy, float sx, float sy) const;

    bool isLoaded() const { return m_loaded; }
    const QByteArray &name() const { return m_name; }
    quint8 above() const { return m_above; }
    quint8 below() const { return m_below; }
    quint8 modes() const { return m_modes; }
    quint8 width() const { return m_width; }
    quint8 encoding() const { return m_encoding; }
    quint8 kind() const { return m_kind; }
    qint8 escapeRangeCount() const { return m_escapeCount; }
    const QByteArray &escapeRanges() const { return m_escapeRanges; }
    // Entries of the glyph table: the 256 slots of a compiled font plus the rest.
    int tableSize() const { return int(m_glyphs.size()); }
    int glyphCount() const;

    // The local 8-bit encoding of glyph codes and big-font keys (GBK by default).
    static void setLocalCodecName(const QByteArray &name);
    static QTextCodec *localCodec();
    // Glyph code of a character: its local bytes read as a little-endian
    // 16-bit number; 0 when the character has no local encoding.
    static quint16 glyphCode(const QString &character);

private:
    struct Reader;
    struct Interpreter;

    void readShapes(const QByteArray &data);
    void readUnifont(const QByteArray &data);
    void readBigFont(const QByteArray &data);
    void readShapeSource(const QByteArray &data);
    void resetTable();
    void putLink(std::unique_ptr<fontchrlink> link, bool replace);

    bool m_loaded = false;
    QByteArray m_name;
    bool m_hasName = false;
    quint8 m_above = 0;
    quint8 m_below = 0;
    quint8 m_modes = 0;
    quint8 m_width = 0;
    quint8 m_encoding = 0;
    quint8 m_kind = 0;
    qint8 m_escapeCount = 0;
    QByteArray m_escapeRanges;
    std::vector<std::unique_ptr<fontchrlink>> m_glyphs;
};
