// SHX font reader, stroke programs and font-file resolver.
#include "ShxFontWriter.h"
#include "VarnokTest.h"
#include "entities/text/KShxFont.h"
#include "entities/text/KShxFontResolver.h"
#include "entities/text/ShxGlyphPath.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <cmath>

using namespace ShxFontWriter;

namespace {

QByteArray writeFont(const QString &name, const QByteArray &content)
{
    // load() is given the path as bytes in the file system's encoding. The "font/" subfolder is
    // also the one the resolver test searches.
    return QFile::encodeName(VarnokTest::writeFile(QStringLiteral("font/") + name, content));
}

// A shapes 1.1 font whose code 65 holds the given program.
std::unique_ptr<KShxFont> fontWith(const QList<Shape> &list, char version = '1')
{
    // The ASSERT macros of gtest cannot be used in a function that returns a value, so a failed
    // load is only reported here and the font is still handed back.
    auto font = std::make_unique<KShxFont>();
    EXPECT_TRUE(font->load(writeFont(QStringLiteral("prog.shx"), shapes(version, list, "prog"))));
    return font;
}

QString program(const QByteArray &shapeBytes)
{
    // Origin 0 and scale 1 make the tokens show the program's own units, so expected strings can
    // be worked out by hand.
    auto font = fontWith({{65, "A", shapeBytes}});
    return font->strokeProgram(65, 0, 0, 1, 1);
}

// A command without coordinates keeps x and y at 0, so tests must look at the command before they
// trust the numbers.
struct Token
{
    QString command;
    double x = 0, y = 0;
};

QList<Token> tokens(const QString &text)
{
    QList<Token> out;
    // Programs end with a '|', and skipping empty parts keeps that from adding a blank token.
    // "moveto:2.000000,3.000000" becomes the command "moveto" with x = 2 and y = 3.
    for (const QString &t : text.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        Token tok;
        tok.command = t.section(QLatin1Char(':'), 0, 0);
        if (t.contains(QLatin1Char(':'))) {
            tok.x = t.section(QLatin1Char(':'), 1).section(QLatin1Char(','), 0, 0).toDouble();
            tok.y = t.section(QLatin1Char(':'), 1).section(QLatin1Char(','), 1, 1).toDouble();
        }
        out.append(tok);
    }
    return out;
}

} // namespace

TEST(KShxFontReader, LoadsEveryFileKind)
{
    // Code 1 puts the pen down. In 0x14 the high digit is the length and the low digit the
    // direction: one unit, direction 4, which is straight up. The 0 ends the shape.
    const Shape a{65, "A", bytes({1, 0x14, 0})};
    struct Case { const char *file; QByteArray content; int kind; QByteArray name; };
    const QList<Case> cases = {
        {"s10.shx", shapes('0', {a}, "Old"), KShxFont::Shapes10, "Old"},
        {"s11.shx", shapes('1', {a}, "New"), KShxFont::Shapes11, "New"},
        {"uni.shx", unifont("Uni", {a}), KShxFont::Unifont, "Uni"},
        {"big.shx", bigfont("Big", {{0xD0, 0xD6, bytes({1, 0x14, 0})}}), KShxFont::BigFont, "Big"},
        {"src.shp", QByteArray("*0,4,Source font\n8,2,0,0,0\n*65,3,A\n1,014,0\n"), 0, "Source font"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        KShxFont font;
        ASSERT_TRUE(font.load(writeFont(QString::fromLatin1(c.file), c.content)));
        EXPECT_TRUE(font.isLoaded());
        EXPECT_EQ(font.kind(), c.kind);
        EXPECT_EQ(font.name(), c.name);
        // The big font of the table holds only a two-byte key, so there is no code 65 to look up.
        if (c.kind != KShxFont::BigFont) {
            ASSERT_NE(font.glyph(65), nullptr);
            EXPECT_EQ(font.glyph(65)->bytes.left(2), bytes({1, 0x14}));
        }
        // clear() must drop the glyphs along with the loaded state, so that a lookup afterwards
        // finds nothing.
        font.clear();
        EXPECT_FALSE(font.isLoaded());
        EXPECT_EQ(font.glyph(65), nullptr);
    }
}

TEST(KShxFontReader, ShapesFileHeaderAndDefinitions)
{
    KShxFont info;
    // The last three arguments come back as above(), below() and modes(), which shows that they
    // are read from shape 0.
    ASSERT_TRUE(info.load(writeFont("info.shx", shapes('0', {{65, "A", bytes({1, 0x14, 0})}}, "Romans", 21, 7, 2))));
    EXPECT_EQ(info.name(), "Romans");
    EXPECT_EQ(info.above(), 21);
    EXPECT_EQ(info.below(), 7);
    EXPECT_EQ(info.modes(), 2);
    EXPECT_EQ(info.glyph(65)->name, "A");

    // No shape 0: default name; 08 FF FF is kept whole and the next shape is read in place.
    KShxFont font;
    ASSERT_TRUE(font.load(writeFont("plain.shx",
        shapes('1', {{65, "A", bytes({2, 8, 0xFF, 0xFF, 1, 0x14, 0})}, {66, "B", bytes({1, 0x24, 0})},
                     {300, "", bytes({1, 0x10, 0})}}))));
    // Without a shape 0 there is no name or size to read, so the reader falls back to fixed
    // values, here an above() of 1.
    EXPECT_EQ(font.name(), "Shape Definition");
    EXPECT_EQ(font.above(), 1);
    ASSERT_NE(font.glyph(65), nullptr);
    EXPECT_EQ(font.glyph(65)->bytes, bytes({2, 8, 0xFF, 0xFF, 1, 0x14, 0}));
    EXPECT_EQ(font.glyph(65)->count, 7);
    ASSERT_NE(font.glyph(66), nullptr);
    EXPECT_EQ(font.glyph(66)->bytes, bytes({1, 0x24, 0}));
    ASSERT_NE(font.glyph(300), nullptr);
    // Code 300 adds one entry to the table and does not stretch it to 301 places.
    EXPECT_EQ(font.tableSize(), 257);

    // A definition of only a name makes no link.
    KShxFont empty;
    // Code 67 has a name but no program bytes and so gets no glyph, while a single byte is enough
    // for code 68.
    ASSERT_TRUE(empty.load(writeFont("empty.shx", shapes('1', {{67, "C", QByteArray()}, {68, "D", bytes({1})}}))));
    EXPECT_EQ(empty.glyph(67), nullptr);
    EXPECT_NE(empty.glyph(68), nullptr);
}

TEST(KShxFontReader, UnifontDuplicatesAndLinearSearch)
{
    KShxFont font;
    ASSERT_TRUE(font.load(writeFont("uni.shx", unifont("Uni",
        {{65, "first", bytes({1, 0x10, 0})}, {300, "wide", bytes({1, 0x20, 0})},
         {65, "second", bytes({1, 0x30, 0})}, {0x4E2D, "", bytes({1, 0x40, 0})}}))));
    ASSERT_NE(font.glyph(65), nullptr);
    // The later definition of code 65 wins. Code 300 stands between the two definitions and must
    // still be found after the replacement.
    EXPECT_EQ(font.glyph(65)->name, "second");
    EXPECT_EQ(font.glyph(65)->bytes, bytes({1, 0x30, 0}));
    ASSERT_NE(font.glyph(300), nullptr);
    EXPECT_EQ(font.glyph(300)->bytes, bytes({1, 0x20, 0}));
    // A definition without a name (its first byte is the zero) keeps every byte.
    ASSERT_NE(font.glyph(0x4E2D), nullptr);
    EXPECT_EQ(font.glyph(0x4E2D)->name, QByteArray());
    EXPECT_EQ(font.glyph(301), nullptr);
    EXPECT_EQ(font.above(), 8);
}

TEST(KShxFontReader, BigFontKeyMatchesLocalDoubleByteCode)
{
    KShxFont font;
    // Each glyph is given by the high and low byte of its key, so {0x00, 0x41} is the plain
    // single-byte code of "A".
    ASSERT_TRUE(font.load(writeFont("big.shx", bigfont("Hz", {{0xD0, 0xD6, bytes({1, 0x44, 0})},
                                                               {0x00, 0x41, bytes({1, 0x14, 0})}},
                                                         {{0x81, 0xFE}, {0xA1, 0xA9}}, 12))));
    EXPECT_EQ(font.kind(), KShxFont::BigFont);
    EXPECT_EQ(font.name(), "Hz");
    EXPECT_EQ(font.width(), 12);
    EXPECT_EQ(font.escapeRangeCount(), 2);
    // The ranges are kept as flat pairs of first and last byte, so two ranges make four bytes.
    EXPECT_EQ(font.escapeRanges(), bytes({0x81, 0xFE, 0xA1, 0xA9}));
    ASSERT_NE(font.glyph(0xD0D6), nullptr);
    EXPECT_EQ(font.glyph(0xD0D6)->bytes, bytes({1, 0x44, 0})); // the empty name is removed
    EXPECT_NE(font.glyph(0x41), nullptr);

    // "中" is D6 D0 in GBK: read little-endian that is the key 0xD0D6.
    EXPECT_EQ(KShxFont::glyphCode(QStringLiteral("中")), 0xD0D6);
    EXPECT_EQ(KShxFont::glyphCode(QStringLiteral("A")), 0x41);
    const QPainterPath path = shxGlyphPath(QStringLiteral("中"), &font);
    EXPECT_EQ(path.elementCount(), 2);
    // 0x44 draws four units up. The glyph path uses a tenth of the font unit and turns y over,
    // because y grows downwards in Qt, so 4 becomes -0.4.
    EXPECT_NEAR(path.elementAt(1).y, -0.4, 1e-9);
}

TEST(KShxFontReader, ShapeSourceText)
{
    // The sample mixes both kinds of line end, a comment, codes written as decimal, hexadecimal
    // and symbol names, and data spread over several lines. A leading 0 marks hexadecimal: 0B0 is
    // 176 and 014 is 0x14.
    const QByteArray source =
        "; a comment line\r\n"
        "*0,4,Test (source)\r\n"
        "10,3,2,0,0\r\n"
        "*0B0,3,DEG\r\n"
        "04,4,0\r\n"
        "*DEGREE_SIGN,2,degree\n"
        "  -043,0\n"
        "*177,2,pm\n"
        "(1,2),3,4 ; beyond the count\n"
        "*diameter_symbol,1,dia\n"
        "2\n"
        "*65,3,A\n"
        "1,\n"
        "014\n"
        "0,7\n";
    KShxFont font;
    ASSERT_TRUE(font.load(writeFont("src.shp", source)));
    // The brackets are dropped from the name and the words inside them stay.
    EXPECT_EQ(font.name(), "Test source");
    EXPECT_EQ(font.above(), 10);
    EXPECT_EQ(font.below(), 3);
    EXPECT_EQ(font.modes(), 2);
    // Later definitions of a slot replace earlier ones: 0B0 is replaced by DEGREE_SIGN.
    ASSERT_NE(font.glyph(176), nullptr);
    // A minus sign sets the top bit and does not negate the byte: 043 is 0x43, and with 0x80 added
    // it is 0xC3. Two's complement would give 0xBD.
    EXPECT_EQ(font.glyph(176)->bytes, bytes({0xC3, 0}));
    ASSERT_NE(font.glyph(177), nullptr);
    // The count in the header rules: it says 2, so 3 and 4 are left out although they stand on the
    // same line. The brackets only group numbers.
    EXPECT_EQ(font.glyph(177)->bytes, bytes({1, 2}));
    ASSERT_NE(font.glyph(8709), nullptr);
    EXPECT_EQ(font.glyph(8709)->bytes, bytes({2}));
    ASSERT_NE(font.glyph(65), nullptr);
    // The three bytes are collected from three lines, and the 7 after the third is not taken.
    EXPECT_EQ(font.glyph(65)->bytes, bytes({1, 0x14, 0}));

    KShxFont deg;
    // The text alone is 33 bytes long and a file under 40 bytes is refused, so spaces are added to
    // reach the limit.
    ASSERT_TRUE(deg.load(writeFont("deg.shp", QByteArray("*0,4,F\n1,1,0,0\n*0B0,3,DEG\n04,4,0\n")
                                                  + QByteArray(30, ' '))));
    ASSERT_NE(deg.glyph(0xB0), nullptr);
    EXPECT_EQ(deg.glyph(0xB0)->bytes, bytes({4, 4, 0}));
    EXPECT_EQ(deg.glyph(0xB0)->name, "DEG");

    // A header without a count, or a 0xFF byte, ends the reading.
    KShxFont cut;
    // The bare "*66" stops the reader, so shape 67 is lost although it is well formed. What was
    // read before stays usable.
    ASSERT_TRUE(cut.load(writeFont("cut.shp", QByteArray("*0,4,F\n1,1,0,0\n*65,2,A\n1,2\n*66\n*67,1,C\n1\n")
                                                  + QByteArray(30, ' '))));
    EXPECT_NE(cut.glyph(65), nullptr);
    EXPECT_EQ(cut.glyph(67), nullptr);
    KShxFont stop;
    // The '*' is not a hexadecimal digit and so ends the \xff escape, which leaves a single 0xFF
    // byte in front of the header of 66.
    ASSERT_TRUE(stop.load(writeFont("stop.shp", QByteArray("*0,4,F\n1,1,0,0\n*65,2,A\n1,2\n\xff*66,1,B\n1\n")
                                                    + QByteArray(30, ' '))));
    EXPECT_NE(stop.glyph(65), nullptr);
    EXPECT_EQ(stop.glyph(66), nullptr);
}

TEST(KShxFontReader, ShortOrMissingFilesAreRefused)
{
    KShxFont font;
    // Cutting and then padding gives exactly 39 bytes whatever length the helper produces, one
    // less than the smallest accepted file.
    EXPECT_FALSE(font.load(writeFont("short.shx", shapes('1', {}).left(39).leftJustified(39, ' '))));
    EXPECT_FALSE(font.isLoaded());
    // Only the length matters at this point: forty spaces load without holding a single shape.
    EXPECT_TRUE(font.load(writeFont("forty.shx", QByteArray(40, ' '))));
    EXPECT_FALSE(font.load("/nonexistent/font.shx"));
    EXPECT_EQ(font.glyph(65), nullptr);
}

// Every prefix of valid files, negative counts, offsets past the end and
// self-referencing subshapes stop cleanly (the suite also runs under ASan).
TEST(KShxFontReader, MalformedFilesStopCleanly)
{
    // Each file holds a loop: 65 and 66 call each other in the first, and the glyph calls itself
    // in the other two. After code 7 the number takes one byte in a shapes file and two in a
    // unifont. In the big font a 0 comes first, then two bytes for the number and four more.
    QList<QByteArray> files = {
        shapes('1', {{65, "A", bytes({1, 0x14, 7, 66, 0})}, {66, "B", bytes({1, 7, 65, 0x24})}}, "Loop"),
        unifont("U", {{65, "A", bytes({1, 7, 0, 65, 0x14})}, {300, "W", bytes({1, 0x20, 0})}}),
        bigfont("B", {{0xD0, 0xD6, bytes({1, 0x44, 7, 0, 0xD0, 0xD6, 1, 1, 2, 2})}}),
    };
    QList<QByteArray> variants;
    for (const QByteArray &f : files) {
        // The end is included, so lengths run from the empty file up to the whole one.
        for (int len = 0; len <= f.size(); ++len)
            variants.append(f.left(len));
    }
    // Negative and oversized counts and offsets.
    QByteArray negShapes = files[0];
    // Numbers are stored low byte first, so F0 FF reads as the signed 16-bit value -16.
    negShapes[32] = char(0xF0);
    negShapes[33] = char(0xFF);
    variants.append(negShapes);
    QByteArray negN = files[0];
    negN[29] = char(0x80);
    variants.append(negN);
    QByteArray hugeUni = files[1];
    // FF 7F is 32767, the largest signed 16-bit value, far more shapes than the file can hold.
    // Further down, 00 80 turns the same field into -32768.
    hugeUni[29] = char(0xFF);
    hugeUni[30] = char(0x7F);
    variants.append(hugeUni);
    QByteArray negUni = files[1];
    negUni[29] = char(0x00);
    negUni[30] = char(0x80);
    variants.append(negUni);
    QByteArray bigOffset = files[2];
    // An index entry is 8 bytes long and keeps its offset in bytes 4 to 7. Setting byte 7 to 0x7F
    // puts the offset far past the end, and 0x80 makes it negative.
    const int entry1 = 31 + 4 + 8; // second index entry
    bigOffset[entry1 + 4] = char(0xFF);
    bigOffset[entry1 + 7] = char(0x7F);
    variants.append(bigOffset);
    QByteArray bigNegOffset = files[2];
    bigNegOffset[entry1 + 7] = char(0x80);
    variants.append(bigNegOffset);
    QByteArray bigNegRanges = files[2];
    bigNegRanges[29] = char(0x80);
    variants.append(bigNegRanges);

    for (int v = 0; v < variants.size(); ++v) {
        KShxFont font;
        // The result of load() is ignored on purpose: some variants are refused and others load,
        // and in both cases asking for a program afterwards has to return.
        font.load(writeFont(QStringLiteral("bad%1.shx").arg(v), variants[v]));
        for (quint16 code : {quint16(65), quint16(66), quint16(300), quint16(0xD0D6)})
            font.strokeProgram(code, 0, 0, 1, 1);
    }

    // The self-referencing pair still draws its own strokes once each.
    KShxFont loop;
    ASSERT_TRUE(loop.load(writeFont("loop.shx", files[0])));
    const QString text = loop.strokeProgram(65, 0, 0, 1, 1);
    // One pen down comes from 65 and one from 66. The call from 66 back to 65 must add nothing, or
    // the two would go on calling each other.
    EXPECT_EQ(text.count(QStringLiteral("pendown")), 2);
}

TEST(KShxFontReader, SubshapeFanOutIsBounded)
{
    // Each level calls the next one 40 times: unbounded, that is 40^12 programs.
    QList<Shape> list;
    // Codes 65 to 76 each call the next one, and 77 holds the only stroke. No glyph calls itself,
    // so a check for loops alone would not stop the growth; the amount of work needs its own
    // limit.
    for (int level = 0; level < 12; ++level) {
        QByteArray prog = bytes({1});
        for (int k = 0; k < 40; ++k) {
            prog.append(char(7));
            prog.append(char(66 + level));
        }
        list.append({qint16(65 + level), "L", prog});
    }
    list.append({qint16(77), "E", bytes({1, 0x11})});
    auto font = fontWith(list);
    const QString text = font->strokeProgram(65, 0, 0, 1, 1);
    EXPECT_GT(text.size(), 0);
    // 1 << 25 is about 33.5 million characters. The exact length is left open, and only a bound on
    // it is required.
    EXPECT_LT(text.size(), 1 << 25);
}

TEST(KShxStrokeProgram, ExactTokens)
{
    // Expected strings are compared whole, so they also fix the number format of six decimals and
    // the '|' after the last token.
    struct Case { const char *what; QByteArray bytes; QString expected; };
    // With the pen up, moves give no token; the next pen down reports the place reached, as in the
    // first row: (2, 3), then 3 up to (2, 6). With the pen down, codes such as push or scale
    // repeat the current point. Steps are cut to whole units: half of 1 becomes 0. In 0x12 the arc
    // starts at octant 1 and spans 2 with radius 5, so it ends 5 * (cos 135° - cos 45°) = -7.07
    // away, cut to -7.
    const QList<Case> cases = {
        {"pen moves", bytes({2, 8, 2, 3, 1, 0x34, 2}),
         "penup|pendown|moveto:2.000000,3.000000|lineto:2.000000,6.000000|penup|"},
        {"bytes before the first pen code", bytes({0x34, 1, 0x14}),
         "pendown|moveto:0.000000,0.000000|lineto:0.000000,1.000000|"},
        {"divide truncates", bytes({1, 3, 2, 0x10}),
         "pendown|moveto:0.000000,0.000000|lineto:0.000000,0.000000|lineto:0.000000,0.000000|"},
        {"multiply", bytes({1, 4, 3, 0x12}),
         "pendown|moveto:0.000000,0.000000|lineto:0.000000,0.000000|lineto:3.000000,3.000000|"},
        {"code 14 skips a displacement", bytes({1, 14, 8, 5, 5, 0x10}),
         "pendown|moveto:0.000000,0.000000|lineto:0.000000,0.000000|lineto:0.000000,0.000000|"
         "lineto:1.000000,0.000000|"},
        {"code 14 before divide reads its byte as a command", bytes({2, 14, 3, 0x20}),
         "penup|"},
        {"code 14 before pen down keeps the pen", bytes({2, 14, 1, 0x20}),
         "penup|moveto:0.000000,0.000000|"},
        {"byte 0 is ignored", bytes({1, 0, 0x10, 0, 0x10}),
         "pendown|moveto:0.000000,0.000000|lineto:1.000000,0.000000|lineto:2.000000,0.000000|"},
        {"octant arc", bytes({1, 10, 5, 0x12}),
         "pendown|moveto:0.000000,0.000000|anglearc|lineto:-7.000000,0.000000|"},
        {"clockwise octant arc", bytes({1, 10, 5, 0x92}),
         "pendown|moveto:0.000000,0.000000|anglearc|lineto:0.000000,-7.000000|"},
        {"push and pop", bytes({1, 5, 0x30, 6}),
         "pendown|moveto:0.000000,0.000000|lineto:0.000000,0.000000|lineto:3.000000,0.000000|"
         "lineto:0.000000,0.000000|"},
        {"pop on an empty stack", bytes({2, 6, 1}), "penup|pendown|moveto:0.000000,0.000000|"},
        {"displacements", bytes({1, 9, 1, 2, 0xFF, 0, 0, 0, 0x10}),
         "pendown|moveto:0.000000,0.000000|lineto:1.000000,2.000000|lineto:0.000000,2.000000|"
         "lineto:0.000000,2.000000|lineto:1.000000,2.000000|"},
        {"displacements without end", bytes({1, 9, 1, 2, 3}),
         "pendown|moveto:0.000000,0.000000|lineto:1.000000,2.000000|lineto:1.000000,2.000000|"},
        {"bulge arcs are passed over", bytes({1, 13, 5, 5, 20, 0, 0, 0x10}),
         "pendown|moveto:0.000000,0.000000|lineto:0.000000,0.000000|lineto:1.000000,0.000000|"},
        {"origin applies to tokens", bytes({1, 0x10}), ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // program() works with a fixed origin and scale, so this row leaves its expected string
        // empty and is checked separately.
        if (QByteArray(c.what) == "origin applies to tokens") {
            auto font = fontWith({{65, "A", c.bytes}});
            // The origin is added after scaling: one unit to the right at scale 2 leads from x =
            // 10 to 12.
            EXPECT_EQ(font->strokeProgram(65, 10, -2.5f, 2, 2),
                      "pendown|moveto:10.000000,-2.500000|lineto:12.000000,-2.500000|");
            continue;
        }
        EXPECT_EQ(program(c.bytes), c.expected);
    }
}

TEST(KShxStrokeProgram, FractionalAndBulgeArcs)
{
    // Fractional arc: start offset 0, end offset 0, radius 10, one octant from 0.
    const QList<Token> frac = tokens(program(bytes({1, 11, 0, 0, 0, 10, 0x01})));
    ASSERT_EQ(frac.size(), 4);
    EXPECT_EQ(frac[2].command, "anglearc");
    // The end of the arc is cut towards zero like other steps: 10 * (cos 45° - 1) is -2.93 and
    // gives -2, and 10 * sin 45° is 7.07 and gives 7.
    EXPECT_EQ(frac[3].x, std::trunc(10 * (std::cos(M_PI / 4) - 1)));
    EXPECT_EQ(frac[3].y, std::trunc(10 * std::sin(M_PI / 4)));

    // Bulge arc (10, 0, 127): a half circle on the side of positive y, eight chords.
    const QList<Token> bulge = tokens(program(bytes({1, 12, 10, 0, 127})));
    // Two tokens put the pen down, and the eight chords follow. The size is asserted first because
    // the checks below index up to 9.
    ASSERT_EQ(bulge.size(), 2 + 8);
    for (int i = 1; i <= 7; ++i) {
        // The half circle has its centre at (5, 0). It starts at angle pi and loses pi / 8 per
        // chord, so the first chord ends near (0.38, 1.91). The tolerance allows for the six
        // decimals of the tokens.
        const double a = M_PI - i * M_PI / 8;
        EXPECT_NEAR(bulge[1 + i].x, 5 + 5 * std::cos(a), 1e-5) << i;
        EXPECT_NEAR(bulge[1 + i].y, 5 * std::sin(a), 1e-5) << i;
        EXPECT_GT(bulge[1 + i].y, 0);
    }
    // The last chord must land exactly on the given end point, or rounding would carry over into
    // the strokes that follow.
    EXPECT_EQ(bulge[9].x, 10);
    EXPECT_EQ(bulge[9].y, 0);

    // Negative bulge: the same chord, the other side (also for the half circle).
    const QList<Token> neg = tokens(program(bytes({1, 12, 10, 0, 0x81})));
    // 0x81 is -127 as a signed byte. The loop leaves out index 9, because the end point lies on
    // the chord where y is 0.
    ASSERT_EQ(neg.size(), 10);
    for (int i = 2; i <= 8; ++i)
        EXPECT_LT(neg[i].y, 0) << i;

    // Pen up: no chords, only the move.
    EXPECT_EQ(program(bytes({2, 12, 10, 0, 127, 1})), "penup|pendown|moveto:10.000000,0.000000|");
    // Bulge 0: the straight line.
    EXPECT_EQ(program(bytes({1, 12, 10, 0, 0})), "pendown|moveto:0.000000,0.000000|lineto:10.000000,0.000000|");

    // A bulge of 1 is a half circle, so the centre is the middle of the chord and the radius half
    // its length. The start lies to the left of the centre, hence the angle pi.
    const ShxArc arc = shxBulgeArc(QPointF(0, 0), QPointF(10, 0), 1.0);
    ASSERT_TRUE(arc.valid);
    EXPECT_NEAR(arc.center.x(), 5, 1e-12);
    EXPECT_NEAR(arc.center.y(), 0, 1e-12);
    EXPECT_NEAR(arc.radius, 5, 1e-12);
    EXPECT_NEAR(arc.startAngle, M_PI, 1e-12);
    // Without a chord, or without a bulge, no circle is defined, and the caller has to check valid
    // before it uses the other fields.
    EXPECT_FALSE(shxBulgeArc(QPointF(0, 0), QPointF(0, 0), 1.0).valid);
    EXPECT_FALSE(shxBulgeArc(QPointF(0, 0), QPointF(1, 0), 0.0).valid);
}

TEST(KShxStrokeProgram, SubshapesStartAtTheGlyphOrigin)
{
    // The call in C is the long form: 0, then the number in two bytes (0, 65), then the start
    // point (3, 4) and two more bytes.
    auto font = fontWith({{65, "A", bytes({1, 0x14})},
                          {66, "B", bytes({2, 8, 20, 20, 1, 7, 65})},
                          {67, "C", bytes({2, 8, 20, 20, 1, 7, 0, 0, 65, 3, 4, 0, 0})}});
    // The subshape begins at (0, 0) and not at the pen position (20, 20). After it the caller's
    // position is restored, which gives the closing line back to (20, 20).
    EXPECT_EQ(font->strokeProgram(66, 0, 0, 1, 1),
              "penup|pendown|moveto:20.000000,20.000000|"
              "pendown|moveto:0.000000,0.000000|lineto:0.000000,1.000000|"
              "lineto:20.000000,20.000000|");
    // The start point in the call shifts the whole subshape: its one unit upwards now runs from
    // (3, 4) to (3, 5).
    EXPECT_EQ(font->strokeProgram(67, 0, 0, 1, 1),
              "penup|pendown|moveto:20.000000,20.000000|"
              "pendown|moveto:3.000000,4.000000|lineto:3.000000,5.000000|"
              "lineto:20.000000,20.000000|");

    // Unicode fonts give subshape numbers in two bytes, high byte first.
    KShxFont uni;
    // The bytes 1 and 44 give 1 * 256 + 44 = 300.
    ASSERT_TRUE(uni.load(writeFont("uni.shx", unifont("U", {{300, "", bytes({1, 0x10})},
                                                             {65, "A", bytes({1, 7, 1, 44})}}))));
    EXPECT_EQ(uni.strokeProgram(65, 0, 0, 1, 1),
              "pendown|moveto:0.000000,0.000000|pendown|moveto:0.000000,0.000000|"
              "lineto:1.000000,0.000000|lineto:0.000000,0.000000|");
}

TEST(KShxStrokeProgram, GlyphPathsAndMissingCodes)
{
    auto font = fontWith({{65, "A", bytes({2, 8, 2, 3, 1, 0x34, 2})}});
    const QPainterPath path = shxGlyphPath(QStringLiteral("AB"), font.get());
    // "B" is not in the font and adds no elements, so the move and the line of "A" remain. Its
    // stroke from (2, 3) to (2, 6) is scaled by a tenth and mirrored in y.
    ASSERT_EQ(path.elementCount(), 2);
    EXPECT_NEAR(path.elementAt(0).x, 0.2, 1e-12);
    EXPECT_NEAR(path.elementAt(0).y, -0.3, 1e-12);
    EXPECT_NEAR(path.elementAt(1).x, 0.2, 1e-12);
    EXPECT_NEAR(path.elementAt(1).y, -0.6, 1e-12);

    VarnokTest::MessageCapture log;
    // A missing code gives a single blank, not an empty string. It contains no command, so the
    // path builder makes an empty path of it.
    EXPECT_EQ(font->strokeProgram(90, 0, 0, 1, 1), " ");
    EXPECT_TRUE(log.contains("canot find font code"));
    EXPECT_TRUE(shxGlyphPath(QStringLiteral("Z"), font.get()).isEmpty());
    EXPECT_TRUE(shxGlyphPath(QString(), font.get()).isEmpty());
    EXPECT_TRUE(shxGlyphPath(QStringLiteral("A"), nullptr).isEmpty());
    // A character that GBK cannot encode has no glyph (not the glyph of '?').
    auto question = fontWith({{63, "Q", bytes({1, 0x10})}});
    // The font does define code 63, so a character replaced by '?' would show up as a path that is
    // not empty.
    EXPECT_TRUE(shxGlyphPath(QStringLiteral("\u0E01"), question.get()).isEmpty());

    // Tokens without ":" or "," are ignored by the path builder.
    const QPainterPath p = shxProgramPath("pendown|moveto:1,2|lineto:3|anglearc|lineto:5,6|junk:7,8|");
    // The move and the last line remain; "junk" has coordinates but is not a known command. This
    // function mirrors y without scaling, so 6 becomes -6 and not -0.6.
    ASSERT_EQ(p.elementCount(), 2);
    EXPECT_EQ(p.elementAt(1).y, -6);
}

TEST(KShxFontResolver, OnlyBareNamesInsideTheFolder)
{
    const QString folder = VarnokTest::workDir() + QStringLiteral("/font");
    writeFont("Romans.shx", shapes('1', {{65, "A", bytes({1, 0x14})}}, "Romans"));
    // This file does exist one level above the font folder, so refusing "../secret.shx" below
    // depends on the form of the name and not on a missing file.
    VarnokTest::writeFile("secret.shx", shapes('1', {{65, "A", bytes({1, 0x14})}}, "Secret"));

    EXPECT_EQ(KShxFontResolver::resolve(folder, QStringLiteral("Romans.shx")), folder + "/Romans.shx");
    // The name is matched without regard to case, and the result carries the spelling found on
    // disk, which matters where file names are case-sensitive.
    EXPECT_EQ(KShxFontResolver::resolve(folder, QStringLiteral("ROMANS.SHX")), folder + "/Romans.shx");
    for (const char *bad : {"../secret.shx", "..", ".", "", "/etc/passwd", "sub/x.shx", "..\\secret.shx",
                            "missing.shx"})
        EXPECT_TRUE(KShxFontResolver::resolve(folder, QString::fromLatin1(bad)).isEmpty()) << bad;

    KShxFontResolver::setFontFolder(folder);
    EXPECT_EQ(KShxFontResolver::fontFolder(), folder);
    KShxFont font;
    EXPECT_TRUE(font.loadByName(QStringLiteral("romans.shx")));
    EXPECT_NE(font.glyph(65), nullptr);
    // A name that is refused also empties the font: the glyphs of the earlier load are gone, so a
    // caller cannot go on drawing with the old font by mistake.
    EXPECT_FALSE(font.loadByName(QStringLiteral("../secret.shx")));
    EXPECT_EQ(font.glyph(65), nullptr);
    // The folder is shared by all users of the resolver. An empty string brings back the default,
    // so later code does not search the test folder.
    KShxFontResolver::setFontFolder(QString());
    EXPECT_TRUE(KShxFontResolver::fontFolder().endsWith(QStringLiteral("/font")));
}
