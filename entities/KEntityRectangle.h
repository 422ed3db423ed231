/*
 * Declares a rectangle entity whose numbers are set at construction and changed by none of its
 * methods; edits hand back new entities instead.
 */
#pragma once

#include "entities/KEntity.h"

class KEntityPolyline;

// A rectangle by centre, size, rotation and optional corner radius; its
// outline is a closed polyline built on demand.
class KEntityRectangle : public KEntity
{
public:
    // The angle is in radians; the signs of width, height and radius are dropped.
    KEntityRectangle(double cx, double cy, double width, double height, double cornerRadius, int startCorner,
                     bool clockwise, double angle);

    int type() const override { return Rectangle; }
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

    // Built anew on each call and returned by value, so keep the result when several queries
    // follow.
    KEntityPolyline outline() const;
    QPointF centre() const { return QPointF(m_cx, m_cy); }
    double width() const { return m_width; }
    double height() const { return m_height; }
    double cornerRadius() const { return m_radius; }
    int startCorner() const { return m_startCorner; }
    bool clockwiseDirection() const { return m_clockwise; }
    double angle() const { return m_angle; }

private:
    // Width, height and radius are stored as magnitudes, measured before rotation.
    double m_cx, m_cy, m_width, m_height, m_radius;
    // Not reduced to 0 to 3 here; scaled() does that before using it as an index.
    int m_startCorner;
    bool m_clockwise;
    // Radians, possibly beyond a full turn after repeated rotations.
    double m_angle;
};
