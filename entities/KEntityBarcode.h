#pragma once

#include "entities/KBarcodeParams.h"
#include "entities/KEntity.h"
#include "entities/KHatchParam.h"

#include <QJsonArray>
#include <QMutex>

// A one- or two-dimensional code on the drawing, rendered once at
// construction into outline polylines that are marked and cut like any
// other outlines. Every change of text, symbology, size or placement builds
// a new entity.
class KEntityBarcode : public KEntity
{
public:
    // Symbology ids of the format field (zxing-cpp's format values, plus
    // this system's own ids for Code16K and Code49).
    enum Format : qint32 {
        Code16K = 131072,
        Code49 = 262144,
    };

    explicit KEntityBarcode(const KBarcodeParams &params = KBarcodeParams());

    // The builder's format name of a symbology id; empty for unknown ids.
    static QString formatName(qint32 format);

    const KBarcodeParams &barcodeParams() const { return m_params; }
    const QList<KEntityHandle> &outlines() const { return m_outlines; }

    // Set when the code could not be encoded (the outlines then show the
    // crossed box or nothing); never stored. The editor and the process
    // refuse such barcodes.
    bool isEncodingFailed() const { return !m_encodingError.isEmpty(); }
    QString encodingError() const { return m_encodingError; }

    int type() const override { return Barcode; }
    KEntityHandle translated(double dx, double dy) const override;
    KEntityHandle clone() const override;
    KEntityHandle reversed() const override;
    KEntityHandle scaled(const QPointF &ref, double sx, double sy) const override;
    KEntityHandle rotated(const QPointF &ref, double degrees) const override;
    KEntityHandle sheared(const QPointF &ref, double sh, double sv) const override;
    std::vector<QPointF> toPoints(double tolerance) const override;
    QPointF nearestPoint(const QPointF &p) const override;
    QList<double> params() const override;
    void paint(QPainter *painter) override;
    void setLayer(int layer) override;
    QPointF startPoint() override;
    QPointF endPoint() override;
    void fromJson(const QJsonObject &object) override;
    bool isContainer() const override { return true; }
    QList<KEntityHandle> flattenChildren() const override { return flatten(); }

    // The outlines and hatch lines in handing-out order; regenerates stale lines first.
    QList<KEntityHandle> flatten() const;

    QList<KHatchParam> hatchParams() const;
    // False (and nothing changes) when index is outside 0..7; else marks the lines stale.
    bool setHatchParam(int index, const KHatchParam &param);
    // Regenerates the hatch lines when stale and there are outlines to fill.
    void updateHatch() const;
    QList<KEntityHandle> hatchLines() const;

    // Hand out the outlines together with hatch lines, and before them.
    bool hatchEnableContour = true;
    bool hatchContourFirst = true;

    // The job-file "d" array: the property object and the hatch object.
    QJsonArray toJsonArray() const;
    static KEntityHandle fromJsonArray(const QJsonArray &d);
    static QJsonObject paramsToJson(const KBarcodeParams &params);
    static KBarcodeParams paramsFromJson(const QJsonObject &object);

private:
    KEntityHandle rebuilt(const KBarcodeParams &params) const;

    KBarcodeParams m_params;
    QList<KEntityHandle> m_outlines;
    QString m_encodingError;
    QList<KHatchParam> m_hatchParams;
    mutable QList<KEntityHandle> m_hatchLines;
    // Several threads may flatten one shared document: the first regenerates.
    mutable QMutex m_hatchMutex;
};
