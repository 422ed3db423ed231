/*
 * Turns QPainter calls into a growing list of path items. The painter reports state changes
 * through updateState, which keeps the latest transform; a drawn path or polygon then becomes one
 * item that gets its brush, is mapped by that transform and goes to the end of m_paths. Nothing
 * here empties the list, so the shapes of several painting sessions add up.
 */
#include "entities/dxftext/KPainterPathEngine.h"

KPainterPathEngine::KPainterPathEngine()
    : QPaintEngine(QPaintEngine::PrimitiveTransform | QPaintEngine::PainterPaths)
{
}

KPainterPathEngine::~KPainterPathEngine() = default;

bool KPainterPathEngine::begin(QPaintDevice *) { return true; }

bool KPainterPathEngine::end() { return true; }

void KPainterPathEngine::updateState(const QPaintEngineState &s)
{
    // Brush and pen changes need no handling, because the draw methods read both from the
    // painter's state themselves.
    if (s.state() & QPaintEngine::DirtyTransform)
        m_transform = s.transform();
}

void KPainterPathEngine::takeBrush(KPainterPath &item) const
{
    // The brush is read from the painter's state at each draw.
    const QBrush brush = state ? state->brush() : QBrush();
    item.setBrush(brush);
    if (brush.color().isValid())
        item.setBrushColorValid(true);
}

void KPainterPathEngine::drawPath(const QPainterPath &path)
{
    KPainterPath item;
    item.setPath(path);
    // Replaces whatever fill rule the path came with.
    item.pathRef().setFillRule(Qt::WindingFill);
    takeBrush(item);
    item.applyTransform(m_transform);
    appendPathItem(m_paths, item);
}

void KPainterPathEngine::drawPolygon(const QPointF *points, int pointCount, PolygonDrawMode mode)
{
    // points[0] is read below, so an empty polygon must end here.
    if (pointCount <= 0 || !points)
        return;
    KPainterPath item;
    switch (mode) {
    case OddEvenMode:
    case ConvexMode:
        item.pathRef().setFillRule(Qt::OddEvenFill);
        break;
    case WindingMode:
        item.pathRef().setFillRule(Qt::WindingFill);
        break;
    case PolylineMode:
        item.setPen(state ? state->pen() : QPen());
        break;
    }
    takeBrush(item);
    item.pathRef().moveTo(points[0]);
    for (int i = 0; i < pointCount; ++i)
        item.pathRef().lineTo(points[i]);
    item.applyTransform(m_transform);
    appendPathItem(m_paths, item);
}

void KPainterPathEngine::drawPixmap(const QRectF &, const QPixmap &, const QRectF &)
{
    // Raster content has no outline.
}

QPaintEngine::Type KPainterPathEngine::type() const
{
    return QPaintEngine::User;
}
