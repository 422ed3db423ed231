#include "jobedit/CutPreView.h"

#include "common/KInteraction.h"
#include "documents/KDocumentManager.h"
#include "entities/EntityFlatten.h"
#include "jobedit/KCutPlacement.h"
#include "machineparams/CGlobalParameter.h"
#include "machineparams/CameraSettingParameter.h"
#include "motion/CMotionControlManager.h"

#include <QCoreApplication>
#include <QThread>

namespace {

// Sampling of the outlines, as fine as the cut.
constexpr double kSampleTolerance = 0.001;

} // namespace

CutPreView::CutPreView(QObject *parent)
    : QObject(parent)
{
}

CutPreView *CutPreView::instance()
{
    static CutPreView preview;
    return &preview;
}

void CutPreView::setShowPreView(bool value)
{
    if (m_showPreView.exchange(value) == value)
        return;
    emit showPreViewChanged();
}

void CutPreView::getPosition(QPointF point)
{
    m_picked = point;
}

void CutPreView::cutPreView()
{
    setShowPreView(true);
    const KCutPlacement *placement = KCutPlacement::current();
    const CameraSettingParameter *camera = CameraSettingParameter::instance();
    const bool first = placement->cutHeadNo() == 1 && placement->platformNo() == 1;
    const QPointF offset = first ? QPointF(camera->OBSC_X(), camera->OBSC_Y())
                                 : QPointF(camera->OBSC_X2(), camera->OBSC_Y2());
    emit cameraOffset(first ? 1 : 2, offset.x(), offset.y());
    // The outlines are still drawn: they show where the picked point lies on
    // the drawing, but the camera does not look at it, which the operator
    // must know before trusting the image.
    if (!CMotionControlManager::instance()->moveTo(m_picked.x() - offset.x(), m_picked.y() - offset.y()))
        KInteraction::warning(QString(), tr("平台没有移动到预览位置，请检查板卡连接和目标位置！"));
    buildPreview();
    emit showCamera();
}

void CutPreView::update()
{
    if (showPreView())
        buildPreview();
}

void CutPreView::buildPreview()
{
    const int blockLayer = CGlobalParameter::instance()->blockLayer;
    const bool oneMark = CGlobalParameter::instance()->useOneMarkLocator();
    const KCutPlacement *placement = KCutPlacement::current();
    QList<QPolygonF> polygons;
    for (const KEntityHandle &entity : KDocumentManager::instance()->allEntities()) {
        const int layer = entity->layer();
        if (layer == 0 || layer == blockLayer)
            continue;
        // A container gives the outlines of its members, one polygon each,
        // mapped through its own module; one without members gives an empty
        // polygon, as any entity that samples to no point does.
        const int module = entity->module();
        const QList<KEntityHandle> leaves = entity->isContainer() ? flattenEntity(entity) : QList<KEntityHandle>{entity};
        if (leaves.isEmpty())
            polygons << QPolygonF();
        for (const KEntityHandle &leaf : leaves) {
            const std::vector<QPointF> points = leaf->toPoints(kSampleTolerance);
            QPolygonF polygon;
            polygon.reserve(int(points.size()));
            for (const QPointF &p : points) {
                double x = p.x();
                double y = p.y();
                if (oneMark)
                    placement->applyModuleOffset(p.x(), p.y(), x, y, module, false);
                else
                    placement->applyModuleTransform(p.x(), p.y(), x, y, module);
                polygon << QPointF(x, y);
            }
            polygons << polygon;
        }
    }
    emit previewPaths(polygons);
}

void CutPreView::deletePreView()
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, &CutPreView::deletePreView, Qt::BlockingQueuedConnection);
        return;
    }
    emit previewPaths({});
    setShowPreView(false);
}
