#pragma once

#include "entities/KEntity.h"

#include <QPainterPath>

// A free curve held as a painter path of moves, lines and cubic pieces.
// The path may be shared with other splines (the same glyph in many texts)
// and placed by an offset: its points are the shared ones plus the offset.
class KEntitySpline : public KEntity
{
public:
    explicit KEntitySpline(const QPainterPath &path);
    // The shared path at offset; bounds are those of the shared path.
    KEntitySpline(const QPainterPath &shared, const QPointF &offset, const QRectF &bounds);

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

    // The points as placed.
    QPainterPath path() const { return m_offset.isNull() ? m_path : m_path.translated(m_offset); }
    // True when the path is shared and placed by an offset.
    bool isPlacedByOffset() const { return !m_offset.isNull(); }

private:
    // The source's shared path moved by (dx, dy), with its closure and turn.
    KEntitySpline(const KEntitySpline &source, double dx, double dy);
    KEntityHandle mappedBy(const QTransform &t, const QPointF &ref) const;
    void setFlagsFromPath();

    QPainterPath m_path;
    QPointF m_offset;
};
