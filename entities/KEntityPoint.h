#pragma once

#include "entities/KEntity.h"

// A single point: drawn as a small disc, cut as a path of length 0.
class KEntityPoint : public KEntity
{
public:
    KEntityPoint(double x, double y);

    int type() const override { return Point; }
    KEntityHandle translated(double dx, double dy) const override;
    KEntityHandle clone() const override;
    KEntityHandle reversed() const override;
    KEntityHandle scaled(const QPointF &ref, double sx, double sy) const override;
    KEntityHandle rotated(const QPointF &ref, double degrees) const override;
    KEntityHandle sheared(const QPointF &ref, double sh, double sv) const override;
    std::vector<QPointF> toPoints(double tolerance) const override;
    QPointF nearestPoint(const QPointF &p) const override;
    QList<double> params() const override;
    QPointF startPoint() override { return position(); }
    QPointF endPoint() override { return position(); }
    KCutPath toCutPath(double tolerance) const override;
    // A disc of 3 pixels radius in the draw colour at every zoom; no markers.
    void paint(QPainter *painter) override;

    QPointF position() const { return QPointF(m_x, m_y); }

protected:
    // A fresh entity of the same kind at (x, y).
    virtual KEntity *make(double x, double y) const;
    KEntityHandle mapped(const QTransform &t, const QPointF &ref) const;

    double m_x, m_y;
};
