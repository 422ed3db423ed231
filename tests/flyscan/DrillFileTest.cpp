/*
 * Checks the reader and writer that turn drills into lines of G00 to G03 commands and back.
 * Helpers put bytes into a work file, read it into a store and flatten the store's drills into
 * plain vertex lists, which are compared exactly with expected ones. Reading appends to the store
 * it is given, so a test that wants one file's drills starts with a fresh CDrillStore. Tables pin
 * the rules for single lines, and two seeded random tests cover rounding over a round trip and
 * arbitrary input.
 */
#include "flyscan/CDrillStore.h"
#include "flyscan/DrillFile.h"
#include "tests/flyscan/DrillFixtures.h"
#include "tests/flyscan/FlyScanFiles.h"
#include "tests/support/NumericLocale.h"
#include "tests/support/VarnokTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

using namespace NS_ORV_OFS2;
using DrillFixtures::V;

namespace {

using Drills = std::vector<std::vector<V>>;

std::string pathOf(const QString &path)
{
    return path.toStdString();
}

// Goes through a real file because ReadDrillFile takes a path. The store is not emptied first, so
// a second call with another name adds to what the first one read.
bool readBytes(CDrillStore &store, const QByteArray &bytes, const QString &name = QStringLiteral("drills.stc"))
{
    return ReadDrillFile(store, pathOf(VarnokTest::writeFile(name, bytes)).c_str());
}

Drills drillsOf(const CDrillStore &store)
{
    Drills drills;
    for (const TDrillEntry &entry : store.vecEntries) {
        std::vector<V> vertices;
        for (const auto &v : entry.pDrill->vertices)
            vertices.push_back(V{v->x, v->y, v->arc.nKind, v->arc.cx, v->arc.cy});
        drills.push_back(vertices);
    }
    return drills;
}

// Used for failure messages. std::to_string prints six decimals, so two lists that same() tells
// apart can look alike here: 0.1 and its single-precision neighbour both print as 0.100000.
std::string describe(const Drills &drills)
{
    std::string text;
    for (const auto &drill : drills) {
        text += "[";
        for (const V &v : drill)
            text += "(" + std::to_string(v.x) + "," + std::to_string(v.y) + "," + std::to_string(v.kind) + ","
                + std::to_string(v.cx) + "," + std::to_string(v.cy) + ")";
        text += "]";
    }
    return text;
}

// Expected values are written as the single-precision numbers the reader
// makes of them.
V f(double x, double y, int kind = 0, double cx = 0, double cy = 0)
{
    return V{float(x), float(y), kind, float(cx), float(cy)};
}

// Compares without a tolerance, so expected coordinates with no exact binary form must go through
// f() first. A NaN on either side counts as a difference.
bool same(const Drills &a, const Drills &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].size() != b[i].size())
            return false;
        for (size_t k = 0; k < a[i].size(); ++k) {
            const V &p = a[i][k], &q = b[i][k];
            if (p.x != q.x || p.y != q.y || p.kind != q.kind || p.cx != q.cx || p.cy != q.cy)
                return false;
        }
    }
    return true;
}

std::string readBack(const QString &path)
{
    return FlyScanFiles::read(pathOf(path));
}

} // namespace

TEST(DrillFile, ReadingTable)
{
    struct Case
    {
        const char *name;
        // A QByteArray can hold a NUL in mid-text, but only if its length is given. The NUL case
        // passes 25 for that reason; without it the text would stop at the NUL and the lines after
        // it would never reach the file.
        QByteArray text;
        Drills drills;
    } cases[] = {
        {"lines and a clockwise arc", "G00X1Y1\nG01X2Y1\nG02X3Y1I0.5J0\n",
         {{f(1, 1), f(2, 1), f(3, 1, 1, 2.5, 1)}}},
        {"lower-case g skipped, lower-case letters read", "G00X0Y0\ng01X5Y5\nG01x5y5\n", {{f(0, 0), f(5, 5)}}},
        {"upper-case letter before lower-case", "G00x9X1y8Y2\n", {{f(1, 2)}}},
        {"X and Y are modal", "G00X1Y2\nG01X3\nG01Y4\nG01\n", {{f(1, 2), f(3, 2), f(3, 4), f(3, 4)}}},
        {"motion before the first G00 skipped", "G01X1Y1\nG02X2Y2I1J0\nG00Y3\nG01X4\n", {{f(0, 3), f(4, 3)}}},
        {"G010 is command 10", "G00X0Y0\nG010X5\nG04X7\nG01X1\n", {{f(0, 0), f(1, 0)}}},
        {"G3 and other commands skipped", "G00X0Y0\nG3X5\nM03X6\n G01X7\nG01X1\n", {{f(0, 0), f(1, 0)}}},
        {"I and J kept from the last arc line", "G00X0Y0\nG02X2Y0I1J0\nG01X4Y0I7J7\nG03X6Y0\n",
         {{f(0, 0), f(2, 0, 1, 1, 0), f(4, 0), f(6, 0, 2, 5, 0)}}},
        {"carriage returns alone", "G00X1Y1\rG01X2Y2\r\rG01X3Y3", {{f(1, 1), f(2, 2), f(3, 3)}}},
        {"CR LF and empty lines", "\r\n\r\nG00X1Y1\r\n\r\nG01X2Y2\r\n", {{f(1, 1), f(2, 2)}}},
        {"NUL ends the file", QByteArray("G00X1Y1\nG01X2Y2\0\nG01X3Y3\n", 25), {{f(1, 1), f(2, 2)}}},
        {"0xFF ends the file", "G00X1Y1\nG01X2\xffY7\nG01X3Y3\n", {{f(1, 1), f(2, 1)}}},
        {"overflow and nan skipped, modal values kept",
         "G00X1Y1\nG01X1e40Y0\nG01XnanY0\nG01X-infY0\nG01Y5\n", {{f(1, 1), f(1, 5)}}},
        {"non-finite I or J skipped, I and J kept",
         "G00X0Y0\nG02X2Y0I1J0\nG02X9Y9I1e39J0\nG03X4Y0JNAN\nG03X6Y0\n",
         {{f(0, 0), f(2, 0, 1, 1, 0), f(6, 0, 2, 3, 0)}}},
        {"a centre beyond single precision skipped", "G00X3e38Y0\nG02X3e38Y1I3e38J0\nG01Y2\n",
         {{f(3e38, 0), f(3e38, 2)}}},
        {"values pass through single precision", "G00X0.1Y123456.789\n", {{f(0.1, 123456.789)}}},
        {"a letter without a number reads 0", "G00X5Y5\nG01XY7\n", {{f(5, 5), f(0, 7)}}},
        {"nothing usable", "hello\n\n%\nG\nG0\n", {}},
    };
    for (const Case &c : cases) {
        CDrillStore store;
        // True is expected even for the text with nothing usable: skipped lines are no failure,
        // they just leave the store without entries.
        ASSERT_TRUE(readBytes(store, c.text)) << c.name;
        const Drills got = drillsOf(store);
        EXPECT_TRUE(same(got, c.drills)) << c.name << ": " << describe(got) << " instead of " << describe(c.drills);
    }
}

TEST(DrillFile, BlocksBecomeEntriesAndAMissingFileChangesNothing)
{
    CDrillStore store;
    ASSERT_TRUE(readBytes(store, "G00X0Y0\nG01X2Y0\nG00X10Y4\nG01X10Y8\nG01X14Y8\n"));
    ASSERT_EQ(store.vecEntries.size(), 2u);
    EXPECT_EQ(store.vecEntries[0].nIndex, 0);
    EXPECT_EQ(store.vecEntries[1].nIndex, 1);
    EXPECT_EQ(store.vecEntries[0].fCenterX, 1.0f);
    // The centre is the middle of the bounding box, not the mean of the vertices: x runs from 10
    // to 14 and y from 4 to 8, which gives (12, 6), while the mean x would be 11.33.
    EXPECT_EQ(store.vecEntries[1].fCenterX, 12.0f);
    EXPECT_EQ(store.vecEntries[1].fCenterY, 6.0f);
    // The store's limits span the drill centres, not the vertices, so the minimum is 1 although a
    // vertex lies at x = 0.
    EXPECT_EQ(store.fCenterMinX, 1.0f);
    EXPECT_EQ(store.fCenterMinY, 0.0f);
    EXPECT_EQ(store.fCenterMaxX, 12.0f);
    EXPECT_EQ(store.fCenterMaxY, 6.0f);
    // After reading, the store is the sole owner of each new drill; the reader keeps no reference.
    EXPECT_EQ(store.vecEntries[0].pDrill.use_count(), 1);

    // A second file appends, with indices going on.
    ASSERT_TRUE(readBytes(store, "G00X-4Y-4\nG01X-2Y-4\n", QStringLiteral("more.stc")));
    ASSERT_EQ(store.vecEntries.size(), 3u);
    EXPECT_EQ(store.vecEntries[2].nIndex, 2);
    EXPECT_EQ(store.fCenterMinX, -3.0f);

    EXPECT_FALSE(ReadDrillFile(store, pathOf(VarnokTest::workDir() + "/missing.stc").c_str()));
    EXPECT_FALSE(ReadDrillFile(store, nullptr));
    // A folder opens but cannot be read.
    EXPECT_FALSE(ReadDrillFile(store, pathOf(VarnokTest::workDir()).c_str()));
    EXPECT_EQ(store.vecEntries.size(), 3u);
}

TEST(DrillFile, NumbersAreReadAndWrittenInTheCLocale)
{
    // German uses a decimal comma. Locale-dependent parsing would stop at the point in X1.5, and
    // locale-dependent formatting would write 1,500.
    NumericLocale german("de_DE.UTF-8");
    if (!german.active())
        GTEST_SKIP() << "de_DE.UTF-8 is not generated (tools/install-deps makes it)";
    CDrillStore store;
    ASSERT_TRUE(readBytes(store, "G00X1.5Y0.25\nG01X2.5Y0\n"));
    const QString out = VarnokTest::workDir() + "/out.stc";
    ASSERT_TRUE(WriteDrillFile(store, pathOf(out).c_str()));
    EXPECT_TRUE(same(drillsOf(store), Drills{{f(1.5, 0.25), f(2.5, 0)}}));
    EXPECT_EQ(readBack(out), "G00X1.500Y0.250\nG01X2.500Y0.000\n");
}

TEST(DrillFile, WritingFormatsSkipsSingleVerticesAndFailsOnBadPaths)
{
    CDrillStore store;
    auto add = [&store](const std::vector<V> &vertices) { store.AddEntry(DrillFixtures::makeDrill(vertices)); };
    add({{0.1, 0.2, 0, 0, 0}, {1, 2, 0, 0, 0}, {3, 2, 1, 2, 2}, {1, 2, 2, 2, 1.5}});
    // A drill of one vertex leaves no line in the file, which is why six lines are expected and
    // two drills come back out of three.
    add({{50, 50, 0, 0, 0}});
    add({{-1.23456, 7.0004, 0, 0, 0}, {-1.23456, 8, 0, 0, 0}});
    const QString path = VarnokTest::workDir() + "/written.stc";
    ASSERT_TRUE(WriteDrillFile(store, pathOf(path).c_str()));
    EXPECT_EQ(readBack(path), "G00X0.100Y0.200\n"
                              "G01X1.000Y2.000\n"
                              "G02X3.000Y2.000I1.000J0.000\n"
                              "G03X1.000Y2.000I-1.000J-0.500\n"
                              "G00X-1.235Y7.000\n"
                              "G01X-1.235Y8.000\n");

    CDrillStore back;
    ASSERT_TRUE(ReadDrillFile(back, pathOf(path).c_str()));
    ASSERT_EQ(back.vecEntries.size(), 2u);
    EXPECT_EQ(back.vecEntries[0].pDrill->vertices[0]->x, double(0.1f));
    EXPECT_EQ(back.vecEntries[0].pDrill->vertices[2]->arc.cx, 2.0);
    EXPECT_EQ(back.vecEntries[0].pDrill->vertices[3]->arc.nKind, 2);
    EXPECT_EQ(back.vecEntries[0].pDrill->vertices[3]->arc.cy, 1.5);

    EXPECT_FALSE(WriteDrillFile(store, pathOf(VarnokTest::workDir() + "/no/such/folder/x.stc").c_str()));
    EXPECT_FALSE(WriteDrillFile(store, pathOf(VarnokTest::workDir()).c_str()));
    // An empty store writes an empty file.
    CDrillStore none;
    // The path still holds the six lines from above, so an empty result also shows that writing
    // replaces the old content.
    ASSERT_TRUE(WriteDrillFile(none, pathOf(path).c_str()));
    EXPECT_TRUE(readBack(path).empty());
}

TEST(DrillFile, ThousandRandomDrillsSurviveAWriteAndARead)
{
    std::mt19937 random(111);
    std::uniform_real_distribution<double> coord(-1000, 1000);
    std::uniform_real_distribution<double> step(-20, 20);
    std::uniform_real_distribution<double> bulge(0.2, 5);
    std::uniform_int_distribution<int> count(2, 12);
    std::uniform_int_distribution<int> kind(0, 2);
    CDrillStore store;
    for (int d = 0; d < 1000; ++d) {
        shared_ptr<CDrill> drill(new CDrill);
        double x = coord(random), y = coord(random);
        const double p0[2] = {x, y};
        drill->AddVertex(p0, TArcInfo{});
        // Adds 1 to 11 vertices to the first one. At least two are needed: a single-vertex drill
        // would not be written, and the comparison by index below would go out of step.
        for (int n = count(random); n > 1; --n) {
            // Clamping keeps single-precision steps at about 0.00006, which the error bounds below
            // rely on.
            const double nx = std::max(-1000.0, std::min(1000.0, x + step(random)));
            const double ny = std::max(-1000.0, std::min(1000.0, y + step(random)));
            TArcInfo arc;
            arc.nKind = kind(random);
            if (arc.nKind != 0) {
                // A centre on the perpendicular bisector of the chord.
                const double t = bulge(random) * (random() % 2 ? 1 : -1);
                // Moves t chord lengths off the midpoint, at a right angle to the chord, so both
                // ends are equally far from the centre. The sign of t picks the side. For (0, 0)
                // to (2, 0) and t = 1 the centre is (1, 2).
                arc.cx = (x + nx) / 2 - t * (ny - y);
                arc.cy = (y + ny) / 2 + t * (nx - x);
            }
            const double p[2] = {nx, ny};
            drill->AddVertex(p, arc);
            x = nx;
            y = ny;
        }
        store.AddEntry(drill);
    }
    const std::string path = pathOf(VarnokTest::workDir() + "/random.stc");
    ASSERT_TRUE(WriteDrillFile(store, path.c_str()));
    CDrillStore back;
    ASSERT_TRUE(ReadDrillFile(back, path.c_str()));
    ASSERT_EQ(back.vecEntries.size(), store.vecEntries.size());
    double worstVertex = 0, worstCentre = 0;
    for (size_t d = 0; d < store.vecEntries.size(); ++d) {
        const CDrill &a = *store.vecEntries[d].pDrill;
        const CDrill &b = *back.vecEntries[d].pDrill;
        ASSERT_EQ(a.vertices.size(), b.vertices.size());
        for (size_t k = 0; k < a.vertices.size(); ++k) {
            const TDrillVertex &p = *a.vertices[k], &q = *b.vertices[k];
            worstVertex = std::max({worstVertex, std::fabs(p.x - q.x), std::fabs(p.y - q.y)});
            // The arc describes the segment ending at a vertex, and no segment ends at the first
            // one.
            if (k == 0)
                continue;
            ASSERT_EQ(p.arc.nKind, q.arc.nKind);
            if (p.arc.nKind != 0)
                worstCentre = std::max({worstCentre, std::fabs(p.arc.cx - q.arc.cx), std::fabs(p.arc.cy - q.arc.cy)});
        }
    }
    EXPECT_LE(worstVertex, 0.0006);
    EXPECT_LE(worstCentre, 0.0012);
    EXPECT_GT(worstCentre, 0.0); // arcs were written at all
}

TEST(DrillFile, RandomBytesAndRandomGLinesNeverBreakTheReader)
{
    std::mt19937 random(2026);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> length(0, 600);
    // Each piece must fit in seven characters plus the terminator. The numbers sit at the edges of
    // single precision: 1e40 overflows alone, while 3.4e38 fits but overflows when added to itself
    // as X and I.
    const char pieces[][8] = {"G00", "G01", "G02", "G03", "G0", "G010", "X", "Y", "I", "J", "x", "y", "i", "j",
                              "1e40", "nan", "-inf", "1e-45", "3.4e38", "-", ".", "0x1p9", "\r", "\n", " ", "5",
                              "-0.5", "99999"};
    const double started = VarnokTest::threadCpuMs();
    const std::string path = pathOf(VarnokTest::workDir() + "/fuzz.stc");
    for (int n = 0; n < 2000; ++n) {
        QByteArray bytes;
        const int size = length(random);
        // Raw bytes seldom form a command, and a 0 or 0xFF among them ends the reading early. The
        // odd rounds therefore join pieces that get as far as number parsing and modal values.
        if (n % 2 == 0) {
            for (int k = 0; k < size; ++k)
                bytes.append(char(byte(random)));
        } else {
            while (bytes.size() < size)
                bytes.append(pieces[random() % (sizeof pieces / sizeof pieces[0])]);
        }
        FlyScanFiles::write(path, bytes.toStdString());
        CDrillStore store;
        ASSERT_TRUE(ReadDrillFile(store, path.c_str()));
        // Whatever the input, a line with an unusable number must be dropped whole, so no infinity
        // or NaN may reach a stored vertex or centre.
        for (const TDrillEntry &entry : store.vecEntries) {
            for (const auto &v : entry.pDrill->vertices)
                ASSERT_TRUE(std::isfinite(v->x) && std::isfinite(v->y) && std::isfinite(v->arc.cx)
                            && std::isfinite(v->arc.cy))
                    << bytes.toHex().constData();
        }
    }
    EXPECT_LT(VarnokTest::threadCpuMs() - started, kHangBoundMs);
}
