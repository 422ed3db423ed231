/*
 * Declares a line segment fixed by its two end points, which are set on construction and not
 * changed by the methods here.
 */
#pragma once

#include "entities/KEntity.h"

class KEntityLine : public KEntity
{
public:
    KEntityLine(double x1, double y1, double x2, double y2);

    int type() const override { return Line; }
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

    /* Start of the segment; reversed() exchanges it with p2(). */
    QPointF p1() const { return QPointF(m_x1, m_y1); }
    QPointF p2() const { return QPointF(m_x2, m_y2); }

private:
    /* Shared by scaled(), rotated() and sheared(): maps both ends about ref and returns a new
       line. */
    KEntityHandle mapped(const QTransform &t, const QPointF &ref) const;

    /* In drawing order from start to end, the same order as params(). */
    double m_x1, m_y1, m_x2, m_y2;
};
