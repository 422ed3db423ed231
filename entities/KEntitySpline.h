#pragma once

#include "entities/KEntity.h"

#include <QPainterPath>

// A free curve held as a painter path of moves, lines and cubic pieces.
class KEntitySpline : public KEntity
{
public:
    explicit KEntitySpline(const QPainterPath &path);

    int type() const override { return Spline; }
    KEntityHandle translated(double dx, double dy) const override;
    KEntityHandle clone() const override;
    KEntityHandle reversed() const override;
    KEntityHandle scaled(const QPointF &ref, double sx, double sy) const override;
    KEntityHandle rotated(const QPointF &ref, double degrees) const override;
    KEntityHandle sheared(const QPointF &ref, double sh, double sv) const override;
    std::vector<QPointF> toPoints(double tolerance) const override;
    QPointF nearestPoint(const QPointF &p) const override;
    QList<double> params() const override;
    KCutPath toCutPath(double tolerance) const override;

    const QPainterPath &path() const { return m_path; }

private:
    KEntityHandle mappedBy(const QTransform &t, const QPointF &ref) const;

    QPainterPath m_path;
};
