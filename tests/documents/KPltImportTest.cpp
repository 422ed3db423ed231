/*
 * Feeds HPGL plot text to KPltImport and compares the entities it leaves in a document with
 * expected geometry, layers and order numbers. Most tests are tables: a case's text goes through
 * readPlt, which writes it to a file and imports it into a fresh document. The resulting handles
 * are then flattened either to short strings by describeAll or to point lists by strokeOf and
 * expectVertices. Coordinates are expected in millimetres at 0.025 per plotter unit, so 400 units
 * are 10 mm. The fixture tests work out their expected points from the same file with a regular
 * expression, independently of the importer.
 */
#include "documents/KDocument.h"
#include "documents/KDocumentManager.h"
#include "documents/KPltImport.h"
#include "entities/KEntityLine.h"
#include "entities/KEntityPoint.h"
#include "entities/KEntityPolyline.h"
#include "tests/documents/ImportTestSupport.h"
#include "tests/support/VarnokTest.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>

using ImportTest::entitiesInOrder;
using ImportTest::verticesOf;

namespace {

struct PltRead
{
    // Kept apart from the entities because an empty list is also the correct result of a
    // successful read, for instance of an empty file.
    bool ok = false;
    QList<KEntityHandle> entities; // by order number
};

PltRead readPltFile(const QString &path)
{
    // A new document for each read makes order numbers start at 1. It is destroyed on return, so
    // callers rely on the handles in the result to keep the entities alive.
    KDocument document;
    PltRead r;
    r.ok = KPltImport(&document).importFile(path);
    r.entities = entitiesInOrder(document);
    return r;
}

// Each call reuses the name test.plt, so the text must be read before the next call; readPltFile
// does that before it returns.
PltRead readPlt(const QByteArray &text)
{
    return readPltFile(VarnokTest::writeFile(QStringLiteral("test.plt"), text));
}

// Ten significant digits hide the binary rounding of multiples of 0.025, so 400.5 units print as
// 10.0125. QString::number ignores the locale, which keeps the expected strings valid in the
// comma-locale test too.
QString number(double v)
{
    return QString::number(v, 'g', 10);
}

// "point x,y @layer", "line x,y x,y @layer" or "polyline x,y … @layer".
QString describe(const KEntityHandle &e)
{
    QStringList parts;
    if (const auto point = e.dynamicCast<KEntityPoint>()) {
        parts << QStringLiteral("point") << number(point->position().x()) + ',' + number(point->position().y());
    } else if (const auto line = e.dynamicCast<KEntityLine>()) {
        parts << QStringLiteral("line") << number(line->p1().x()) + ',' + number(line->p1().y())
              << number(line->p2().x()) + ',' + number(line->p2().y());
    } else if (const auto polyline = e.dynamicCast<KEntityPolyline>()) {
        parts << QStringLiteral("polyline");
        // A vertex with a bulge gets a trailing "b". No expected string contains one, so a curved
        // segment in a result makes the comparison fail.
        for (const KPolylineVertex &v : polyline->vertices())
            parts << number(v.x) + ',' + number(v.y) + (v.bulge != 0 ? QStringLiteral("b") : QString());
    } else {
        // An entity of another kind still yields a string, so the mismatch shows up in the test
        // output instead of being lost.
        parts << QStringLiteral("type %1").arg(e->type());
    }
    parts << QStringLiteral("@%1").arg(e->layer());
    return parts.join(' ');
}

QStringList describeAll(const QList<KEntityHandle> &entities)
{
    QStringList out;
    for (const KEntityHandle &e : entities)
        out << describe(e);
    return out;
}

// One number of 7-bit PE data: zig-zag sign, base-32 digits from the lowest,
// the last one marked.
QByteArray pe(qint64 value)
{
    // The sign goes into the lowest bit: 400 becomes 800 and -872 becomes 1745.
    qint64 raw = value >= 0 ? 2 * value : -2 * value + 1;
    QByteArray out;
    while (raw >= 32) {
        // Digits that are not the last use the characters 63 to 94 and the last one 95 to 126, so
        // data cannot collide with ";", "<", "=" or ":". For 400, raw 800 is 25 * 32 + 0, giving
        // "?" and then char(95 + 25), "x".
        out.append(char(63 + raw % 32));
        raw /= 32;
    }
    // Runs for zero as well, so a number has at least one digit: 0 is encoded as "_".
    out.append(char(95 + raw));
    return out;
}

QByteArray pePair(qint64 x, qint64 y)
{
    return pe(x) + pe(y);
}

// The points of an open stroke after PU x,y: the PU point and the pairs.
QVector<QPointF> strokePoints(const QByteArray &pu, const QByteArray &pd)
{
    QVector<QPointF> out;
    const QList<QByteArray> start = pu.split(',');
    // start needs both coordinates; the regular expressions of the callers guarantee a comma
    // between two integers.
    out.append(QPointF(start[0].toDouble() * 0.025, start[1].toDouble() * 0.025));
    const QList<QByteArray> values = pd.split(',');
    // Stops before an x that has no y.
    for (int i = 0; i + 1 < values.size(); i += 2) {
        const QPointF p(values[i].toDouble() * 0.025, values[i + 1].toDouble() * 0.025);
        // A first pair equal to the PU point is left out, so the start is not listed twice. Once a
        // second point exists, repeated points are kept, because the vertex counts in the fixture
        // tests include them.
        if (out.size() > 1 || p != out.first())
            out.append(p);
    }
    return out;
}

// Compares an entity with the slice of points that starts at from. The caller must make sure that
// from + count does not exceed the size of points. A failed ASSERT leaves this function only; the
// calling test goes on.
void expectVertices(const KEntityHandle &entity, const QVector<QPointF> &points, int from, int count)
{
    const QList<KPolylineVertex> v = verticesOf(entity);
    ASSERT_EQ(v.size(), count);
    for (int i = 0; i < count; ++i) {
        ASSERT_DOUBLE_EQ(v[i].x, points[from + i].x()) << "vertex " << i;
        ASSERT_DOUBLE_EQ(v[i].y, points[from + i].y()) << "vertex " << i;
    }
}

// Draws a single line from 0,0 to 10,0 mm, so one copy adds exactly one entity. The local of the
// same name in PenMovesAsPlottersDrawThem is a list of five points instead.
const QByteArray square = "PU0,0;PD400,0;PU;";

} // namespace

// Covers how commands are split and parameters are read. Bad or foreign input is expected to be
// skipped and not to fail the import, so ok must be true for every row.
TEST(KPltImport, CommandTable)
{
    // These two tokens sit on both sides of the length limit: 501 characters end the parameter
    // list, while 497 zeros and "400" make exactly 500 and still read as 400.
    const QByteArray longToken(501, '1');
    const QByteArray token500 = QByteArray(497, '0') + "400";
    const struct
    {
        const char *name;
        // Where a hex escape comes before a letter that is also a hex digit, the literal is split,
        // as in "\x1b" "E"; joined, the E would become part of the escape.
        QByteArray text;
        // In the 40-character case the bare text "400,", 36 blanks and "80" is 42 characters long.
        // Dropping the first two leaves "0," and "80", hence the point 0,2. In the trailing x
        // case, 200 moves the pen to 5,0 without drawing, and the next PD starts there.
        QStringList entities;
    } cases[] = {
        {"a line in palette entry 0", "IN;SP1;PU0,0;PD400,0;PU;", {"line 0,0 10,0 @0"}},
        {"the square", "PU0,0;PD400,0,400,400,0,0;PU;", {"polyline 0,0 10,0 10,10 0,0 @0"}},
        {"a single point", "PU40,40;PD40,40;PU;", {"point 1,1 @0"}},
        {"implicit PD", "PU0,0;PD400,0;400,400;PU;", {"polyline 0,0 10,0 10,10 @0"}},
        {"PD ends at the PU letters", "PD100,100PU200,200;", {"line 0,0 2.5,2.5 @0"}},
        {"consecutive PD continue the stroke", "PU0,0;PD400,0;PD400,400;PU;", {"polyline 0,0 10,0 10,10 @0"}},
        {"bare pairs with a letter draw nothing", "PU0,0;PD400,0;4a0,400;PU;", {"line 0,0 10,0 @0"}},
        {"bare pairs with a point draw nothing", "PU0,0;PD400,0;400.5,400;PU;", {"line 0,0 10,0 @0"}},
        {"bare pairs with the pen up draw nothing", "PU0,0;400,400;PD400,0;PU;", {"line 0,0 10,0 @0"}},
        {"implicit PD sees only the last 40 characters",
         "PU0,0;PD400,0;400," + QByteArray(36, ' ') + "80;PU;", {"polyline 0,0 10,0 0,2 @0"}},
        {"blanks and commas separate, an empty token is 0", "PU 0 0;PD 400 , 0 ,,400;PU;",
         {"polyline 0,0 10,0 0,10 @0"}},
        {"a trailing x stays the current x", "PU0,0;PD400,0,200;PU;PD0,400;PU;",
         {"line 0,0 10,0 @0", "line 5,0 0,10 @0"}},
        {"PU without numbers keeps the position", "PU0,0;PD400,0;PU;PD400,400;PU;",
         {"line 0,0 10,0 @0", "line 10,0 10,10 @0"}},
        {"no numbers read as 0", "PU0,0;PD1e3,?,0x10,0;PU;", {"polyline 0,0 0.025,0 0,0 @0"}},
        {"a token over 500 characters ends the parameters", "PU0,0;PD400,0," + longToken + ",0;PU;",
         {"line 0,0 10,0 @0"}},
        {"a token of 500 characters is read", "PU0,0;PD" + token500 + ",0;PU;", {"line 0,0 10,0 @0"}},
        {"lower- and mixed-case commands", "pu0,0;Pd400,0;pU;", {"line 0,0 10,0 @0"}},
        {"no drawing command", "IN;SP1;SC0,100,0,100;IP;", {}},
        {"a last command without \";\" is carried out", "PU0,0;PD400,0", {"line 0,0 10,0 @0"}},
        {"a last mnemonic without parameters is carried out", "PU0,0;PD400,0;SP4;PD400,400PU",
         {"line 0,0 10,0 @0", "line 10,0 10,10 @1"}},
        {"byte 0xFF ends reading", square + "\xff" + "PU0,0;PD0,400;PU;", {"line 0,0 10,0 @0"}},
        {"byte 0xFF ends the command it cuts", "PU0,0;PD400,0\xff;PD0,0;PU;", {"line 0,0 10,0 @0"}},
        {"control and high bytes are ignored", "P\x01U0,0;\x80PD4\n00,0\x9f;PU;", {"line 0,0 10,0 @0"}},
        {"PCL text draws nothing", "PU0,0;\x1b%0APD400,0;PU;\x1b%1BPU0,0;PD0,400;PU;\x1b%1APD1,1;",
         {"line 0,0 0,10 @0"}},
        {"an escape ends a command and enters PCL", "PU0,0;PD400,0\x1b%0B;PD0,400;PU;", {"line 0,0 10,0 @0"}},
        {"other escapes are dropped", "\x1b" "E\x1b%-12345Y\x1b%2A\x1b%0C" + square, {"line 0,0 10,0 @0"}},
        {"PJL up to ENTER LANGUAGE=HPGL2",
         "\x1b%-12345X@PJL JOB\r\n@PJL ENTER LANGUAGE=PCL\r\n" + square +
             "\r\n@PJL ENTER LANGUAGE=HPGL2 \r\n\x1b%0B" + square + "@@PJL ENTER LANGUAGE=HPGL2\r\nPU0,0;PD0,400;PU;",
         {"line 0,0 0,10 @0"}},
        {"PJL never ends without its line", "\x1b%-12345X@PJL ENTER LANGUAGE=HPGL\n" + square, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const PltRead r = readPlt(c.text);
        EXPECT_TRUE(r.ok);
        // Whole lists are compared, so a missing, extra or reordered entity fails without indexing
        // beyond either list.
        EXPECT_EQ(describeAll(r.entities), c.entities);
        for (int i = 0; i < r.entities.size(); ++i)
            EXPECT_EQ(r.entities[i]->order(), i + 1);
    }
}

namespace {

// A pen stroke: its points in millimetres, closed when it ends where it began.
struct Stroke
{
    QVector<QPointF> points;
    // Expected strokes leave this false unless the row says otherwise, so an open path that closes
    // by mistake is caught.
    bool closed = false;
};

// Brings points, lines and polylines to one form, so the table need not say which entity type the
// importer chose for a stroke.
Stroke strokeOf(const KEntityHandle &e)
{
    Stroke s;
    if (const auto point = e.dynamicCast<KEntityPoint>()) {
        s.points = {point->position()};
    } else if (const auto line = e.dynamicCast<KEntityLine>()) {
        s.points = {line->p1(), line->p2()};
    } else {
        for (const KPolylineVertex &v : verticesOf(e))
            s.points.append(QPointF(v.x, v.y));
    }
    // More than two points are required, so a line is never closed, even with equal ends. QPointF
    // compares with a tolerance, so the rounding of a circle's last point does not leave it open.
    s.closed = s.points.size() > 2 && s.points.first() == s.points.last();
    return s;
}

// The chord ends of an arc about centre from startDegrees over sweepDegrees in
// equal chords, the start included.
QVector<QPointF> arcPoints(const QPointF &centre, double radius, double startDegrees, double sweepDegrees, int chords)
{
    // Holds chords + 1 points, because both ends are included. A negative sweep runs clockwise.
    QVector<QPointF> out;
    for (int i = 0; i <= chords; ++i) {
        // The angle is worked out from the start for each point, so errors do not add up. With a
        // sweep of 90 in 18 chords, point 1 lies at 5 degrees and point 18 at 90.
        const double a = (startDegrees + sweepDegrees * i / chords) * M_PI / 180;
        out.append(centre + radius * QPointF(std::cos(a), std::sin(a)));
    }
    return out;
}

// Puts the points drawn before an arc in front of it. The arc already contains the pen position as
// its start, so the first list must stop one point earlier, or that position would appear twice.
QVector<QPointF> operator+(QVector<QPointF> a, const QVector<QPointF> &b)
{
    a += b;
    return a;
}

} // namespace

// Plotting modes, coordinate pairs, arcs and circles, letter case and
// separators as plotters read them; strokes in millimetres.
TEST(KPltImport, PenMovesAsPlottersDrawThem)
{
    const QVector<QPointF> square{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
    // CT1 with 12 plotter units (0.3 mm) on a 10 mm radius: chords of at most
    // 2 acos(1 - 0.3 / 10).
    const int deviationChords = int(std::ceil(360 / (2 * std::acos(1 - 0.3 / 10) * 180 / M_PI)));
    // Chord counts follow from the sweep divided by the chord angle, rounded up: 90 / 5 gives 18,
    // a full circle 72, and 100 / 30 gives 4 chords of 25 degrees each. For CT1 the largest chord
    // angle is about 28.14 degrees, so deviationChords is 13.
    const struct
    {
        const char *name;
        // A sign starts a new number even without a separator: "400-400-400+400" is the two pairs
        // 400,-400 and -400,400. After DT@ the character \x03 is plain label text, until DT
        // without a parameter makes it the terminator again.
        QByteArray text;
        // The degenerate row has an arc centred on the pen, a circle of radius 0, a sweep of 0 and
        // an arc without a sweep. The line from 0,0 shows that none of them moved the pen.
        QVector<Stroke> strokes;
    } cases[] = {
        {"PR: pairs are offsets", "IN;SP1;PU0,0;PR;PD400,0,0,400,-400,0,0,-400;PU;", {{square, true}}},
        {"PA returns to absolute pairs", "IN;PU0,0;PR;PD400,0;PA;PD400,400;PU;", {{{{0, 0}, {10, 0}, {10, 10}}}}},
        {"PU moves by offsets after PR", "IN;PR;PU100,100;PU100,100;PD200,0;PU;", {{{{5, 5}, {10, 5}}}}},
        {"PA and PR pairs move with the pen as it is", "IN;PU0,0;PD;PR400,0,0,400;PU;PR400,0;PD;PA0,0;PU;",
         {{{{0, 0}, {10, 0}, {10, 10}}}, {{{20, 10}, {0, 0}}}}},
        {"IN lifts the pen and ends PR", "PU0,0;PR;PD400,0;IN;PD0,400;PU;",
         {{{{0, 0}, {10, 0}}}, {{{10, 0}, {0, 10}}}}},
        {"every pair of a PU", "IN;SP1;PU100,100,200,200,300,300;PD400,300;PU;", {{{{7.5, 7.5}, {10, 7.5}}}}},
        {"lower-case commands", "in;sp1;pu0,0;pd400,0,400,400;pu;", {{{{0, 0}, {10, 0}, {10, 10}}}}},
        {"no \";\" after the last command", "IN;SP1;PU0,0;PD400,0,400,400,0,400,0,0", {{square, true}}},
        {"blanks, commas and signs separate", "IN;PU 0 0;PD 400,0 400 400, 0 400 ,0,0;PU;PD400-400-400+400;PU",
         {{square, true}, {{{0, 0}, {10, -10}, {-10, 10}}}}},
        {"AA: 5 degree chords by default", "IN;SP1;PU400,0;PD;AA0,0,90;PU;", {{arcPoints({0, 0}, 10, 0, 90, 18)}}},
        {"AA continues the stroke, with its chord angle", "PU0,0;PD400,0;AA400,400,90,45;PD;PU;",
         {{QVector<QPointF>{{0, 0}} + arcPoints({10, 10}, 10, -90, 90, 2)}}},
        {"AR: relative centre, clockwise for a negative sweep", "IN;PU0,0;PD;AR200,0,-180,30;PU;",
         {{arcPoints({5, 0}, 5, 180, -180, 6)}}},
        {"a chord angle that does not divide the sweep: equal chords", "IN;PU0,0;PD;AR200,0,100,30;PU;",
         {{arcPoints({5, 0}, 5, 180, 100, 4)}}},
        {"an arc with the pen up only moves it", "IN;PU400,0;AA0,0,90;PD0,800;PU;", {{{{0, 10}, {0, 20}}}}},
        {"CI: a closed circle about the pen", "IN;SP1;PU400,400;CI200;PU;",
         {{arcPoints({10, 10}, 5, 0, 360, 72), true}}},
        {"CI with a negative radius starts at 180 degrees; the pen stays at the centre",
         "IN;PU400,400;CI-200,90;PD400,800;PU;",
         {{arcPoints({10, 10}, 5, 180, 360, 4), true}, {{{10, 10}, {10, 20}}}}},
        {"CT1: the chord parameter is a deviation", "IN;CT1;PU400,400;CI400,12;PU;",
         {{arcPoints({10, 10}, 10, 0, 360, deviationChords), true}}},
        {"CI ends the stroke before it", "IN;PU0,0;PD400,0;CI40,90;PD400,400;PU;",
         {{{{0, 0}, {10, 0}}}, {arcPoints({10, 0}, 1, 0, 360, 4), true}, {{{10, 0}, {10, 10}}}}},
        {"degenerate arcs neither draw nor move", "IN;PU0,0;PD;AA0,0,90;CI0;AR100,0,0;AA100,0;PD400,0;PU;",
         {{{{0, 0}, {10, 0}}}}},
        {"label text starts no command", "PU0,0;LBpump 12;pd PU7\x03PD400,0;PU;", {{{{0, 0}, {10, 0}}}}},
        {"quoted comments and plot names start no command",
         "CO\"output; pd 5\";BP1,\"Pump; ci 9\";PU0,0;PD400,0;PU;", {{{{0, 0}, {10, 0}}}}},
        {"DT sets the label terminator", "PU0,0;DT@;LBpd4;PU0\x03@PD400,0;DT;LBx\x03PD400,400;PU;",
         {{{{0, 0}, {10, 0}, {10, 10}}}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const PltRead r = readPlt(c.text);
        EXPECT_TRUE(r.ok);
        // Must stop the test on a mismatch, since the loop below indexes both lists by the same i.
        ASSERT_EQ(r.entities.size(), c.strokes.size()) << describeAll(r.entities).join(" | ").toStdString();
        for (int i = 0; i < r.entities.size(); ++i) {
            const Stroke actual = strokeOf(r.entities[i]);
            const Stroke &expected = c.strokes[i];
            EXPECT_EQ(actual.closed, expected.closed) << "stroke " << i;
            ASSERT_EQ(actual.points.size(), expected.points.size()) << "stroke " << i << ": " << describe(r.entities[i]).toStdString();
            for (int j = 0; j < actual.points.size(); ++j) {
                // A tolerance is needed here because the arc points come from sine and cosine and
                // may differ from the importer's in the last digits.
                EXPECT_NEAR(actual.points[j].x(), expected.points[j].x(), 1e-9) << "stroke " << i << " point " << j;
                EXPECT_NEAR(actual.points[j].y(), expected.points[j].y(), 1e-9) << "stroke " << i << " point " << j;
            }
        }
    }
}

TEST(KPltImport, PensChooseLayers)
{
    // Appended after the pen commands of a row, so its layer shows which palette entry and colour
    // they left in force.
    const QByteArray stroke = "PU0,0;PD400,0;PU;";
    const struct
    {
        const char *name;
        // SP counts from 1 and PC from 0: SP3 uses the colour set by PC2, and SP256 the one set by
        // PC255. Rows whose command must be ignored try to set blue, which would give layer 0, so
        // layer 1 proves that green was kept.
        QByteArray pens;
        int layer;
    } cases[] = {
        {"pen 1 is blue, no layer colour", "", 0},
        {"SP3 is red", "SP3;", 0},
        {"SP4 is green", "SP4;", 1},
        {"PC sets the index itself", "PC2,0,255,0;SP3;", 1},
        {"PC alone restores a default", "PC3,0,0,255;PC3;SP4;", 1},
        {"PC alone restores red", "PC2,0,255,0;PC2;SP3;", 0},
        {"PC alone above 7 keeps the colour", "PC8,0,255,0;PC8;SP9;", 1},
        {"two layers with one colour: the higher", "PC2,255,204,128;SP3;", 18},
        {"PC with five values changes nothing", "PC3,0,0,255,0;SP4;", 1},
        {"PC with a channel out of range changes nothing", "PC3,0,0,256;SP4;", 1},
        {"PC with an index out of range changes nothing", "PC-1,0,0,255;PC256,0,0,255;SP4;", 1},
        {"SP0 keeps the pen", "SP4;SP0;", 1},
        {"SP300 keeps the pen", "SP4;SP300;", 1},
        {"SP without a number keeps the pen", "SP4;SP;", 1},
        {"SP256 is the last entry", "PC255,0,255,0;SP256;", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const PltRead r = readPlt(c.pens + stroke);
        ASSERT_EQ(r.entities.size(), 1);
        EXPECT_EQ(r.entities[0]->layer(), c.layer);
    }
}

TEST(KPltImport, PenCommandsAndPendingStrokes)
{
    // SP ends the stroke before the pen changes; PC does not.
    EXPECT_EQ(describeAll(readPlt("SP4;PU0,0;PD400,0;SP1;PD400,400;PU;").entities),
              (QStringList{"line 0,0 10,0 @1", "line 10,0 10,10 @0"}));
    // The layer is chosen when the stroke is emitted and not when it begins: the first segment was
    // drawn while entry 3 was green, yet the whole polyline lands on layer 0 once that entry is
    // blue.
    EXPECT_EQ(describeAll(readPlt("SP4;PU0,0;PD400,0;PC3,0,0,255;PD400,400;PU;").entities),
              (QStringList{"polyline 0,0 10,0 10,10 @0"}));
    // What is pending at the end of the file is emitted.
    EXPECT_EQ(describeAll(readPlt("PU0,0;PD400,0;").entities), (QStringList{"line 0,0 10,0 @0"}));
}

// The PU point and 19999 pairs make 20000 points. The first polyline takes 16000 of them; the
// second repeats the last of these and adds the other 4000, which gives 4001.
TEST(KPltImport, LongStrokesSplitAtSixteenThousandPoints)
{
    QByteArray text = "PU0,0;PD";
    // x grows by one unit each time, so no two neighbouring points are equal and the count does
    // not depend on how duplicates are handled.
    for (int i = 1; i < 20000; ++i)
        text += QByteArray::number(i) + ',' + QByteArray::number(i % 7) + (i + 1 < 20000 ? "," : ";PU;");
    const PltRead r = readPlt(text);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.entities.size(), 2);
    const QList<KPolylineVertex> first = verticesOf(r.entities[0]);
    const QList<KPolylineVertex> second = verticesOf(r.entities[1]);
    ASSERT_EQ(first.size(), KPltImport::MaxPendingPoints);
    ASSERT_EQ(second.size(), 4001);
    // Exact equality is right here: both vertices come from the same input pair, and a difference
    // would be a gap in the drawn line.
    EXPECT_EQ(second.first().x, first.last().x);
    EXPECT_EQ(second.first().y, first.last().y);
    EXPECT_DOUBLE_EQ(second.last().x, 19999 * 0.025);
    EXPECT_EQ(r.entities[0]->order(), 1);
    EXPECT_EQ(r.entities[1]->order(), 2);
}

// One PD command far longer than the 128 000 characters a fixed buffer held.
TEST(KPltImport, CommandsOfAnyLengthAreReadWhole)
{
    QByteArray pd;
    QVector<QPointF> points{QPointF(0, 0)};
    // Both numbers keep seven digits, so a pair takes 16 characters with its commas. The loop ends
    // after 25001 pairs, which makes 25002 points with the PU point.
    for (int i = 1; pd.size() < 400000; ++i) {
        const int x = 1000000 + i, y = 2000000 + i % 997;
        pd += (i > 1 ? "," : "") + QByteArray::number(x) + ',' + QByteArray::number(y);
        points.append(QPointF(x * 0.025, y * 0.025));
    }
    // The short stroke at the end shows that reading resumes at the right place after the long
    // command.
    const PltRead r = readPlt("PU0,0;PD" + pd + ";PU1,1;PD1,2;PU;");
    ASSERT_TRUE(r.ok);
    const int n = points.size();
    ASSERT_EQ(r.entities.size(), 3);
    expectVertices(r.entities[0], points, 0, KPltImport::MaxPendingPoints);
    // Starts at index 15999, the point shared with the first polyline, and so expects 25002 -
    // 16000 + 1 = 9003 vertices.
    expectVertices(r.entities[1], points, KPltImport::MaxPendingPoints - 1, n - KPltImport::MaxPendingPoints + 1);
    EXPECT_EQ(describe(r.entities[2]), "line 0.025,0.025 0.025,0.05 @0");
}

TEST(KPltImport, EncodedPolylines)
{
    // Declared before the reads, so the messages of all rows are counted together at the end.
    VarnokTest::MessageCapture messages;
    const struct
    {
        const char *name;
        // The "7" after PE selects 7-bit data; the two rows without it use the same digits but are
        // taken as 8-bit. The number -872 is encoded as "PU`", so that row checks that data is not
        // scanned for commands.
        QByteArray text;
        QStringList entities;
    } cases[] = {
        {"pairs relative to the pen", "PU0,0;PE7" + pePair(400, 0) + pePair(0, 400) + ";PU;",
         {"polyline 0,0 10,0 10,10 @0"}},
        {"\"<\" lifts the pen for one pair",
         "PU0,0;PE7" + pePair(400, 0) + "<" + pePair(100, 100) + pePair(-400, 0) + ";PU;",
         {"line 0,0 10,0 @0", "line 12.5,2.5 2.5,2.5 @0"}},
        {"\"=\" makes one pair absolute", "PU40,40;PE7=" + pePair(400, 0) + pePair(0, 400) + ";PU;",
         {"polyline 1,1 10,0 10,10 @0"}},
        {"\":\" selects pen v / 2 - 1 after emitting",
         "PU0,0;PE7" + pePair(400, 0) + ":" + pe(4) + pePair(0, 400) + ";PU;",
         {"line 0,0 10,0 @0", "line 10,0 10,10 @1"}},
        {"\":\" out of range keeps the pen", "SP4;PU0,0;PE7:" + pe(0) + ":" + pe(300) + pePair(400, 0) + ";PU;",
         {"line 0,0 10,0 @1"}},
        {"points pending from a PD are emitted first", "PU0,0;PD400,0;PE7" + pePair(0, 400) + ";PU;",
         {"line 0,0 10,0 @0", "line 10,0 10,10 @0"}},
        {"letter pairs in the data are no mnemonic", "PU0,0;PE7" + pe(-872) + pe(0) + ";PU;",
         {"line 0,0 -21.8,0 @0"}},
        {"a PD after PE continues its stroke", "PU0,0;PE7" + pePair(400, 0) + ";PD400,400;PU;",
         {"polyline 0,0 10,0 10,10 @0"}},
        {"an unfinished number at the end is dropped", "PU0,0;PE7" + pePair(400, 0) + "??;PU;",
         {"line 0,0 10,0 @0"}},
        {"an x without its y draws nothing", "PU0,0;PE7" + pe(400) + ";PU;", {}},
        {"more than five digits: the first five count", "PU0,0;PE7A????`" + pe(0) + ";PU;",
         {"line 0,0 0.025,0 @0"}},
        {"8-bit data draws nothing", "PU0,0;PE" + pePair(400, 0) + pePair(0, 400) + ";PU;", {}},
        {"8-bit data after a PD ends the stroke", "PU0,0;PD400,0;PE" + pePair(0, 400) + ";PD400,400;PU;",
         {"line 0,0 10,0 @0", "line 10,0 10,10 @0"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const PltRead r = readPlt(c.text);
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(describeAll(r.entities), c.entities);
    }
    // One message for each of the two 8-bit rows; a 7-bit row that warned would raise the count.
    EXPECT_EQ(messages.count(QStringLiteral("8-bit")), 2);
}

TEST(KPltImport, MnemonicTable)
{
    const struct
    {
        const char *name;
        // 0 means that the pair is not a command, as for "pZ" and "P;".
        int code;
    } known[] = {{"CO", 101}, {"SC", 110}, {"PD", 206}, {"PE", 207}, {"PU", 209}, {"WG", 309}, {"SP", 408},
                 {"TD", 517}, {"QL", 616}, {"VS", 618}, {"PC", 703}, {"SB", 803}, {"OD", 903}, {"BZ", 1002},
                 {"PP", 1004}, {"LM", 1101}, {"pd", 206}, {"Pd", 206}, {"pZ", 0},   {"P;", 0}};
    for (const auto &m : known)
        EXPECT_EQ(KPltImport::mnemonicCode(m.name[0], m.name[1]), m.code) << m.name;
    // Tries all 16384 pairs of 7-bit characters. The named rows cannot reveal extra matches, such
    // as punctuation accepted through careless case folding, but the total of 356 does.
    int count = 0;
    for (int a = 0; a < 128; ++a)
        for (int b = 0; b < 128; ++b)
            count += KPltImport::mnemonicCode(a, b) != 0;
    EXPECT_EQ(count, 89 * 4); // each in any letter case
}

TEST(KPltImport, FailuresAndTargets)
{
    EXPECT_FALSE(readPltFile(VarnokTest::workDir() + QStringLiteral("/missing.plt")).ok);
    // A directory exists but cannot be read as a plot, so it has to fail just like a missing file.
    EXPECT_FALSE(readPltFile(VarnokTest::workDir()).ok);
    const PltRead empty = readPlt(QByteArray());
    EXPECT_TRUE(empty.ok);
    EXPECT_TRUE(empty.entities.isEmpty());

    // Without a document the current one receives the entities.
    if (KDocument *earlier = KDocumentManager::instance()->currentDocument())
        earlier->clearEntities(); // left by another test of this process
    // Uses the single-line text, so the current document must hold exactly one entity afterwards;
    // that is why leftovers are cleared first.
    ASSERT_TRUE(KPltImport(nullptr).importFile(VarnokTest::writeFile(QStringLiteral("current.plt"), square)));
    KDocument *current = KDocumentManager::instance()->currentDocument();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(describeAll(entitiesInOrder(*current)), QStringList{"line 0,0 10,0 @0"});

    // Order numbers follow what the document holds.
    KDocument document;
    const KEntityHandle line(new KEntityLine(0, 0, 1, 1));
    // The existing entity takes number 1, so the two imported lines must get 2 and 3 and not start
    // again at 1.
    line->setOrder(1);
    document.addEntity(line);
    KPltImport reader(&document);
    // Both strokes are identical, and two entities are still expected: equal lines are not merged.
    ASSERT_TRUE(reader.importFile(VarnokTest::writeFile(QStringLiteral("more.plt"), square + square)));
    const QList<KEntityHandle> all = entitiesInOrder(document);
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all[1]->order(), 2);
    EXPECT_EQ(all[2]->order(), 3);
}

TEST(KPltImport, NumbersIgnoreTheProcessLocale)
{
    ImportTest::CommaLocale comma;
    // The locale is a property of the machine, so its absence skips the test and does not fail it.
    if (!comma.ok())
        GTEST_SKIP() << "de_DE.UTF-8 is not generated here";
    // 400.5 * 0.025 is 10.0125. Parsing that expected a decimal comma would stop at the point and
    // give 10.
    EXPECT_EQ(describeAll(readPlt("IN;SP1;PU0,0;PD400.5,0;PU;").entities), QStringList{"line 0,0 10.0125,0 @0"});
}

TEST(KPltImport, PlotterExporterFixture)
{
    VARNOK_REQUIRE_SHARED();
    const QString path = VarnokTest::sharedDir() + QStringLiteral("/fixtures/plt/drawing.hpgl");
    const PltRead r = readPltFile(path);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.entities.size(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(r.entities[i]->order(), i + 1);
        EXPECT_EQ(r.entities[i]->layer(), 0);
    }
    EXPECT_EQ(describe(r.entities[0]), "line 0,0 0,2.25 @0");

    // Each stroke of the file: PU x,y;PD pairs;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Latin-1 maps each byte to one character, so the conversion cannot fail or change lengths,
    // whatever bytes the file holds.
    const QString text = QString::fromLatin1(file.readAll());
    // Matches only a PU with one integer pair directly followed by a PD, so a bare "PU;" yields no
    // stroke.
    QRegularExpressionMatchIterator strokes =
        QRegularExpression(QStringLiteral("PU(-?\\d+,-?\\d+);PD([-\\d,]+);")).globalMatch(text);
    QVector<QVector<QPointF>> expected;
    while (strokes.hasNext()) {
        const QRegularExpressionMatch m = strokes.next();
        expected.append(strokePoints(m.captured(1).toLatin1(), m.captured(2).toLatin1()));
    }
    ASSERT_EQ(expected.size(), 6);
    // Shifted by one against the entities: sizes[0] belongs to entity 1, because entity 0 is a
    // plain line and was checked above by its description.
    const int sizes[] = {21, 148, 117, 21, 108};
    for (int i = 1; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(expected[i].size(), sizes[i - 1]);
        expectVertices(r.entities[i], expected[i], 0, sizes[i - 1]);
    }

    // The rectangle with its tool-offset loops, and the circle.
    QRectF box;
    // Uniting with a rectangle of zero width and height has no effect in Qt, so each vertex is
    // given a size of 1e-9. The checks below allow 1e-6, which covers it. The box starts null and
    // therefore does not pull in the origin.
    for (const KPolylineVertex &v : verticesOf(r.entities[1]))
        box |= QRectF(v.x, v.y, 1e-9, 1e-9);
    EXPECT_NEAR(box.left(), 0, 1e-6);
    // QRectF puts top at the smallest y, so 25 is the lower edge of the drawing and bottom, 50.5,
    // the upper one.
    EXPECT_NEAR(box.top(), 25, 1e-6);
    EXPECT_NEAR(box.right(), 40.5, 1e-6);
    EXPECT_NEAR(box.bottom(), 50.5, 1e-6);
    for (const KPolylineVertex &v : verticesOf(r.entities[2])) {
        const double d = std::hypot(v.x - 65.25, v.y - 37.25);
        EXPECT_GE(d, 11.75);
        EXPECT_LE(d, 12.03);
    }
}

TEST(KPltImport, SpiralFixtureIsReadWhole)
{
    VARNOK_REQUIRE_SHARED();
    const QString path = VarnokTest::sharedDir() + QStringLiteral("/fixtures/plt/spiral.hpgl");
    const PltRead r = readPltFile(path);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.entities.size(), 3);
    EXPECT_EQ(describe(r.entities[0]), "line 0,0 0,2.25 @0");

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The longest stroke of the file.
    QRegularExpressionMatch m;
    QRegularExpressionMatchIterator strokes =
        QRegularExpression(QStringLiteral("PU(\\d+,\\d+);PD([\\d,]+);")).globalMatch(QString::fromLatin1(file.readAll()));
    while (strokes.hasNext()) {
        const QRegularExpressionMatch next = strokes.next();
        if (next.capturedLength(2) > m.capturedLength(2))
            m = next;
    }
    EXPECT_GT(m.capturedLength(2), 200000);
    const QVector<QPointF> points = strokePoints(m.captured(1).toLatin1(), m.captured(2).toLatin1());
    ASSERT_EQ(points.size(), 21778);
    // The 21778 points are split like any long stroke: indices 0 to 15999, then 15999 to 21777,
    // which is 5779 vertices with the shared one.
    expectVertices(r.entities[1], points, 0, 16000);
    expectVertices(r.entities[2], points, 15999, 5779);
}
