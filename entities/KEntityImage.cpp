/*
 * Places a raster file in the drawing by centre, millimetre size and transform, and renders it
 * once for the canvas and once for marking. Construction replaces non-finite values, reads the
 * pixels and derives the bounding box; the geometric edits change a copy of the record and go
 * through rebuilt(), which reads the file again. Both renderings start from switchedImage(), then
 * flip and transform, but paint() caches its result while processedImage() computes on every call.
 * The JSON pair relies on array positions, so writer and reader must change together.
 */
#include "entities/KEntityImage.h"

#include <QFileInfo>
#include <QImageReader>
#include <QJsonObject>
#include <QJsonValue>
#include <QLoggingCategory>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {
// Qt's own default resolution, for files that claim less than one dot per inch.
constexpr int kFallbackDpi = 72;

double finiteOr(double v, double fallback)
{
    return std::isfinite(v) ? v : fallback;
}

bool isFinite(const QTransform &t)
{
    const double m[9] = {t.m11(), t.m12(), t.m13(), t.m21(), t.m22(), t.m23(), t.m31(), t.m32(), t.m33()};
    return std::all_of(std::begin(m), std::end(m), [](double v) { return std::isfinite(v); });
}

// The carried angle is reduced in single precision, as stored jobs expect.
double reducedAngle(double angle)
{
    if (std::fabs(angle) > double(FLT_MAX))
        angle = std::fmod(angle, 6.283185307179586); // beyond float: no single-precision value to reduce
    return double(std::fmod(float(angle), 6.2831855f));
}

int dpiOr(int dpi)
{
    return dpi >= 1 ? dpi : kFallbackDpi;
}

QImage loadPicture(const QString &fileName)
{
    // Only regular files: a pipe or a device named in a job would block or never end.
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile())
        return QImage();
    QImageReader reader(fileName);
    // Asking for the size first lets an oversized picture be refused before its pixels are
    // decoded. The product needs 64 bits: 70000 x 70000 is 4.9e9, beyond int.
    const QSize announced = reader.size();
    if (announced.isValid() && qint64(announced.width()) * announced.height() > KEntityImage::MaxPixels) {
        qWarning("image %s: %dx%d pixels is too large", qPrintable(fileName), announced.width(),
                 announced.height());
        return QImage();
    }
    QImage image = reader.read();
    // Some formats announce no size, so the limit is checked again on what was decoded.
    if (!image.isNull() && qint64(image.width()) * image.height() > KEntityImage::MaxPixels)
        return QImage();
    return image;
}

// The linear part of t as an affine map without translation, or false when t
// is not finite, is a true perspective or collapses the plane.
bool linearPart(const QTransform &t, QTransform *out)
{
    if (!isFinite(t) || t.m13() != 0 || t.m23() != 0 || t.m33() == 0)
        return false;
    // Dividing by m33 undoes a uniform projective scale: m11 = 4 with m33 = 2 is a plain scale of
    // 2.
    const double w = t.m33();
    const double a = t.m11() / w, b = t.m12() / w, c = t.m21() / w, d = t.m22() / w;
    const double sx = std::hypot(a, b), sy = std::hypot(c, d);
    // The comparisons are written negated so that a NaN fails them too.
    if (!(sx > 1e-12) || !(sy > 1e-12) || !std::isfinite(sx * sy))
        return false;
    // The determinant over both axis lengths is the sine of the angle between the mapped axes, so
    // this rejects axes that are nearly parallel whatever their scale. With a = b = c = d = 1 the
    // determinant is 0 and the map is refused.
    if (!(std::fabs(a * d - b * c) > 1e-9 * sx * sy))
        return false;
    *out = QTransform(a, b, c, d, 0, 0);
    return true;
}

// Pixels of the picture that QImage::transformed builds, with a margin for its rounding.
double transformedPixels(const QTransform &linear, const QSize &size)
{
    const QRectF r = linear.mapRect(QRectF(0, 0, size.width(), size.height()));
    return (r.width() + 2) * (r.height() + 2);
}

// Scales both axes alike, so angles and proportions stay and the pixel count grows with about the
// square of f.
QTransform scaledLinear(const QTransform &t, double f)
{
    return QTransform(t.m11() * f, t.m12() * f, t.m21() * f, t.m22() * f, 0, 0);
}

QTransform transformFromJson(const QJsonObject &o)
{
    // A missing or non-numeric entry takes its identity value, so a partial object still gives a
    // usable transform.
    auto entry = [&o](const char *key, double identity) { return o.value(QLatin1String(key)).toDouble(identity); };
    QTransform t(entry("m11", 1), entry("m12", 0), entry("m13", 0), entry("m21", 0), entry("m22", 1),
                 entry("m23", 0), entry("m31", 0), entry("m32", 0), entry("m33", 1));
    return isFinite(t) ? t : QTransform();
}

QJsonObject transformToJson(const QTransform &t)
{
    return QJsonObject{{"m11", t.m11()}, {"m12", t.m12()}, {"m13", t.m13()}, {"m21", t.m21()}, {"m22", t.m22()},
                       {"m23", t.m23()}, {"m31", t.m31()}, {"m32", t.m32()}, {"m33", t.m33()}};
}

// An index past the end reads as undefined and gives 0, so short arrays are accepted.
double number(const QJsonArray &d, int i)
{
    return d.at(i).toDouble(0);
}
} // namespace

KEntityImage::KEntityImage(const Record &record) : m_record(record)
{
    setFlag(Closed, false);
    // Job values are outside input: nothing non-finite enters the geometry.
    Record &r = m_record;
    r.x = finiteOr(r.x, 0);
    r.y = finiteOr(r.y, 0);
    r.width = finiteOr(r.width, 0);
    r.height = finiteOr(r.height, 0);
    r.angle = finiteOr(r.angle, 0);
    if (!isFinite(r.transform))
        r.transform = QTransform();

    m_image = loadPicture(r.fileName);
    if (m_image.isNull()) {
        // Clamping to 0 keeps the request for natural size in the record, to be resolved by a
        // later construction that finds the file. A positive size is kept as it is.
        r.width = std::max(r.width, 0.0);
        r.height = std::max(r.height, 0.0);
        setBoundingBox(0, 0, 0, 0);
        return;
    }
    // Width and height fall back separately. 300 pixels at 96 dpi give 300 * 25.4 / 96 = 79.375
    // mm. The resolved size goes into the record, so entities rebuilt from it no longer depend on
    // the file's resolution.
    if (r.width <= 0)
        r.width = m_image.width() * 25.4 / dpiOr(m_image.logicalDpiX());
    if (r.height <= 0)
        r.height = m_image.height() * 25.4 / dpiOr(m_image.logicalDpiY());
    r.angle = reducedAngle(r.angle);

    const QPointF c(r.x, r.y);
    const double hw = r.width / 2, hh = r.height / 2;
    // The corners lie symmetrically about the centre, so the y-down transform gives the same box
    // here as its y-up counterpart would.
    const QPointF corners[4] = {{r.x - hw, r.y - hh}, {r.x + hw, r.y - hh}, {r.x + hw, r.y + hh}, {r.x - hw, r.y + hh}};
    double box[4] = {HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (const QPointF &q : corners) {
        const QPointF m = mapAbout(r.transform, c, q);
        box[0] = std::min(box[0], m.x());
        box[1] = std::min(box[1], m.y());
        box[2] = std::max(box[2], m.x());
        box[3] = std::max(box[3], m.y());
    }
    // Finite inputs can still overflow: x = 1.7e308 with a half width of 5e307 gives infinity. The
    // box is then emptied, while record and picture stay.
    if (!std::all_of(std::begin(box), std::end(box), [](double v) { return std::isfinite(v); })) {
        qWarning("image %s: placement out of range", qPrintable(r.fileName));
        setBoundingBox(0, 0, 0, 0);
        return;
    }
    setBoundingBox(box[0], box[1], box[2], box[3]);
}

void KEntityImage::setImageParams(const QJsonObject &object)
{
    m_imageParams = object.toVariantMap();
}

// Common end of all edits. The parameters are not part of the record, so they must be handed over
// separately or every edit would lose them.
KEntityHandle KEntityImage::rebuilt(const Record &record) const
{
    auto *image = new KEntityImage(record);
    KEntityHandle h = adopt(image);
    image->setImageParams(QJsonObject::fromVariantMap(m_imageParams));
    return h;
}

KEntityHandle KEntityImage::translated(double dx, double dy) const
{
    Record r = m_record;
    r.x += dx;
    r.y += dy;
    return rebuilt(r);
}

KEntityHandle KEntityImage::clone() const
{
    return rebuilt(m_record);
}

// Start and end point are the same corner, so there is no direction to turn round.
KEntityHandle KEntityImage::reversed() const
{
    return clone();
}

KEntityHandle KEntityImage::scaled(const QPointF &ref, double sx, double sy) const
{
    Record r = m_record;
    const QPointF c = mapAbout(QTransform::fromScale(sx, sy), ref, QPointF(r.x, r.y));
    r.x = c.x();
    r.y = c.y();
    // The scale goes into the transform, applied after what is already there; width and height
    // keep their values from before the transform. Scaling centre (10, 0) by 2 about the origin
    // moves it to (20, 0) and doubles m11.
    r.transform *= QTransform::fromScale(sx, sy);
    return rebuilt(r);
}

KEntityHandle KEntityImage::rotated(const QPointF &ref, double degrees) const
{
    Record r = m_record;
    QTransform turn;
    turn.rotate(degrees);
    const QPointF c = mapAbout(turn, ref, QPointF(r.x, r.y));
    r.x = c.x();
    r.y = c.y();
    // The picture frame is y-down, so the drawing's turn runs the other way there.
    QTransform frameTurn;
    frameTurn.rotateRadians(-degrees * M_PI / 180);
    r.transform *= frameTurn;
    // The turn is held by the transform alone and is not added to the angle. Reducing here also
    // covers a record whose picture is missing, where the constructor returns before doing it.
    r.angle = reducedAngle(r.angle);
    return rebuilt(r);
}

KEntityHandle KEntityImage::sheared(const QPointF &ref, double sh, double sv) const
{
    Record r = m_record;
    // Both old coordinates are needed: with centre (10, 20), ref at the origin, sh = 0.5 and sv =
    // 0.1 the result is (20, 21), whereas using the new x for y would give 22.
    const double cx = r.x, cy = r.y;
    r.x = cx + sh * (cy - ref.y());
    r.y = cy + sv * (cx - ref.x());
    QTransform frameShear;
    // Both factors change sign because y runs downwards in the picture frame.
    frameShear.shear(-sh, -sv);
    r.transform *= frameShear;
    return rebuilt(r);
}

// The closed ring of the bounding box, five points with the first repeated, not the outline of the
// turned picture. The tolerance has no effect.
std::vector<QPointF> KEntityImage::toPoints(double) const
{
    return {{minX(), minY()}, {minX(), maxY()}, {maxX(), maxY()}, {maxX(), minY()}, {minX(), minY()}};
}

QPointF KEntityImage::nearestPoint(const QPointF &p) const
{
    // Anywhere inside the box counts as a hit at distance 0; outside, the huge coordinates make
    // the picture lose against ordinary candidates.
    if (boundingRect().contains(p))
        return p;
    return QPointF(DBL_MAX, DBL_MAX);
}

QImage KEntityImage::switchedImage() const
{
    // QImage shares its pixels until written to, so inverting the copy leaves m_image as loaded.
    QImage picture = m_image;
    if (m_record.invert)
        picture.invertPixels(QImage::InvertRgb);
    if (m_record.greyScale)
        picture = picture.convertToFormat(QImage::Format_Grayscale8);
    return picture;
}

bool KEntityImage::paintTransform(const QTransform &t, const QSize &size, QTransform *out)
{
    QTransform linear;
    if (size.isEmpty() || !linearPart(t, &linear))
        return false;
    // Enlarge so that neither axis of the picture loses pixels before the
    // canvas scales it: the axis scales are the lengths of the mapped unit
    // vectors, which stay 1 under a turn by 90 degrees where m11 and m22 vanish.
    const double sx = std::hypot(linear.m11(), linear.m12());
    const double sy = std::hypot(linear.m21(), linear.m22());
    if (sx < 1 || sy < 1)
        linear = scaledLinear(linear, std::max(1 / sx, 1 / sy));
    // The canvas cannot show more than a screenful; keep the picture bounded.
    for (int i = 0; i < 64; ++i) {
        const double pixels = transformedPixels(linear, size);
        if (!std::isfinite(pixels))
            return false;
        if (pixels <= double(MaxPaintPixels))
            break;
        // The fixed margin does not shrink with the picture, so the plain root would land just
        // above the limit; 0.99 makes up for it. An 8192 x 8192 picture under identity counts 8194
        // squared, is scaled by about 0.35 and fits after one round.
        linear = scaledLinear(linear, std::sqrt(double(MaxPaintPixels) / pixels) * 0.99);
    }
    // The loop can also end by running out of rounds, so the bound is tested once more before out
    // is written.
    if (!(transformedPixels(linear, size) <= double(MaxPaintPixels)))
        return false;
    *out = linear;
    return true;
}

void KEntityImage::paint(QPainter *painter)
{
    if (!painter)
        return;
    painter->save();
    const QPen outline(drawColor(*this), 0, Qt::SolidLine);
    // Below a pixel (an empty box too) the outline polyline would draw nothing.
    const QRectF onScreen = painter->transform().mapRect(boundingRect());
    if (!(onScreen.width() >= 1 || onScreen.height() >= 1)) {
        painter->setPen(outline);
        painter->drawPoint(QPointF(minX(), minY()));
        painter->restore();
        return;
    }
    if (!m_paintCacheBuilt) {
        // Set before the attempt, so a picture that cannot be built is not tried again on every
        // repaint. The cache needs no reset because edits create new entities.
        m_paintCacheBuilt = true;
        QImage picture = switchedImage();
        QTransform t;
        if (!picture.isNull() && paintTransform(m_record.transform, picture.size(), &t)) {
            // The flips belong to the picture's own axes and so come before the transform, as in
            // processedImage().
            picture = picture.mirrored(m_record.flipHori, m_record.flipVert);
            // The drawing is y-up: the picture goes in upside down.
            m_paintCache = picture.transformed(t, Qt::SmoothTransformation).mirrored(false, true);
        }
    }
    if (!m_paintCache.isNull())
        painter->drawImage(boundingRect(), m_paintCache);
    painter->setPen(outline);
    const std::vector<QPointF> ring = toPoints(0);
    painter->drawPolyline(ring.data(), int(ring.size()));
    painter->restore();
}

QImage KEntityImage::processedImage() const
{
    QImage picture = switchedImage();
    if (picture.isNull())
        return QImage();
    const double w = picture.width(), h = picture.height();
    const double dx = dpiOr(picture.logicalDpiX()), dy = dpiOr(picture.logicalDpiY());
    // The placed size in pixels at the picture's own resolution.
    const double pw = m_record.width / (w * 25.4 / dx) * w;
    const double ph = m_record.height / (h * 25.4 / dy) * h;
    // Negated so that NaN is refused, and bounded so that the conversions to int below cannot
    // overflow.
    if (!(pw >= 0 && ph >= 0 && pw * ph <= double(MaxPixels) && pw < 2147483647.0 && ph < 2147483647.0)) {
        qWarning("image %s: %g x %g mm is too large to process", qPrintable(m_record.fileName), m_record.width,
                 m_record.height);
        return QImage();
    }
    picture = picture.scaled(int(pw), int(ph), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    // A side below one pixel truncates to 0, for which scaled() returns a null image.
    if (picture.isNull())
        return QImage();
    picture = picture.mirrored(m_record.flipHori, m_record.flipVert);
    QTransform linear;
    if (!linearPart(m_record.transform, &linear) || !(transformedPixels(linear, picture.size()) <= double(MaxPixels))) {
        qWarning("image %s: the transform cannot be applied", qPrintable(m_record.fileName));
        return QImage();
    }
    // Unlike the canvas picture, the result is neither enlarged nor turned upside down; it stays
    // in the y-down frame.
    return picture.transformed(linear, Qt::SmoothTransformation);
}

QJsonArray KEntityImage::toJsonArray() const
{
    const Record &r = m_record;
    return QJsonArray{r.fileName,  r.x,         r.y,          r.width,
                      r.height,    r.invert,    r.greyScale,  r.flipHori,
                      r.flipVert,  r.angle,     transformToJson(r.transform),
                      QJsonObject::fromVariantMap(m_imageParams)};
}

KEntityHandle KEntityImage::fromJsonArray(const QJsonArray &d)
{
    Record r;
    r.fileName = d.at(0).toString();
    r.x = number(d, 1);
    r.y = number(d, 2);
    r.width = number(d, 3);
    r.height = number(d, 4);
    r.invert = d.at(5).toBool();
    r.greyScale = d.at(6).toBool();
    r.flipHori = d.at(7).toBool();
    r.flipVert = d.at(8).toBool();
    r.angle = number(d, 9);
    QJsonObject params;
    // Only a length of exactly 11 selects the older layout. Any other length is read as the
    // current one, where absent entries become defaults and an absent transform the identity.
    if (d.size() == 11) {
        params = d.at(10).toObject(); // older form: no transform
    } else {
        r.transform = transformFromJson(d.at(10).toObject());
        params = d.at(11).toObject();
    }
    auto *image = new KEntityImage(r);
    KEntityHandle h(image);
    image->setImageParams(params);
    return h;
}
