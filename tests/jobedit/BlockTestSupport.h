#pragma once

// Small builders and measures shared by the block-splitting tests.

#include "entities/KEntityCircle.h"
#include "entities/KEntityLine.h"
#include "entities/KEntityPolyline.h"
#include "jobedit/KBlockGrid.h"

#include <QList>
#include <QPointF>
#include <cmath>
#include <vector>

namespace BlockTest {

inline KEntityHandle polyline(const std::vector<QPointF> &points, int layer = 1)
{
    QList<KPolylineVertex> v;
    for (const QPointF &p : points)
        v.append({p.x(), p.y(), 0});
    KEntityHandle e(new KEntityPolyline(v));
    e->setLayer(layer);
    return e;
}

// Empty blocks of the same geometry as the grid's.
inline KBlockGrid emptyCopy(const KBlockGrid &g)
{
    KBlockGrid copy = g;
    copy.blocks.clear();
    for (const KBlockRecordPtr &b : g.blocks)
        copy.blocks << KBlockRecordPtr(new KBlockRecord(b->width, b->height, b->centreX, b->centreY, b->rowIndex,
                                                        b->colIndex));
    return copy;
}

inline KEntityHandle line(double x1, double y1, double x2, double y2, int layer = 1)
{
    KEntityHandle e(new KEntityLine(x1, y1, x2, y2));
    e->setLayer(layer);
    return e;
}

inline KEntityHandle circle(double cx, double cy, double r, int layer = 1)
{
    KEntityHandle e(new KEntityCircle(cx, cy, r, 0, false));
    e->setLayer(layer);
    return e;
}

// A closed square of side s with its bottom-left corner at (x, y).
inline KEntityHandle square(double x, double y, double s, int layer = 1)
{
    return polyline({{x, y}, {x + s, y}, {x + s, y + s}, {x, y + s}, {x, y}}, layer);
}

inline std::vector<QPointF> vertices(const KEntityHandle &e)
{
    std::vector<QPointF> out;
    for (const KPolylineVertex &v : static_cast<const KEntityPolyline &>(*e).vertexList())
        out.emplace_back(v.x, v.y);
    return out;
}

inline double length(const std::vector<QPointF> &points)
{
    double s = 0;
    for (std::size_t i = 1; i < points.size(); ++i)
        s += std::hypot(points[i].x() - points[i - 1].x(), points[i].y() - points[i - 1].y());
    return s;
}

// One value for each of the job's layers 0 to 12, as the per-layer lists hold them.
inline QList<int> everyLayer(int value)
{
    QList<int> list;
    for (int i = 0; i < 13; ++i)
        list << value;
    return list;
}

} // namespace BlockTest
