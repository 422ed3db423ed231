/*
 * Gives a QPainter a surface backed by the engine it owns, which collects the drawn shapes that
 * paths() hands back; the metrics are fixed numbers, as no real screen stands behind them.
 */
#include "entities/dxftext/KPainterPathDevice.h"

#include "entities/dxftext/KPainterPathEngine.h"

#include <QtGlobal>

KPainterPathDevice::KPainterPathDevice() : m_engine(std::make_unique<KPainterPathEngine>()) {}

KPainterPathDevice::~KPainterPathDevice() = default;

QPaintEngine *KPainterPathDevice::paintEngine() const
{
    return m_engine.get();
}

QList<KPainterPath> KPainterPathDevice::paths() const
{
    return m_engine->paths();
}

int KPainterPathDevice::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
    case PdmWidth:
    case PdmWidthMM:
        return 640;
    case PdmHeight:
    case PdmHeightMM:
        return 480;
    case PdmNumColors:
        return -1;
    case PdmDepth:
        return 32;
    // At 72 dots per inch a point is one unit, so a 12 point font is 12 units.
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return 72;
    case PdmDevicePixelRatio:
    case PdmDevicePixelRatioScaled:
        return 1;
    }
    qWarning("KPainterPathDevice::metric(), unhandled metric %d\n", int(metric));
    return 0;
}
