/*
 * Cuts a chain of points against an axis-aligned rectangle and lists its vertices together with
 * the points where it crosses the boundary. Each segment is cut on its own, and the returned code
 * decides which ends and cuts go into the list. Two passes then tidy the crossings:
 * near-duplicates are merged first, because the second pass compares direct neighbours to find
 * crossings that do not change side.
 */
#include "entities/PolylineClipping.h"

#include <QLineF>
#include <cmath>

namespace {
bool inside(const QRectF &r, const QPointF &p)
{
    return p.x() >= r.left() && p.x() <= r.right() && p.y() >= r.top() && p.y() <= r.bottom();
}

// The outside end moved along the segment onto the edge it crosses.
QPointF moveOntoRect(const QPointF &fixed, QPointF p, const QRectF &r)
{
    // dx and dy keep the direction of the whole segment while p itself moves. With fixed (5, 5), p
    // (25, 15) and a rectangle from 0 to 10, toY gives (15, 10) and toX then gives (10, 7.5). The
    // x test must read the moved p, or this end would stay outside.
    const double dx = p.x() - fixed.x(), dy = p.y() - fixed.y();
    auto toY = [&](double y) {
        if (dy != 0)
            p = QPointF(fixed.x() + dx * (y - fixed.y()) / dy, y);
    };
    auto toX = [&](double x) {
        if (dx != 0)
            p = QPointF(x, fixed.y() + dy * (x - fixed.x()) / dx);
    };
    if (p.y() > r.bottom())
        toY(r.bottom());
    else if (p.y() < r.top())
        toY(r.top());
    if (p.x() > r.right())
        toX(r.right());
    else if (p.x() < r.left())
        toX(r.left());
    return p;
}
} // namespace

int clipSegmentToRect(const QPointF &p0, const QPointF &p1, const QRectF &r, QPointF &e0, QPointF &e1)
{
    if ((p0.x() < r.left() && p1.x() < r.left()) || (p0.x() > r.right() && p1.x() > r.right())
        || (p0.y() > r.bottom() && p1.y() > r.bottom()) || (p0.y() < r.top() && p1.y() < r.top()))
        return 0;
    const bool in0 = inside(r, p0), in1 = inside(r, p1);
    if (in0 && in1) {
        e0 = p0;
        e1 = p1;
        return 1;
    }
    if (in0) {
        e0 = p0;
        e1 = moveOntoRect(p0, p1, r);
        return 3;
    }
    if (in1) {
        e0 = moveOntoRect(p1, p0, r);
        e1 = p1;
        return 2;
    }
    // Both ends outside: clip the parameter range against the four edges and
    // put each end exactly on the edge that limited it.
    const double dx = p1.x() - p0.x(), dy = p1.y() - p0.y();
    double t0 = 0, t1 = 1;
    int edge0 = -1, edge1 = -1; // 0 left, 1 right, 2 top, 3 bottom
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {p0.x() - r.left(), r.right() - p0.x(), p0.y() - r.top(), r.bottom() - p0.y()};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return 0;
            continue;
        }
        // A negative p[i] means the segment heads in across edge i and can only raise t0; a
        // positive one heads out and can only lower t1. From (-5, 5) to (15, 5) against 0 to 10,
        // left gives t0 = 0.25 and right t1 = 0.75, so the cuts are (0, 5) and (10, 5).
        const double t = q[i] / p[i];
        if (p[i] < 0) {
            if (t > t1)
                return 0;
            if (t > t0) {
                t0 = t;
                edge0 = i;
            }
        } else {
            if (t < t0)
                return 0;
            if (t < t1) {
                t1 = t;
                edge1 = i;
            }
        }
    }
    auto at = [&](double t, int edge) {
        QPointF pt(p0.x() + dx * t, p0.y() + dy * t);
        switch (edge) {
        case 0: pt.setX(r.left()); break;
        case 1: pt.setX(r.right()); break;
        case 2: pt.setY(r.top()); break;
        case 3: pt.setY(r.bottom()); break;
        default: break;
        }
        return pt;
    };
    e0 = at(t0, edge0);
    e1 = at(t1, edge1);
    return 4;
}

int polygonToVertexList(const QPolygonF &points, const QRectF &rect, std::vector<KClipPoint> &out)
{
    const int n = points.size();
    if (n < 2)
        return -1;
    bool crossed = false, anyOutside = false;
    // A segment leaves its end to the next one, which writes it as its start; only the last
    // segment writes both.
    for (int j = 0; j + 1 < n; ++j) {
        const QPointF p0 = points[j], p1 = points[j + 1];
        const bool last = j + 2 == n;
        QPointF e0, e1;
        const int code = clipSegmentToRect(p0, p1, rect, e0, e1);
        switch (code) {
        case 0:
            anyOutside = true;
            out.push_back({p0.x(), p0.y(), 0});
            if (last)
                out.push_back({p1.x(), p1.y(), 0});
            break;
        case 1:
            out.push_back({p0.x(), p0.y(), 2});
            if (last)
                out.push_back({p1.x(), p1.y(), 2});
            break;
        case 2:
            crossed = true;
            out.push_back({p0.x(), p0.y(), 0});
            out.push_back({e0.x(), e0.y(), 1});
            if (last)
                out.push_back({p1.x(), p1.y(), 2});
            break;
        case 3:
            crossed = true;
            out.push_back({p0.x(), p0.y(), 2});
            out.push_back({e1.x(), e1.y(), 1});
            if (last)
                out.push_back({p1.x(), p1.y(), 0});
            break;
        default:
            crossed = true;
            out.push_back({p0.x(), p0.y(), 0});
            out.push_back({e0.x(), e0.y(), 1});
            out.push_back({e1.x(), e1.y(), 1});
            if (last)
                out.push_back({p1.x(), p1.y(), 0});
            break;
        }
    }
    if (!crossed)
        return anyOutside ? 0 : 2;
    // A vertex on the boundary can come out both as a crossing and as an inside point; the
    // crossing is kept. After an erase i stays put, so the survivor is compared with the next
    // point.
    for (size_t i = 1; i < out.size();) {
        const KClipPoint &a = out[i - 1], &b = out[i];
        if (std::hypot(a.x - b.x, a.y - b.y) < 0.001) {
            if (a.tag == b.tag || a.tag == 1) {
                out.erase(out.begin() + long(i));
                continue;
            }
            if (b.tag == 1) {
                out.erase(out.begin() + long(i - 1));
                continue;
            }
        }
        ++i;
    }
    // A chain that only touches the boundary from outside has tags 0, 1, 0 here and becomes 0, 0,
    // 0; one passing through, 0, 1, 1, 0, keeps its crossings. The result is 1 in both cases.
    for (size_t i = 1; i + 1 < out.size(); ++i) {
        if (out[i].tag == 1 && out[i - 1].tag == out[i + 1].tag)
            out[i].tag = out[i - 1].tag;
    }
    return 1;
}
