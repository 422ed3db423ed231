/*
 * Feeds short Illustrator texts to KAiImport and checks the entities that come out: polylines for
 * straight paths, splines for curved ones, and layers chosen by colour. Most tests pass a text to
 * readAi, which writes it to a file, imports it into a new document and returns the entities by
 * order number. Table tests of straight paths go on to expectPolylines, which turns the
 * millimetres back into the file's points before comparing. Since each read has its own importer
 * and document, no colour or number carries over between cases; the test without a document works
 * on the process's current one and empties it first.
 */
#include "documents/KAiImport.h"
#include "documents/KDocument.h"
#include "documents/KDocumentManager.h"
#include "entities/KEntityLine.h"
#include "entities/KEntityPolyline.h"
#include "entities/KEntitySpline.h"
#include "tests/documents/ImportTestSupport.h"
#include "tests/support/VarnokTest.h"

#include <QDir>
#include <QPainterPath>

#include <gtest/gtest.h>

#include <cmath>

using ImportTest::entitiesInOrder;
using ImportTest::verticesOf;

namespace {

// Millimetres per point. 72 points come to 25.400000016 mm, not exactly 25.4, so expected values
// have to be derived from this constant.
constexpr double k = KAiImport::PointToMm;

// The document that received the entities is gone when this is returned, so the list relies on the
// handles keeping them alive.
struct AiRead
{
    bool ok = false;
    QList<KEntityHandle> entities; // by order number
};

// The document starts empty, so the order numbers of the result begin at 1. Failure is passed on
// in ok rather than asserted, as some tests expect it.
AiRead readAiFile(const QString &path)
{
    KDocument document;
    AiRead r;
    r.ok = KAiImport(&document).importFile(path);
    r.entities = entitiesInOrder(document);
    return r;
}

// The same file name is used for each text. It is written anew and read before the call returns,
// so calls can follow one another.
AiRead readAi(const QByteArray &text)
{
    return readAiFile(VarnokTest::writeFile(QStringLiteral("test.ai"), text));
}

// Vertices in points (the file's numbers) of a polyline entity.
QVector<QPointF> pointsOf(const KEntityHandle &entity)
{
    // Dividing undoes the importer's scaling up to rounding, which is why callers mostly compare
    // with a tolerance. An entity of another kind has no vertices here and gives an empty result.
    QVector<QPointF> out;
    for (const KPolylineVertex &v : verticesOf(entity))
        out.append(QPointF(v.x / k, v.y / k));
    return out;
}

// Another kind of entity gives an empty path, which then fails the caller's check of the element
// count.
QPainterPath splinePath(const KEntityHandle &entity)
{
    const auto spline = entity.dynamicCast<KEntitySpline>();
    return spline ? spline->path() : QPainterPath();
}

// The cubic segments of a path: element counts of each kind.
int cubicCount(const QPainterPath &path)
{
    // QPainterPath stores a cubic as one CurveToElement and two data elements. Counting the first
    // kind alone counts each curve once: a start point and four curves are 13 elements but give 4.
    int n = 0;
    for (int i = 0; i < path.elementCount(); ++i)
        n += path.elementAt(i).type == QPainterPath::CurveToElement;
    return n;
}

// A tolerance of 0 asks for exact equality. Both coordinates are reported, since EXPECT does not
// stop at the first.
void expectNear(const QPointF &actual, double x, double y, double tolerance, const char *what)
{
    EXPECT_NEAR(actual.x(), x, tolerance) << what;
    EXPECT_NEAR(actual.y(), y, tolerance) << what;
}

// Builds a whole stroked path of one segment, 72 points long, after the given colour line. An
// empty colour leaves a blank line, so the importer's starting colour applies.
QByteArray path(const char *colour)
{
    return QByteArray(colour) + "\n0 0 m\n72 0 l\nS\n";
}

// The file gives these polylines (points in points, all bulges 0), closed
// where they end at their start.
void expectPolylines(const QByteArray &text, const QVector<QVector<QPointF>> &polylines)
{
    // A failed ASSERT leaves this helper but not the test that called it, so a table loop goes on
    // with its next case.
    const AiRead r = readAi(text);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.entities.size(), polylines.size());
    for (int i = 0; i < r.entities.size(); ++i) {
        ASSERT_EQ(r.entities[i]->type(), KEntity::Polyline);
        EXPECT_EQ(r.entities[i]->order(), i + 1);
        const QVector<QPointF> points = pointsOf(r.entities[i]);
        ASSERT_EQ(points.size(), polylines[i].size()) << "entity " << i;
        for (int j = 0; j < points.size(); ++j)
            expectNear(points[j], polylines[i][j].x(), polylines[i][j].y(), 1e-9, "vertex");
        for (const KPolylineVertex &v : verticesOf(r.entities[i]))
            EXPECT_EQ(v.bulge, 0.0);
        // Closed means more than two vertices with the last equal to the first: (0, 0), (72, 0),
        // (0, 0) counts as closed, while a single segment of two vertices does not.
        EXPECT_EQ(r.entities[i]->isClosed(), points.size() > 2 && polylines[i].first() == polylines[i].last())
            << "entity " << i;
    }
}

} // namespace

// Straight paths: operators, line ends, tokens and numbers.
TEST(KAiImport, StraightPathTable)
{
    // Far beyond the largest double, about 1.8e308, so it overflows if converted. The table
    // expects 0 for it, as for "inf", "nan" and "0x48".
    const QByteArray longNumber(400, '9');
    // Some rows need tracing. "5\t5" is one token, so the move lacks a number and starts at (0,
    // 0). "+2.5e3" gives 2.5, as the exponent is not applied. The comment ending in S paints the
    // first segment, and the next line goes on from (72, 0), whereas a line before the first move
    // has no point to start from and gives nothing.
    const struct
    {
        const char *name;
        QByteArray text;
        QVector<QVector<QPointF>> polylines; // in points
    } cases[] = {
        {"stroke", "0 0 m\n72 0 l\n72 72 l\nS\n", {{{0, 0}, {72, 0}, {72, 72}}}},
        {"repeated point", "0 0 m\n0 0 l\nS\n", {}},
        {"closepath adds the closing edge", "0 0 m\n72 0 l\n72 72 l\ns\n", {{{0, 0}, {72, 0}, {72, 72}, {0, 0}}}},
        {"closing point kept", "0 0 m\n72 0 L\n0 0 l\nn\n", {{{0, 0}, {72, 0}, {0, 0}}}},
        {"CR, CRLF, blank lines, outer white space", "  5 0 m\r\r72 0 L\r\n\n\t72 72 l  \rb",
         {{{5, 0}, {72, 0}, {72, 72}, {5, 0}}}},
        {"tab is no separator: a short move starts at (0, 0)", "5\t5 m\n72 0 l\nS\n", {{{0, 0}, {72, 0}}}},
        {"no numbers read as 0",
         "10 0 m\ninf 72 l\n0x48 0 l\nnan 36 l\n" + longNumber + " 0 l\n+2.5e3 -.5 l\nS\n",
         {{{10, 0}, {0, 72}, {0, 0}, {0, 36}, {0, 0}, {2.5, -0.5}}}},
        {"a comment ending in an operator acts", "0 0 m\n72 0 l\n%%Note: S\n72 72 l\nS\n",
         {{{0, 0}, {72, 0}}, {{72, 0}, {72, 72}}}},
        {"layer markers and other operators change nothing",
         "%AI5_BeginLayer\n0 0 m\n4 M\n72 0 l\n[] 0 d\n1 w\n1.0 i 0 J 0 j\n72 72 l\n%AI5_EndLayer\nS\n",
         {{{0, 0}, {72, 0}, {72, 72}}}},
        {"every paint operator ends a path; a single segment is not retraced",
         "0 0 m\n1 0 l\nB\n0 0 m\n2 0 l\nb\n0 0 m\n3 0 l\nF\n0 0 m\n4 0 l\nf\n0 0 m\n5 0 l\nN\n0 0 m\n6 0 l\nn\n"
         "0 0 m\n7 0 l\nS\n0 0 m\n8 0 l\ns\n",
         {{{0, 0}, {1, 0}}, {{0, 0}, {2, 0}}, {{0, 0}, {3, 0}}, {{0, 0}, {4, 0}}, {{0, 0}, {5, 0}},
          {{0, 0}, {6, 0}}, {{0, 0}, {7, 0}}, {{0, 0}, {8, 0}}}},
        {"path left open at the end of the file", "0 0 m\n72 0 l", {{{0, 0}, {72, 0}}}},
        {"a line before any move has no start point", "72 0 l\nS\n", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        expectPolylines(c.text, c.polylines);
    }
}

// What a render paints: the closing operators close the outline, clipping
// paths that are not painted give nothing, and operators share lines.
TEST(KAiImport, ClosingOperatorsAndClippingPaths)
{
    const QVector<QPointF> open{{0, 0}, {72, 0}, {72, 72}, {0, 72}};
    // The open square plus its starting point, five points in all: what a closing operator is
    // expected to produce.
    const QVector<QPointF> closed = open + QVector<QPointF>{{0, 0}};
    const QByteArray square = "0 0 m\n72 0 l\n72 72 l\n0 72 l\n";
    // The triangle shares no point with the square, so the result shows which of the two paths was
    // drawn. It returns to its start by itself, hence four points.
    const QByteArray clip = "10 10 m\n20 10 l\n20 20 l\n10 10 l\n";
    const QVector<QPointF> clipPoints{{10, 10}, {20, 10}, {20, 20}, {10, 10}};
    // A clipping mark belongs to the path being built. W before a path exists must not hide the
    // square after it, and a path ended by n must not pass its mark to the next. An unpainted clip
    // at the end of the file is dropped, unlike the ordinary open path in the table above, which
    // is kept.
    const struct
    {
        const char *name;
        QByteArray text;
        QVector<QVector<QPointF>> polylines; // in points
    } cases[] = {
        {"closing operators before any path", "h\ns\nW\nf\n" + square + "s\n", {closed}},
        {"s", square + "s\n", {closed}},
        {"f", square + "f\n", {closed}},
        {"F", square + "F\n", {closed}},
        {"b", square + "b\n", {closed}},
        {"B", square + "B\n", {closed}},
        {"n", square + "n\n", {closed}},
        {"h, then a stroke", square + "h\nS\n", {closed}},
        {"S stays open", square + "S\n", {open}},
        {"N stays open", square + "N\n", {open}},
        {"one line, several operators", "0 0 m 72 0 l 72 72 l 0 72 l s\n", {closed}},
        {"a closing point already there is not repeated", square + "0 0 l\ns\n", {closed}},
        {"subpaths closed by h, filled together", "0 0 m 72 0 l 72 72 l h 100 0 m 172 0 l 172 72 l f\n",
         {{{0, 0}, {72, 0}, {72, 72}, {0, 0}}, {{100, 0}, {172, 0}, {172, 72}, {100, 0}}}},
        {"a clipping path is not drawn", clip + "h W\nn\n" + square + "S\n", {open}},
        {"W* clips as W does", clip + "W*\nN\n" + square + "S\n", {open}},
        {"every subpath of a clipping path", clip + "h\n30 30 m\n40 30 l\n40 40 l\nh W n\n" + square + "S\n",
         {open}},
        {"a clipping path that is also painted is drawn", clip + "h W\nS\n", {clipPoints}},
        {"a clipping path left at the end of the file", square + "S\n" + clip + "h W\n", {open}},
        {"the clip ends with its path", clip + "h W n\n" + square + "n\n", {closed}},
        {"operators in strings and braces do not act", square + "(0 0 m 9 9 l s) Tx\n/s {closepath S} def\n"
                                                       "/x { 0 0 m S } def\nS\n",
         {open}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        expectPolylines(c.text, c.polylines);
    }

    // A curved path closes with a straight segment back to its start.
    const AiRead r = readAi("0 0 m\n10 10 20 10 30 0 c\n30 -20 l\nf\n");
    ASSERT_EQ(r.entities.size(), 1);
    const QPainterPath p = splinePath(r.entities[0]);
    // One start point, three elements for the curve, one for the line to (30, -20) and one for the
    // closing line that f adds make six.
    ASSERT_EQ(p.elementCount(), 6);
    EXPECT_EQ(p.elementAt(5).type, QPainterPath::LineToElement);
    // Tolerance 0, because the closing point has to be the start point itself and not one computed
    // near it.
    expectNear(p.elementAt(5), 0, 0, 0, "closing point");
    EXPECT_TRUE(r.entities[0]->isClosed());
}

TEST(KAiImport, PointsBecomeMillimetresUnflipped)
{
    const AiRead r = readAi("0 0 m\n72 0 l\n72 72 l\nS\n");
    ASSERT_EQ(r.entities.size(), 1);
    // No colour was given, and such a path goes to layer 1.
    EXPECT_EQ(r.entities[0]->layer(), 1);
    const QList<KPolylineVertex> v = verticesOf(r.entities[0]);
    ASSERT_EQ(v.size(), 3);
    EXPECT_DOUBLE_EQ(v[0].x, 0);
    EXPECT_DOUBLE_EQ(v[1].x, 25.400000016);
    EXPECT_DOUBLE_EQ(v[1].y, 0);
    EXPECT_DOUBLE_EQ(v[2].x, 25.400000016);
    // Positive like the file's own value: y keeps its direction and is not mirrored.
    EXPECT_DOUBLE_EQ(v[2].y, 25.400000016);
}

TEST(KAiImport, CubicOperators)
{
    {
        SCOPED_TRACE("c");
        const AiRead r = readAi("0 0 m\n10 10 20 10 30 0 c\nf\n");
        ASSERT_EQ(r.entities.size(), 1);
        EXPECT_EQ(r.entities[0]->type(), KEntity::Spline);
        EXPECT_EQ(r.entities[0]->layer(), 1);
        // The expected values are the file's numbers times the scale: 10 gives 3.52777778, 20
        // gives 7.05555556 and 30 gives 10.58333334.
        const QPainterPath p = splinePath(r.entities[0]);
        ASSERT_EQ(p.elementCount(), 4);
        expectNear(p.elementAt(0), 0, 0, 1e-12, "start");
        expectNear(p.elementAt(1), 3.52777778, 3.52777778, 1e-12, "first control");
        expectNear(p.elementAt(2), 7.05555556, 3.52777778, 1e-12, "second control");
        expectNear(p.elementAt(3), 10.58333334, 0, 1e-12, "end");
    }
    // Each curve adds three points to the expected list, a straight segment one. In the upper-case
    // row V starts from (5, 6), where C ended, so that point appears twice, and Y repeats (13, 14)
    // as second control point and end.
    const struct
    {
        const char *name;
        QByteArray text;
        QVector<QPointF> elements; // in points, after the start
    } cases[] = {
        {"v: first control point is the current point", "5 5 m\n20 10 30 0 v\nS\n", {{5, 5}, {20, 10}, {30, 0}}},
        {"y: second control point is the end point", "5 5 m\n10 10 30 0 y\nS\n", {{10, 10}, {30, 0}, {30, 0}}},
        {"upper-case forms", "5 5 m\n1 2 3 4 5 6 C\n7 8 9 10 V\n11 12 13 14 Y\nS\n",
         {{1, 2}, {3, 4}, {5, 6}, {5, 6}, {7, 8}, {9, 10}, {11, 12}, {13, 14}, {13, 14}}},
        {"extra leading tokens: the numbers before the operator count", "5 5 m\n99 1 2 3 4 5 6 c\nS\n",
         {{1, 2}, {3, 4}, {5, 6}}},
        {"a straight segment in a curved path", "5 5 m\n9 9 l\n1 2 3 4 5 6 c\nS\n", {{9, 9}, {1, 2}, {3, 4}, {5, 6}}},
        {"too few numbers: no segment", "5 5 m\n1 2 3 4 5 c\n8 8 l\n1 2 3 v\n1 2 3 y\nS\n", {{8, 8}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const AiRead r = readAi(c.text);
        ASSERT_EQ(r.entities.size(), 1);
        const QPainterPath p = r.entities[0]->type() == KEntity::Spline ? splinePath(r.entities[0]) : QPainterPath();
        // Reached by the row with too few numbers: the three curves there are dropped and the line
        // from (5, 5) to (8, 8) remains, which makes a polyline instead of a spline.
        if (r.entities[0]->type() == KEntity::Polyline) {
            // Only straight segments were left: a polyline.
            const QVector<QPointF> points = pointsOf(r.entities[0]);
            ASSERT_EQ(points.size(), c.elements.size() + 1);
            for (int i = 0; i < c.elements.size(); ++i)
                expectNear(points[i + 1], c.elements[i].x(), c.elements[i].y(), 1e-9, "vertex");
            continue;
        }
        // One more than the table lists, since its rows leave out the start point that is checked
        // next.
        ASSERT_EQ(p.elementCount(), c.elements.size() + 1);
        expectNear(QPointF(p.elementAt(0)) / k, 5, 5, 1e-9, "start");
        for (int i = 0; i < c.elements.size(); ++i)
            expectNear(QPointF(p.elementAt(i + 1)) / k, c.elements[i].x(), c.elements[i].y(), 1e-9, "element");
    }
}

TEST(KAiImport, ColoursChooseLayers)
{
    // Black matches no table entry, so it is handed the first free layer, 1. Channels are limited
    // to 0 to 1 before the lookup: 99999999999 becomes 1 and the negative number 0, which makes
    // the row plain red on layer 0.
    const struct
    {
        const char *name;
        QByteArray colour;
        int layer;
    } cases[] = {
        {"RGB red", "1 0 0 XA", 0},
        {"CMYK red", "0 1 1 0 k", 0},
        {"stroke form", "0 1 1 0 K", 0},
        {"RGB green", "0 1 0 XA", 1},
        {"table colour at two layers: the later", "1 0.8 0.502 XA", 18},
        {"layer 19's colour", "0.7373 0.6667 0.6432 XA", 19},
        {"black is no table colour", "0 0 0 1.0 k", 1},
        {"CMYK with too few numbers reads as black", "1 1 k", 1},
        {"out-of-range channels clamp", "99999999999 -1e300 0 XA", 0},
        {"out-of-range CMYK clamps", "-5 1 1 0 k", 0},
        {"other RGB operators are not read", "0 1 0 Xa\n0 1 0 rg", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new import for each row, so layers handed to unknown colours in one row do not shift
        // those of the next.
        const AiRead r = readAi(path(c.colour));
        ASSERT_EQ(r.entities.size(), 1);
        EXPECT_EQ(r.entities[0]->layer(), c.layer);
    }
}

TEST(KAiImport, NewColoursTakeLayersOneToNineteenThenOne)
{
    QByteArray text;
    QVector<int> expected;
    // The blue value lies half a step above i, which keeps the six printed digits clear of a
    // border between two of the 256 levels. The 22 colours are thus distinct.
    for (int i = 1; i <= 22; ++i) {
        // Blues that no layer has: 0 0 i/255.
        text += path(QByteArray("0 0 ") + QByteArray::number((i + 0.5) / 255, 'f', 6) + " XA");
        // Layers 1 to 19 are handed out in turn, and colours 20, 21 and 22 then share layer 1.
        expected.append(i <= 19 ? i : 1);
    }
    // Seen before: the fifth and the twentieth keep their layers; a table colour keeps its own.
    text += path("0 0 " + QByteArray::number(5.5 / 255, 'f', 6) + " XA");
    expected.append(5);
    // The twentieth colour returns to layer 1, which shows that the overflow layer is remembered
    // and the count does not start over.
    text += path("0 0 " + QByteArray::number(20.5 / 255, 'f', 6) + " XA");
    expected.append(1);
    text += path("0 1 0 XA");
    expected.append(1);
    // The decimals lie just above the exact levels: 0.2471 times 255 is 63.01, which is 3F. Being
    // in the table, the colour gets layer 3 whatever was handed out before.
    text += path("0.2471 0.3177 0.7099 XA"); // 3F51B5
    expected.append(3);

    const AiRead r = readAi(text);
    ASSERT_EQ(r.entities.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(r.entities[i]->layer(), expected[i]) << "path " << i;
}

TEST(KAiImport, LastColourBeforeThePaintOperatorDecides)
{
    // Green is set before the first path but red comes before its S, and red wins. The second path
    // names no colour and keeps the red.
    const AiRead r = readAi("0 1 0 XA\n0 0 m\n72 0 l\n1 0 0 XA\nS\n0 0 m\n72 0 l\nS\n");
    ASSERT_EQ(r.entities.size(), 2);
    EXPECT_EQ(r.entities[0]->layer(), 0);
    EXPECT_EQ(r.entities[1]->layer(), 0);
}

TEST(KAiImport, NonPrintingBlocksAreSkipped)
{
    // The second block has its markers in other letter case and with trailing dashes, and must
    // still be recognised. If the red inside it were read, the last path would land on layer 0.
    const AiRead r = readAi("%AI5_Begin_NonPrinting\n0 0 m\n72 0 l\nS\n%AI5_End_NonPrinting\n"
                            "%ai5_begin_nonprinting--\n1 0 0 XA\n0 0 m\n36 0 l\nS\n%AI5_END_NONPRINTING\n"
                            "0 0 m\n0 72 l\nS\n");
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.entities.size(), 1);
    EXPECT_EQ(pointsOf(r.entities[0]), (QVector<QPointF>{{0, 0}, {0, 72}}));
    EXPECT_EQ(r.entities[0]->layer(), 1); // the colour inside the block was not read
}

TEST(KAiImport, FilesThatGiveNothing)
{
    {
        SCOPED_TRACE("comments only");
        // None of these comment lines ends in an operator, so nothing is drawn. A file without
        // paths is still read successfully, unlike the missing file and the folder below.
        const AiRead r = readAi("%!PS-Adobe-3.0\n%%Creator: test\n%AI5_FileFormat 3\n%%EOF\n");
        EXPECT_TRUE(r.ok);
        EXPECT_TRUE(r.entities.isEmpty());
    }
    {
        SCOPED_TRACE("empty file");
        const AiRead r = readAi(QByteArray());
        EXPECT_TRUE(r.ok);
        EXPECT_TRUE(r.entities.isEmpty());
    }
    {
        SCOPED_TRACE("missing file");
        const AiRead r = readAiFile(VarnokTest::workDir() + QStringLiteral("/missing.ai"));
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.entities.isEmpty());
    }
    {
        SCOPED_TRACE("a folder");
        QDir(VarnokTest::workDir()).mkdir(QStringLiteral("folder.ai"));
        EXPECT_FALSE(readAiFile(VarnokTest::workDir() + QStringLiteral("/folder.ai")).ok);
    }
}

TEST(KAiImport, PdfBasedFileIsRefused)
{
    // A drawable path follows the PDF header, so the refusal has to come from the header and not
    // from a lack of content.
    const QString path =
        VarnokTest::writeFile(QStringLiteral("modern.ai"), "%PDF-1.5\n%\xe2\xe3\xcf\xd3\n0 0 m\n72 0 l\nS\n");
    // The message goes to standard output, so capturing starts before the read.
    VarnokTest::StdoutCapture out;
    const AiRead r = readAiFile(path);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.entities.isEmpty());
    EXPECT_EQ(out.text(), "unsupported AI file (PDF-based): " + path.toUtf8() + "\n");
}

TEST(KAiImport, OrderNumbersFollowTheDocumentsEntities)
{
    KDocument document;
    for (int i = 0; i < 3; ++i) {
        const KEntityHandle line(new KEntityLine(0, i, 1, i));
        // Numbers 1 to 3 are taken, so the two imported paths must go on with 4 and 5.
        line->setOrder(i + 1);
        document.addEntity(line);
    }
    KAiImport reader(&document);
    ASSERT_TRUE(reader.importFile(VarnokTest::writeFile(QStringLiteral("two.ai"), path("") + path(""))));
    const QList<KEntityHandle> all = entitiesInOrder(document);
    ASSERT_EQ(all.size(), 5);
    EXPECT_EQ(all[3]->order(), 4);
    EXPECT_EQ(all[4]->order(), 5);
    EXPECT_EQ(all[4]->type(), KEntity::Polyline);
}

TEST(KAiImport, WithoutDocumentTheCurrentDocumentReceives)
{
    if (KDocument *earlier = KDocumentManager::instance()->currentDocument())
        earlier->clearEntities(); // left by another test of this process
    KAiImport reader(nullptr);
    ASSERT_TRUE(reader.importFile(VarnokTest::writeFile(QStringLiteral("current.ai"), path(""))));
    // Asked for again after the import, because there may have been no current document before it.
    // The importer must have one to put the path in.
    KDocument *current = KDocumentManager::instance()->currentDocument();
    ASSERT_NE(current, nullptr);
    const QList<KEntityHandle> all = entitiesInOrder(*current);
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0]->order(), 1);
    EXPECT_EQ(all[0]->type(), KEntity::Polyline);
}

TEST(KAiImport, NumbersIgnoreTheProcessLocale)
{
    // Changes the number format of the whole process until the test ends, including when it is
    // skipped.
    ImportTest::CommaLocale comma;
    if (!comma.ok())
        GTEST_SKIP() << "de_DE.UTF-8 is not generated here";
    const AiRead r = readAi("72.5 0 m\n100 0 l\nS\n");
    ASSERT_EQ(r.entities.size(), 1);
    const QList<KPolylineVertex> v = verticesOf(r.entities[0]);
    ASSERT_EQ(v.size(), 2);
    // 72.5 points are 25.5763889 mm. A conversion that follows the comma locale would stop at the
    // full stop, read 72 and give about 25.4.
    EXPECT_NEAR(v[0].x, 25.5763889, 1e-7);
    EXPECT_NEAR(v[1].x, 35.2777778, 1e-7);
}

TEST(KAiImport, IllustratorThreeFixture)
{
    VARNOK_REQUIRE_SHARED();
    const AiRead r = readAiFile(VarnokTest::sharedDir() + QStringLiteral("/fixtures/ai/drawing.ai"));
    ASSERT_TRUE(r.ok);
    // The converter's page clip path ("h W n") is not drawn by a render.
    ASSERT_EQ(r.entities.size(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(r.entities[i]->order(), i + 1);
        EXPECT_EQ(r.entities[i]->layer(), 1);
    }
    // The expected coordinates below are written to six decimals of a millimetre, so nothing finer
    // can be compared.
    const double tol = 1e-6;

    // The rectangle.
    ASSERT_EQ(r.entities[0]->type(), KEntity::Polyline);
    QList<KPolylineVertex> v = verticesOf(r.entities[0]);
    ASSERT_EQ(v.size(), 5);
    const double rect[5][2] = {{4.999531, 55.325433}, {44.999981, 55.325433}, {44.999981, 30.325095},
                               {4.999531, 30.325095}, {4.999531, 55.325433}};
    for (int i = 0; i < 5; ++i)
        expectNear(QPointF(v[i].x, v[i].y), rect[i][0], rect[i][1], tol, "rectangle");

    // The circle: four cubic segments around (70.000283, 42.325219).
    ASSERT_EQ(r.entities[1]->type(), KEntity::Spline);
    QPainterPath p = splinePath(r.entities[1]);
    EXPECT_EQ(cubicCount(p), 4);
    // A start point and four curves of three elements each. The last curve ends where the first
    // begins, so closing must not add a line.
    EXPECT_EQ(p.elementCount(), 13); // no line to the start point
    expectNear(p.elementAt(0), 82.000019, 42.325219, tol, "circle start");
    expectNear(p.elementAt(12), 82.000019, 42.325219, tol, "circle end");
    // The curve is flattened to points, and their distance from the centre has to stay within 0.01
    // mm of the radius. This checks the control points, which the two end points alone would not.
    for (const QPointF &q : r.entities[1]->toPoints(0.001))
        EXPECT_NEAR(std::hypot(q.x() - 70.000283, q.y() - 42.325219), 11.999736, 0.01);

    // The wave.
    ASSERT_EQ(r.entities[2]->type(), KEntity::Spline);
    p = splinePath(r.entities[2]);
    EXPECT_EQ(cubicCount(p), 2);
    // Two curves after the start point. The ends lie far apart in x, so this spline is an open
    // one.
    EXPECT_EQ(p.elementCount(), 7);
    expectNear(p.elementAt(0), 4.999531, 10.325629, tol, "wave start");
    expectNear(p.elementAt(6), 95.000586, 10.325629, tol, "wave end");

    // The polygon.
    ASSERT_EQ(r.entities[3]->type(), KEntity::Polyline);
    v = verticesOf(r.entities[3]);
    ASSERT_EQ(v.size(), 5);
    expectNear(QPointF(v[0].x, v[0].y), 59.999739, 20.324692, tol, "polygon start");
    // Exact, as the last vertex has to repeat the first.
    expectNear(QPointF(v[4].x, v[4].y), v[0].x, v[0].y, 0, "polygon closed");

    // The tilted ellipse.
    ASSERT_EQ(r.entities[4]->type(), KEntity::Spline);
    p = splinePath(r.entities[4]);
    EXPECT_EQ(cubicCount(p), 4);
    expectNear(p.elementAt(0), 34.397209, 14.904861, tol, "ellipse start");
    // The last element is found through the count, so it is the end of the path whether or not a
    // closing line follows the four curves.
    expectNear(p.elementAt(p.elementCount() - 1), 34.397209, 14.904861, tol, "ellipse end");
}
