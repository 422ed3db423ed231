#pragma once

#include "entities/EntityGeometry.h"
#include "entities/KEntity.h"

// An elliptic arc or full ellipse: major-axis vector from the centre, ratio
// of minor to major axis, and a parameter range.
class KEntityEllipse : public KEntity
{
public:
    KEntityEllipse(double cx, double cy, double majorX, double majorY, double ratio, double startParam,
                   double endParam);

    int type() const override { return Ellipse; }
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

    const KEllipseGeometry &geometry() const { return m_e; }

private:
    KEllipseGeometry m_e;
};
