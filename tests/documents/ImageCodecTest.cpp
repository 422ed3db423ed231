/*
 * Checks how a picture entity is written to and read from its job-file form, a JSON object whose
 * "d" array holds the file name, placement, flags, angle, transform and image parameters. The
 * tests cover a full round trip through CBOR and JSON text, the shorter eleven-value array, a
 * picture file that appears only later, and malformed arrays. The malformed ones must still give
 * an entity that has finite bounds, can be painted and can be written back.
 */
#include "documents/EntityCodec.h"
#include "entities/KEntityImage.h"
#include "tests/entities/ImageTestSupport.h"
#include "tests/support/VarnokTest.h"

#include <QCborValue>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <cmath>
#include <gtest/gtest.h>

namespace {
// Passes through the encoded bytes, not just the QCborValue tree, so whatever the binary form
// cannot hold would show up in the comparison.
QJsonObject viaCbor(const QJsonObject &o)
{
    return QCborValue::fromCbor(QCborValue::fromJsonValue(o).toCbor()).toJsonValue().toObject();
}

// The handle must not be null, so callers assert it first; an entity of another class makes the
// reference cast throw std::bad_cast.
const KEntityImage &as(const KEntityHandle &h)
{
    return dynamic_cast<const KEntityImage &>(*h);
}

// Wraps the values in a type 8 entry, the type entityToJson writes for a picture. The "s" value
// used here reads back as layer 2, which the eleven-value test relies on.
KEntityHandle read(const QJsonArray &d)
{
    return entityFromJson(QJsonObject{{"t", 8}, {"d", d}, {"s", 0x10002}});
}
} // namespace

TEST(ImageCodec, TwelveValuesRoundTrip)
{
    const QString file = ImageTestSupport::quadrantsFile();
    // The height is left unset on purpose: the round trip expects the picture's natural 12.7
    // there, not a value scaled to the width of 20.
    KEntityImage::Record r;
    r.fileName = file;
    r.x = 3;
    r.y = -4;
    r.width = 20;
    r.invert = true;
    r.flipVert = true;
    r.angle = 0.5;
    r.transform = QTransform(2, 0.5, -0.25, 1.5, 7, 8);
    auto *image = new KEntityImage(r);
    KEntityHandle e(image);
    image->setImageParams(QJsonObject{{"fixed", true}, {"horiRes", 300}, {"vertRes", 600}});
    e->setLayer(3);
    e->setUserValue("oc", 1.5);

    const QJsonObject o = entityToJson(e);
    EXPECT_EQ(o.value("t").toInt(), 8);
    const QJsonArray d = o.value("d").toArray();
    ASSERT_EQ(d.size(), 12);
    EXPECT_EQ(d.at(0).toString(), file);
    EXPECT_NEAR(d.at(4).toDouble(), 12.7, 1e-12); // the natural height was filled in
    EXPECT_TRUE(d.at(5).toBool());
    EXPECT_TRUE(d.at(8).toBool());
    // QTransform takes m11, m12, m21, m22, dx, dy, so the third argument, -0.25, is m21 and the
    // fifth, 7, is m31.
    EXPECT_EQ(d.at(10).toObject().value("m21").toDouble(), -0.25);
    EXPECT_EQ(d.at(10).toObject().value("m31").toDouble(), 7);
    EXPECT_EQ(d.at(11).toObject().value("vertRes").toInt(), 600);

    const QByteArray text = QJsonDocument(viaCbor(o)).toJson();
    const KEntityHandle back = entityFromJson(QJsonDocument::fromJson(text).object());
    ASSERT_TRUE(back);
    const KEntityImage &b = as(back);
    EXPECT_EQ(b.record().fileName, file);
    EXPECT_EQ(QPointF(b.record().x, b.record().y), QPointF(3, -4));
    EXPECT_EQ(b.record().width, 20);
    EXPECT_NEAR(b.record().height, 12.7, 1e-12);
    EXPECT_TRUE(b.record().invert);
    EXPECT_FALSE(b.record().greyScale);
    EXPECT_FALSE(b.record().flipHori);
    EXPECT_TRUE(b.record().flipVert);
    EXPECT_EQ(b.record().angle, 0.5);
    EXPECT_EQ(b.record().transform, r.transform);
    EXPECT_EQ(b.imageParams(), image->imageParams());
    EXPECT_EQ(b.boundingRect(), e->boundingRect());
    EXPECT_EQ(back->layer(), 3);
    EXPECT_EQ(back->userValue("oc").toDouble(), 1.5);
    // Writing the copy again must give the same object, which also covers values that have no
    // check of their own above.
    EXPECT_EQ(entityToJson(back), o);
}

TEST(ImageCodec, ElevenValuesAreTheOlderFormWithoutTransform)
{
    const QString file = ImageTestSupport::quadrantsFile();
    // With eleven values the object at index 10 holds the image parameters; in the twelve-value
    // form that place belongs to the transform and the parameters follow at 11.
    const KEntityHandle e = read({file, 1, 2, 0, 0, false, true, false, false, 7.0, QJsonObject{{"fixed", true}}});
    ASSERT_TRUE(e);
    const KEntityImage &image = as(e);
    EXPECT_TRUE(image.record().transform.isIdentity());
    EXPECT_TRUE(image.record().greyScale);
    // An angle of 7.0 is brought into one turn: 7 - 2π is about 0.71681.
    EXPECT_NEAR(image.record().angle, 0.7168145, 1e-6);
    EXPECT_TRUE(image.imageParams().value("fixed").toBool());
    // x is the centre, so the left edge is 1 minus half the natural width of 25.4; the angle does
    // not widen the extent.
    EXPECT_NEAR(e->minX(), 1 - 12.7, 1e-9);
    EXPECT_EQ(e->layer(), 2);
    // Written back in the current form.
    EXPECT_EQ(entityToJson(e).value("d").toArray().size(), 12);
}

TEST(ImageCodec, MissingPictureKeepsItsNameInTheJob)
{
    // The file must not exist yet when the entry is first read; it is saved further down under the
    // same name.
    const QString file = VarnokTest::workDir() + "/later.png";
    const KEntityHandle e = read({file, 5, 6, 0, -2, false, false, true, false, 7.0, QJsonObject(), QJsonObject()});
    ASSERT_TRUE(e);
    EXPECT_EQ(e->boundingRect(), QRectF(0, 0, 0, 0));
    const QJsonArray d = entityToJson(e).value("d").toArray();
    EXPECT_EQ(d.at(0).toString(), file);
    EXPECT_EQ(d.at(1).toDouble(), 5);
    // The negative height comes back as 0, while the angle stays 7.0, not reduced to one turn as
    // it is for a loaded picture.
    EXPECT_EQ(d.at(4).toDouble(), 0);
    EXPECT_TRUE(d.at(7).toBool());
    EXPECT_EQ(d.at(9).toDouble(), 7.0);

    // Once the file is there, the same entry shows the picture.
    ASSERT_FALSE(ImageTestSupport::save(ImageTestSupport::quadrants(300, 150, 300), "later.png").isEmpty());
    const KEntityHandle again = entityFromJson(entityToJson(e));
    ASSERT_TRUE(again);
    // The zero width and height now resolve to the natural size: 300 pixels at 300 dpi are one
    // inch, 25.4 mm.
    EXPECT_NEAR(again->maxX() - again->minX(), 25.4, 1e-9);
}

TEST(ImageCodec, MalformedEntriesNeverCrashOrGrowWithoutBound)
{
    const QString file = ImageTestSupport::quadrantsFile();
    const QJsonObject wrongTransform{{"m11", "x"}, {"m22", QJsonArray{1}}, {"m33", true}};
    const QJsonObject collapsed{{"m11", 0}, {"m12", 0}, {"m21", 0}, {"m22", 0}};
    const QJsonObject perspective{{"m11", 1}, {"m22", 1}, {"m13", 0.5}, {"m23", 0.5}, {"m33", 1}};
    const QJsonObject enormous{{"m11", 1e300}, {"m22", 1e300}};
    // The arrays run from one value to fourteen, with wrong types, sizes whose sums overflow a
    // double (1e308 + 1e308 is infinite) and transforms that are mistyped, singular, projective or
    // huge.
    const QJsonArray cases[] = {
        {file},
        {42},
        {file, "1", QJsonArray{}, QJsonObject{}, true, 1, "yes", 0, QJsonValue(), "7", 5, 6},
        {file, 0, 0, 1e300, 1e300, false, false, false, false, 0, QJsonObject{}, QJsonObject{}},
        {file, 1e308, 1e308, 1e308, 1e308, false, false, false, false, 1e308, QJsonObject{}, QJsonObject{}},
        {file, 0, 0, -1e300, 5, false, false, false, false, 0, QJsonObject{}, QJsonObject{}},
        {file, 0, 0, 0, 0, false, false, false, false, 0, wrongTransform, QJsonObject{}},
        {file, 0, 0, 0, 0, false, false, false, false, 0, collapsed, QJsonObject{}},
        {file, 0, 0, 0, 0, false, false, false, false, 0, perspective, QJsonObject{}},
        {file, 0, 0, 0, 0, false, false, false, false, 0, enormous, QJsonArray{1, 2}},
        {file, 0, 0, 0, 0, false, false, false, false, 0, QJsonObject{}, QJsonObject{}, 99, 100},
    };
    QElapsedTimer timer;
    timer.start();
    for (const QJsonArray &d : cases) {
        const QByteArray shown = QJsonDocument(d).toJson(QJsonDocument::Compact);
        const KEntityHandle e = read(d);
        ASSERT_TRUE(e) << shown.constData();
        EXPECT_TRUE(std::isfinite(as(e).record().angle)) << shown.constData();
        const QRectF box = e->boundingRect();
        EXPECT_TRUE(std::isfinite(box.left()) && std::isfinite(box.top()) && std::isfinite(box.width()) &&
                    std::isfinite(box.height()))
            << shown.constData();
        QImage canvas(64, 64, QImage::Format_RGB32);
        canvas.fill(Qt::black);
        QPainter p(&canvas);
        // Two pixels per unit with y up and the origin in the middle, so the canvas shows -16 to
        // 16 on both axes.
        p.setWorldTransform(QTransform(2, 0, 0, -2, 32, 32));
        e->paint(&p);
        p.end();
        const QImage processed = as(e).processedImage();
        // Widened before multiplying, since the product of two int sizes could overflow and slip
        // under the limit.
        EXPECT_LE(qint64(processed.width()) * processed.height(), KEntityImage::MaxPixels) << shown.constData();
        // Whatever was read writes back in the current form.
        EXPECT_EQ(entityToJson(e).value("d").toArray().size(), 12) << shown.constData();
    }
    // The ten seconds are shared by all the cases together.
    EXPECT_LT(timer.elapsed(), 10000);
}
