#pragma once
// A paint device that records vectors instead of pixels: whatever a QPainter
// draws on it is kept as KPainterPath items in device coordinates.
#include "entities/dxftext/KPainterPath.h"

#include <QList>
#include <QPaintDevice>
#include <memory>

class KPainterPathEngine;

class KPainterPathDevice : public QPaintDevice
{
public:
    KPainterPathDevice();
    ~KPainterPathDevice() override;

    QPaintEngine *paintEngine() const override;
    QList<KPainterPath> paths() const;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    std::unique_ptr<KPainterPathEngine> m_engine;
};
