#pragma once

// Tagging a point chain against an axis-aligned rectangle, for block splitting.

#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <vector>

// tag: 0 outside, 2 inside, 1 a crossing point on the boundary.
struct KClipPoint
{
    double x = 0;
    double y = 0;
    int tag = 0;
};

// 0 misses, 1 both ends inside, 2 enters (e0 entry, e1 = p1), 3 leaves
// (e0 = p0, e1 exit), 4 passes through (e0 entry, e1 exit). The boundary counts as inside.
int clipSegmentToRect(const QPointF &p0, const QPointF &p1, const QRectF &rect, QPointF &e0, QPointF &e1);
// -1 fewer than two points; 0 outside; 1 crossing the boundary; 2 inside.
int polygonToVertexList(const QPolygonF &points, const QRectF &rect, std::vector<KClipPoint> &out);
