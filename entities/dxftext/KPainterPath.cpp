/*
 * Changes a recorded outline while keeping its glyph list true to it. A map of the whole path is
 * also multiplied onto m_glyphMap, so the glyphs remain usable; added geometry clears them, as the
 * path is then no longer their union.
 */
#include "entities/dxftext/KPainterPath.h"

#include "entities/dxftext/KTextUtils.h"

#include <algorithm>

KPainterPath::KPainterPath() = default;
KPainterPath::KPainterPath(const KPainterPath &other) = default;
KPainterPath &KPainterPath::operator=(const KPainterPath &other) = default;
KPainterPath::KPainterPath(const QPainterPath &p) : m_path(p) {}
KPainterPath::~KPainterPath() = default;

void KPainterPath::applyTransform(const QTransform &t)
{
    m_path = t.map(m_path);
    // Multiplying from the right applies the earlier map first, then t.
    if (!m_glyphs.isEmpty())
        m_glyphMap *= t;
    for (QPointF &p : m_points)
        p = t.map(p);
}

QRectF KPainterPath::boundingRect() const
{
    QRectF r = m_path.boundingRect();
    for (const QPointF &p : m_points)
        r = unitedRectPoint(r, true, p);
    return r;
}

void KPainterPath::scalePath(double sx, double sy)
{
    const QTransform t = QTransform::fromScale(sx, sy);
    m_path = t.map(m_path);
    if (!m_glyphs.isEmpty())
        m_glyphMap *= t;
}

void KPainterPath::translate(double dx, double dy)
{
    applyTransform(QTransform::fromTranslate(dx, dy));
}

bool KPainterPath::isEmpty() const
{
    return m_path.elementCount() == 0 && m_points.isEmpty();
}

QPointF KPainterPath::startPoint() const
{
    // An empty path has no point to ask for, so the origin is returned.
    return m_path.elementCount() ? m_path.pointAtPercent(0) : QPointF();
}

QPointF KPainterPath::endPoint() const
{
    return m_path.elementCount() ? m_path.pointAtPercent(1) : QPointF();
}

void KPainterPath::addRect(const QRectF &r)
{
    // Sorting the edges lets a rectangle of negative width or height give the same corner order.
    const double l = std::min(r.left(), r.right()), rt = std::max(r.left(), r.right());
    const double b = std::min(r.top(), r.bottom()), t = std::max(r.top(), r.bottom());
    m_glyphs.clear();
    m_path.moveTo(l, b);
    m_path.lineTo(rt, b);
    m_path.lineTo(rt, t);
    m_path.lineTo(l, t);
    m_path.lineTo(l, b);
}

void KPainterPath::append(const KPainterPath &other)
{
    // The other path's glyphs are not taken over, since they belong to its own map and only one
    // map is kept.
    m_glyphs.clear();
    m_path.addPath(other.m_path);
    m_points += other.m_points;
}

void appendPathItem(QList<KPainterPath> &list, const KPainterPath &item)
{
    list.append(item);
}
