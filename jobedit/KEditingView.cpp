/*
 * Draws a dashed preview of the selected entities while they are moved, and holds the clipboard
 * behind copy, cut and paste. translatePaint fills sourceEntities through simplifyEntity when that
 * list is empty, then rebuilds previewEntities from it for each offset; paint draws the result
 * with the canvas's factor and offset. Once the source is filled, a changed selection does not
 * show until clearView empties both lists. The clipboard is a separate list that clearView leaves
 * alone.
 */
#include "jobedit/KEditingView.h"

#include "documents/KDocumentManager.h"
#include "editor/KActionDispatch.h"
#include "editor/KDrawingView.h"
#include "editor/KModifyEntityCommand.h"
#include "entities/EntityFlatten.h"
#include "entities/KEntityBarcode.h"
#include "entities/KEntityHatch.h"
#include "entities/KHatchParam.h"
#include "entities/text/KEntityText.h"

#include <QDebug>
#include <QPainter>
#include <QPolygonF>
#include <QQmlEngine>

#include <algorithm>
#include <cmath>

namespace {

// Smaller than this many pixels both ways, an entity is previewed as a dot.
constexpr double kDotPixels = 5;
// Glyph and bar fills are left out of the preview.
constexpr int kHatchSets = 8;

KHatchParam switchedOffHatch()
{
    KHatchParam param;
    param.enable = false;
    param.distance = 0.1;
    return param;
}

// The entity itself when unselected, else an unselected clone: the preview
// never changes the flags of an entity someone else holds.
KEntityHandle unselected(const KEntityHandle &entity)
{
    // An unselected entity comes back as the same handle, not as a copy, so the result may be
    // shared and must not be modified.
    if (!entity->isSelected())
        return entity;
    KEntityHandle copy = entity->clone();
    copy->setFlag(KEntity::Selected, false);
    return copy;
}

} // namespace

KEditingView::KEditingView(QQuickItem *parent)
    : KPaintedLayer(parent)
{
    KDrawingView *canvas = KDrawingView::instance();
    // The preview is drawn in canvas coordinates, so a zoom or a pan needs a repaint although the
    // entities stay the same.
    connect(canvas, &KDrawingView::factorChanged, this, &KEditingView::viewUpdate);
    connect(canvas, &KDrawingView::offsetChanged, this, &KEditingView::viewUpdate);
}

KEditingView *KEditingView::instance()
{
    static KEditingView *view = [] {
        auto *v = new KEditingView; // lives until exit, like the canvas it lies on
        // Without this the QML engine could take the parentless item over and delete it while the
        // static pointer still names it.
        QQmlEngine::setObjectOwnership(v, QQmlEngine::CppOwnership);
        return v;
    }();
    return view;
}

void KEditingView::setPasteOffsetX(double value)
{
    if (m_pasteOffsetX == value)
        return;
    m_pasteOffsetX = value;
    emit pasteOffsetXChanged();
}

void KEditingView::setPasteOffsetY(double value)
{
    if (m_pasteOffsetY == value)
        return;
    m_pasteOffsetY = value;
    emit pasteOffsetYChanged();
}

QList<KEntityHandle> KEditingView::simplifyEntity()
{
    QList<KEntityHandle> out;
    for (const KEntityHandle &entity : KDocumentManager::instance()->selectedEntities()) {
        KEntityHandle copy = entity->clone();
        // An entity that cannot be cloned is left out of the preview; the others still show.
        if (!copy)
            continue;
        copy->setFlag(KEntity::Selected, false);
        switch (copy->type()) {
        case KEntity::Hatch:
            for (const KEntityHandle &part : static_cast<const KEntityHatch &>(*copy).flatten())
                if (part)
                    out.append(unselected(part));
            break;
        case KEntity::Text:
            // Texts and barcodes stay whole here and are flattened in translatePaint, so their
            // fills must be off before that happens.
            for (int i = 0; i < kHatchSets; ++i)
                static_cast<KEntityText &>(*copy).setHatchParam(i, switchedOffHatch());
            out.append(copy);
            break;
        case KEntity::Barcode:
            for (int i = 0; i < kHatchSets; ++i)
                static_cast<KEntityBarcode &>(*copy).setHatchParam(i, switchedOffHatch());
            out.append(copy);
            break;
        default:
            for (const KEntityHandle &part : flattenEntity(copy))
                if (part)
                    out.append(unselected(part));
            break;
        }
    }
    return out;
}

void KEditingView::translatePaint(QPointF pt)
{
    // With nothing selected the list stays empty and the selection is asked for again on the next
    // call.
    if (sourceEntities.isEmpty())
        sourceEntities = simplifyEntity();
    previewEntities.clear();
    // The offset is applied to the unmoved source each time, so pt is the total displacement: (5,
    // 0) followed by (8, 0) shows the preview at 8, not at 13.
    for (const KEntityHandle &source : qAsConst(sourceEntities))
        previewEntities.append(flattenEntity(source->translated(pt.x(), pt.y())));
    update();
}

void KEditingView::clearView()
{
    sourceEntities.clear();
    previewEntities.clear();
    update();
}

void KEditingView::viewUpdate()
{
    update();
}

void KEditingView::paint(QPainter *painter)
{
    if (!painter || previewEntities.isEmpty())
        return;
    const KDrawingView *canvas = KDrawingView::instance();
    const double f = canvas->factor();
    // The negated comparison also stops NaN. The factor is a divisor below, so zero must not get
    // through either.
    if (!(f > 0) || !std::isfinite(f))
        return;
    const QPointF o = canvas->offset();

    QPen pen(QBrush(QColor(0, 255, 0), Qt::SolidPattern), 0, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin);
    pen.setCosmetic(true);
    painter->save();
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    // World y points up and pixel y down, hence the negative scale. With f = 2 and offset (100,
    // 50), the world point (10, 5) lands at (120, 40).
    painter->setWorldTransform(QTransform(f, 0, 0, -f, o.x(), o.y()));
    // Half a pixel of chord error cannot be seen.
    const double tolerance = 0.5 / f;
    for (const KEntityHandle &entity : qAsConst(previewEntities)) {
        if (entity->type() == KEntity::Point) {
            entity->paint(painter);
            // An entity that paints itself may change pen and brush, so both are set again for the
            // ones after it.
            painter->setPen(pen);
            painter->setBrush(Qt::NoBrush);
            continue;
        }
        const QRectF box = entity->boundingRect();
        // The longer side decides, in pixels: at f = 0.5 a box of 8 by 6 measures 4 and becomes a
        // dot, while one 10 wide measures exactly 5 and keeps its outline.
        if (f * std::max(box.width(), box.height()) < kDotPixels) {
            painter->drawPoint(box.center());
            continue;
        }
        const std::vector<QPointF> points = entity->toPoints(tolerance);
        if (points.empty())
            continue;
        QPolygonF outline(int(points.size()));
        std::copy(points.begin(), points.end(), outline.begin());
        // drawPolyline does not join the ends, so a closed shape gets its first point again unless
        // the ends already meet.
        if (entity->isClosed() && outline.size() > 2 && outline.first() != outline.last())
            outline.append(outline.first());
        painter->drawPolyline(outline);
    }
    painter->restore();
}

bool KEditingView::takeSelection()
{
    if (KDrawingView::instance()->selectedCount() == 0)
        return false;
    clipboardEntities = KDocumentManager::instance()->sortedSelectedEntities();
    return true;
}

void KEditingView::copyEntity()
{
    if (takeSelection())
        qInfo().noquote() << tr("复制");
}

void KEditingView::cutEntity()
{
    takeSelection();
}

void KEditingView::pasteEntity(double pasteOffsetX, double pasteOffsetY)
{
    if (clipboardEntities.isEmpty())
        return;
    QList<KEntityHandle> copies;
    copies.reserve(clipboardEntities.size());
    // The clipboard itself is not moved, so it can be pasted again. The offsets are the arguments,
    // not the properties of the same name.
    for (const KEntityHandle &entity : qAsConst(clipboardEntities))
        copies.append(entity->translated(pasteOffsetX, pasteOffsetY));
    KActionDispatch *dispatch = KActionDispatch::instance();
    dispatch->push(new KModifyEntityCommand({}, copies, QString()));
    dispatch->reset();
    qInfo().noquote() << tr("粘贴");
}
