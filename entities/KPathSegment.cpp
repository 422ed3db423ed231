#include "entities/KPathSegment.h"

#include <cmath>

KPathSegment KPathSegment::line(double x1, double y1, double x2, double y2, quint8 flags)
{
    KPathSegment s;
    s.v[0] = x1;
    s.v[1] = y1;
    s.v[2] = x2;
    s.v[3] = y2;
    s.v[4] = std::hypot(x2 - x1, y2 - y1);
    s.flags = flags & ~Arc;
    return s;
}

KPathSegment KPathSegment::line(const QPointF &a, const QPointF &b, quint8 flags)
{
    return line(a.x(), a.y(), b.x(), b.y(), flags);
}

KPathSegment KPathSegment::arc(double cx, double cy, double radius, double startAngle, double sweep, quint8 flags)
{
    KPathSegment s;
    s.v[0] = cx;
    s.v[1] = cy;
    s.v[2] = radius;
    s.v[3] = startAngle;
    s.v[4] = sweep;
    s.flags = flags | Arc;
    return s;
}

QPointF KPathSegment::startPoint() const
{
    if (isArc())
        return QPointF(v[0] + v[2] * std::cos(v[3]), v[1] + v[2] * std::sin(v[3]));
    return QPointF(v[0], v[1]);
}

QPointF KPathSegment::endPoint() const
{
    if (isArc()) {
        const double a = v[3] + v[4];
        return QPointF(v[0] + v[2] * std::cos(a), v[1] + v[2] * std::sin(a));
    }
    return QPointF(v[2], v[3]);
}

double KPathSegment::endTangentAngle() const
{
    if (isArc())
        return v[4] > 0 ? v[3] + v[4] + M_PI / 2 : v[3] + v[4] - M_PI / 2;
    return std::atan2(v[3] - v[1], v[2] - v[0]);
}

double KPathSegment::startTangentAngle() const
{
    if (isArc())
        return v[4] > 0 ? v[3] + M_PI / 2 : v[3] - M_PI / 2;
    return std::atan2(v[3] - v[1], v[2] - v[0]);
}

double KPathSegment::segmentLength() const
{
    return isArc() ? std::fabs(v[4]) * v[2] : v[4];
}
