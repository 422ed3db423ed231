#pragma once

#include "entities/KEntity.h"
#include "entities/KPolylineVertex.h"

class KEntityPolyline : public KEntity
{
public:
    explicit KEntityPolyline(const QList<KPolylineVertex> &vertices);

    int type() const override { return Polyline; }
    KEntityHandle translated(double dx, double dy) const override;
    KEntityHandle clone() const override;
    KEntityHandle reversed() const override;
    KEntityHandle scaled(const QPointF &ref, double sx, double sy) const override;
    KEntityHandle rotated(const QPointF &ref, double degrees) const override;
    KEntityHandle sheared(const QPointF &ref, double sh, double sv) const override;
    std::vector<QPointF> toPoints(double tolerance) const override;
    QPointF nearestPoint(const QPointF &p) const override;
    QList<double> params() const override;
    QList<QPointF> innerVertices() const override;
    KCutPath toCutPath(double tolerance) const override;

    QList<KPolylineVertex> vertices() const { return m_vertices; }
    const QList<KPolylineVertex> &vertexList() const { return m_vertices; }
    int vertexCount() const { return m_vertices.size(); }
    // Twice the enclosed area with arcs, positive counter-clockwise (the
    // closing chord of an open polyline is not added).
    double signedArea() const;
    QList<KEntityHandle> splitToSegments() const;
    // The vertices of reversed().
    QList<KPolylineVertex> reversedVertices() const;
    // Segment i of splitToSegments (0 <= i < vertexCount() - 1).
    KEntityHandle segmentAt(int i) const;

private:
    // The outline as a painter path with arcs flattened at 0.001.
    QPainterPath flattenedPath() const;

    QList<KPolylineVertex> m_vertices;
};

// A polyline of the points, all bulges 0; reversed order unless forward.
KEntityHandle polylineFromPoints(const std::vector<QPointF> &points, bool forward = true);
