/*
 * Declares a closed circle that is described by five stored values and not changed by its own
 * transforms, which return new entities through handles. The end angle is computed on demand, so
 * it cannot disagree with the stored start and direction.
 */
#pragma once

#include "entities/KEntity.h"

// A full circle that starts and ends at startAngle and runs in its direction.
class KEntityCircle : public KEntity
{
public:
    KEntityCircle(double cx, double cy, double radius, double startAngle, bool clockwise);

    int type() const override { return Circle; }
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

    QPointF centre() const { return QPointF(m_cx, m_cy); }
    double radius() const { return m_radius; }
    double startAngle() const { return m_startAngle; }
    double endAngle() const;
    bool clockwiseDirection() const { return m_clockwise; }

private:
    // The angle is in radians and is not wrapped to one turn, so repeated rotations can take it
    // beyond 2π.
    double m_cx, m_cy, m_radius, m_startAngle;
    // True when angles fall along the path; reversed() flips it and keeps the start point.
    bool m_clockwise;
};
