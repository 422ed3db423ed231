#pragma once
// The paint engine of KPainterPathDevice: keeps every path and polygon a
// painter draws as a KPainterPath in device coordinates.
#include "entities/dxftext/KPainterPath.h"

#include <QList>
#include <QPaintEngine>
#include <QTransform>

class KPainterPathEngine : public QPaintEngine
{
public:
    KPainterPathEngine();
    ~KPainterPathEngine() override;

    bool begin(QPaintDevice *device) override;
    bool end() override;
    void updateState(const QPaintEngineState &state) override;
    void drawPath(const QPainterPath &path) override;
    void drawPolygon(const QPointF *points, int pointCount, PolygonDrawMode mode) override;
    using QPaintEngine::drawPolygon;
    void drawPixmap(const QRectF &r, const QPixmap &pm, const QRectF &sr) override;
    Type type() const override;

    QList<KPainterPath> paths() const { return m_paths; }

private:
    void takeBrush(KPainterPath &item) const;

    QList<KPainterPath> m_paths;
    QTransform m_transform;
};
