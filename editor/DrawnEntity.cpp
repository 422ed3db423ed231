/*
 * Builds the entity for an interactive drawing step. drawnEntity hands the operation and its
 * points to build, which checks that the list is long enough and then calls a constructor or a
 * helper chosen by name. Apart from the polyline, which reads pairs and checks its own size, the
 * multi-point shapes take pts[0] as first point or centre, pts[1] as flag and their geometry from
 * pts[2] on. A null pointer from build becomes a null handle, so callers must test the result.
 */
#include "editor/DrawnEntity.h"

#include "entities/KEntityArc.h"
#include "entities/KEntityCircle.h"
#include "entities/KEntityEllipse.h"
#include "entities/KEntityLine.h"
#include "entities/KEntityPoint.h"
#include "entities/KEntityPolyline.h"

#include <cmath>

namespace {

bool clockwiseFlag(const QPointF &flag)
{
    return flag.x() > 0.5;
}

double distance(const QPointF &a, const QPointF &b)
{
    return std::hypot(b.x() - a.x(), b.y() - a.y());
}

double direction(const QPointF &from, const QPointF &to)
{
    return std::atan2(to.y() - from.y(), to.x() - from.x());
}

KEntity *arc(const QList<QPointF> &pts)
{
    const QPointF &centre = pts[0];
    const bool clockwise = clockwiseFlag(pts[1]);
    const double a1 = direction(centre, pts[2]);
    // The sign of the sweep carries the direction, so the end angle is moved by a full turn where
    // needed. Counter-clockwise from 3.0 to -3.0 becomes 3.0 to 3.28, a sweep of 0.28.
    double a2 = direction(centre, pts[3]);
    if (!clockwise && a1 > a2)
        a2 += 2 * M_PI;
    if (clockwise && a2 > a1)
        a2 -= 2 * M_PI;
    // The radius comes from the start point; pts[3] gives only a direction.
    return new KEntityArc(centre.x(), centre.y(), distance(centre, pts[2]), a1, a2);
}

KEntity *ellipse(const QList<QPointF> &pts)
{
    const QPointF &centre = pts[0];
    const double rx = distance(centre, pts[2]);
    const double ratio = distance(centre, pts[3]) / rx;
    // A zero or unbounded major axis has no box the index could hold.
    if (!(rx > 0) || !std::isfinite(ratio) || !std::isfinite(rx))
        return nullptr;
    const double end = clockwiseFlag(pts[1]) ? -2 * M_PI : 2 * M_PI;
    return new KEntityEllipse(centre.x(), centre.y(), rx, 0, ratio, 0, end);
}

KEntity *polyline(const QList<QPointF> &pts)
{
    if (pts.size() <= 4)
        return nullptr;
    // Six points give two vertices, pts[1] and pts[3], with bulges from pts[0] and pts[2].
    QList<KPolylineVertex> vertices;
    // Every complete pair but the last; an odd point at the end is no pair.
    for (int i = 0; i + 2 < pts.size(); i += 2)
        vertices.append({pts[i + 1].x(), pts[i + 1].y(), pts[i].x()});
    return new KEntityPolyline(vertices);
}

KEntity *rectangle(const QPointF &a, const QPointF &b, double sideBulge)
{
    // The bulge sits on the two sides of constant x, and the first corner is repeated to close the
    // path.
    return new KEntityPolyline({{a.x(), a.y(), 0},
                                {b.x(), a.y(), sideBulge},
                                {b.x(), b.y(), 0},
                                {a.x(), b.y(), sideBulge},
                                {a.x(), a.y(), 0}});
}

// From (0,0) to (10,4) the corners run counter-clockwise and d is 1; from (0,4) to (10,0) they run
// clockwise and d is -1.
KEntity *runway(const QPointF &a, const QPointF &b)
{
    // The half circles bulge outwards whichever corner the drag started at.
    const double d = (a.y() - b.y()) * (a.x() - b.x()) > 0 ? 1 : -1;
    return rectangle(a, b, d);
}

// Points each operation reads; shorter lists build nothing.
int layoutSize(const QString &operation)
{
    if (operation == QLatin1String("drawPoint"))
        return 1;
    if (operation == QLatin1String("drawArc") || operation == QLatin1String("drawEllipse"))
        return 4;
    return 3;
}

KEntity *build(const QString &operation, const QList<QPointF> &pts)
{
    if (operation == QLatin1String("drawPolyline"))
        return polyline(pts);
    if (pts.size() < layoutSize(operation))
        return nullptr;
    if (operation == QLatin1String("drawLine"))
        return new KEntityLine(pts[0].x(), pts[0].y(), pts[2].x(), pts[2].y());
    if (operation == QLatin1String("drawCircle"))
        return new KEntityCircle(pts[0].x(), pts[0].y(), distance(pts[0], pts[2]), M_PI / 4, clockwiseFlag(pts[1]));
    if (operation == QLatin1String("drawArc"))
        return arc(pts);
    if (operation == QLatin1String("drawEllipse"))
        return ellipse(pts);
    if (operation == QLatin1String("drawPoint"))
        return new KEntityPoint(pts[0].x(), pts[0].y());
    if (operation == QLatin1String("drawRect"))
        return rectangle(pts[0], pts[2], 0);
    if (operation == QLatin1String("drawRunway"))
        return runway(pts[0], pts[2]);
    return nullptr;
}

} // namespace

KEntityHandle drawnEntity(const QString &operation, const QList<QPointF> &pts)
{
    return KEntityHandle(build(operation, pts));
}
