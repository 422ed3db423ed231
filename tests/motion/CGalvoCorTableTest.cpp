// Galvo correction tables: the file form, loading of damaged files, the
// bilinear lookup and the card's correction text.

#include "VarnokTest.h"

#include "common/KDailyLog.h"
#include "common/ProgramFolder.h"
#include "motion/CGalvoCorTable.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Opened without the Text flag, so "\r\n" stays visible and the comparisons are exact to the byte.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Tables given by a bare name are expected in the program folder, so the tests build the full path
// the same way.
QString appFile(const QString &name)
{
    return programFolder() + QLatin1Char('/') + name;
}

// Uses EXPECT because ASSERT is only possible in functions that return void. The returned path is
// compared with the table's filePath later.
QString writeApp(const QString &name, const QByteArray &bytes)
{
    QDir().mkpath(programFolder());
    QFile f(appFile(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    return f.fileName();
}

// Compares exactly, without a tolerance: an uncorrected point has the same numbers on both sides.
bool ideal(const GalvoCorPoint &p)
{
    return p.actualX == p.theoryX && p.actualY == p.theoryY;
}

// Each line holds the number, then the theoretical x and y, then the actual x and y. Numbers start
// at 1 and run along the rows, x rising and y falling from row to row, so number 5 is the centre.
const QByteArray identityPoints = "1,-50.000,50.000,-50.000,50.000\n"
                                  "2,0.000,50.000,0.000,50.000\n"
                                  "3,50.000,50.000,50.000,50.000\n"
                                  "4,-50.000,0.000,-50.000,0.000\n"
                                  "5,0.000,0.000,0.000,0.000\n"
                                  "6,50.000,0.000,50.000,0.000\n"
                                  "7,-50.000,-50.000,-50.000,-50.000\n"
                                  "8,0.000,-50.000,0.000,-50.000\n"
                                  "9,50.000,-50.000,50.000,-50.000\n";

// The card's text for a 3 x 3 table without corrections: an X block and a Y block of zeros behind
// the given header.
QByteArray zeroCardText(const QByteArray &header)
{
    return header + "\r\n[X]\r\n0,0,0\r\n0,0,0\r\n0,0,0\r\n[Y]\r\n0,0,0\r\n0,0,0\r\n0,0,0\r\n";
}

} // namespace

TEST(CGalvoCorTable, StandardFileKeepsTheExactFactor)
{
    // 100 times 655.35 gives the full 65535 counts. A factor cut to 655 would give 65500, and the
    // whole field would come out slightly small.
    ASSERT_TRUE(CGalvoCorTable::initStdCorFile(100, 655.35));
    EXPECT_EQ(readAll(appFile("StdCor.txt")), "100,655.35,3,3\n" + identityPoints);
    EXPECT_EQ(CGalvoCorTable::instance()->filePath, appFile("StdCor.txt"));

    CGalvoCorTable table;
    ASSERT_TRUE(table.load("StdCor.txt"));
    EXPECT_EQ(table.calibFactor, 655.35);
    // Half of 65535 is 32767.5, and the header carries -32767 for it. The argument of cardText
    // appears as the number after "T:D2,".
    EXPECT_EQ(table.cardText(1), zeroCardText("T:D2,1,3,3,-32767,-32767,65535,65535"));

    // Tables written with the factor cut to three digits still load as they read.
    writeApp("Old.txt", "100,655,3,3\n" + identityPoints);
    ASSERT_TRUE(table.load("Old.txt"));
    EXPECT_EQ(table.cardText(2), zeroCardText("T:D2,2,3,3,-32750,-32750,65500,65500"));
}

TEST(CGalvoCorTable, CardTextRoundsCorrectionsHalfAwayFromZero)
{
    CGalvoCorTable table;
    table.initGrid(100, 655, 2, 2);
    // The correction is theory minus actual, times the factor: 0.0015 * 655 = 0.98, which rounds
    // to 1. The next point is off the other way and gives -1.
    table.points[0].actualX -= 0.0015; // +0.98 counts
    table.points[1].actualX += 0.0015;
    table.points[2].actualY -= 0.0007; // +0.46 counts
    // -0.1 * 655 = -65.5, which must become -66; rounding halves up would give -65. The 0.46 of
    // the point before drops to 0.
    table.points[3].actualY += 0.1;
    EXPECT_EQ(table.cardText(1), QByteArray("T:D2,1,2,2,-32750,-32750,65500,65500\r\n"
                                            "[X]\r\n1,-1\r\n0,0\r\n"
                                            "[Y]\r\n0,0\r\n0,-66\r\n"));
}

TEST(CGalvoCorTable, SaveWritesEveryPointAndResolvesPaths)
{
    CGalvoCorTable table;
    table.initGrid(60, 1000, 2, 3);
    // points[4] is number 5 in the file, and three decimals are written, so 0.12345 is saved as
    // 0.123.
    table.points[4].actualX = 0.12345;
    // The backslash has to end up as a slash, both for the file on disk and in filePath.
    ASSERT_TRUE(table.save(programFolder() + "\\Mine.txt"));
    EXPECT_EQ(table.filePath, appFile("Mine.txt"));
    EXPECT_EQ(readAll(appFile("Mine.txt")), QByteArray("60,1000,2,3\n"
                                                       "1,-30.000,0.000,-30.000,0.000\n"
                                                       "2,0.000,0.000,0.000,0.000\n"
                                                       "3,30.000,0.000,30.000,0.000\n"
                                                       "4,-30.000,-30.000,-30.000,-30.000\n"
                                                       "5,0.000,-30.000,0.123,-30.000\n"
                                                       "6,30.000,-30.000,30.000,-30.000\n"));

    VarnokTest::MessageCapture log;
    EXPECT_FALSE(table.save(programFolder())); // a folder
    EXPECT_TRUE(log.contains(programFolder() + QStringLiteral("文件写入失败！")));
}

TEST(CGalvoCorTable, LoadTable)
{
    const struct
    {
        const char *name;
        QByteArray content;
        bool loaded;
        int points; // in the table afterwards
    } cases[] = {
        {"four zeros are refused, not repaired", "0,0,0,0\n", false, 0},
        {"negative rows are refused", "100,655,-3,3\n", false, 0},
        {"huge counts are refused", "100,655,100000,100000\n", false, 0},
        {"1001 columns are refused", "100,655,1,1001\n", false, 0},
        {"a factor that is no number", "100,abc,3,3\n", false, 0},
        {"a field size that is not finite", "inf,655,3,3\n", false, 0},
        {"a short header", "100,655,3\n", false, 0},
        {"an empty file", "", false, 0},
        {"unknown point numbers are ignored", "100,655,3,3\n12,1,1,1,1\n", true, 9},
        {"a header alone", "100,655,3,3\n", true, 9},
        {"a trailing empty line fails with the points read kept", "100,655,3,3\n5,0,0,0.5,0.25\n\n", false, 9},
        {"Windows line ends", "100,655,3,3\r\n5,0,0,0.5,0.25\r\n", true, 9},
        {"1000 x 1000", "100,655,1000,1000\n", true, 1000000},
    };
    // 1000 in a row is accepted and 1001 refused. A refused header empties the table, while a bad
    // line further down also returns false but keeps the grid and the points read so far.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeApp("Table.txt", c.content);
        CGalvoCorTable table;
        // Starts with four points, a count that no case expects, so a load that left the old grid
        // in place would be noticed.
        table.initGrid(10, 10, 2, 2);
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(table.load("Table.txt"), c.loaded);
        // Guards the huge counts above all: they must be turned down before a grid of that size is
        // built.
        EXPECT_LT(clock.elapsed(), kHangBoundMs);
        EXPECT_EQ(table.points.size(), c.points);
        EXPECT_EQ(readAll(path), c.content); // never rewritten
        // The path is taken over even when the content is refused.
        EXPECT_EQ(table.filePath, path);
        if (c.points == 9) {
            EXPECT_EQ(table.rows, 3);
            EXPECT_EQ(table.calibFactor, 655);
            const GalvoCorPoint &centre = table.points[4];
            // Only the cases with this line move the centre; the others must leave it at the ideal
            // 0, 0.
            const bool measured = c.content.contains("5,0,0,0.5");
            EXPECT_EQ(centre.actualX, measured ? 0.5 : 0.0);
            EXPECT_EQ(centre.actualY, measured ? 0.25 : 0.0);
            EXPECT_EQ(centre.index, 5);
            // The centre alone may differ from its ideal place. The unknown number 12 must not
            // have changed any point either.
            for (int i = 0; i < 9; ++i)
                EXPECT_TRUE(i == 4 && measured ? !ideal(table.points[i]) : ideal(table.points[i])) << i;
        }
    }
}

TEST(CGalvoCorTable, UnreadableFileKeepsTheTableAndLogs)
{
    QStringList dailyWarnings;
    // The writer is global and this one refers to a local list, so the previous one has to be put
    // back before the test returns.
    const KDailyLog::Writer previous = KDailyLog::setWarningWriter([&](const QString &text) {
        dailyWarnings << text;
        return true;
    });
    CGalvoCorTable table;
    table.initGrid(100, 655, 3, 3);
    VarnokTest::MessageCapture log;
    const QString path = VarnokTest::workDir() + "/missing/None.txt";
    // A file that cannot be opened leaves the old grid in use, unlike a file that opens but has a
    // bad header.
    EXPECT_FALSE(table.load(path));
    EXPECT_EQ(table.points.size(), 9);
    EXPECT_EQ(table.rows, 3);
    const QString text = path + QStringLiteral("文件加载失败！");
    ASSERT_TRUE(log.contains(text));
    EXPECT_TRUE(log.texts().join('\n').contains(QStringLiteral("No such file")));
    EXPECT_TRUE(dailyWarnings.join('\n').contains(text));
    KDailyLog::setWarningWriter(previous);
}

TEST(CGalvoCorTable, Interpolate)
{
    CGalvoCorTable table;
    table.initGrid(100, 655, 3, 3);
    // Starts at 7, so a result of 0 proves that the outputs were written.
    double x = 7, y = 7;
    ASSERT_TRUE(table.interpolate(0, 0, &x, &y));
    EXPECT_DOUBLE_EQ(x, 0);
    EXPECT_DOUBLE_EQ(y, 0);

    // A linear distortion comes back exactly; beyond the grid the edge holds.
    for (GalvoCorPoint &p : table.points) {
        // Bilinear lookup reproduces a linear distortion without error, so the expected values can
        // be worked out by hand.
        p.actualX = 1.02 * p.theoryX;
        p.actualY = 1.02 * p.theoryY + 0.5;
    }
    // x = 80 lies outside and is held at the edge 50, giving 1.02 * 50 = 51; y = 10 is inside and
    // gives 10.2 + 0.5 = 10.7.
    ASSERT_TRUE(table.interpolate(80, 10, &x, &y));
    EXPECT_DOUBLE_EQ(x, 51);
    EXPECT_DOUBLE_EQ(y, 10.7);
    // Either output may be null when the caller wants just one axis.
    ASSERT_TRUE(table.interpolate(-12.5, -31, &x, nullptr));
    EXPECT_DOUBLE_EQ(x, -12.75);
    // y is held at -50, which gives -51 + 0.5 = -50.5.
    ASSERT_TRUE(table.interpolate(-200, -200, nullptr, &y));
    EXPECT_DOUBLE_EQ(y, -50.5);

    // Rows and columns may differ; two of each is the least that forms a cell.
    table.initGrid(100, 655, 2, 3);
    EXPECT_TRUE(table.interpolate(10, 10, &x, &y));

    // No cells: outputs untouched.
    CGalvoCorTable broken;
    // Looks up the centre with 3 and 4 in the outputs; a refusal must return false and leave both
    // numbers standing.
    const auto refuses = [&](const char *what) {
        SCOPED_TRACE(what);
        double bx = 3, by = 4;
        EXPECT_FALSE(broken.interpolate(0, 0, &bx, &by));
        EXPECT_EQ(bx, 3);
        EXPECT_EQ(by, 4);
    };
    broken.initGrid(100, 655, 1, 3);
    refuses("one row");
    broken.initGrid(100, 655, 3, 1);
    refuses("one column");
    broken.initGrid(100, 655, 3, 3);
    // The rows and columns still say nine, so the lookup has to compare them with the real number
    // of points before it indexes.
    broken.points.removeLast();
    refuses("a point missing");
    // A field size of 0 gives a spacing of 0, by which no position in a cell could be worked out.
    broken.initGrid(0, 655, 3, 3);
    refuses("all points on one spot");
    // Builds a good grid again, so that only the NaN can be the cause of the refusal.
    broken.initGrid(100, 655, 3, 3);
    double bx = 3;
    EXPECT_FALSE(broken.interpolate(qQNaN(), 0, &bx));
    EXPECT_EQ(bx, 3);
}
