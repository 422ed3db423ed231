/*
 * Checks the raster G-code that entityListToGCode makes from pictures. Each test writes a small
 * PNG with savePicture, wraps it with imageEntity and compares the text: a G01 per marked pixel,
 * M6D with its grey, a G04D dwell after a jump and a G06D jump speed where blanks follow a mark.
 * The remaining tests cover the chunk limit, refused resolutions and sizes together with their
 * memory use, and number formatting under a comma locale.
 */
#include "process/EntityGCode.h"

#include "ProcessTestSupport.h"

#include "entities/KEntityImage.h"
#include "settings/KUserSetting.h"

#include "VarnokTest.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonObject>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <clocale>
#include <cmath>
#include <string>

namespace {

const QString kRefused = QStringLiteral("位图分辨率或尺寸超出范围，不生成G代码");

// Saves the picture at 72 dots per inch; with the natural size its raster at
// the default resolution has exactly its pixels.
QString savePicture(QImage picture, const QString &name)
{
    // 72 dots per inch are 72 / 0.0254 = 2834.6 dots per metre, and the picture stores whole
    // numbers.
    picture.setDotsPerMeterX(2835);
    picture.setDotsPerMeterY(2835);
    const QString path = QDir(VarnokTest::workDir()).filePath(name);
    // An ASSERT cannot be used in a function that returns a value, so a failed save is reported
    // and the path is returned all the same.
    EXPECT_TRUE(picture.save(path));
    return path;
}

// The first row sets the width, so there must be at least one row and none may be longer than the
// first.
QImage greys(const QList<QList<int>> &rows)
{
    QImage picture(rows.first().size(), rows.size(), QImage::Format_RGB32);
    for (int y = 0; y < rows.size(); ++y)
        for (int x = 0; x < rows[y].size(); ++x)
            picture.setPixel(x, y, qRgb(rows[y][x], rows[y][x], rows[y][x]));
    return picture;
}

// x and y are the centre of the box: 0.5 and 0.615 with a size of 1 by 1.23 put its corner at the
// origin. A width and height of 0 leave the picture at its natural size.
KEntityHandle imageEntity(const QString &path, double x = 0, double y = 0, double width = 0, double height = 0,
                          const QJsonObject &params = QJsonObject())
{
    KEntityImage::Record r;
    r.fileName = path;
    r.x = x;
    r.y = y;
    r.width = width;
    r.height = height;
    auto *image = new KEntityImage(r);
    image->setImageParams(params);
    return KEntityHandle(image);
}

// Peak resident memory of this process, kilobytes.
qint64 peakKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    // Without this file both readings are 0, so the memory check sees no growth.
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QRegularExpression re(QStringLiteral("VmHWM:\\s*(\\d+)"));
    return re.match(QString::fromLatin1(status.readAll())).captured(1).toLongLong();
}

void resetPeak()
{
    // Writing 5 here makes Linux set the peak back to the current use. The peak otherwise only
    // rises, and an earlier high one would hide a new large allocation.
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

TEST(ImageRasterTest, OneWhitePixelIsOneChunkOfFourCommands)
{
    // Box (0, 0)-(1, 1.23) at 25.4 dots per inch: one raster pixel.
    const QString path = savePicture(greys({{255}}), QStringLiteral("white.png"));
    const QJsonObject params{{"fixed", true}, {"horiRes", 25.4}, {"vertRes", 25.4}};
    VarnokTest::MessageCapture log;
    const QStringList lines = entityListToGCode(imageEntity(path, 0.5, 0.615, 1, 1.23, params));
    // The dwell follows from the jump of 1.23 mm from the origin: 1.23 / 10 * 1800 rounds to 221,
    // plus 200 is 421, rounded up to the next ten is 430.
    EXPECT_EQ(lines, QStringList{"G01X0.0000Y1.2300G04D430M13D0.0000M6D255"});
    EXPECT_EQ(log.count(QStringLiteral("testBitmap")), 1);
}

TEST(ImageRasterTest, BlankAfterAMarkSendsTheJumpSpeedOnce)
{
    const QString path = savePicture(greys({{255, 0, 0, 0}}), QStringLiteral("row.png"));
    const QStringList lines = entityListToGCode(imageEntity(path));
    ASSERT_EQ(lines.size(), 1);
    // Three blanks follow the mark, but only the first of them sends the speed.
    EXPECT_EQ(lines.first().count(QStringLiteral("G06D")), 1);
    EXPECT_TRUE(lines.first().endsWith(QStringLiteral("M6D255G06D500.0000"))) << lines.first().toStdString();

    KUserSetting::instance()->setJumpSpeed(1234.5);
    EXPECT_TRUE(entityListToGCode(imageEntity(path)).first().endsWith(QStringLiteral("G06D1234.5000")));
}

TEST(ImageRasterTest, ColumnsFollowTheResolution)
{
    // A 1 mm wide picture at 72 dpi, "fixed" without resolutions: 3 columns.
    const QString path = savePicture(greys({{200, 200}, {200, 200}}), QStringLiteral("grey.png"));
    const QJsonObject params{{"fixed", true}};
    const QStringList lines = entityListToGCode(imageEntity(path, 0.5, 0.5, 1, 1, params));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines.first().count(QStringLiteral("G01")), 9);
    EXPECT_EQ(lines.first().count(QStringLiteral("M6D200")), 9);
    // The pitch is the box width divided by the columns, 1 / 3 mm, and not the 0.3528 mm of the
    // nominal resolution.
    EXPECT_TRUE(lines.first().contains(QStringLiteral("G01X0.3333Y1.0000M6D200")));
    EXPECT_TRUE(lines.first().contains(QStringLiteral("G01X0.6667Y1.0000M6D200")));
}

TEST(ImageRasterTest, RowsRunFromTheTopAndOddRowsBackwards)
{
    const QString path = savePicture(greys({{10, 20, 30}, {40, 50, 60}}), QStringLiteral("serpentine.png"));
    const KEntityHandle e = imageEntity(path, 100, 50);
    const double w = 3 * 25.4 / 72, h = 2 * 25.4 / 72;
    const double x0 = e->minX(), top = e->maxY();
    // The positions below are taken from the entity's box, which must therefore be exactly three
    // pixels wide, without a margin.
    ASSERT_NEAR(e->maxX() - x0, w, 1e-9);
    const double px = (e->maxX() - x0) / 3, py = (top - e->minY()) / 2;
    const auto at = [](double x, double y) { return QString::asprintf("G01X%.4fY%.4f", x, y); };
    // First row: the dwell counts from the origin corner; second row: from the last mark above.
    const int dwell0 = 10 * int(std::ceil((std::trunc(h / 10 * 1800 + 0.5) + 200) / 10));
    // The second row starts in the column where the first ended, so the jump is one row straight
    // down. Its 0.3528 mm give a dwell of 270, while the 0.7056 mm of the first jump give 330.
    const int dwell1 = 10 * int(std::ceil((std::trunc(std::hypot(0.0, py) / 10 * 1800 + 0.5) + 200) / 10));
    // The dwell and M13D0.0000 come only with the first mark after a jump; neighbouring marks
    // follow without them. In the second row the greys run 60, 50, 40, each still in its own
    // column.
    const QString expected = at(x0, top) + QString::asprintf("G04D%dM13D0.0000M6D10", dwell0)
        + at(x0 + px, top) + "M6D20" + at(x0 + 2 * px, top) + "M6D30"
        + at(x0 + 2 * px, top - py) + QString::asprintf("G04D%dM13D0.0000M6D60", dwell1)
        + at(x0 + px, top - py) + "M6D50" + at(x0, top - py) + "M6D40";
    EXPECT_EQ(entityListToGCode(e), QStringList{expected});
}

TEST(ImageRasterTest, DwellGrowsWithTheJumpAndStopsAt2000)
{
    // Marks at both ends of a 60-pixel row: a 58-pixel jump (over 10 mm).
    QList<int> row;
    // Pixels 0, 1, 58 and 59 are white. The jump from 1 to 58 is about 20.1 mm, for which the
    // formula alone would give about 3820.
    for (int i = 0; i < 60; ++i)
        row << ((i < 2 || i > 57) ? 255 : 0);
    const QString path = savePicture(greys({row}), QStringLiteral("ends.png"));
    const QStringList lines = entityListToGCode(imageEntity(path));
    ASSERT_EQ(lines.size(), 1);
    const QStringList dwells = [&] {
        QStringList d;
        auto it = QRegularExpression(QStringLiteral("G04D(\\d+)")).globalMatch(lines.first());
        while (it.hasNext())
            d << it.next().captured(1);
        return d;
    }();
    // Height 1 pixel = 0.3528 mm from the origin: 63.5 + 200 -> 264 -> 270.
    EXPECT_EQ(dwells, (QStringList{"270", "2000"}));
}

TEST(ImageRasterTest, BlackAndMissingPicturesGiveNothing)
{
    // Grey 0 is never marked, so an all-black picture leaves no command at all.
    const QString black = savePicture(greys({{0, 0, 0}, {0, 0, 0}}), QStringLiteral("black.png"));
    EXPECT_TRUE(entityListToGCode(imageEntity(black)).isEmpty());
    // The size is given here because a missing picture has no natural one; the empty result then
    // comes from the file and not from an empty box.
    EXPECT_TRUE(entityListToGCode(imageEntity(QStringLiteral("/nonexistent/picture.png"), 0, 0, 10, 10)).isEmpty());
}

TEST(ImageRasterTest, ChunksCloseAfterTheMarkThatPassesTheLimit)
{
    QList<QList<int>> rows;
    for (int y = 0; y < 40; ++y) {
        QList<int> row;
        // Blank blocks of up to seven pixels shift from row to row, so that jump speeds fall near
        // chunk ends as well. The marks have greys from 30 to 249, never 0.
        for (int x = 0; x < 40; ++x)
            row << ((x / 7 + y) % 3 == 0 ? 0 : 30 + (x * 5 + y) % 220);
        rows << row;
    }
    const QString path = savePicture(greys(rows), QStringLiteral("pattern.png"));
    const QStringList chunks = entityListToGCode(imageEntity(path));
    ASSERT_GT(chunks.size(), 5);
    // The last chunk holds whatever is left, so neither the length nor the ending is checked for
    // it.
    for (int k = 0; k + 1 < chunks.size(); ++k) {
        const QString &c = chunks[k];
        EXPECT_GT(c.size(), 1360) << k;
        // Each chunk ends with the grey of a mark, never with a jump speed.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("M6D\\d+$")).match(c).hasMatch()) << k;
        // Without its last mark (and the jump speed before it) it would
        // not have passed the limit.
        QString before = c.left(c.lastIndexOf(QStringLiteral("G01")));
        before.remove(QRegularExpression(QStringLiteral("G06D[0-9.]+$")));
        EXPECT_LE(before.size(), 1360) << k;
        // A chunk opens with G01, or with G06D if a blank follows the mark that closed the one
        // before, so only the common part is compared.
        EXPECT_TRUE(chunks[k + 1].startsWith(QStringLiteral("G0"))) << k;
    }
}

TEST(ImageRasterTest, OutOfRangeRasterIsRefusedWithoutAllocating)
{
    const QString path = savePicture(greys({{255, 128}, {64, 255}}), QStringLiteral("small.png"));
    struct Case
    {
        const char *name;
        double size;
        QJsonObject params;
    };
    // Each of the last two cases breaks one limit alone. 720 mm at 300 dots per inch are about
    // 8504 pixels a side, few enough as columns but 72 million in all, above 2^26 = 67108864.
    // 32768 columns are one too many, with only about 33 rows.
    const Case cases[] = {
        {"1e12 dpi", 10, {{"fixed", true}, {"horiRes", 1e12}}},
        {"negative", 10, {{"fixed", true}, {"horiRes", -5}}},
        {"zero", 10, {{"fixed", true}, {"horiRes", 0}}},
        {"text", 10, {{"fixed", true}, {"vertRes", "300"}}},
        {"above 10000", 10, {{"fixed", true}, {"vertRes", 10000.5}}},
        {"3000 mm at 10000 dpi", 3000, {{"fixed", true}, {"horiRes", 10000}, {"vertRes", 10000}}},
        {"more than 2^26 pixels", 720, {{"fixed", true}, {"horiRes", 300}, {"vertRes", 300}}},
        {"32768 columns", 32768 * 25.4 / 1000, {{"fixed", true}, {"horiRes", 1000}, {"vertRes", 1}}},
    };
    for (const Case &c : cases) {
        const KEntityHandle e = imageEntity(path, 0, 0, c.size, c.size, c.params);
        resetPeak();
        const qint64 peakBefore = peakKilobytes();
        // The capture starts after the entity is built, so the single message expected below comes
        // from the conversion.
        VarnokTest::MessageCapture log;
        QElapsedTimer timer;
        timer.start();
        EXPECT_TRUE(entityListToGCode(e).isEmpty()) << c.name;
        EXPECT_LT(timer.elapsed(), kHangBoundMs) << c.name;
        EXPECT_EQ(log.count(kRefused), 1) << c.name;
        EXPECT_EQ(log.messages().size(), 1) << c.name;
        // At four bytes a pixel the 720 mm raster alone would take about 276 MiB, so allocating it
        // before the refusal would exceed this bound.
        EXPECT_LT(peakKilobytes() - peakBefore, 100 * 1024) << c.name;
    }
}

TEST(ImageRasterTest, LargestAcceptedRasterAndUnfixedResolution)
{
    const QString path = savePicture(greys({{255}}), QStringLiteral("one.png"));
    // 32767 columns by 1 row at the highest resolution.
    const double width = 32767 * 25.4 / 10000;
    const QJsonObject wide{{"fixed", true}, {"horiRes", 10000}, {"vertRes", 1}};
    const QStringList lines = entityListToGCode(imageEntity(path, 0, 0, width, 25.4, wide));
    ASSERT_FALSE(lines.isEmpty());
    // The one white pixel is stretched over the raster, so each column is marked. The commands
    // spread over many chunks and are joined for counting.
    EXPECT_EQ(lines.join(QString()).count(QStringLiteral("G01")), 32767);

    // Resolutions only count while "fixed" is set.
    const QJsonObject unfixed{{"fixed", false}, {"horiRes", 1e12}};
    // The same 1e12 is refused when "fixed" is true; here it is ignored and the picture gives its
    // one chunk.
    EXPECT_EQ(entityListToGCode(imageEntity(path, 0.5, 0.615, 1, 1.23, unfixed)).size(), 1);
}

TEST(ImageRasterTest, NumbersUseAPointUnderAGermanLocale)
{
    const QString path = savePicture(greys({{255}}), QStringLiteral("locale.png"));
    const QJsonObject params{{"fixed", true}, {"horiRes", 25.4}, {"vertRes", 25.4}};
    // Built before the locale changes, so that only the conversion runs with the decimal comma.
    const KEntityHandle e = imageEntity(path, 0.5, 0.615, 1, 1.23, params);
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "de_DE.UTF-8 is not generated (tools/install-deps makes it)";
    const QStringList lines = entityListToGCode(e);
    // Restored before the ASSERT, which would leave the test on failure with the German locale
    // still set.
    std::setlocale(LC_NUMERIC, saved.c_str());
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines.first(), QStringLiteral("G01X0.0000Y1.2300G04D430M13D0.0000M6D255"));
}

} // namespace
