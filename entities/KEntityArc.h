#pragma once

#include "entities/KEntity.h"

// A circular arc from startAngle to endAngle (counter-clockwise when the end
// angle is greater).
class KEntityArc : public KEntity
{
public:
    KEntityArc(double cx, double cy, double radius, double startAngle, double endAngle);

    int type() const override { return Arc; }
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

    double bulge() const;
    QPointF centre() const { return QPointF(m_cx, m_cy); }
    double radius() const { return m_radius; }
    double startAngle() const { return m_startAngle; }
    double endAngle() const { return m_endAngle; }

private:
    double m_cx, m_cy, m_radius, m_startAngle, m_endAngle;
};

// Mirroring of a stored angle under a scale with |sx| = |sy|.
double mirroredAngle(double theta, double sx, double sy);
