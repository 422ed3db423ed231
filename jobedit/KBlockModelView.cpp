/*
 * Draws block outlines, block numbers and mark numbers over the canvas, and finds the block under
 * a pixel. Both directions use the canvas's current factor and offset, so the mapping in paint()
 * and its inverse in blockAt() have to change together. The selected and cut flags live in the
 * shared block records: setBlockSelectedAt() writes one there and the next painting reads it.
 * hasPicture() looks at the same three sources as paint().
 */
#include "jobedit/KBlockModelView.h"

#include "documents/KDocumentManager.h"
#include "editor/KDrawingView.h"
#include "jobedit/KBlockGrid.h"
#include "jobedit/KBlockKeys.h"
#include "jobedit/KJobMarks.h"
#include "machineparams/CGlobalParameter.h"
#include "settings/SettingAccess.h"

#include <QPainter>
#include <QPolygonF>
#include <QQmlEngine>

#include <algorithm>

namespace {

// One pixel whatever the zoom.
QPen hairline(const QColor &colour, Qt::PenStyle style)
{
    return QPen(QBrush(colour, Qt::SolidPattern), 0, style, Qt::SquareCap, Qt::BevelJoin);
}

} // namespace

KBlockModelView::KBlockModelView(QQuickItem *parent)
    : KPaintedLayer(parent)
    , m_normalPen(hairline(QColor(160, 160, 164), Qt::SolidLine))
    , m_selectedPen(hairline(QColor(160, 160, 164), Qt::DashDotLine))
    , m_cuttedPen(hairline(QColor(0, 0, 128), Qt::SolidLine))
    , m_blockIndexFont(defaultBlockIndexFont())
    , m_blockIndexPen(hairline(QColor(255, 0, 0), Qt::SolidLine))
{
}

KBlockModelView *KBlockModelView::instance()
{
    static KBlockModelView *view = [] {
        auto *v = new KBlockModelView; // lives until exit, like the canvas it lies on
        // The view has no parent, and QML may take ownership of such an object and delete it; that
        // would leave the static pointer dangling.
        QQmlEngine::setObjectOwnership(v, QQmlEngine::CppOwnership);
        return v;
    }();
    return view;
}

KDrawingView *KBlockModelView::canvasView() const
{
    return m_canvasView;
}

void KBlockModelView::setCanvasView(KDrawingView *canvas)
{
    m_canvasView = canvas;
}

QFont KBlockModelView::defaultBlockIndexFont()
{
    QFont font(QStringLiteral("Times"), 10, QFont::Normal, false);
    return font;
}

bool KBlockModelView::hasPicture() const
{
    // The canvas is held in a QPointer, which turns null once the canvas is destroyed.
    if (!m_canvasView)
        return false;
    // Switched-on block numbers count as a picture without a look at the document, so the answer
    // can be true although no entity lies on the block layer.
    if (m_showBlockIndex || !KJobMarks::current()->numberedMarks().isEmpty())
        return true;
    if (m_blockModel) {
        for (const KBlockRecordPtr &block : m_blockModel->blocks) {
            if (block && block->isSelected() && block->frame)
                return true;
        }
    }
    return false;
}

void KBlockModelView::paint(QPainter *painter)
{
    KDrawingView *canvas = m_canvasView;
    if (!painter || !canvas)
        return;
    const double f = canvas->factor();
    const QPointF o = canvas->offset();
    // The drawing's y grows upwards and the pixel's downwards, hence the subtraction. With f = 2
    // and offset (100, 300), the point (10, 20) lands on pixel (120, 260).
    const auto toPixel = [f, o](double x, double y) { return QPointF(x * f + o.x(), o.y() - y * f); };

    painter->setBrush(Qt::NoBrush);
    if (m_blockModel) {
        for (const KBlockRecordPtr &block : m_blockModel->blocks) {
            if (!block || !block->isSelected() || !block->frame)
                continue;
            // The cut flag only picks the pen here; a block that is cut but not selected was
            // skipped above and gets no outline.
            painter->setPen(block->isCut() ? m_cuttedPen : m_selectedPen);
            QPolygonF outline;
            // The frame is sampled in drawing units and mapped afterwards, so the tolerance does
            // not depend on the zoom.
            for (const QPointF &p : block->frame->toPoints(0.001))
                outline << toPixel(p.x(), p.y());
            painter->drawPolygon(outline);
        }
    }

    if (m_showBlockIndex) {
        // Numbers come from the document's entities on the block layer, not from the block list,
        // so they appear even when no block model is set.
        const int blockLayer = CGlobalParameter::instance()->blockLayer;
        painter->setPen(m_blockIndexPen);
        painter->setFont(m_blockIndexFont);
        for (const KEntityHandle &entity : KDocumentManager::instance()->allEntities()) {
            if (entity->layer() != blockLayer)
                continue;
            const int n = KBlockKeys::intKey(entity->usrExt(), KBlockKeys::BlockIndex, 0);
            const QPointF corner = toPixel(entity->minX(), entity->minY());
            // The stored index counts from 0, so 0 is shown as 1. Adding in 64 bits keeps the
            // largest int from overflowing.
            painter->drawText(corner + QPointF(5, -5), QString::number(qint64(n) + 1));
        }
    }

    const QList<QPointF> marks = KJobMarks::current()->numberedMarks();
    if (marks.isEmpty())
        return;
    // Mark numbers keep this fixed pen and the default font, whatever is set for the block
    // numbers.
    painter->setPen(hairline(QColor(255, 0, 0), Qt::SolidLine));
    painter->setFont(defaultBlockIndexFont());
    for (int i = 0; i < marks.size(); ++i) {
        // Two-digit numbers start further left so they stay centred on the mark.
        const double left = i <= 8 ? 3 : 8;
        painter->drawText(toPixel(marks.at(i).x(), marks.at(i).y()) + QPointF(-left, 5), QString::number(i + 1));
    }
}

KBlockRecordPtr KBlockModelView::blockAt(const QPointF &pixel) const
{
    KDrawingView *canvas = m_canvasView;
    if (!m_documentManager || !canvas || !m_blockModel)
        return {};
    const double f = canvas->factor();
    const QPointF o = canvas->offset();
    // A zero factor has no inverse mapping, and the division below would give no usable point.
    if (f == 0)
        return {};
    // Undoes toPixel of paint(): with f = 2 and offset (100, 300), pixel (120, 260) gives back
    // (10, 20).
    const QPointF w((pixel.x() - o.x()) / f, (o.y() - pixel.y()) / f);
    for (const KBlockRecordPtr &block : m_blockModel->blocks) {
        if (!block || !block->frame)
            continue;
        const KEntity &frame = *block->frame;
        // The inset leaves a shared border to neither neighbour: with frames 0-10 and 10-20, x =
        // 10 hits no block. Where frames overlap, the earlier block in the list wins.
        if (w.x() >= frame.minX() + 0.001 && w.x() <= frame.maxX() - 0.001 && w.y() >= frame.minY() + 0.001 &&
            w.y() <= frame.maxY() - 0.001)
            return block;
    }
    return {};
}

void KBlockModelView::setBlockSelectedAt(const QPointF &pixel, bool selected, bool repaint)
{
    const KBlockRecordPtr block = blockAt(pixel);
    if (!block)
        return;
    block->setSelected(selected);
    // Passing false lets a caller change several blocks and ask for a single repaint at the end.
    if (repaint)
        update();
}

void KBlockModelView::resetBlockIndexFont()
{
    m_blockIndexFont = defaultBlockIndexFont();
}

void KBlockModelView::setNormalPen(const QPen &pen)
{
    // The signal goes out only when SettingAccess::change returns true. Like the setters below,
    // this one does not call update() itself.
    if (SettingAccess::change(m_normalPen, pen))
        emit normalPenChanged();
}

void KBlockModelView::setSelectedPen(const QPen &pen)
{
    if (SettingAccess::change(m_selectedPen, pen))
        emit selectedPenChanged();
}

void KBlockModelView::setCuttedPen(const QPen &pen)
{
    if (SettingAccess::change(m_cuttedPen, pen))
        emit cuttedPenChanged();
}

void KBlockModelView::setShowBlockIndex(bool on)
{
    if (SettingAccess::change(m_showBlockIndex, on))
        emit showBlockIndexChanged();
}

void KBlockModelView::setBlockIndexFont(const QFont &font)
{
    if (SettingAccess::change(m_blockIndexFont, font))
        emit blockIndexFontChanged();
}

void KBlockModelView::setBlockIndexPen(const QPen &pen)
{
    if (SettingAccess::change(m_blockIndexPen, pen))
        emit blockIndexPenChanged();
}

void KBlockModelView::setBlockIndexSelectedPen(const QPen &pen)
{
    if (SettingAccess::change(m_blockIndexSelectedPen, pen))
        emit blockIndexSelectedPenChanged();
}
