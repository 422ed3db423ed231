/*
 * Passes Gerber text to the reader, mostly as one-line programs, and checks the success flag, the
 * apertures and the traces it leaves. Text is split into commands that change lasting state, such
 * as format, unit, aperture and interpolation mode, and operations that use this state to add
 * points to traces. The order of commands within each string therefore matters. Lengths come out
 * in millimetres whatever the file's unit, so inch values in the expectations are multiplied by
 * 25.4. Some tests go on to entities(), to show which traces end up as shapes.
 */
#include "documents/KGerberParser.h"
#include "tests/documents/ImportTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ImportTest;

namespace {

struct CoordinateCase
{
    const char *name;
    const char *text;
    // Expected position in millimetres.
    double x;
    double y;
};

// Each file ends in a move; the move's point is compared.
const CoordinateCase coordinateCases[] = {
    {"leading zeros omitted, inch", "%FSLAX24Y24*%%MOIN*%X12345Y0D02*", 31.3563, 0},
    {"trailing zeros omitted, inch", "%FSTAX24Y24*%%MOIN*%X12345Y0D02*", 313.563, 0},
    {"trailing zeros omitted, signed", "%FSTAX24Y24*%%MOMM*%X-12345Y+12D02*", -12.345, 12},
    {"no format and no unit: inch", "X25Y0D02*", 635, 0},
    {"decimal point: file units only", "%FSLAX24Y24*%%MOIN*%%OFA1B1*%%SFA2B2*%%MIA1B0*%X1.5Y-0.5D02*", 38.1, -12.7},
    {"decimal point with a zero fraction", "%FSLAX24Y24*%%MOMM*%X12.0Y3.D02*", 12, 3},
    {"offset and scale in file units", "%FSLAX23Y23*%%MOIN*%%OFA1B0.5*%%SFA2B1*%X1000Y1000D02*", 101.6, 38.1},
    {"mirrored X", "%FSLAX23Y23*%%MOMM*%%MIA1B0*%X1000Y2000D02*", -1, 2},
    {"a D ends the number", "%FSLAX23Y23*%%MOMM*%X1000D02*", 1, 0},
    {"absent Y keeps the last", "%FSLAX23Y23*%%MOMM*%X0Y5000D02*X1000D02*", 1, 5},
    {"decimal notation reads as leading omitted", "%FSDAX23Y23*%%MOMM*%X1500Y0D02*", 1.5, 0},
};

} // namespace

TEST(GerberReader, CoordinateNumbers)
{
    for (const CoordinateCase &c : coordinateCases) {
        const Gerber g = readGerber(c.text);
        ASSERT_TRUE(g.ok) << c.name;
        // A lone move still makes a trace of one point, so the position can be read without
        // drawing anything.
        const KTracePoint p = g.lastPoint();
        EXPECT_NEAR(p.x, c.x, 1e-9) << c.name;
        EXPECT_NEAR(p.y, c.y, 1e-9) << c.name;
    }
}

TEST(GerberReader, ApertureDefinitions)
{
    // The unit comes first because sizes are converted while they are read. OUTLINE starts with
    // the letter O but is a longer name, so it counts as a macro and not as an obround.
    const Gerber mm = readGerber("%MOMM*%%ADD10C,0.5*%%ADD12R,1X2*%%ADD13O,1X2*%%ADD14OUTLINE,1X2*%%ADD15*%"
                                 "%ADD16Z,3*%%ADD10C,0.7*%");
    ASSERT_TRUE(mm.ok);
    const auto &a = mm.data().apertures;
    // Seven definitions but six entries, as number 10 is defined twice.
    ASSERT_EQ(a.size(), 6);
    EXPECT_EQ(a[10].type, KAperture::Circle);
    EXPECT_EQ(a[10].modifiers, QVector<double>({0.7})); // the later definition replaces the earlier
    EXPECT_EQ(a[12].type, KAperture::Rectangle);
    EXPECT_EQ(a[13].type, KAperture::Obround);
    EXPECT_EQ(a[14].type, KAperture::Macro);
    EXPECT_EQ(a[14].modifiers, QVector<double>({1, 2})); // macro values are not lengths
    EXPECT_EQ(a[15].type, KAperture::Other); // no template: reading goes on
    EXPECT_TRUE(a[15].modifiers.isEmpty());
    EXPECT_EQ(a[16].type, KAperture::Other);

    const Gerber inch = readGerber("%MOIN*%%ADD11P,2X6X30*%%ADD12R,0.1X0.2*%");
    ASSERT_TRUE(inch.ok);
    EXPECT_EQ(inch.data().apertures[11].type, KAperture::Polygon);
    const QVector<double> polygon = inch.data().apertures[11].modifiers;
    ASSERT_EQ(polygon.size(), 3);
    // Only the outer diameter is a length: 2 inches become 50.8, while the corner count and the
    // angle keep their values.
    EXPECT_NEAR(polygon[0], 50.8, 1e-12);
    EXPECT_EQ(polygon[1], 6);
    EXPECT_EQ(polygon[2], 30);
    EXPECT_NEAR(inch.data().apertures[12].modifiers[1], 5.08, 1e-12);
}

TEST(GerberReader, FatalErrors)
{
    // Each text is a whole file of its own, so one error cannot hide another.
    const char *fatal[] = {
        "%ADD3C,0.5*%", // aperture numbers start at 10 in practice, 4 at least
        "%ADD10%", // ends right after the number
        "%FSLAX2%", // format ends before its "*"
        "%MIA1*%", // one pair only
        "%MIC1B0*%", // no such axis
        "%OFA%", // a letter at the end
        "%SFA1B\n%", //
        "X100Y100D01*", // coordinates before any interpolation mode
    };
    for (const char *text : fatal)
        EXPECT_FALSE(readGerber(text).ok) << text;

    QByteArray manyModifiers = "%ADD10C,1";
    // One modifier stands in the text already, so 102 more make 103, one above the accepted 102.
    for (int i = 0; i < 102; ++i)
        manyModifiers += "X1";
    EXPECT_FALSE(readGerber(manyModifiers + "*%").ok); // 103 modifiers
    const Gerber limit = readGerber("%ADD10C,1" + QByteArray("X1").repeated(101) + "*%");
    ASSERT_TRUE(limit.ok);
    EXPECT_EQ(limit.data().apertures[10].modifiers.size(), 102);

    EXPECT_FALSE(readGerberFile(VarnokTest::workDir() + "/missing.gbr").ok);
    // A move needs no interpolation mode.
    EXPECT_TRUE(readGerber("X100Y100D02*").ok);
}

TEST(GerberReader, TracesOfDrawsMovesAndFlashes)
{
    // The move opens a trace and both draws extend it, which makes three points in one trace. D10
    // is recorded as the number although this file never defines it.
    const Gerber path = readGerber("%FSLAX23Y23*%%MOMM*%D10*X0Y0D02*X1000Y0D01*X1000Y1000D01*");
    ASSERT_TRUE(path.ok);
    ASSERT_EQ(path.traces().size(), 1);
    EXPECT_EQ(path.traces()[0].points.size(), 3);
    EXPECT_EQ(path.traces()[0].number, 10);

    const Gerber flashThenDraws = readGerber("%FSLAX23Y23*%%MOMM*%D10*X0Y0D03*X1000Y0D01*X2000Y0D01*");
    ASSERT_TRUE(flashThenDraws.ok);
    const QVector<KTrace> t = flashThenDraws.traces();
    // A flash does not open a path, so each draw after it becomes a trace of its own that starts
    // where the last operation ended: 0 to 1, then 1 to 2.
    ASSERT_EQ(t.size(), 3);
    EXPECT_EQ(t[0].points.size(), 1);
    EXPECT_TRUE(t[0].flash);
    EXPECT_EQ(t[1].points.size(), 2);
    EXPECT_EQ(t[1].points[0].x, 0);
    EXPECT_EQ(t[1].points[1].x, 1);
    EXPECT_EQ(t[2].points.size(), 2);
    EXPECT_EQ(t[2].points[0].x, 1);

    // Modal operation: coordinates alone repeat the last D code.
    const Gerber modal = readGerber("%FSLAX23Y23*%%MOMM*%G01*X0Y0D02*X1000D01*Y1000*X0*");
    ASSERT_TRUE(modal.ok);
    ASSERT_EQ(modal.traces().size(), 1);
    // The points are (0,0), (1,0), (1,1) and (0,1). The last two commands give one coordinate each
    // and keep the other.
    EXPECT_EQ(modal.traces()[0].points.size(), 4);

    // "D03*" alone flashes where the last move ended; the move alone gives nothing.
    const Gerber here = readGerber("%FSLAX23Y23*%%MOMM*%%ADD10C,1*%%ADD11C,2*%D10*X1000Y0D02*D03*D11*X2000D02*D03*");
    ASSERT_TRUE(here.ok);
    const QList<KEntityHandle> dots = here.entities();
    ASSERT_EQ(dots.size(), 2);
    // Diameter 1 around (1, 0) spans x from 0.5 to 1.5, and diameter 2 around (2, 0) spans 1 to 3.
    // The boxes thus prove both the position and the aperture of each flash.
    EXPECT_EQ(dots[0]->boundingRect(), QRectF(QPointF(0.5, -0.5), QPointF(1.5, 0.5)));
    EXPECT_EQ(dots[1]->boundingRect(), QRectF(QPointF(1, -1), QPointF(3, 1)));

    // A D code of 10 or more selects the aperture and does not move.
    const Gerber select = readGerber("%FSLAX23Y23*%%MOMM*%G01*X1000Y0D02*D11X5000*X2000D01*");
    ASSERT_TRUE(select.ok);
    ASSERT_EQ(select.traces().size(), 1);
    EXPECT_EQ(select.traces()[0].points.size(), 2);
    // The draw starts at 1, where the move ended. Had the X5000 beside D11 moved the position, it
    // would start at 5.
    EXPECT_EQ(select.traces()[0].points[0].x, 1);
}

TEST(GerberReader, MirrorIncrementalAndOperationsPerCommand)
{
    // MIA1B0 negates X and turns G02 into G03.
    const Gerber mirrored = readGerber("%FSLAX23Y23*%%MOMM*%%MIA1B0*%G75*G01*X1000Y0D02*G02X0Y1000I-1000J0D01*");
    ASSERT_TRUE(mirrored.ok);
    ASSERT_EQ(mirrored.traces().size(), 1);
    const KTracePoint arc = mirrored.traces()[0].points.last();
    EXPECT_EQ(mirrored.traces()[0].points[0].x, -1);
    EXPECT_EQ(arc.kind, KTracePoint::CounterClockwise);
    EXPECT_NEAR(arc.centreX, 0, 1e-12);
    EXPECT_NEAR(arc.centreY, 0, 1e-12);

    const Gerber incremental = readGerber("%FSLIX24Y24*%%MOMM*%G01*X100Y100D01*X100Y100D01*");
    ASSERT_TRUE(incremental.ok);
    // No move opens a path here, so each draw is a trace of its own. In incremental notation X100
    // is a step of 0.01 mm, and the second one ends at 0.02.
    ASSERT_EQ(incremental.traces().size(), 2);
    EXPECT_NEAR(incremental.traces()[0].points[1].x, 0.01, 1e-12);
    EXPECT_NEAR(incremental.traces()[1].points[1].x, 0.02, 1e-12);
    EXPECT_NEAR(incremental.traces()[1].points[1].y, 0.02, 1e-12);
}

TEST(GerberReader, LinesBlocksAndComments)
{
    // An aperture macro spanning lines is passed over to its closing "%",
    // comments are dropped, blanks after "*" inside a block are harmless.
    const Gerber g = readGerber("G04 a comment with X100Y100D03 in it*\n"
                                "%FSLAX24Y24*   \n"
                                "MOIN*%\n"
                                "%AMTHING*\n"
                                "1,1,$1,0,0*\n"
                                "MOMM*\n"
                                "%\n"
                                "%AMOC8*5,1,8,0,0,1.08239X$1,22.5*%\n"
                                "%ADD10C,0.01*%\n"
                                "G01*\n"
                                "X10000Y0D02*\n"
                                "X20000\n"
                                "Y10000D01*\n");
    ASSERT_TRUE(g.ok);
    EXPECT_EQ(g.data().apertures.size(), 1);
    EXPECT_NEAR(g.data().apertures[10].modifiers[0], 0.254, 1e-12); // still inches
    ASSERT_EQ(g.traces().size(), 1);
    const KTracePoint end = g.traces()[0].points.last();
    // X20000 is 2 inches and Y10000 is 1 inch. Had the first line been dropped, x would still be
    // 25.4.
    EXPECT_NEAR(end.x, 50.8, 1e-9); // the line without "*" joined the next
    EXPECT_NEAR(end.y, 25.4, 1e-9);

    // CR LF line ends: the CR is not part of the line.
    const Gerber crlf = readGerber("%FSLAX23Y23*%\r\n%MOMM*%\r\nG01*\r\nX0Y0D02*\r\nX1000Y0D01*\r\n");
    ASSERT_TRUE(crlf.ok);
    ASSERT_EQ(crlf.traces().size(), 1);
    EXPECT_EQ(crlf.traces()[0].points.size(), 2);

    // IN and LN start images and layers; later traces go there.
    const Gerber named = readGerber("%INBOARD*%%LNTOP*%%LN" + QByteArray(60, 'N') + "*%X0Y0D02*");
    ASSERT_TRUE(named.ok);
    // Reading starts with an image and a layer already in place. Hence BOARD is the second image,
    // and TOP the second of its layers.
    ASSERT_EQ(named.data().images.size(), 2);
    EXPECT_EQ(named.data().images[0].name, "unknown");
    EXPECT_EQ(named.data().images[1].name, "BOARD");
    ASSERT_EQ(named.data().images[1].layers.size(), 3);
    EXPECT_EQ(named.data().images[1].layers[1].name, "TOP");
    // Names are cut to 49 characters.
    EXPECT_EQ(named.data().images[1].layers[2].name, QString(49, 'N'));
    // A single move leaves two traces in the layer's own list, so that list must not be taken for
    // a count of operations.
    EXPECT_EQ(named.data().images[1].layers[2].traces.size(), 2);
}

TEST(GerberReader, LongLinesReadCompletely)
{
    // A whole file on one line, comments included.
    QByteArray text = "%FSLAX24Y24*%%MOMM*%%ADD10C,0.1*%G54D10*";
    int flashes = 0;
    while (text.size() < 200000) {
        // The comment goes in once, in the middle of the line, because the counter passes 5000 a
        // single time.
        if (flashes == 5000)
            text += "G04 halfway*";
        text += "X" + QByteArray::number(flashes * 10) + "Y0D03*";
        ++flashes;
    }
    const Gerber g = readGerber(text);
    ASSERT_TRUE(g.ok);
    EXPECT_EQ(g.traces().size(), flashes);
    // Each flash lies 10 units after the one before, which is 0.001 mm with four decimals. The
    // last one therefore shows that no coordinate was lost or cut on the way.
    EXPECT_NEAR(g.lastPoint().x, (flashes - 1) * 0.001, 1e-9);
    EXPECT_EQ(g.entities().size(), flashes);
}

TEST(GerberReader, SettledOpenPoints)
{
    // The aperture stays selected across draws until another is selected.
    const Gerber kept = readGerber("%MOMM*%%ADD10C,0.5*%G54D10*X0Y0D02*X100Y0D01*X200Y0D03*");
    ASSERT_TRUE(kept.ok);
    ASSERT_EQ(kept.traces().size(), 2);
    EXPECT_TRUE(kept.traces()[1].flash);
    EXPECT_EQ(kept.traces()[1].number, 10);
    EXPECT_EQ(kept.entities().size(), 2);

    // "G03" alone sets the mode for the arc that follows.
    const Gerber alone = readGerber("%MOMM*%G75*X0Y0D02*G03*\nX0Y1000I0J500D01*");
    ASSERT_TRUE(alone.ok);
    ASSERT_EQ(alone.traces().size(), 1);
    const KTracePoint half = alone.traces()[0].points.last();
    EXPECT_EQ(half.kind, KTracePoint::CounterClockwise);
    EXPECT_EQ(half.centreX, 0);
    EXPECT_EQ(half.centreY, 500);

    // I and J are distances from the start: no offset.
    const Gerber offset = readGerber("%MOMM*%%OFA1*%G75*X0Y0D02*G03*X0Y1000I0J500D01*");
    ASSERT_TRUE(offset.ok);
    const KTracePoint shifted = offset.traces()[0].points.last();
    EXPECT_EQ(offset.traces()[0].points[0].x, 1);
    EXPECT_EQ(shifted.centreX, 1);
    EXPECT_EQ(shifted.centreY, 500);

    // I and J both zero: the arc step is passed over, the mode still changes.
    const Gerber zero = readGerber("%MOMM*%G75*X0Y0D02*G03X10Y0I0J0D01*X0Y10I0J5D01*");
    ASSERT_TRUE(zero.ok);
    ASSERT_EQ(zero.traces().size(), 1);
    // The move and the second arc only. G03 from the skipped command stays in force, as the second
    // arc names no mode itself.
    ASSERT_EQ(zero.traces()[0].points.size(), 2);
    EXPECT_EQ(zero.traces()[0].points[1].x, 0); // from (0,0), which the skipped step left
    EXPECT_EQ(zero.traces()[0].points[1].centreY, 5);

    // Moves that no draw continues give nothing.
    const Gerber moves = readGerber("%MOMM*%%ADD10C,0.5*%D10*X0Y0D02*X100Y0D02*");
    ASSERT_TRUE(moves.ok);
    // Each move opens a trace of one point. The traces exist, but without a draw or a flash they
    // make no entity.
    EXPECT_EQ(moves.traces().size(), 2);
    EXPECT_TRUE(moves.entities().isEmpty());
}

TEST(GerberReader, SeveralGCodesInOneCommand)
{
    // The same program written twice, once with G75 and G03 as separate commands and once run
    // together, so that both results can be compared.
    const Gerber separate = readGerber("%MOMM*%X0Y0D02*G75*G03X0Y1000I0J500D01*");
    const Gerber together = readGerber("%MOMM*%X0Y0D02*G75G03X0Y1000I0J500D01*");
    ASSERT_TRUE(separate.ok);
    ASSERT_TRUE(together.ok);
    ASSERT_EQ(together.traces().size(), 1);
    const KTracePoint a = separate.traces()[0].points.last();
    const KTracePoint b = together.traces()[0].points.last();
    EXPECT_EQ(b.kind, KTracePoint::CounterClockwise);
    EXPECT_EQ(b.kind, a.kind);
    EXPECT_EQ(b.centreY, a.centreY);
    EXPECT_EQ(b.y, 1000);

    // The mode the codes leave draws the step; mirroring swaps G02.
    const Gerber mirrored = readGerber("%MOMM*%%MIA1B0*%G75*X0Y0D02*G01G02X0Y1000I0J500D01*");
    ASSERT_TRUE(mirrored.ok);
    EXPECT_EQ(mirrored.traces()[0].points.last().kind, KTracePoint::CounterClockwise);
    const Gerber linearLast = readGerber("%MOMM*%G75*X0Y0D02*G02G01X0Y1000I0J500D01*");
    EXPECT_EQ(linearLast.traces()[0].points.last().kind, KTracePoint::Straight);

    // G54 with its D code selects the aperture in the same block.
    const Gerber select = readGerber("%ADD11C,1*%G01*G54D11*X5Y5D03*");
    ASSERT_EQ(select.traces().size(), 1);
    // With no move in the file, the flash is the only trace, and its number comes from the D code
    // joined to G54.
    EXPECT_EQ(select.traces()[0].number, 11);
}

TEST(GerberReader, SingleQuadrantArcs)
{
    struct Case
    {
        const char *name;
        const char *text;
        int kind; // -1: no step
        double cx, cy;
    };
    const Case cases[] = {
        {"quarter about the origin", "X1Y0D02*G74*G03X0Y1I1J0D01*", KTracePoint::CounterClockwise, 0, 0},
        {"signs taken from the geometry", "X1Y0D02*G74*G03X0Y1I-1J-0D01*", KTracePoint::CounterClockwise, 0, 0},
        {"clockwise quarter", "X0Y1D02*G74*G02X1Y0I0J1D01*", KTracePoint::Clockwise, 0, 0},
        {"multi-quadrant again", "%MOMM*%X1Y0D02*G74*G75*G03X0Y1I1J0D01*", KTracePoint::CounterClockwise, 2, 0},
        {"single quadrant by default", "X1Y0D02*G03X0Y1I1J0D01*", KTracePoint::CounterClockwise, 0, 0},
        {"no quarter arc fits", "X1Y0D02*G74*G03X-1Y1I1J0D01*", -1, 0, 0},
        {"back to the start", "X1Y0D02*G74*G03X1Y0I1J0D01*", KTracePoint::Straight, 0, 0},
    };
    for (const Case &c : cases) {
        const Gerber g = readGerber(c.text);
        ASSERT_TRUE(g.ok) << c.name;
        const QVector<KTrace> t = g.traces();
        // One trace in every case: an arc that cannot be drawn is passed over and does not make
        // the read fail.
        ASSERT_EQ(t.size(), 1) << c.name;
        if (c.kind < 0) {
            EXPECT_EQ(t[0].points.size(), 1) << c.name; // only the move
            continue;
        }
        ASSERT_EQ(t[0].points.size(), 2) << c.name;
        const KTracePoint p = t[0].points[1];
        EXPECT_EQ(p.kind, c.kind) << c.name;
        // A straight step has no use for a centre, so it is compared for arcs only.
        if (c.kind != KTracePoint::Straight) {
            EXPECT_NEAR(p.centreX, c.cx, 1e-12) << c.name;
            EXPECT_NEAR(p.centreY, c.cy, 1e-12) << c.name;
        }
    }
    const Gerber quarter = readGerber("X1Y0D02*G74*G03X0Y1I1J0D01*");
    const QList<KPolylineVertex> v = verticesOf(quarter.entities().value(0));
    ASSERT_EQ(v.size(), 2);
    // A quarter circle, tan(22.5) = 0.414214. The centre found by the reader thus leads to the
    // right arc in the entity as well.
    EXPECT_NEAR(v[0].bulge, 0.414214, 1e-6);
}

TEST(GerberReader, NumbersSaturateAndStayFinite)
{
    // More digits than an int or a double can hold, placed in aperture numbers, sizes, G, D and M
    // codes, coordinates and a scale factor.
    const QByteArray digits(400, '9');
    // The scale factor comes after the first draws and before the last, so coordinates are tried
    // both with and without it.
    const Gerber g = readGerber("%ADD" + digits + "C,1*%%ADD10C," + digits + "*%G54D" + digits + "*G" + digits
                                + "*M" + digits + "*%FSLAX99Y99*%G01*X0Y0D02*X" + digits + "Y1D01*X1Y" + digits
                                + "D01*X1." + digits + "Y2D01*%SFA" + digits + "B1*%X2Y2D01*");
    ASSERT_TRUE(g.ok);
    // The number stops at INT_MAX instead of wrapping round, and the aperture is stored under it.
    EXPECT_TRUE(g.data().apertures.contains(INT_MAX));
    for (const KTrace &t : g.traces())
        for (const KTracePoint &p : t.points) {
            EXPECT_TRUE(std::isfinite(p.x));
            EXPECT_TRUE(std::isfinite(p.y));
        }
    // Entities of finite numbers only.
    for (const KEntityHandle &e : g.entities())
        EXPECT_TRUE(std::isfinite(e->minX()) && std::isfinite(e->maxY()));
}

TEST(GerberReader, DecimalsReadInTheCLocale)
{
    // Created before reading, as the decimal sign of the locale in force would otherwise decide
    // where a number ends.
    CommaLocale comma;
    if (!comma.ok())
        GTEST_SKIP() << "de_DE.UTF-8 is not generated (tools/install-deps makes it)";
    const Gerber g = readGerber("%MOMM*%%ADD10C,0.5*%%FSLAX24Y24*%X1.25Y0D02*");
    ASSERT_TRUE(g.ok);
    // Exact comparison is possible because 0.5 and 1.25 have exact binary forms and the file is in
    // millimetres, so no conversion rounds them.
    EXPECT_EQ(g.data().apertures[10].modifiers, QVector<double>({0.5}));
    EXPECT_EQ(g.lastPoint().x, 1.25);
}
