#pragma once

#include <QPointF>

// The canvas as entity painting and document picking ask it: its scale, its
// mapping between screen and world, what it shows, and a repaint. The canvas
// (KDrawingView) is plugged in at start-up; until then a plain view answers
// as a fresh canvas would: factor 1, screen and world alike, open outlines
// not marked, arrows on every layer, repaints going nowhere.
class KViewPort
{
public:
    virtual ~KViewPort();

    // Pixels per drawing unit.
    virtual double factor() const = 0;
    virtual QPointF screenToWorld(const QPointF &point) const = 0;
    virtual QPointF worldToScreen(const QPointF &point) const = 0;
    virtual bool notClosedRedVisible() const = 0;
    virtual bool notClosedRectVisible() const = 0;
    virtual bool arrowVisible() const = 0;
    // Layers whose start points, order numbers, arrows and jump lines are not drawn.
    virtual bool isLayerOmitted(int layer) const = 0;
    // Repaints the whole view.
    virtual void repaintView() = 0;

    // The canvas, or the plain view while none is plugged in. Never null.
    static KViewPort *current();
    // The canvas is asked for on each use, so it is built on first use.
    using Provider = KViewPort *(*)();
    static void setProvider(Provider provider);
};
