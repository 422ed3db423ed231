/*
 * Checks barcode drawing from text to finished path. Text is encoded into a pixel matrix, where 1
 * is dark, 0 is light and higher values are colours; the matrix is turned into outlines fitted to
 * a target rectangle, and these are rasterised and read back by ZXing and zbar or compared pixel
 * by pixel with the matrix. Stacked codes are compared with the rows printed by the zint program,
 * which must be installed. Matrix rows count downwards while the drawn path has y upwards, so the
 * comparisons flip y.
 */
#include "entities/VarnokZxing.h"

#include "BarcodeTestSupport.h"
#include "tests/support/VarnokTest.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>

#include <cmath>

using BarcodeTest::decodeZxing;
using BarcodeTest::rasterise;

namespace {

QList<QPolygonF> subpaths(const QPainterPath &path)
{
    return path.toSubpathPolygons();
}

// Whether the odd-even area of a path fitted to (0, 0, W, H) covers pixel (x, y) (row 0 at the top).
bool covers(const QPainterPath &path, int W, int H, int x, int y)
{
    // The copy allows the fill rule to be set. Sampling the pixel centre keeps clear of outlines,
    // which run along the pixel borders: with H = 21, row 0 is tested at y = 20.5 and row 20 at y
    // = 0.5.
    QPainterPath p = path;
    p.setFillRule(Qt::OddEvenFill);
    return p.contains(QPointF(x + 0.5, H - y - 0.5));
}

KBarcodeOptions opts(int cellGeomNumber = 1)
{
    KBarcodeOptions o;
    o.cellGeomNumber = cellGeomNumber;
    return o;
}

// Renders and decodes: four image pixels per bit-matrix pixel, a white border of 40 pixels.
QString roundTrip(const QString &text, const QString &format, ZXing::BarcodeFormat zxFormat,
                  const KBarcodeOptions &o = opts(), QString *error = nullptr)
{
    QString err;
    // Encoded separately from the path to learn the matrix size and to catch an encoding failure
    // before drawing. The marker text returned on failure then shows up in the failed comparison.
    const KBarcodeMatrix m = VarnokZxing::encodeMatrix(text, format, o, QStringLiteral("UTF-8"), err);
    if (!err.isEmpty()) {
        if (error)
            *error = err;
        return QStringLiteral("<encode failed: %1>").arg(err);
    }
    // One unit per matrix pixel, so the raster scale of 4 gives whole image pixels for each
    // module.
    const QRectF target(0, 0, m.width(), m.height());
    const QPainterPath path =
        VarnokZxing::instance()->buildBarcodePath(text, format, target, o, QStringLiteral("UTF-8"), &err);
    EXPECT_TRUE(err.isEmpty()) << err.toStdString();
    return decodeZxing(rasterise(path, target, 4, 40), zxFormat);
}

// QR mask pattern read from the format information beside the top-left finder.
int qrMask(const KBarcodeMatrix &m, int scale)
{
    // Reads one pixel per module, at its first column and row; scale is the number of matrix
    // pixels per module.
    auto bit = [&](int x, int y) { return m.at(x * scale, y * scale) == 1 ? 1 : 0; };
    int bits = 0;
    for (int i = 0; i < 6; ++i)
        bits = (bits << 1) | bit(i, 8);
    // Column 6 and, further down, row 6 are passed over because the timing pattern runs there. The
    // steps collect 6 + 1 + 1 + 1 + 6 = 15 format bits.
    bits = (bits << 1) | bit(7, 8);
    bits = (bits << 1) | bit(8, 8);
    bits = (bits << 1) | bit(8, 7);
    for (int j = 5; j >= 0; --j)
        bits = (bits << 1) | bit(8, j);
    // The QR standard XORs the format bits with 0x5412. Once that is undone, the top five bits are
    // two for error correction and three for the mask; the shift drops the ten check bits and & 7
    // keeps the mask.
    return ((bits ^ 0x5412) >> 10) & 7;
}

// Dark bounding box of a matrix in pixels.
QRect darkBox(const KBarcodeMatrix &m)
{
    // Starts as a null rectangle, which the first dark pixel replaces; a matrix without dark
    // pixels returns it as it is.
    QRect box;
    for (int y = 0; y < m.height(); ++y)
        for (int x = 0; x < m.width(); ++x)
            if (m.at(x, y) == 1)
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

TEST(BarcodeOutlines, RegionOutlinesCoverExactlyTheMask)
{
    // A fixed seed repeats the same 40 masks on each run, so a failure can be reproduced from the
    // round number.
    QRandomGenerator rng(26);
    for (int round = 0; round < 40; ++round) {
        // Gives widths of 3 to 14 and heights of 3 to 11.
        const int W = 3 + rng.bounded(12), H = 3 + rng.bounded(9);
        QVector<quint8> mask(W * H);
        for (auto &v : mask)
            v = rng.bounded(2);
        const QPainterPath path = KBarcodeMatrix::regionOutlines(mask, W, H);
        QPainterPath p = path;
        p.setFillRule(Qt::OddEvenFill);
        // The region outlines keep the row order of the mask, so unlike covers() there is no flip
        // of y here.
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                ASSERT_EQ(p.contains(QPointF(x + 0.5, y + 0.5)), bool(mask[y * W + x])) << round << " " << x << "," << y;
        for (const QPolygonF &poly : subpaths(path)) {
            // The smallest loop is a rectangle: four corners plus the repeated first point.
            ASSERT_GE(poly.size(), 5); // closed: first point repeated
            ASSERT_EQ(poly.first(), poly.last());
            for (int i = 1; i + 1 < poly.size(); ++i) { // corners only: every vertex turns
                const QPointF a = poly[i] - poly[i - 1], b = poly[i + 1] - poly[i];
                // The cross product of the two edges at a vertex is zero when they run in line,
                // which would mean a needless point in the middle of a straight edge.
                ASSERT_NE(a.x() * b.y() - a.y() * b.x(), 0.0);
            }
        }
    }
}

TEST(BarcodeOutlines, HolesAndDiagonalNeighbours)
{
    // A ring: outer loop and hole loop.
    QVector<quint8> ring = {1, 1, 1, 1, 0, 1, 1, 1, 1};
    auto loops = subpaths(KBarcodeMatrix::regionOutlines(ring, 3, 3));
    // The odd-even rule turns the inner loop into a hole, so one connected ring needs two loops.
    ASSERT_EQ(loops.size(), 2);
    EXPECT_EQ(loops[0].size(), 5);
    EXPECT_EQ(loops[1].size(), 5);
    // Pixels touching at a corner stay two squares.
    QVector<quint8> diag = {1, 0, 0, 1};
    loops = subpaths(KBarcodeMatrix::regionOutlines(diag, 2, 2));
    ASSERT_EQ(loops.size(), 2);
    EXPECT_EQ(loops[0].boundingRect(), QRectF(0, 0, 1, 1));
    EXPECT_EQ(loops[1].boundingRect(), QRectF(1, 1, 1, 1));
    // A bar is one rectangle with four corners.
    QVector<quint8> bar = {1, 1, 1, 1};
    loops = subpaths(KBarcodeMatrix::regionOutlines(bar, 4, 1));
    ASSERT_EQ(loops.size(), 1);
    EXPECT_EQ(loops[0].size(), 5);
    // A mask without set pixels gives an empty path rather than a loop of no size.
    EXPECT_TRUE(KBarcodeMatrix::regionOutlines(QVector<quint8>(6, 0), 3, 2).isEmpty());
}

TEST(BarcodeOutlines, InflateScalesByIntegerAndCentres)
{
    KBarcodeMatrix m(2, 1);
    m.set(0, 0, 1);
    const KBarcodeMatrix big = m.inflated(7, 5);
    ASSERT_EQ(big.width(), 7);
    ASSERT_EQ(big.height(), 5);
    // scale min(7/2, 5/1) = 3, left padding (7 - 6) / 2 = 0, top (5 - 3) / 2 = 1
    EXPECT_EQ(darkBox(big), QRect(0, 1, 3, 3));
    const KBarcodeMatrix same = m.inflated(1, 1); // never smaller than the symbol
    EXPECT_EQ(same.width(), 2);
    EXPECT_EQ(same.height(), 1);
}

TEST(VarnokZxing, DecodesWhatItDraws)
{
    using F = ZXing::BarcodeFormat;
    struct Case
    {
        const char *format;
        const char *text;
        F zx;
        const char *expected;
    };
    // The decoded text differs from the input where the symbology adds or drops characters: the
    // EAN and UPC rows gain a check digit, as in 1234567 to 12345670, and Codabar loses its start
    // and stop letters A and B.
    const Case cases[] = {
        {"QRCode", "Varnok 激光 2026", F::QRCode, "Varnok 激光 2026"},
        {"DataMatrix", "Hello Data Matrix", F::DataMatrix, "Hello Data Matrix"},
        {"Aztec", "Aztec code text", F::Aztec, "Aztec code text"},
        {"PDF417", "PDF417 sample 123", F::PDF417, "PDF417 sample 123"},
        {"Code128", "Code128-42", F::Code128, "Code128-42"},
        {"Code39", "CODE39 TEST", F::Code39, "CODE39 TEST"},
        {"Code93", "CODE93", F::Code93, "CODE93"},
        {"Codabar", "A12345B", F::Codabar, "12345"},
        {"EAN-8", "1234567", F::EAN8, "12345670"},
        {"EAN-13", "123456789012", F::EAN13, "1234567890128"},
        {"ITF", "12345678", F::ITF, "12345678"},
        {"UPC-A", "12345678901", F::UPCA, "123456789012"},
        {"UPC-E", "0123456", F::UPCE, "01234565"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(roundTrip(QString::fromUtf8(c.text), QString::fromLatin1(c.format), c.zx).toStdString(),
                  std::string(c.expected))
            << c.format;
    }
    // Cells scaled up stay decodable too.
    EXPECT_EQ(roundTrip(QStringLiteral("scaled"), QStringLiteral("QRCode"), F::QRCode, opts(3)),
              QStringLiteral("scaled"));
    // Four matrix pixels per module, times four image pixels each, give modules 16 image pixels
    // wide.
    EXPECT_EQ(roundTrip(QStringLiteral("scaled"), QStringLiteral("DataMatrix"), F::DataMatrix, opts(4)),
              QStringLiteral("scaled"));
}

TEST(VarnokZxing, ZbarReadsTheDrawnCodes)
{
    QString err;
    const QRectF target(0, 0, 50, 50);
    QPainterPath qr = VarnokZxing::instance()->buildBarcodePath(QStringLiteral("zbar check"), QStringLiteral("QRCode"),
                                                            target, opts(), QStringLiteral("UTF-8"), &err);
    // A second reader, so the result does not rest on ZXing alone. The list must hold exactly this
    // one entry, which also rules out stray symbols found in the picture.
    EXPECT_EQ(BarcodeTest::decodeZbar(rasterise(qr, target, 6, 40)), QStringList{QStringLiteral("QR-Code:zbar check")});
    const QRectF wide(0, 0, 200, 60);
    QPainterPath ean = VarnokZxing::instance()->buildBarcodePath(QStringLiteral("123456789012"), QStringLiteral("EAN-13"),
                                                             wide, opts(), QString(), &err);
    EXPECT_EQ(BarcodeTest::decodeZbar(rasterise(ean, wide, 3, 40)), QStringList{QStringLiteral("EAN-13:1234567890128")});
}

TEST(VarnokZxing, ForcedQrVersionAndMask)
{
    QString err;
    KBarcodeOptions o = opts();
    o.version = 5;
    KBarcodeMatrix m = VarnokZxing::encodeMatrix(QStringLiteral("v5"), QStringLiteral("QRCode"), o, QString(), err);
    ASSERT_TRUE(err.isEmpty()) << err.toStdString();
    // A QR side is 17 + 4 * version modules: 17 + 20 = 37 for version 5.
    EXPECT_EQ(m.width(), 37);
    EXPECT_EQ(m.height(), 37);
    EXPECT_EQ(roundTrip(QStringLiteral("v5"), QStringLiteral("QRCode"), ZXing::BarcodeFormat::QRCode, o),
              QStringLiteral("v5"));
    o.cellGeomNumber = 2; // integer scale, centred
    m = VarnokZxing::encodeMatrix(QStringLiteral("v5"), QStringLiteral("QRCode"), o, QString(), err);
    // Two pixels per module double the side, and the dark box below shows that the symbol fills
    // the matrix without a border.
    EXPECT_EQ(m.width(), 74);
    EXPECT_EQ(darkBox(m), QRect(0, 0, 74, 74));

    for (int mask = 0; mask < 8; ++mask) {
        KBarcodeOptions mo = opts();
        mo.mask = mask;
        mo.eccLevel = 8;
        m = VarnokZxing::encodeMatrix(QStringLiteral("masked 中文"), QStringLiteral("QRCode"), mo, QStringLiteral("UTF-8"), err);
        ASSERT_TRUE(err.isEmpty()) << err.toStdString();
        // A reader accepts whichever mask the symbol names, so the round trip alone would not show
        // that the requested mask was used; it is read from the modules instead.
        EXPECT_EQ(qrMask(m, 1), mask);
        EXPECT_EQ(roundTrip(QStringLiteral("masked 中文"), QStringLiteral("QRCode"), ZXing::BarcodeFormat::QRCode, mo),
                  QStringLiteral("masked 中文"));
    }
    // Data that does not fit the forced version fails like any encoder failure.
    o = opts();
    o.version = 1;
    // Must exist before the failing call, whose message it collects.
    VarnokTest::MessageCapture log;
    const QRectF target(-5, -5, 10, 10);
    const QPainterPath box = VarnokZxing::instance()->buildBarcodePath(QString(200, QLatin1Char('x')), QStringLiteral("QRCode"),
                                                                   target, o, QString(), &err);
    EXPECT_FALSE(err.isEmpty());
    // The path still has content after a failure: a crossed box in the place of the code, along
    // with the error text and a log entry.
    EXPECT_EQ(box, VarnokZxing::crossedBox(target));
    EXPECT_TRUE(log.contains(QStringLiteral("exception: ")));
    // QR versions run from 1 to 40, so this one has no symbol size.
    o.version = 41;
    VarnokZxing::encodeMatrix(QStringLiteral("x"), QStringLiteral("QRCode"), o, QString(), err);
    EXPECT_FALSE(err.isEmpty());
}

TEST(VarnokZxing, ForcedDataMatrixSizes)
{
    QString err;
    KBarcodeOptions o = opts();
    // The version picks an entry from a list of sizes that includes rectangular ones, so it does
    // not simply grow the side: 3 is 8 rows by 18 columns, while 16 is 32 by 32.
    const struct
    {
        int version, rows, cols;
    } sizes[] = {{1, 10, 10}, {3, 8, 18}, {5, 8, 32}, {7, 12, 26}, {15, 16, 48}, {16, 32, 32}, {30, 144, 144}};
    for (const auto &s : sizes) {
        o.version = s.version;
        const KBarcodeMatrix m = VarnokZxing::encodeMatrix(QStringLiteral("DM"), QStringLiteral("DataMatrix"), o, QString(), err);
        ASSERT_TRUE(err.isEmpty()) << s.version << err.toStdString();
        // The finder border of a Data Matrix has dark modules on each of the four sides, so the
        // dark box equals the symbol size. QSize takes the width first, hence columns before rows.
        EXPECT_EQ(darkBox(m).size(), QSize(s.cols, s.rows)) << s.version;
    }
    o.version = 3;
    EXPECT_EQ(roundTrip(QStringLiteral("DM"), QStringLiteral("DataMatrix"), ZXing::BarcodeFormat::DataMatrix, o),
              QStringLiteral("DM"));
    o.version = 1; // 10 x 10 holds 3 data codewords
    const QRectF target(0, 0, 10, 10);
    const QPainterPath box = VarnokZxing::instance()->buildBarcodePath(QStringLiteral("too long for ten"), QStringLiteral("DataMatrix"),
                                                                   target, o, QString(), &err);
    EXPECT_FALSE(err.isEmpty());
    EXPECT_EQ(box, VarnokZxing::crossedBox(target));
    o.version = 31;
    VarnokZxing::encodeMatrix(QStringLiteral("x"), QStringLiteral("DataMatrix"), o, QString(), err);
    EXPECT_FALSE(err.isEmpty());
}

namespace {

// zint's own module rows from `zint --dump`, each as a string of '0' and '1'.
QStringList zintDump(int symbology, const QString &text, const QStringList &extra = {})
{
    QProcess zint;
    QStringList args = {QStringLiteral("-b"), QString::number(symbology), QStringLiteral("--dump"),
                        QStringLiteral("-d"), text};
    zint.start(QStringLiteral("zint"), args + extra);
    // Waits at most 20 seconds. If the program cannot be run there is no output, and the row count
    // check in the caller fails.
    zint.waitForFinished(20000);
    QStringList rows;
    for (const QString &line : QString::fromLatin1(zint.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        QString bits;
        for (QChar c : line) {
            if (c.isSpace())
                continue;
            // Each hex digit stands for four modules. The padding keeps leading light ones: 5
            // converts to 101 and must become 0101.
            bits += QString::number(QString(c).toInt(nullptr, 16), 2).rightJustified(4, QLatin1Char('0'));
        }
        rows << bits;
    }
    return rows;
}

// The module rows of a zint buffer without its box, quiet zones, separators and height repeats.
QStringList moduleRows(const KBarcodeMatrix &m)
{
    QStringList rows;
    // Leaves out the outermost pixel on each side, where the box is drawn.
    for (int y = 1; y + 1 < m.height(); ++y) {
        QString row;
        for (int x = 1; x + 1 < m.width(); ++x)
            row += m.at(x, y) == 1 ? QLatin1Char('1') : QLatin1Char('0');
        rows << row;
    }
    // quiet zones: columns light in every row
    int first = rows.isEmpty() ? 0 : rows[0].size(), last = -1;
    // The widest dark extent over the rows sets a common cut, so a row that begins with light
    // modules keeps its alignment. A dark pixel is needed in each row, since indexOf gives -1
    // without one.
    for (const QString &r : rows) {
        first = std::min(first, int(r.indexOf(QLatin1Char('1'))));
        last = std::max(last, int(r.lastIndexOf(QLatin1Char('1'))));
    }
    QStringList out;
    for (QString r : rows) {
        r = r.mid(first, last - first + 1);
        // Between the quiet zones a separator is dark throughout, while a module row has light
        // gaps.
        if (!r.contains(QLatin1Char('0')))
            continue; // separator
        // A module row is several pixels high, and its copies collapse into one. Separators are
        // dropped first, so two neighbouring module rows with the same pattern would also merge;
        // the sample texts must give rows that differ.
        if (out.isEmpty() || out.last() != r)
            out << r;
    }
    return out;
}

} // namespace

TEST(VarnokZxing, Code16KAndCode49MatchZint)
{
    struct Case
    {
        const char *format;
        int symbology;
        const char *text;
        int version;
        const char *rowsOption;
    };
    // The version is the wanted number of rows, and 0 leaves the choice to the encoder. Rows with
    // version 5 and 6 ask zint for the same count, while version 20 still ends in the two rows
    // checked below. The varied spelling shows that the case of the format name does not matter.
    const Case cases[] = {
        {"Code16K", 23, "Varnok16K", 0, "--rows=2"},
        {"CODE16K", 23, "Laser 0123456789 marking", 5, "--rows=5"},
        {"code16k", 23, "AB", 20, "--rows=2"},
        {"Code49", 24, "VARNOK49", 0, "--rows=2"},
        {"code49", 24, "MULTI ROW CODE 49 TEXT", 6, "--rows=6"},
    };
    for (const Case &c : cases) {
        KBarcodeOptions o = opts();
        o.version = c.version;
        QString err;
        const KBarcodeMatrix m = VarnokZxing::zintMatrix(QString::fromLatin1(c.text), QString::fromLatin1(c.format), o, err);
        ASSERT_TRUE(err.isEmpty()) << c.format << err.toStdString();
        // the box frames the whole buffer
        for (int x = 0; x < m.width(); ++x) {
            // Checks the top and bottom lines of the box; moduleRows relies on this frame when it
            // strips the edges.
            ASSERT_TRUE(m.at(x, 0) == 1 && m.at(x, m.height() - 1) == 1);
        }
        const QStringList ours = moduleRows(m);
        QStringList theirs = zintDump(c.symbology, QString::fromLatin1(c.text), {QString::fromLatin1(c.rowsOption)});
        ASSERT_EQ(ours.size(), theirs.size()) << c.format << " " << c.text;
        for (int i = 0; i < ours.size(); ++i) {
            // The dump is made of whole hex digits, so its rows may be longer than the symbol: 70
            // modules take 18 digits, or 72 bits. The common part must agree and the surplus must
            // be zeros.
            EXPECT_EQ(theirs[i].left(ours[i].size()), ours[i]) << c.format << " row " << i;
            EXPECT_FALSE(theirs[i].mid(ours[i].size()).contains(QLatin1Char('1')));
        }
        if (c.version == 20) {
            EXPECT_EQ(ours.size(), 2);
        }

        // The drawn path covers exactly the dark pixels of the buffer.
        const QPainterPath path = VarnokZxing::buildZintBarcodePath(QString::fromLatin1(c.text), QString::fromLatin1(c.format),
                                                                QRectF(0, 0, m.width(), m.height()), o, QString(), err);
        // The target has one unit per pixel, so covers() can take matrix coordinates directly.
        for (int y = 0; y < m.height(); ++y)
            for (int x = 0; x < m.width(); ++x)
                ASSERT_EQ(covers(path, m.width(), m.height(), x, y), m.at(x, y) == 1) << x << "," << y;
    }
}

TEST(VarnokZxing, ZintBranchFailuresAndInversion)
{
    QString err;
    const QRectF target(0, 0, 100, 30);
    VarnokTest::MessageCapture log;
    // Failures in this branch return an empty path, not the crossed box that the QR and Data
    // Matrix failures give. The error text and the log entry are the same in kind.
    EXPECT_TRUE(VarnokZxing::instance()->buildBarcodePath(QString(), QStringLiteral("Code49"), target, opts(), QString(), &err).isEmpty());
    EXPECT_FALSE(err.isEmpty());
    EXPECT_TRUE(log.contains(QStringLiteral("exception: ")));
    // Code 49 takes no characters outside ASCII.
    EXPECT_TRUE(VarnokZxing::instance()->buildBarcodePath(QStringLiteral("é"), QStringLiteral("Code49"), target, opts(), QString(), &err).isEmpty());
    EXPECT_FALSE(err.isEmpty());

    // Inverted: background pixels and a frame, never the foreground.
    KBarcodeOptions inv = opts();
    inv.inverted = true;
    const KBarcodeMatrix m = VarnokZxing::zintMatrix(QStringLiteral("INV"), QStringLiteral("code16k"), inv, err);
    const int W = m.width(), H = m.height();
    // Two units more than the matrix in each direction leave room for a frame one pixel wide, so
    // matrix pixel (x, y) is drawn at (x + 1, y + 1).
    const QPainterPath path = VarnokZxing::buildZintBarcodePath(QStringLiteral("INV"), QStringLiteral("code16k"),
                                                            QRectF(0, 0, W + 2, H + 2), inv, QString(), err);
    // The light pixels are now the marked area, hence the comparison with 0.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            ASSERT_EQ(covers(path, W + 2, H + 2, x + 1, y + 1), m.at(x, y) == 0) << x << "," << y;
    for (int x = 0; x < W + 2; ++x)
        ASSERT_TRUE(covers(path, W + 2, H + 2, x, 0) && covers(path, W + 2, H + 2, x, H + 1));

    // Ultracode: colour codes are never selected; the text is cut to 256 bytes on a character boundary.
    const KBarcodeMatrix ultra = VarnokZxing::zintMatrix(QStringLiteral("ULTRA"), QStringLiteral("ultra"), opts(), err);
    ASSERT_TRUE(err.isEmpty()) << err.toStdString();
    bool colours = false;
    for (int y = 0; y < ultra.height(); ++y)
        for (int x = 0; x < ultra.width(); ++x)
            colours = colours || ultra.at(x, y) > 1;
    // Without colours in this sample, the empty path expected next would prove nothing about how
    // they are treated.
    EXPECT_TRUE(colours);
    // An empty path is not a failure here, which is why the error must stay empty.
    EXPECT_TRUE(VarnokZxing::buildZintBarcodePath(QStringLiteral("ULTRA"), QStringLiteral("Ultra"), target, opts(), QString(), err).isEmpty());
    EXPECT_TRUE(err.isEmpty());
    const QString longText = QString(300, QLatin1Char('A'));
    EXPECT_EQ(VarnokZxing::buildZintBarcodePath(longText, QStringLiteral("code16k"), target, opts(), QString(), err),
              VarnokZxing::buildZintBarcodePath(longText.left(256), QStringLiteral("code16k"), target, opts(), QString(), err));
    const QString wide = QString(85, QChar(0x4E2D)) + QStringLiteral("AAAA"); // 255 bytes, then one more 3-byte character
    KBarcodeOptions ecc1 = opts();
    ecc1.eccLevel = 1;
    EXPECT_FALSE(VarnokZxing::zintMatrix(wide + QChar(0x4E2D), QStringLiteral("ultra"), ecc1, err).isEmpty()) << err.toStdString();
}

TEST(VarnokZxing, QrOutlinesFillTheTargetUpsideUp)
{
    QString err;
    const KBarcodeMatrix m = VarnokZxing::encodeMatrix(QStringLiteral("short"), QStringLiteral("QRCode"), opts(), QString(), err);
    ASSERT_EQ(m.width(), 21);
    const QRectF target(-10, -5, 42, 21); // two units per pixel across, one up
    const QPainterPath path = VarnokZxing::instance()->buildBarcodePath(QStringLiteral("short"), QStringLiteral("QRCode"),
                                                                    target, opts(), QString(), &err);
    // The finder patterns put dark modules on all four sides, so the outlines reach each edge of
    // the target.
    EXPECT_EQ(path.boundingRect(), target);
    QPainterPath p = path;
    p.setFillRule(Qt::OddEvenFill);
    // Different scales across and up would reveal swapped axes. The target's top is -5 + 21 = 16,
    // so row 0 is sampled at y = 15.5, and column 0 at x = -10 + 1 = -9.
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 21; ++x)
            ASSERT_EQ(p.contains(QPointF(-10 + 2 * x + 1, 16 - y - 0.5)), m.at(x, y) == 1) << x << "," << y;
}

TEST(VarnokZxing, InvertedCodeWithMargin)
{
    QString err;
    KBarcodeOptions o = opts();
    o.inverted = true;
    o.margin = 4;
    const KBarcodeMatrix m = VarnokZxing::encodeMatrix(QStringLiteral("short"), QStringLiteral("QRCode"), o, QString(), err);
    // The margin is added on both sides: 21 + 2 * 4 = 29.
    ASSERT_EQ(m.width(), 29);
    ASSERT_EQ(darkBox(m), QRect(4, 4, 21, 21));
    // The 29 matrix pixels plus one frame pixel on each side make 31, so the path is drawn at one
    // unit per pixel.
    const QRectF target(0, 0, 31, 31);
    const QPainterPath path = VarnokZxing::instance()->buildBarcodePath(QStringLiteral("short"), QStringLiteral("QRCode"),
                                                                    target, o, QString(), &err);
    EXPECT_EQ(path.boundingRect(), target); // the frame's outer edge is the target
    for (int y = 0; y < 31; ++y) {
        for (int x = 0; x < 31; ++x) {
            const bool frame = x == 0 || y == 0 || x == 30 || y == 30;
            // The frame test comes first and short-circuits, so m.at is not called with -1 or 29
            // for the border pixels.
            ASSERT_EQ(covers(path, 31, 31, x, y), frame || m.at(x - 1, y - 1) == 0) << x << "," << y;
        }
    }
    // Marked light modules read as a negative code: negate to decode.
    EXPECT_EQ(decodeZxing(rasterise(path, target, 4, 40, true), ZXing::BarcodeFormat::QRCode), QStringLiteral("short"));
}

TEST(VarnokZxing, CellModes)
{
    QString err;
    const KBarcodeMatrix m = VarnokZxing::encodeMatrix(QStringLiteral("cells"), QStringLiteral("QRCode"), opts(), QString(), err);
    // The unmerged cell modes must give one subpath per dark pixel, so this count is the expected
    // number of subpaths.
    int dark = 0;
    for (int y = 0; y < m.height(); ++y)
        for (int x = 0; x < m.width(); ++x)
            dark += m.at(x, y) == 1;
    const QRectF target(0, 0, 21, 21); // one mm per pixel
    auto build = [&](int mode, double size) {
        KBarcodeOptions o = opts();
        o.cellMode = mode;
        o.cellGeomSize = size;
        return VarnokZxing::instance()->buildBarcodePath(QStringLiteral("cells"), QStringLiteral("QRCode"), target, o,
                                                     QString(), &err);
    };
    // A point cell is a tiny line of two points, since a subpath without any length could not be
    // marked.
    const QList<QPolygonF> points = subpaths(build(1, 0.5));
    ASSERT_EQ(points.size(), dark);
    for (const QPolygonF &p : points) {
        ASSERT_EQ(p.size(), 2);
        EXPECT_LT(QLineF(p[0], p[1]).length(), 0.01);
    }
    // A cell of 0.5 in each of 21 pixels spans 20 + 0.5 = 20.5 from the first edge to the last.
    // Fitting that to the target stretches a circle to 0.5 * 21 / 20.5, about 0.512, within the
    // tolerance below.
    const QList<QPolygonF> circles = subpaths(build(2, 0.5));
    ASSERT_EQ(circles.size(), dark);
    for (const QPolygonF &c : circles) {
        ASSERT_EQ(c.size(), 31);
        EXPECT_NEAR(c.boundingRect().width(), 0.5, 0.05); // t = 0.5 pixel, stretched by about 21 / 20.5
    }
    const QList<QPolygonF> squares = subpaths(build(3, 0.5));
    ASSERT_EQ(squares.size(), dark);
    // a cell size larger than a pixel gives full-pixel cells
    const QList<QPolygonF> full = subpaths(build(3, 5.0));
    ASSERT_EQ(full.size(), dark);
    EXPECT_NEAR(full[0].boundingRect().width(), 1.0, 1e-9);
    // A mode outside the known ones draws nothing, and this does not count as an error.
    EXPECT_TRUE(build(4, 0.5).isEmpty());
    EXPECT_TRUE(err.isEmpty());

    // Linear codes are drawn merged whatever the cell mode: EAN-13 bars are 10 pixels high.
    const KBarcodeMatrix ean = VarnokZxing::encodeMatrix(QStringLiteral("123456789012"), QStringLiteral("EAN-13"), opts(), QString(), err);
    EXPECT_EQ(ean.height(), 10);
    KBarcodeOptions o = opts();
    o.cellMode = 2;
    const QPainterPath bars = VarnokZxing::instance()->buildBarcodePath(QStringLiteral("123456789012"), QStringLiteral("EAN-13"),
                                                                    QRectF(0, 0, 95, 20), o, QString(), &err);
    // Five points are a closed rectangle; the circle cells requested by mode 2 would have 31.
    for (const QPolygonF &b : subpaths(bars))
        EXPECT_EQ(b.size(), 5);
}

TEST(VarnokZxing, DeleteCentre)
{
    QString err;
    const QRectF target(0, 0, 21, 21);
    KBarcodeOptions o = opts();
    const QPainterPath plain = VarnokZxing::instance()->buildBarcodePath(QStringLiteral("hole"), QStringLiteral("QRCode"), target, o, QString(), &err);
    o.deleteCenter = true;
    // A hole needs a size in both directions: with a width of 0 the path must equal the plain one,
    // although the height is 5.
    o.deleteCenterX = 0;
    o.deleteCenterY = 5;
    EXPECT_EQ(VarnokZxing::instance()->buildBarcodePath(QStringLiteral("hole"), QStringLiteral("QRCode"), target, o, QString(), &err), plain);
    o.deleteCenterX = 5;
    const QPainterPath holed = VarnokZxing::instance()->buildBarcodePath(QStringLiteral("hole"), QStringLiteral("QRCode"), target, o, QString(), &err);
    const KBarcodeMatrix m = VarnokZxing::encodeMatrix(QStringLiteral("hole"), QStringLiteral("QRCode"), o, QString(), err);
    for (int y = 0; y < 21; ++y) {
        for (int x = 0; x < 21; ++x) {
            // The hole is 5 by 5 pixels in the middle of 21, so it starts at (21 - 5) / 2 = 8 and
            // ends with pixel 12.
            const bool inHole = x >= 8 && x <= 12 && y >= 8 && y <= 12;
            ASSERT_EQ(covers(holed, 21, 21, x, y), !inHole && m.at(x, y) == 1) << x << "," << y;
        }
    }
    // Inverted: the hole stays unmarked as well.
    o.inverted = true;
    // Two units larger than the matrix for the frame of the inverted code, which explains the + 1
    // on both coordinates below.
    const QPainterPath invHoled = VarnokZxing::instance()->buildBarcodePath(QStringLiteral("hole"), QStringLiteral("QRCode"),
                                                                        QRectF(0, 0, 23, 23), o, QString(), &err);
    for (int y = 8; y <= 12; ++y)
        for (int x = 8; x <= 12; ++x)
            ASSERT_FALSE(covers(invHoled, 23, 23, x + 1, y + 1));
    // Point cells leave the hole empty too.
    o.inverted = false;
    o.cellMode = 1;
    for (const QPolygonF &p : subpaths(VarnokZxing::instance()->buildBarcodePath(QStringLiteral("hole"), QStringLiteral("QRCode"), target, o, QString(), &err))) {
        const QPointF c = p.first();
        // 21 - y turns the upward coordinate of the path into a matrix row before it is compared
        // with the hole.
        EXPECT_FALSE(c.x() > 7.9 && c.x() < 12.1 && 21 - c.y() > 7.9 && 21 - c.y() < 12.1) << c.x() << "," << c.y();
    }
}

TEST(VarnokZxing, UnknownFormatsGiveTheCrossedBox)
{
    const QRectF target(-5, -3, 10, 6);
    for (const char *name : {"MaxiCode", "None", "MicroQRCode", "DataBar", "", "Not a format"}) {
        // A new capture for each name, so the last message read below belongs to this format.
        VarnokTest::MessageCapture log;
        QString err;
        const QPainterPath path = VarnokZxing::instance()->buildBarcodePath(QStringLiteral("12345"), QString::fromLatin1(name),
                                                                        target, opts(), QString(), &err);
        const QList<QPolygonF> parts = subpaths(path);
        // The box outline and its two diagonals, checked in that order.
        ASSERT_EQ(parts.size(), 3) << name;
        EXPECT_EQ(parts[0].boundingRect(), target);
        EXPECT_EQ(parts[1], QPolygonF(QVector<QPointF>{target.topLeft(), target.bottomRight()}));
        EXPECT_EQ(parts[2], QPolygonF(QVector<QPointF>{target.topRight(), target.bottomLeft()}));
        EXPECT_FALSE(err.isEmpty());
        ASSERT_FALSE(log.messages().isEmpty());
        EXPECT_EQ(log.messages().last().type, QtWarningMsg);
        EXPECT_TRUE(log.messages().last().text.startsWith(QStringLiteral("exception: "))) << log.texts().join("|").toStdString();
    }
    QString err;
    // Text that the encoder refuses, whether empty or with letters in a numeric code, ends in the
    // same box as an unknown format.
    EXPECT_EQ(VarnokZxing::instance()->buildBarcodePath(QString(), QStringLiteral("QRCode"), target, opts(), QString(), &err),
              VarnokZxing::crossedBox(target));
    EXPECT_EQ(VarnokZxing::instance()->buildBarcodePath(QStringLiteral("12AB"), QStringLiteral("EAN-13"), target, opts(), QString(), &err),
              VarnokZxing::crossedBox(target));
}

TEST(VarnokZxing, OversizedRequestsAreRefusedQuickly)
{
    QElapsedTimer timer;
    timer.start();
    const QRectF target(0, 0, 10, 10);
    // Requests far beyond a usable size: version 40 has 177 modules, so 100 pixels each make a
    // side of 17700. The last two would also overflow a 32-bit side, as 21 * 1000000000 does, so a
    // check made on a wrapped product could let them through.
    struct
    {
        int version, margin, number;
        bool inverted;
    } cases[] = {{40, 0, 100, false}, {0, 1000000, 1, true}, {0, 0, 1000000000, false}, {2000000000, 0, 2000000000, false}};
    for (const auto &c : cases) {
        KBarcodeOptions o = opts(c.number);
        o.version = c.version;
        o.margin = c.margin;
        o.inverted = c.inverted;
        QString err;
        EXPECT_EQ(VarnokZxing::instance()->buildBarcodePath(QStringLiteral("big"), QStringLiteral("QRCode"), target, o, QString(), &err),
                  VarnokZxing::crossedBox(target));
        EXPECT_FALSE(err.isEmpty());
    }
    // The timer has run since before the first request, so the bound covers the four together.
    EXPECT_LT(timer.elapsed(), kHangBoundMs);
    // the largest allowed side still renders, to the same outlines as at one pixel per module
    KBarcodeOptions o = opts(4096 / 21);
    // 4096 / 21 is 195 in whole numbers, giving a side of 195 * 21 = 4095; 196 pixels per module
    // would need 4116.
    QString err;
    const QPainterPath big = VarnokZxing::instance()->buildBarcodePath(QStringLiteral("big"), QStringLiteral("QRCode"), target, o, QString(), &err);
    EXPECT_TRUE(err.isEmpty());
    const QPainterPath small = VarnokZxing::instance()->buildBarcodePath(QStringLiteral("big"), QStringLiteral("QRCode"), target, opts(), QString(), &err);
    // Merged outlines hold corners alone, so more pixels per module add no points, and fitting to
    // the same target brings the corners to the same places.
    ASSERT_EQ(big.elementCount(), small.elementCount());
    for (int i = 0; i < big.elementCount(); ++i) {
        ASSERT_NEAR(big.elementAt(i).x, small.elementAt(i).x, 1e-9);
        ASSERT_NEAR(big.elementAt(i).y, small.elementAt(i).y, 1e-9);
    }
}
