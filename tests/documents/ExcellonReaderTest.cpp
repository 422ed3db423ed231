/*
 * Feeds short drill programs, and one drill file copied from a fixture, to the Excellon reader and
 * checks the tools, the paths in millimetres and the entities made from them. A path of one point
 * is a hole and a path of two points is a slot, so the number of points tells them apart. The
 * holes() helper serves tests that need hole centres only, while the others read the drill data or
 * its entities directly. The last test also reads a Gerber file, to show that both readers agree
 * on scale and origin.
 */
#include "documents/KExcellonReader.h"
#include "entities/KEntityCircle.h"
#include "tests/documents/ImportTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ImportTest;

namespace {

// The holes of a drill file with one metric 1 mm tool.
QVector<QPointF> holes(const QByteArray &body, const QByteArray &header = "M48\nT1C1.0\n%\n")
{
    // The header has to end its last line itself, since nothing is put between the two parts. A
    // body may end without a newline, as the hits in CoordinateFormats do.
    const Drill d = readDrill(header + body);
    QVector<QPointF> out;
    // A failed read and a file without holes both come back as an empty list. A test that must
    // tell them apart has to call readDrill() itself.
    if (!d.ok)
        return out;
    // Slots are left out, so an index into the result is not an index into the paths.
    for (const KTrace &path : d.data->paths)
        if (path.points.size() == 1)
            out.append(QPointF(path.points[0].x, path.points[0].y));
    return out;
}

} // namespace

TEST(ExcellonReader, CoordinateFormats)
{
    struct Case
    {
        const char *name;
        const char *header;
        const char *hit;
        double x;
        double y;
    };
    // Expected values are millimetres. With leading zeros present, digits count from the left:
    // inch X012500 is 01.2500, times 25.4 is 31.75, and the shorter Y0125 gives the same. With
    // trailing zeros present they count from the right: metric 12345 is 12.345 and 12 is 0.012.
    // M71 after INCH also brings back three decimals, as four would give 1.2345.
    const Case cases[] = {
        {"defaults: metric, leading zeros", "", "X012345Y000000", 12.345, 0},
        {"metric, trailing zeros present", "METRIC,TZ\n", "X12345Y12", 12.345, 0.012},
        {"inch, leading zeros", "INCH,LZ\n", "X012500Y0125", 31.75, 31.75},
        {"inch, trailing zeros", "INCH,TZ\n", "X12500Y-12500", 31.75, -31.75},
        {"metric, whole units", "METRIC,XX\n", "X12Y-3", 12, -3},
        {"format word after the zeros", "METRIC,TZ,000.000\n", "X12345Y0", 12.345, 0},
        {"negative with the defaults", "", "X-012345Y0", -12.345, 0},
        {"decimal point, metric", "METRIC,TZ\n", "X12.345Y-1.5", 12.345, -1.5},
        {"decimal point, inch", "INCH\n", "X1.25Y.5", 31.75, 12.7},
        {"unit code M72", "M72\n", "X012500Y0", 31.75, 0},
        {"unit code M71 after INCH", "INCH,TZ\nM71\n", "X12345Y0", 12.345, 0},
        {"coordinate kept from the last hit", "", "X001000Y002000\nX003000", 3, 2},
    };
    for (const Case &c : cases) {
        // The tool is defined after the unit lines, as files do.
        const QVector<QPointF> h = holes(c.hit, QByteArray("M48\n") + c.header + "T1C1.0\n%\n");
        ASSERT_FALSE(h.isEmpty()) << c.name;
        // The last hole is compared because the final case needs two hits: its second one gives
        // only X and must keep Y = 2.
        EXPECT_NEAR(h.last().x(), c.x, 1e-9) << c.name;
        EXPECT_NEAR(h.last().y(), c.y, 1e-9) << c.name;
    }
}

TEST(ExcellonReader, ToolsHolesAndSlots)
{
    const Drill metric = readDrill("M48\nT1C0.8F200S65\n%\nT1\nX000000Y000000\n");
    ASSERT_TRUE(metric.ok);
    EXPECT_EQ(metric.data->tools[1].feed, 200);
    EXPECT_EQ(metric.data->tools[1].speed, 65);
    const QList<KEntityHandle> e = metric.entities();
    ASSERT_EQ(e.size(), 1);
    const auto circle = e[0].dynamicCast<KEntityCircle>();
    ASSERT_TRUE(circle);
    // The tool word holds a diameter, and the circle takes half of it.
    EXPECT_DOUBLE_EQ(circle->radius(), 0.4);
    EXPECT_EQ(circle->centre(), QPointF(0, 0));
    EXPECT_EQ(circle->layer(), 1);

    const Drill inch = readDrill("M48\nINCH\nT1C0.032\n%\nT1\nX0Y0\n");
    ASSERT_EQ(inch.entities().size(), 1);
    // 0.032 inch is 0.8128 mm across, half of which is 0.4064.
    EXPECT_NEAR(inch.entities()[0].dynamicCast<KEntityCircle>()->radius(), 0.4064, 1e-12);

    // Hits before any tool, or with an undefined one, give nothing.
    EXPECT_TRUE(holes("X000000Y000000\n", "").isEmpty());
    EXPECT_EQ(holes("T7\nX001000Y000000\n").size(), 1); // T7 undefined: T1 stays
    EXPECT_TRUE(readDrill("M48\nT2C1\n%\nX001000Y000000\n").entities().size() == 1); // a definition selects

    const Drill slot = readDrill("M48\nT1C1.0\n%\nT1\nX000000Y000000G85X010000Y000000\n");
    ASSERT_EQ(slot.entities().size(), 1);
    const QList<KPolylineVertex> v = verticesOf(slot.entities()[0]);
    // The outline is a band 1 mm wide along (0,0) to (10,0). Bulge 1 makes a half circle from its
    // vertex to the next, so the round ends reach x = 10.5 and x = -0.5. The first vertex comes
    // again at the end to close the outline.
    const QList<KPolylineVertex> expected = {{0, -0.5, 0}, {10, -0.5, 1}, {10, 0.5, 0}, {0, 0.5, 1}, {0, -0.5, 0}};
    ASSERT_EQ(v.size(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(v[i].x, expected[i].x, 1e-12) << i;
        EXPECT_NEAR(v[i].y, expected[i].y, 1e-12) << i;
        EXPECT_EQ(v[i].bulge, expected[i].bulge) << i;
    }
    // An end point that leaves out a coordinate takes the start's; G93 is passed over.
    const Drill vertical = readDrill("M48\nT1C1.0\n%\nX002000Y001000G85Y005000\nG93X1Y1\n");
    // The slot runs from (2,1) to (2,5). Had the X1Y1 after G93 been read as a hit, there would be
    // a second path.
    ASSERT_EQ(vertical.data->paths.size(), 1);
    EXPECT_EQ(vertical.data->paths[0].points[1].x, 2);
    EXPECT_EQ(vertical.data->paths[0].points[1].y, 5);
}

TEST(ExcellonReader, PatternRepeats)
{
    // M25 opens the pattern, M01 closes it and each M02 with an offset adds a copy. Offsets add
    // up, so two steps of 10 mm put the copies at 11 and 21. The second M02 copies the one hole of
    // the pattern, not the two holes present by then.
    const QVector<QPointF> h = holes("M25\nX001000Y000000\nM01\nM02X010000Y000000\nM02X010000Y000000\n");
    EXPECT_EQ(h, QVector<QPointF>({{1, 0}, {11, 0}, {21, 0}}));

    // M02 alone is ignored; an offset that leaves an axis out does not move along it.
    const QVector<QPointF> partial = holes("M25\nX001000Y001000\nM01\nM02\nM02Y005000\n");
    EXPECT_EQ(partial, QVector<QPointF>({{1, 1}, {1, 6}}));
}

TEST(ExcellonReader, LinesOfAnyLength)
{
    const QByteArray comment = ";" + QByteArray(300, 'c') + "\n";
    // The 5000 blanks stand before the coordinate, so the third hole would be lost if long lines
    // were cut short.
    const QVector<QPointF> h = holes("X001000Y000000\n" + comment + "X002000Y000000\n" + QByteArray(5000, ' ')
                                     + "X003000Y000000   \r\n");
    EXPECT_EQ(h, QVector<QPointF>({{1, 0}, {2, 0}, {3, 0}}));
}

TEST(ExcellonReader, MalformedInput)
{
    // Starts as null so that the check after the failed read proves it was set.
    KDrillData *raw = nullptr;
    EXPECT_FALSE(readDrillFile(raw, VarnokTest::workDir() + "/missing.drl", false, KDrillFormat()));
    ASSERT_TRUE(raw); // handed over also on failure
    delete raw;
    EXPECT_TRUE(drillToEntities(nullptr).isEmpty());

    // Four hundred nines exceed both INT_MAX and the largest double, about 1.8e308, so one text
    // serves whole numbers and decimals alike.
    const QByteArray digits(400, '9');
    // The last piece is built with its length, because its first byte is NUL and would otherwise
    // end the string at once.
    const Drill d = readDrill("M48\nT" + digits + "C1F" + digits + "\nT3C" + digits + ".5\nT2C1\n%\nT2\nX" + digits
                              + "Y-" + digits + "\nX1." + digits + "Y0\nX" + digits + "." + digits + "Y0\nM02X"
                              + digits + "\n" + QByteArray("\0\x01\xff", 3) + "\n");
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.data->tools.value(INT_MAX).feed, INT_MAX);
    EXPECT_FALSE(d.data->tools.contains(3)); // a diameter past the largest double
    for (const KTrace &t : d.data->paths)
        for (const KTracePoint &p : t.points)
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    for (const KEntityHandle &e : d.entities())
        EXPECT_TRUE(std::isfinite(e->minX()) && std::isfinite(e->maxX()));
    // A negative diameter gives no hole.
    EXPECT_TRUE(readDrill("M48\nT1C-1\n%\nX0Y0\n").entities().isEmpty());

    // Pattern repeats stop at the path limit instead of exhausting memory.
    QByteArray repeats = "M48\nMETRIC,LZ\nT1C1\n%\nM25\n";
    for (int i = 0; i < 100; ++i)
        repeats += "X" + QByteArray::number(i) + "Y0\n";
    // With leading zeros present X1000 is 100 mm. All 300 repeats would make 30100 holes.
    repeats += "M01\n" + QByteArray("M02X1000\n").repeated(300);
    KExcellonReader reader;
    EXPECT_EQ(reader.pathLimit(), KExcellonReader::DefaultPathLimit);
    // Room for the pattern and 49 whole repeats: 100 + 49 * 100 = 5000.
    reader.setPathLimit(5000);
    KDrillData data;
    ASSERT_TRUE(reader.read(&data, VarnokTest::writeFile("repeats.drl", repeats), false, KDrillFormat()));
    EXPECT_EQ(data.paths.size(), 5000);
    EXPECT_EQ(data.paths.last().points[0].x, 990 + 49 * 100); // X99 of the pattern after 49 repeats of X1000
}

TEST(ExcellonReader, FormatGivenByTheCaller)
{
    KDrillFormat format;
    format.units = KDrillFormat::Inch;
    format.zeros = KDrillFormat::TrailingZerosPresent;
    format.integerDigits = 2;
    format.decimalDigits = 4;
    KDrillData *raw = nullptr;
    // The true argument makes the given format win over METRIC,LZ and M71 in the file.
    ASSERT_TRUE(readDrillFile(raw, VarnokTest::writeFile("given.drl", "M48\nMETRIC,LZ\nM71\nT1C0.1\n%\nX12500Y0\n"),
                              true, format));
    // Takes over the raw pointer, so the data is freed even when the next ASSERT leaves the test.
    std::unique_ptr<KDrillData> data(raw);
    ASSERT_EQ(data->paths.size(), 1);
    // Four decimals make 12500 into 1.25 inch, which is 31.75 mm. Read by the file's own words it
    // would be 125.
    EXPECT_NEAR(data->paths[0].points[0].x, 31.75, 1e-12);
    EXPECT_NEAR(data->tools[1].diameter, 2.54, 1e-12);
}

TEST(ExcellonReader, DecimalsReadInTheCLocale)
{
    // Has to be in place before the read. With a decimal comma in force, strtod() would stop at
    // the point and take 0.8 for 0.
    CommaLocale comma;
    if (!comma.ok())
        GTEST_SKIP() << "de_DE.UTF-8 is not generated (tools/install-deps makes it)";
    const Drill d = readDrill("M48\nMETRIC,TZ\nT1C0.8\n%\nX12.345Y0\n");
    ASSERT_EQ(d.data->paths.size(), 1);
    EXPECT_EQ(d.data->tools[1].diameter, 0.8);
    EXPECT_EQ(d.data->paths[0].points[0].x, 12.345);
}

TEST(ExcellonReader, DrillHolesMeetCopperPads)
{
    VARNOK_REQUIRE_SHARED();
    const Drill drill = readDrillPath(copyFixture("hellboard/hellboard.plated-drill.cnc", "hellboard.drl"));
    ASSERT_TRUE(drill.ok);
    const QList<KEntityHandle> holes = drill.entities();
    ASSERT_EQ(holes.size(), 360);

    // The pads: the flashes of the front copper.
    const Gerber front = readGerberFile(copyFixture("hellboard/hellboard.front.gbr", "front.gbr"));
    ASSERT_TRUE(front.ok);
    QVector<QPointF> pads;
    for (const KTrace &t : front.traces())
        if (t.flash)
            pads.append(QPointF(t.points[0].x, t.points[0].y));
    ASSERT_EQ(pads.size(), 360);

    // Each pad can serve one hole only. As there are 360 of both, a match for every hole also
    // means that no pad is left without one.
    QVector<bool> used(pads.size(), false);
    for (const KEntityHandle &h : holes) {
        const auto circle = h.dynamicCast<KEntityCircle>();
        ASSERT_TRUE(circle);
        EXPECT_NEAR(circle->radius(), 0.3556, 1e-12);
        EXPECT_EQ(circle->layer(), 1);
        int match = -1;
        for (int i = 0; i < pads.size(); ++i)
            if (!used[i] && std::hypot(pads[i].x() - circle->centre().x(), pads[i].y() - circle->centre().y()) < 1e-6)
                match = i;
        ASSERT_GE(match, 0) << circle->centre().x() << "," << circle->centre().y();
        used[match] = true;
    }
}
