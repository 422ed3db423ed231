#include "vision/KVisionView.h"

#include "jobedit/CutPreView.h"
#include "machineparams/CameraSettingParameter.h"
#include "motion/KLiveImageMode.h"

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

void KVisionView::connectSeams()
{
    static const bool connected = [] {
        KLiveImageMode::plug([] { return instance()->refreshIndex(); },
                             [](int value) { instance()->setRefreshIndex(value); });
        // On the thread of the preview, as if it drew the paths itself.
        CutPreView *preview = CutPreView::instance();
        QObject::connect(
            preview, &CutPreView::previewPaths, preview,
            [](const QList<QPolygonF> &paths) { KVisionView::instance()->drawPath(paths); }, Qt::DirectConnection);
        // The scale follows each copy of the camera settings from their manager.
        CameraSettingParameter *camera = CameraSettingParameter::instance();
        QObject::connect(
            camera, &CameraSettingParameter::pixelsPerMMSynced, camera,
            [](double pixelsPerMM) { instance()->setPixelsPerMM(pixelsPerMM); }, Qt::DirectConnection);
        return true;
    }();
    Q_UNUSED(connected);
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

void KVisionView::setNoUseCamera(bool value)
{
    if (m_noUseCamera.exchange(value) == value)
        return;
    emit noUseCameraChanged();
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
