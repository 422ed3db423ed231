#include "vision/KVisionView.h"

#include "jobedit/CutPreView.h"
#include "jobedit/KCutPlacement.h"
#include "machineparams/CameraSettingParameter.h"
#include "motion/KLiveImageMode.h"
#include "process/KCutter.h"
#include "vision/CMarkLocatorAction.h"

#include <QMutexLocker>
#include <QPainter>

namespace {

// The cutter's head and platform and the mark locator's mappings, asked on
// each use.
class CutterAndLocator : public KCutPlacement
{
public:
    int cutHeadNo() const override { return KCutter::instance()->getCurCutHeadNo(); }
    int platformNo() const override { return KCutter::instance()->getCurPlatNo(); }
    bool applyModuleTransform(double x, double y, double &outX, double &outY, int moduleNo) const override
    {
        return CMarkLocatorAction::instance()->applyModuleTransform(x, y, outX, outY, moduleNo);
    }
    bool applyModuleOffset(double x, double y, double &outX, double &outY, int moduleNo,
                           bool useDualRule) const override
    {
        return CMarkLocatorAction::instance()->applyModuleOffset(x, y, outX, outY, moduleNo, useDualRule);
    }
};

// Emits changed only when the value differs.
template <typename T, typename Signal>
void storeAndSignal(KVisionView *view, std::atomic<T> &slot, T value, Signal changed)
{
    if (slot.exchange(value) == value)
        return;
    emit(view->*changed)();
}

} // namespace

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
        QObject::connect(
            preview, &CutPreView::cameraOffset, preview,
            [](int pair, double x, double y) {
                KVisionView *view = KVisionView::instance();
                if (pair == 1) {
                    view->setOffsetX(x);
                    view->setOffsetY(y);
                } else {
                    view->setOffsetX2(x);
                    view->setOffsetY2(y);
                }
            },
            Qt::DirectConnection);
        KCutPlacement::plug<CutterAndLocator>();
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

void KVisionView::setOffsetX(double value)
{
    storeAndSignal(this, m_offsetX, value, &KVisionView::offsetXChanged);
}

void KVisionView::setOffsetY(double value)
{
    storeAndSignal(this, m_offsetY, value, &KVisionView::offsetYChanged);
}

void KVisionView::setOffsetX2(double value)
{
    storeAndSignal(this, m_offsetX2, value, &KVisionView::offsetX2Changed);
}

void KVisionView::setOffsetY2(double value)
{
    storeAndSignal(this, m_offsetY2, value, &KVisionView::offsetY2Changed);
}

void KVisionView::setNoUseCamera(bool value)
{
    if (m_noUseCamera.exchange(value) == value)
        return;
    emit noUseCameraChanged();
}

void KVisionView::setLocatorLevel(int value)
{
    storeAndSignal(this, m_locatorLevel, value, &KVisionView::locatorLevelChanged);
}

void KVisionView::setRecognizeLevel(int value)
{
    storeAndSignal(this, m_recognizeLevel, value, &KVisionView::recognizeLevelChanged);
}

void KVisionView::setPolarityIndex(int value)
{
    storeAndSignal(this, m_polarityIndex, value, &KVisionView::polarityIndexChanged);
}

void KVisionView::setEnableScaleFactor(bool value)
{
    storeAndSignal(this, m_enableScaleFactor, value, &KVisionView::enableScaleFactorChanged);
}

void KVisionView::setUserScaleFactor(double value)
{
    storeAndSignal(this, m_userScaleFactor, value, &KVisionView::userScaleFactorChanged);
}

void KVisionView::setHsMinscaleRatio(double value)
{
    storeAndSignal(this, m_hsMinscaleRatio, value, &KVisionView::hsMinscaleRatioChanged);
}

void KVisionView::setHsMaxscaleRatio(double value)
{
    storeAndSignal(this, m_hsMaxscaleRatio, value, &KVisionView::hsMaxscaleRatioChanged);
}

void KVisionView::setEnableFixAngle(bool value)
{
    storeAndSignal(this, m_enableFixAngle, value, &KVisionView::enableFixAngleChanged);
}

void KVisionView::setUserAngle(double value)
{
    storeAndSignal(this, m_userAngle, value, &KVisionView::userAngleChanged);
}

void KVisionView::setHsMinAngle(double value)
{
    storeAndSignal(this, m_hsMinAngle, value, &KVisionView::hsMinAngleChanged);
}

void KVisionView::setHsMaxAngle(double value)
{
    storeAndSignal(this, m_hsMaxAngle, value, &KVisionView::hsMaxAngleChanged);
}

void KVisionView::setSubSampleLevel(int value)
{
    storeAndSignal(this, m_subSampleLevel, value, &KVisionView::subSampleLevelChanged);
}

void KVisionView::setFinderPolarMode(int value)
{
    storeAndSignal(this, m_finderPolarMode, value, &KVisionView::finderPolarModeChanged);
}

void KVisionView::setFinderSearchMode(int value)
{
    storeAndSignal(this, m_finderSearchMode, value, &KVisionView::finderSearchModeChanged);
}

void KVisionView::setMaxAngleDeviation(float value)
{
    storeAndSignal(this, m_maxAngleDeviation, value, &KVisionView::maxAngleDeviationChanged);
}

void KVisionView::setFinderContrastThresMode(int value)
{
    storeAndSignal(this, m_finderContrastThresMode, value, &KVisionView::finderContrastThresModeChanged);
}

void KVisionView::setImgWidth(int value)
{
    storeAndSignal(this, m_imgWidth, value, &KVisionView::imgWidthChanged);
}

void KVisionView::setImgHeight(int value)
{
    storeAndSignal(this, m_imgHeight, value, &KVisionView::imgHeightChanged);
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
