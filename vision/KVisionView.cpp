#include "vision/KVisionView.h"

#include "machineparams/CameraSettingParameter.h"

#include <QMutexLocker>
#include <QPainter>

KVisionView::KVisionView(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
}

KVisionView *KVisionView::instance()
{
    static KVisionView *view = new KVisionView;
    return view;
}

void KVisionView::paint(QPainter *painter)
{
    // No camera image yet: the view shows its background.
    painter->fillRect(boundingRect(), Qt::black);
}

void KVisionView::setPixelsPerMM(double value)
{
    if (m_pixelsPerMM.exchange(value) == value)
        return;
    emit pixelsPerMMChanged();
}

void KVisionView::setRefreshIndex(int value)
{
    if (m_refreshIndex.exchange(value) == value)
        return;
    emit refreshIndexChanged();
}

QList<QPolygonF> KVisionView::overlayPaths() const
{
    QMutexLocker lock(&m_overlayMutex);
    return m_overlayPaths;
}

void KVisionView::drawPath(const QList<QPolygonF> &path)
{
    QMutexLocker lock(&m_overlayMutex);
    m_overlayPaths = path;
}

void KVisionView::connectSeams()
{
    static const bool connected = [] {
        CameraSettingParameter *camera = CameraSettingParameter::instance();
        QObject::connect(
            camera, &CameraSettingParameter::pixelsPerMMSynced, camera,
            [](double pixelsPerMM) { instance()->setPixelsPerMM(pixelsPerMM); }, Qt::DirectConnection);
        return true;
    }();
    Q_UNUSED(connected);
}
