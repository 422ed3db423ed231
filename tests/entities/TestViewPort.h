/*
 * Stands in for the canvas with a plain zoom factor, an offset and a few display switches held in
 * members. The first call of instance() registers the object as the view port provider, so a test
 * calls it before code that asks for a view port. The object is shared by the whole process:
 * settings and the repaint count carry over from one test to the next until they are set again.
 */
#pragma once

// The canvas as entity painting and picking see it, with the canvas's own
// setters, for tests below the editor. instance() plugs it in.

#include "entities/KViewPort.h"

#include <QSet>

class TestViewPort : public KViewPort
{
public:
    static TestViewPort *instance()
    {
        static TestViewPort *view = [] {
            static TestViewPort v;
            // Runs once, inside the initialiser of the static. The lambda calls instance() later,
            // when a view port is asked for; calling it during this initialisation would re-enter
            // it.
            KViewPort::setProvider([]() -> KViewPort * { return instance(); });
            return &v;
        }();
        return view;
    }

    double factor() const override { return m_factor; }
    QPointF screenToWorld(const QPointF &p) const override
    {
        // Inverse of worldToScreen, with y flipped because screen rows grow downwards. With factor
        // 2 and offset (100, 100), world (10, 10) is screen (120, 80) and back. The factor must
        // not be zero.
        return {(p.x() - m_offset.x()) / m_factor, (m_offset.y() - p.y()) / m_factor};
    }
    QPointF worldToScreen(const QPointF &p) const override
    {
        return {p.x() * m_factor + m_offset.x(), m_offset.y() - p.y() * m_factor};
    }
    bool notClosedRedVisible() const override { return m_notClosedRed; }
    bool notClosedRectVisible() const override { return m_notClosedRect; }
    bool arrowVisible() const override { return m_arrowVisible; }
    bool isLayerOmitted(int layer) const override { return m_omitted.contains(layer); }
    void repaintView() override { ++repaints; }

    void setFactor(double f) { m_factor = f; }
    void setOffset(const QPointF &o) { m_offset = o; }
    void setArrowVisible(bool on) { m_arrowVisible = on; }
    void setNotClosedRedVisible(bool on) { m_notClosedRed = on; }
    void setNotClosedRectVisible(bool on) { m_notClosedRect = on; }
    void setStartPntOrderArrowJLineOmitLayers(const QSet<int> &layers) { m_omitted = layers; }

    int repaints = 0;

private:
    TestViewPort() = default;

    double m_factor = 1;
    QPointF m_offset;
    bool m_arrowVisible = true;
    bool m_notClosedRed = false;
    bool m_notClosedRect = false;
    QSet<int> m_omitted;
};
