#include "editor/KDrawingView.h"

#include "settings/SettingAccess.h"

#include <algorithm>
#include <cmath>

using SettingAccess::change;

KDrawingView::KDrawingView(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    connect(this, &KDrawingView::sendUpdate, this, &KDrawingView::sendUpdate_slot);
}

KDrawingView *KDrawingView::instance()
{
    static KDrawingView *view = new KDrawingView; // lives until exit, like the QML scene using it
    return view;
}

void KDrawingView::paint(QPainter *)
{
    // The document drawing arrives with the canvas itself; the view state and
    // the notification channel are what exists of it so far.
}

#define VARNOK_VIEW_SETTER(Setter, Type, field, signal) \
    void KDrawingView::Setter(Type value)               \
    {                                                   \
        if (change(field, value))                       \
            emit signal();                              \
    }

VARNOK_VIEW_SETTER(setOffset, const QPointF &, m_offset, offsetChanged)
VARNOK_VIEW_SETTER(setStartPointVisible, bool, m_startPointVisible, startPointVisibleChanged)
VARNOK_VIEW_SETTER(setOrderVisible, bool, m_orderVisible, orderVisibleChanged)
VARNOK_VIEW_SETTER(setArrowVisible, bool, m_arrowVisible, arrowVisibleChanged)
VARNOK_VIEW_SETTER(setJumplineVisible, bool, m_jumplineVisible, jumplineVisibleChanged)
VARNOK_VIEW_SETTER(setNotClosedRectVisible, bool, m_notClosedRectVisible, notClosedRectVisibleChanged)
VARNOK_VIEW_SETTER(setNotClosedRedVisible, bool, m_notClosedRedVisible, notClosedRedVisibleChanged)
VARNOK_VIEW_SETTER(setDragX, double, m_dragX, dragXChanged)
VARNOK_VIEW_SETTER(setDragY, double, m_dragY, dragYChanged)
VARNOK_VIEW_SETTER(setEntitiesCount, int, m_entitiesCount, entitiesCountChanged)
VARNOK_VIEW_SETTER(setSelectedCount, int, m_selectedCount, selectedCountChanged)
VARNOK_VIEW_SETTER(setFlattenCount, int, m_flattenCount, flattenCountChanged)
VARNOK_VIEW_SETTER(setCutRangeColor, const QColor &, m_cutRangeColor, cutRangeColorChanged)
VARNOK_VIEW_SETTER(setStartPointColor, const QColor &, m_startPointColor, startPointColorChanged)
VARNOK_VIEW_SETTER(setOrderColor, const QColor &, m_orderColor, orderColorChanged)
VARNOK_VIEW_SETTER(setJumpLineColor, const QColor &, m_jumpLineColor, jumpLineColorChanged)

#undef VARNOK_VIEW_SETTER

void KDrawingView::setFactor(double factor)
{
    // Painting divides by the factor: a zero, negative or NaN scale is refused.
    if (!(factor > 0) || !std::isfinite(factor))
        return;
    if (change(m_factor, factor))
        emit factorChanged();
}

bool KDrawingView::showLayer0StartOrderJLine() const
{
    return SettingAccess::copy(m_showLayer0Mutex, m_showLayer0StartOrderJLine);
}

void KDrawingView::setShowLayer0StartOrderJLine(bool on)
{
    if (SettingAccess::assign(m_showLayer0Mutex, m_showLayer0StartOrderJLine, on))
        emit showLayer0StartOrderJLineChanged();
}

QSet<int> KDrawingView::startPntOrderArrowJLineOmitLayers() const
{
    return SettingAccess::copy(m_omitLayersMutex, m_omitLayers);
}

void KDrawingView::setStartPntOrderArrowJLineOmitLayers(const QSet<int> &layers)
{
    if (SettingAccess::assign(m_omitLayersMutex, m_omitLayers, layers))
        emit startPntOrderArrowJLineOmitLayersChanged();
}

bool KDrawingView::isLayerOmitted(int layer) const
{
    QMutexLocker lock(&m_omitLayersMutex);
    return m_omitLayers.contains(layer);
}

void KDrawingView::fitRect(const QRectF &rect)
{
    const double w = width();
    const double h = height();
    double s = std::max(w > 0 ? rect.width() / w : 0.0, h > 0 ? rect.height() / h : 0.0) * 1.1;
    // A NaN rectangle would poison the view for good: treat it as empty.
    if (!(s >= 0.01))
        s = 0.01;
    s = std::min(s, 10000.0);
    setFactor(1.0 / s);
    const QPointF c = rect.center();
    if (std::isfinite(c.x()) && std::isfinite(c.y()))
        setOffset(QPointF(w * 0.5 - c.x() * m_factor, c.y() * m_factor + h * 0.5));
    emit notifyUpdate();
}

void KDrawingView::zoomTo(double g, const QPointF &ref)
{
    g = std::min(std::max(g, 0.01), 10000.0);
    const double e = m_factor;
    m_factor = g; // observers read the factor on notifyUpdate
    setOffset(QPointF(ref.x() - (ref.x() - m_offset.x()) * g / e, ref.y() + (m_offset.y() - ref.y()) * g / e));
    emit notifyUpdate();
}

void KDrawingView::zoomIn(const QPointF &ref)
{
    zoomTo(m_factor / 0.7, ref);
}

void KDrawingView::zoomOut(const QPointF &ref)
{
    zoomTo(m_factor * 0.7, ref);
}

void KDrawingView::move(const QPointF &delta)
{
    setOffset(m_offset + delta);
    emit notifyUpdate();
}

QPointF KDrawingView::worldToScreen(const QPointF &pt) const
{
    return QPointF(pt.x() * m_factor + m_offset.x(), m_offset.y() - pt.y() * m_factor);
}

QPointF KDrawingView::screenToWorld(const QPointF &pt) const
{
    return QPointF((pt.x() - m_offset.x()) / m_factor, (m_offset.y() - pt.y()) / m_factor);
}

void KDrawingView::sendUpdate_slot()
{
}
