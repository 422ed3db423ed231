#pragma once

#include "entities/KEntity.h"

#include <QImage>
#include <QJsonArray>
#include <QString>
#include <QTransform>
#include <QVariantMap>

// A raster picture placed in the drawing for raster marking. The entity keeps
// the file name, not the pixels: every construction (every transform too)
// loads the picture again, so a job whose picture is missing keeps its record
// and shows the picture once the file is back.
class KEntityImage : public KEntity
{
public:
    // What the constructor takes and the job file stores.
    struct Record
    {
        QString fileName;
        double x = 0, y = 0;          // centre, drawing units
        double width = 0, height = 0; // millimetres before the transform; <= 0: natural size
        bool invert = false;
        bool greyScale = false;
        bool flipHori = false;
        bool flipVert = false;
        double angle = 0; // carried only; reduced modulo 2*pi
        // Acts in the picture's own y-down frame; its translation is ignored.
        QTransform transform;
    };

    // Bounds on pixel counts: a loaded or processed picture, and the picture
    // prepared for the canvas.
    static constexpr qint64 MaxPixels = qint64(1) << 28;
    static constexpr qint64 MaxPaintPixels = qint64(1) << 23;

    explicit KEntityImage(const Record &record);

    int type() const override { return Image; }
    KEntityHandle translated(double dx, double dy) const override;
    KEntityHandle clone() const override;
    KEntityHandle reversed() const override;
    KEntityHandle scaled(const QPointF &ref, double sx, double sy) const override;
    KEntityHandle rotated(const QPointF &ref, double degrees) const override;
    KEntityHandle sheared(const QPointF &ref, double sh, double sv) const override;
    std::vector<QPointF> toPoints(double tolerance) const override;
    QPointF nearestPoint(const QPointF &p) const override;
    QList<double> params() const override { return {}; }
    void paint(QPainter *painter) override;
    QPointF startPoint() override { return QPointF(minX(), minY()); }
    QPointF endPoint() override { return QPointF(minX(), minY()); }

    const Record &record() const { return m_record; }
    const QImage &image() const { return m_image; }
    const QVariantMap &imageParams() const { return m_imageParams; }
    void setImageParams(const QJsonObject &object);

    // The picture as the raster process marks it: switches applied, scaled to
    // the placed size at the picture's resolution, transformed. Null when the
    // picture is missing, the transform is unusable or the result would exceed
    // MaxPixels.
    QImage processedImage() const;

    // The transform that builds the canvas picture from a picture of the given
    // size: t with its linear part enlarged so that no axis shrinks, then
    // reduced so the result stays within MaxPaintPixels. False when t is not
    // finite or collapses the picture.
    static bool paintTransform(const QTransform &t, const QSize &size, QTransform *out);

    // The job file's "d" array and its reading (eleven values: older form
    // without the transform).
    QJsonArray toJsonArray() const;
    static KEntityHandle fromJsonArray(const QJsonArray &d);

private:
    KEntityHandle rebuilt(const Record &record) const;
    QImage switchedImage() const;

    QImage m_image;
    Record m_record;
    QVariantMap m_imageParams;
    // The transformed picture for the canvas, built on first paint.
    QImage m_paintCache;
    bool m_paintCacheBuilt = false;
};
