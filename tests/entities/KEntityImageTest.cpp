/*
 * Checks the raster image entity from loading a picture to its box, transforms, painting and
 * processed output. A test usually takes the path of a four-colour picture from quadrantsFile,
 * puts it in a Record through record(), builds the entity and compares what it reports, or what
 * canvas() paints, with numbers worked out by hand. Drawing coordinates are in millimetres with y
 * up, while picture and canvas pixels run y down, which is why signs flip between the two. Other
 * tests feed absent, garbage, oversized or non-finite input and expect an empty box or a null
 * picture instead of a crash or a long wait.
 */
#include "entities/KEntityImage.h"
#include "entities/KEntityPoint.h"
#include "tests/entities/ImageTestSupport.h"
#include "tests/entities/TestViewPort.h"
#include "tests/support/VarnokTest.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <cfloat>
#include <cmath>
#include <gtest/gtest.h>
#include <sys/stat.h>

using ImageTestSupport::quadrantsFile;

namespace {
// A width or height left at 0 asks the entity to work out that size from the picture's own
// resolution.
KEntityImage::Record record(const QString &file, double w = 0, double h = 0)
{
    KEntityImage::Record r;
    r.fileName = file;
    r.width = w;
    r.height = h;
    return r;
}

// The cast to a reference throws if the handle holds another kind of entity, so a wrong result
// type fails the test. The reference lives only as long as the entity, so callers keep the handle
// in a named local or use the result within one expression.
const KEntityImage &as(const KEntityHandle &h)
{
    return dynamic_cast<const KEntityImage &>(*h);
}

void expectBox(const KEntity &e, double minX, double minY, double maxX, double maxY)
{
    EXPECT_NEAR(e.minX(), minX, 1e-9);
    EXPECT_NEAR(e.minY(), minY, 1e-9);
    EXPECT_NEAR(e.maxX(), maxX, 1e-9);
    EXPECT_NEAR(e.maxY(), maxY, 1e-9);
}

// Paints the entity on a 200 x 200 canvas at 5 px/mm, drawing origin in the middle, y up.
QImage canvas(KEntity &e)
{
    // RGB32 reads back fully opaque, so pixels can be compared directly with qRgb values.
    QImage out(200, 200, QImage::Format_RGB32);
    out.fill(Qt::black);
    QPainter p(&out);
    // Maps drawing (x, y) to pixel (100 + 5x, 100 - 5y): the corner (-12.7, 6.35) lands on (36.5,
    // 68.25).
    p.setWorldTransform(QTransform(5, 0, 0, -5, 100, 100));
    e.paint(&p);
    return out;
}

QColor at(const QImage &img, int x, int y)
{
    return QColor(img.pixel(x, y));
}

// Counts the pixels that differ from the black background, so 0 means nothing was painted.
int lit(const QImage &img)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += img.pixel(x, y) != qRgb(0, 0, 0);
    return n;
}
} // namespace

TEST(KEntityImage, NaturalSizeFromResolutionAndBoxQueries)
{
    const QString file = quadrantsFile();
    ASSERT_FALSE(file.isEmpty());
    KEntityImage::Record r = record(file);
    // More than a full turn, so the constructor has to reduce it: 7 - 2π = 0.7168.
    r.angle = 7.0;
    KEntityImage e(r);
    EXPECT_EQ(e.type(), KEntity::Image);
    EXPECT_FALSE(e.isClosed());
    // The sizes were given as 0 and are filled in from the picture: 300 x 150 pixels at 300 dpi
    // are 25.4 x 12.7 mm.
    EXPECT_NEAR(e.record().width, 25.4, 1e-12);
    EXPECT_NEAR(e.record().height, 12.7, 1e-12);
    expectBox(e, -12.7, -6.35, 12.7, 6.35);
    EXPECT_NEAR(e.record().angle, 0.7168145, 1e-6);
    EXPECT_TRUE(e.params().isEmpty());
    // A picture has no outline to cut, so both path builders stay empty whatever the tolerance.
    EXPECT_TRUE(e.toCutPath(0.01).isEmpty());
    EXPECT_TRUE(e.buildCutPath(0.0001).isEmpty());

    // The ring starts at the lower left corner, goes up first and repeats its first point at the
    // end, giving five points for four corners.
    const std::vector<QPointF> ring = e.toPoints(0.01);
    ASSERT_EQ(ring.size(), 5u);
    EXPECT_EQ(ring[0], QPointF(e.minX(), e.minY()));
    EXPECT_EQ(ring[1], QPointF(e.minX(), e.maxY()));
    EXPECT_EQ(ring[2], QPointF(e.maxX(), e.maxY()));
    EXPECT_EQ(ring[3], QPointF(e.maxX(), e.minY()));
    EXPECT_EQ(ring[4], ring[0]);

    // A query inside the box is its own nearest point. Outside there is no answer, marked by
    // DBL_MAX in both coordinates; 13 lies just past the edge at 12.7.
    EXPECT_EQ(e.nearestPoint(QPointF(1, 2)), QPointF(1, 2));
    EXPECT_EQ(e.nearestPoint(QPointF(e.maxX(), 0)), QPointF(e.maxX(), 0)); // edges count as inside
    EXPECT_EQ(e.nearestPoint(QPointF(13, 0)), QPointF(DBL_MAX, DBL_MAX));
    // Start and end share the minimum corner even though the entity reports itself as open.
    EXPECT_EQ(e.startPoint(), QPointF(e.minX(), e.minY()));
    EXPECT_EQ(e.endPoint(), QPointF(e.minX(), e.minY()));

    // A given size is kept; the centre places the box.
    r = record(file, 10, 4);
    r.x = 5;
    r.y = -2;
    // 5 plus or minus 5 gives x from 0 to 10, and -2 plus or minus 2 gives y from -4 to 0.
    expectBox(KEntityImage(r), 0, -4, 10, 0);
}

TEST(KEntityImage, MissingOrUnreadableFileKeepsTheRecordWithAnEmptyBox)
{
    const QString pipe = VarnokTest::workDir() + "/pipe.png";
    // mkfifo fails if the name already exists, so the work folder must not hold a pipe.png
    // beforehand.
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString notAPicture = VarnokTest::writeFile("text.png", "not a picture");
    // A pipe would block a reader forever; a folder and garbage never load.
    for (const QString &name : {VarnokTest::workDir() + "/absent.png", pipe, VarnokTest::workDir(), notAPicture,
                                QString()}) {
        // The width of -3 is invalid and must come back as 0, while the valid height of 4 is kept.
        // This shows that the two are checked separately and that the height is not cleared along
        // with the box.
        KEntityImage::Record r = record(name, -3, 4);
        r.x = 7;
        r.angle = 7.0;
        KEntityImage e(r);
        EXPECT_TRUE(e.image().isNull()) << name.toStdString();
        expectBox(e, 0, 0, 0, 0);
        EXPECT_EQ(e.record().fileName, name);
        EXPECT_EQ(e.record().width, 0);
        EXPECT_EQ(e.record().height, 4);
        EXPECT_EQ(e.record().x, 7);
        EXPECT_EQ(e.record().angle, 7.0); // not reduced without a picture, but on a turn
        // The 10 degree turn goes into the transform, not into the angle. The angle only gets
        // reduced on the way, from 7 to 7 - 2π.
        EXPECT_NEAR(as(e.rotated(QPointF(), 10)).record().angle, 0.7168145, 1e-6);
        EXPECT_TRUE(e.processedImage().isNull());
        // Nothing but the empty box outline: a dot at the origin.
        const QImage c = canvas(e);
        // The box has collapsed to a point, and drawing (0, 0) maps to pixel (100, 100).
        EXPECT_EQ(lit(c), 1);
        EXPECT_NE(c.pixel(100, 100), qRgb(0, 0, 0));
    }
}

TEST(KEntityImage, OversizedPictureIsRefusedBeforeDecoding)
{
    // A PNG announcing 20000 x 14000 pixels (over a gigabyte) with almost no data.
    auto crc = [](const QByteArray &data) {
        // Standard CRC-32 as PNG uses it: start with all bits set, work from the low bit up and
        // invert at the end. The checksums have to be right, or the reader could reject the file
        // for that reason before looking at its size.
        quint32 c = 0xffffffffu;
        for (unsigned char b : data) {
            c ^= b;
            // The term 0u - (c & 1u) is all ones when the low bit is set and zero otherwise, so
            // the polynomial is applied only when a one is shifted out.
            for (int k = 0; k < 8; ++k)
                c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
        }
        return c ^ 0xffffffffu;
    };
    // PNG stores its numbers with the high byte first, whatever the byte order of the machine.
    auto be32 = [](quint32 v) {
        const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
        return QByteArray(b, 4);
    };
    // The explicit length is needed because the literal contains zero bytes, where a plain C
    // string would end.
    const QByteArray ihdr = QByteArray("IHDR") + be32(20000) + be32(14000) + QByteArray("\x08\x06\x00\x00\x00", 5);
    auto chunk = [&](const QByteArray &typeAndData) {
        // The length field counts the data alone, hence minus the 4 type bytes, while the checksum
        // covers type and data. IEND has no data and gets length 0.
        return be32(quint32(typeAndData.size() - 4)) + typeAndData + be32(crc(typeAndData));
    };
    const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk(ihdr) +
                           chunk(QByteArray("IDAT\x78\x9c\x63\x00\x00", 9)) + chunk("IEND");
    const QString file = VarnokTest::writeFile("bomb.png", png);
    // The capture has to exist before the entity is built, or the message from loading would be
    // missed.
    VarnokTest::MessageCapture log;
    KEntityImage e(record(file));
    EXPECT_TRUE(e.image().isNull());
    expectBox(e, 0, 0, 0, 0);
    // A truncated file would also give a null picture, so only this message proves that the size
    // was the reason.
    EXPECT_TRUE(log.contains("too large"));
}

TEST(KEntityImage, WebpPicturesLoad)
{
    // Checked first so that a missing plugin is reported by name instead of showing up as a null
    // picture further down.
    ASSERT_TRUE(QImageWriter::supportedImageFormats().contains("webp"))
        << "the webp image plugin is missing: install qt5-image-formats-plugins (tools/install-deps)";
    const QString file = ImageTestSupport::save(ImageTestSupport::quadrants(144, 72, 72), "picture.webp");
    ASSERT_FALSE(file.isEmpty());
    KEntityImage e(record(file));
    ASSERT_FALSE(e.image().isNull());
    EXPECT_EQ(e.image().size(), QSize(144, 72));
    // The box follows the resolution the decoder reports.
    const double w = 144 * 25.4 / e.image().logicalDpiX();
    EXPECT_NEAR(e.maxX() - e.minX(), w, 1e-9);
    // WebP compression may shift colours slightly, so a strong red is enough here.
    EXPECT_EQ(QColor(e.image().pixel(10, 10)).red() > 200, true);
}

TEST(KEntityImage, TransformsMoveTheCentreAndComposeThePictureTransform)
{
    const QString file = quadrantsFile();
    KEntityImage::Record r = record(file);
    r.x = 10;
    r.y = 5;
    r.angle = 1.0;
    KEntityImage e(r);
    // These attributes are set before the first transform so that the loop at the end can look for
    // them on each result.
    e.setLayer(4);
    e.setOrder(9);
    e.setUserValue("oc", 2.5);
    e.setImageParams(QJsonObject{{"fixed", true}, {"horiRes", 254}});

    // Turning about a point to the right moves the centre as a point moves.
    const QPointF p(30, 5);
    const KEntityHandle turned = e.rotated(p, 90);
    // A point entity serves as the reference. Seen from (30, 5) the centre is at (-20, 0); a
    // quarter turn makes that (0, -20), so both should end at (30, -15).
    const KEntityHandle point = KEntityPoint(10, 5).rotated(p, 90);
    const KEntityImage &t = as(turned);
    EXPECT_NEAR(t.record().x, point->startPoint().x(), 1e-9);
    EXPECT_NEAR(t.record().y, point->startPoint().y(), 1e-9);
    EXPECT_NEAR(t.record().transform.m12(), -1, 1e-12); // the y-down frame turns the other way
    EXPECT_NEAR(t.record().transform.m21(), 1, 1e-12);
    // The turn is held in the transform, so the angle stays at 1.0. The box follows the transform
    // and leaves the angle out, which is why the swapped sides below come out exact.
    EXPECT_NEAR(t.record().angle, 1.0, 1e-7);
    // The box becomes height x width.
    EXPECT_NEAR(t.maxX() - t.minX(), 12.7, 1e-9);
    EXPECT_NEAR(t.maxY() - t.minY(), 25.4, 1e-9);

    // Scaling leaves width and height alone and puts the factor into the transform. The centre
    // moves from (10, 5) to (20, 10), and the half sizes double from 12.7 x 6.35 to 25.4 x 12.7.
    const KEntityHandle scaledHandle = e.scaled(QPointF(0, 0), 2, 2);
    const KEntityImage &s = as(scaledHandle);
    EXPECT_EQ(s.record().width, e.record().width);
    EXPECT_EQ(s.record().height, e.record().height);
    EXPECT_EQ(s.record().transform.m11(), 2);
    EXPECT_EQ(s.record().transform.m22(), 2);
    EXPECT_EQ(QPointF(s.record().x, s.record().y), QPointF(20, 10));
    expectBox(s, 20 - 25.4, 10 - 12.7, 20 + 25.4, 10 + 12.7);

    const KEntityHandle shearedHandle = e.sheared(QPointF(1, 2), 0.5, 0.25);
    const KEntityImage &sh = as(shearedHandle);
    // Each coordinate shifts by the factor times the other coordinate's distance from (1, 2): x by
    // 0.5 * (5 - 2) and y by 0.25 * (10 - 1), giving (11.5, 7.25).
    EXPECT_EQ(QPointF(sh.record().x, sh.record().y), QPointF(10 + 0.5 * 3, 5 + 0.25 * 9));
    // Both shear terms change sign because the picture transform works with y down.
    EXPECT_EQ(sh.record().transform.m21(), -0.5);
    EXPECT_EQ(sh.record().transform.m12(), -0.25);

    const KEntityHandle movedHandle = e.translated(-10, 1);
    const KEntityImage &m = as(movedHandle);
    EXPECT_EQ(QPointF(m.record().x, m.record().y), QPointF(0, 6));
    expectBox(m, -12.7, 6 - 6.35, 12.7, 6 + 6.35);

    // Every result carries attributes and raster parameters; reversing is a copy.
    const KEntityHandle rev = e.reversed();
    for (const KEntityHandle &h : {turned, e.scaled(p, 2, 1), e.sheared(p, 1, 0), e.translated(1, 1), e.clone(), rev}) {
        EXPECT_EQ(h->layer(), 4);
        EXPECT_EQ(h->order(), 9);
        EXPECT_EQ(h->userValue("oc").toDouble(), 2.5);
        EXPECT_EQ(as(h).imageParams().value("horiRes").toInt(), 254);
        EXPECT_TRUE(as(h).imageParams().value("fixed").toBool());
    }
    // A picture has no direction, so reversing leaves transform and box as they were.
    EXPECT_EQ(as(rev).record().transform, e.record().transform);
    expectBox(*rev, e.minX(), e.minY(), e.maxX(), e.maxY());
}

TEST(KEntityImage, PaintingPlacesThePictureUprightAndTurnsItCounterClockwise)
{
    const QString file = quadrantsFile();
    KEntityImage plain(record(file));
    QImage c = canvas(plain);
    // Box on screen: x 36.5..163.5, y 68.25..131.75.
    EXPECT_EQ(at(c, 60, 85), QColor(Qt::red));
    EXPECT_EQ(at(c, 140, 85), QColor(Qt::blue));
    EXPECT_EQ(at(c, 60, 115), QColor(Qt::green));
    EXPECT_EQ(at(c, 140, 115), QColor(Qt::yellow));
    EXPECT_EQ(at(c, 100, 20), QColor(Qt::black));
    // The left edge at 36.5 falls in pixel column 36, and row 100 is drawing y = 0.
    EXPECT_EQ(at(c, 36, 100), KEntity::drawColor(plain)); // outline (pen is one pixel wide)

    KEntityImage::Record flipped = record(file);
    flipped.flipHori = true;
    KEntityImage mirrored(flipped);
    c = canvas(mirrored);
    // Left and right change places while the box stays, so the sample points still hit the
    // picture.
    EXPECT_EQ(at(c, 60, 85), QColor(Qt::blue));
    EXPECT_EQ(at(c, 140, 115), QColor(Qt::green));

    // A quarter turn (m11 and m22 are zero up to rounding) paints within the
    // height x width box, the picture's right side now on top.
    const KEntityHandle turned = plain.rotated(QPointF(0, 0), 90);
    c = canvas(*turned);
    // Box on screen: x 68.25..131.75, y 36.5..163.5.
    EXPECT_EQ(at(c, 85, 60), QColor(Qt::blue));
    EXPECT_EQ(at(c, 115, 60), QColor(Qt::yellow));
    EXPECT_EQ(at(c, 85, 140), QColor(Qt::red));
    EXPECT_EQ(at(c, 115, 140), QColor(Qt::green));
    // This pixel lay inside the unturned box, which began at x 36.5, so black here shows that the
    // box really became narrower.
    EXPECT_EQ(at(c, 50, 100), QColor(Qt::black));
}

TEST(KEntityImage, OutlineTakesTheDisplayColour)
{
    KEntityImage e(record(quadrantsFile()));
    // Without a picture only the dot at the origin is painted, and it has to follow the same
    // colour rules as a full outline.
    KEntityImage missing(record(VarnokTest::workDir() + "/absent.png"));
    const struct
    {
        // Flag bits to switch on and off for one case, on top of the flags a new entity has.
        quint32 set, clear;
        bool redOpen;
        QColor expected;
    } cases[] = {
        {0, KEntity::ColorByLayer, true, QColor(0xff, 0xff, 0xff)},
        {0, 0, true, QColor(0xff, 0, 0)}, // an image is open
        {KEntity::CutDone, 0, false, QColor(0x80, 0x80, 0)},
        {KEntity::Selected, 0, false, QColor(0xff, 0, 0xff)},
    };
    TestViewPort *view = TestViewPort::instance();
    for (const auto &k : cases) {
        // The first two cases both ask for red open outlines. Only the one that keeps ColorByLayer
        // turns red; without that flag the outline is white.
        view->setNotClosedRedVisible(k.redOpen);
        for (KEntityImage *image : {&e, &missing}) {
            image->setFlags((image->flags() | k.set) & ~k.clear);
            const QImage c = canvas(*image);
            // Left edge of the box, or the dot at the origin.
            EXPECT_EQ(image == &e ? at(c, 36, 100) : at(c, 100, 100), k.expected) << k.expected.name().toStdString();
            // Undoes the case so that it doesn't leak into the next one. This works because the
            // bits in set start off and those in clear start on.
            image->setFlags((image->flags() & ~k.set) | k.clear);
        }
    }
    // The setting stays on the view after the loop, so it is switched off here whatever the last
    // case in the table was.
    view->setNotClosedRedVisible(false);
}

TEST(KEntityImage, CanvasPictureStaysBounded)
{
    const QSize size(300, 150);
    QTransform quarter;
    // The cosine of a quarter turn comes out near 6e-17 instead of 0, so m11 and m22 are tiny but
    // not zero.
    quarter.rotateRadians(-M_PI / 2);
    QTransform nearQuarter;
    // Leaves diagonal terms of about 1e-12: more than rounding noise, but far too small to divide
    // by without blowing up the picture.
    nearQuarter.rotateRadians(-M_PI / 2 + 1e-12);
    QTransform shear;
    // Adds three times y to x, so a 300 x 150 picture becomes 300 + 3 * 150 = 750 wide at the same
    // height.
    shear.shear(3, 0);
    const struct
    {
        const char *name;
        QTransform t;
        // False for transforms that can't be painted: collapsed ones such as 1 * 4 - 2 * 2 = 0,
        // non-finite ones and those with perspective.
        bool usable;
        QSizeF expected; // approximate size of the built picture, empty: only bounded
    } cases[] = {
        {"identity", QTransform(), true, QSizeF(300, 150)},
        {"quarter turn", quarter, true, QSizeF(150, 300)},
        {"nearly a quarter turn", nearQuarter, true, QSizeF(150, 300)},
        {"shrunk", QTransform::fromScale(1e-9, 1e-9), true, QSizeF(300, 150)},
        {"shrunk along x only", QTransform::fromScale(1e-9, 1), true, QSizeF()},
        {"enlarged", QTransform::fromScale(1e6, 1e6), true, QSizeF()},
        {"sheared", shear, true, QSizeF(750, 150)},
        {"collapsed", QTransform(1, 2, 2, 4, 0, 0), false, QSizeF()},
        {"zero", QTransform(0, 0, 0, 0, 0, 0), false, QSizeF()},
        {"not finite", QTransform(qInf(), 0, 0, 1, 0, 0), false, QSizeF()},
        {"not a number", QTransform(qQNaN(), 0, 0, 1, 0, 0), false, QSizeF()},
        {"perspective", QTransform(1, 0, 0.01, 0, 1, 0, 0, 0, 1), false, QSizeF()},
    };
    for (const auto &k : cases) {
        QTransform out;
        ASSERT_EQ(KEntityImage::paintTransform(k.t, size, &out), k.usable) << k.name;
        if (!k.usable)
            continue;
        const QRectF r = out.mapRect(QRectF(0, 0, 300, 150));
        // The limit has to hold with one spare pixel on each side, and the product is taken in
        // double so that it can't overflow.
        EXPECT_LE((r.width() + 2) * (r.height() + 2), double(KEntityImage::MaxPaintPixels)) << k.name;
        if (!k.expected.isEmpty()) {
            EXPECT_NEAR(r.width(), k.expected.width(), 1e-3) << k.name;
            EXPECT_NEAR(r.height(), k.expected.height(), 1e-3) << k.name;
        }
    }

    // Painting an image scaled far up or turned by a quarter stays quick and small.
    const QString file = quadrantsFile();
    KEntityImage plain(record(file));
    QElapsedTimer timer;
    timer.start();
    for (const KEntityHandle &h : {plain.scaled(QPointF(), 1e5, 1e5), plain.scaled(QPointF(), 1e-9, 1e-9),
                                   plain.rotated(QPointF(), 90), plain.rotated(QPointF(), 270)}) {
        QImage c = canvas(*h);
        // At 1e5 the outline lies far outside the canvas, so the lit pixels must come from the
        // picture. At 1e-9 the image is smaller than a pixel and must still leave a mark.
        EXPECT_GT(lit(c), 0) << h->maxX();
    }
    EXPECT_LT(timer.elapsed(), 5000);
}

TEST(KEntityImage, ProcessedImageAtThePictureResolution)
{
    const QString file = quadrantsFile();
    // The output keeps the picture's 300 dpi, so the size in millimetres decides the pixels: 50.8
    // mm gives 600 and 2.54 mm gives 30.
    EXPECT_EQ(KEntityImage(record(file, 25.4, 12.7)).processedImage().size(), QSize(300, 150));
    EXPECT_EQ(KEntityImage(record(file, 50.8, 2.54)).processedImage().size(), QSize(600, 30));

    KEntityImage::Record r = record(file);
    r.invert = true;
    r.greyScale = true;
    r.flipVert = true;
    QImage img = KEntityImage(r).processedImage();
    ASSERT_EQ(img.size(), QSize(300, 150));
    EXPECT_EQ(img.format(), QImage::Format_Grayscale8);
    // Bottom-left was green; flipped to the top and inverted to magenta, then grey.
    EXPECT_EQ(qGray(img.pixel(10, 10)), qGray(qRgb(255, 0, 255)));

    // A quarter turn is applied; there is no final mirror.
    const KEntityHandle turned = KEntityImage(record(file)).rotated(QPointF(), 90);
    img = as(turned).processedImage();
    // Leaves two pixels for rounding of the turned box.
    ASSERT_NEAR(img.width(), 150, 2);
    ASSERT_NEAR(img.height(), 300, 2);
    EXPECT_EQ(QColor(img.pixel(20, 20)), QColor(Qt::blue)); // right side now on top

    // Sizes beyond any machine are refused quickly, not allocated.
    QElapsedTimer timer;
    timer.start();
    VarnokTest::MessageCapture log;
    // 1e9 mm at 300 dpi is about 1.2e10 pixels a side, more than an int can hold, so the limit has
    // to be tested before the size is converted.
    EXPECT_TRUE(KEntityImage(record(file, 1e9, 1e9)).processedImage().isNull());
    EXPECT_TRUE(KEntityImage(record(file, 1e300, 5)).processedImage().isNull());
    EXPECT_TRUE(log.contains("too large"));
    // A size reached through the transform meets the same limit: 300 * 1e6 is 3e8 pixels across. A
    // factor of 0 leaves no area and gives a null picture too.
    EXPECT_TRUE(as(KEntityImage(record(file)).scaled(QPointF(), 1e6, 1e6)).processedImage().isNull());
    EXPECT_TRUE(as(KEntityImage(record(file)).scaled(QPointF(), 0, 1)).processedImage().isNull());
    EXPECT_LT(timer.elapsed(), 5000);
}

TEST(KEntityImage, NonFiniteRecordValuesNeverReachTheGeometry)
{
    const QString file = quadrantsFile();
    // Each bad value is replaced on its own: the size by the natural size, the centre by the
    // origin, the angle by 0 and the transform by identity.
    KEntityImage::Record r = record(file, qInf(), qQNaN());
    r.x = qQNaN();
    r.y = -qInf();
    r.angle = qInf();
    r.transform = QTransform(qQNaN(), 0, 0, 1, 0, 0);
    KEntityImage e(r);
    expectBox(e, -12.7, -6.35, 12.7, 6.35);
    EXPECT_EQ(e.record().angle, 0);
    EXPECT_TRUE(e.record().transform.isIdentity());

    // Huge but finite values whose box overflows give the empty box.
    KEntityImage::Record huge = record(file, 1e308, 1);
    // The right edge would be 1.5e308 + 0.5e308, past the largest double of about 1.8e308.
    huge.x = 1.5e308;
    KEntityImage h(huge);
    expectBox(h, 0, 0, 0, 0);
    // Only has to return; the painted result is not looked at.
    canvas(h);
    // A finite but enormous box paints without trouble.
    KEntityImage wide(record(file, 1e300, 1e300));
    EXPECT_EQ(wide.maxX(), 5e299);
    canvas(wide);
}
