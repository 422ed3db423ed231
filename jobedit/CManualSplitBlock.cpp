/*
 * Adds blocks to grid 0, either one around the selection or a whole pattern of rows and columns,
 * and takes them away again. Both ways build frames with makeFrame, write cut keys, append a
 * record per frame and end in finishAddition, which pushes the frames as one step and remembers
 * them in m_additions. getBaseData comes before getDistance and oneKeySplitBlock, which build on
 * the size it measures. The undo methods change the document first and then drop the records whose
 * frames have left it, so that grid 0 and the document agree.
 */
#include "jobedit/CManualSplitBlock.h"

#include "common/CLocaleFormat.h"
#include "common/KInteraction.h"
#include "documents/KDocument.h"
#include "documents/KDocumentManager.h"
#include "editor/KActionDispatch.h"
#include "editor/KDrawingView.h"
#include "editor/KModifyEntityCommand.h"
#include "entities/KEntityPolyline.h"
#include "jobedit/CDataModelManger.h"
#include "jobedit/KBlockKeys.h"
#include "jobedit/KBlockModelView.h"
#include "jobedit/KBlockRecord.h"
#include "jobedit/KSplitStepCommand.h"
#include "machineparams/CGlobalParameter.h"
#include "machineparams/GalvoSettingParameter.h"

#include <QDebug>
#include <QMutexLocker>
#include <QSet>
#include <QUndoStack>

#include <cmath>

namespace {

constexpr double kEdgeTol = 1e-6;
// Margin of a single addition's frame around its selection.
constexpr double kAddMargin = 0.5;

int blockLayer()
{
    return CGlobalParameter::instance()->blockLayer;
}

// A value taken from a box, as the dialog shows it.
double rounded(double value)
{
    // The detour through text makes the stored value the three-decimal number itself: 12.34567
    // becomes 12.346.
    return parseDoubleC(formatC("%.3f", value).c_str());
}

// Tells the setters whether to signal, so a binding that writes the same value back does not start
// a loop.
template <typename T>
bool assign(T &member, T value)
{
    if (member == value)
        return false;
    member = value;
    return true;
}

// Entities are told apart by address, so a clone of the same shape is not found. The set holds
// plain pointers and is of use only while handles elsewhere keep the entities alive.
QSet<const KEntity *> identities(const QList<KEntityHandle> &entities)
{
    QSet<const KEntity *> out;
    for (const KEntityHandle &entity : entities)
        out.insert(entity.data());
    return out;
}

} // namespace

CManualSplitBlock::CManualSplitBlock(QObject *parent)
    : QObject(parent)
{
    setOffsetX(0);
    setOffsetY(0);
    setRow(1);
    setCol(1);
    setBaseX(0);
    setBaseY(0);
    // Applied on both sides of the measured base, so this default makes a frame 1 wider and 1
    // higher than the base.
    setBlockSizeOffset(0.5);
    GalvoSettingParameter *galvo = GalvoSettingParameter::instance();
    // These show the galvo's limits until getBaseData replaces them with a measured size.
    setMaxBlockWidth(galvo->maxBlockWidth());
    setMaxBlockHeight(galvo->maxBlockHeight());
}

CManualSplitBlock *CManualSplitBlock::instance()
{
    static CManualSplitBlock object;
    return &object;
}

void CManualSplitBlock::setOffsetX(double value)
{
    if (assign(m_offsetX, value))
        emit offsetXChanged();
}

void CManualSplitBlock::setOffsetY(double value)
{
    if (assign(m_offsetY, value))
        emit offsetYChanged();
}

void CManualSplitBlock::setRow(int value)
{
    if (assign(m_row, value))
        emit rowChanged();
}

void CManualSplitBlock::setCol(int value)
{
    if (assign(m_col, value))
        emit colChanged();
}

void CManualSplitBlock::setBaseX(double value)
{
    if (assign(m_baseX, value))
        emit baseXChanged();
}

void CManualSplitBlock::setBaseY(double value)
{
    if (assign(m_baseY, value))
        emit baseYChanged();
}

void CManualSplitBlock::setBlockSizeOffset(double value)
{
    if (assign(m_blockSizeOffset, value))
        emit blockSizeOffsetChanged();
}

void CManualSplitBlock::setMaxBlockWidth(double value)
{
    if (assign(m_maxBlockWidth, value))
        emit maxBlockWidthChanged();
}

void CManualSplitBlock::setMaxBlockHeight(double value)
{
    if (assign(m_maxBlockHeight, value))
        emit maxBlockHeightChanged();
}

void CManualSplitBlock::warn(const QString &text)
{
    KInteraction::askWithButtons(QMessageBox::Warning, QString(), text, {{QMessageBox::Ok, tr("确定")}});
}

QUndoStack *CManualSplitBlock::documentStack()
{
    KDocument *document = KDocumentManager::instance()->currentDocument();
    // Null when no document is current; callers have to allow for that.
    return document ? document->undoStack() : nullptr;
}

KEntityHandle CManualSplitBlock::makeFrame(const QRectF &rect, int blockIndex)
{
    const double left = rect.left(), right = rect.right();
    const double low = rect.top(), high = rect.bottom(); // top() is the least y
    // Five points for four corners: the first is repeated to close the outline.
    KEntityHandle frame(
        new KEntityPolyline({{left, high, 0}, {left, low, 0}, {right, low, 0}, {right, high, 0}, {left, high, 0}}));
    // This record only carries the size and centre to writeFrameKeys and is gone on return;
    // appendRecord makes the one that stays.
    KBlockRecord keys(rect.width(), rect.height(), rect.center().x(), rect.center().y(), 1, 1);
    keys.frame = frame;
    KBlockKeys::writeFrameKeys(keys, blockIndex, 1);
    return frame;
}

bool CManualSplitBlock::insideFrame(const KEntity &entity, const QRectF &frame)
{
    return entity.minX() >= frame.left() - kEdgeTol && entity.maxX() <= frame.right() + kEdgeTol &&
           entity.maxY() <= frame.bottom() - kEdgeTol && entity.minY() >= frame.top() + kEdgeTol;
}

// The layer alone decides, so whatever lies on the block layer counts as a frame.
QList<KEntityHandle> CManualSplitBlock::framesInDocument()
{
    QList<KEntityHandle> out;
    const int layer = blockLayer();
    for (const KEntityHandle &entity : KDocumentManager::instance()->allEntities())
        if (entity && entity->layer() == layer)
            out << entity;
    return out;
}

// Appending keeps grid 0 in the order of addition, on which latestAdditionFrames relies when it
// searches from the end.
void CManualSplitBlock::appendRecord(const KEntityHandle &frame, const QList<KEntityHandle> &entities)
{
    KBlockRecordPtr record(new KBlockRecord);
    record->frame = frame;
    record->entities = entities;
    CDataModelManger *manager = CDataModelManger::instance();
    QMutexLocker lock(&manager->blockListMutex());
    manager->blockGrids[0].blocks.append(record);
}

void CManualSplitBlock::refreshBlockView()
{
    KBlockModelView *view = KBlockModelView::instance();
    view->setCanvasView(KDrawingView::instance());
    view->update();
}

// The argument old must be the document's list from before the addition, because an undo returns
// to it. The frames go behind the existing entities.
void CManualSplitBlock::finishAddition(const QList<KEntityHandle> &old, const QList<KEntityHandle> &frames)
{
    KActionDispatch *dispatch = KActionDispatch::instance();
    QUndoStack *stack = documentStack();
    // The step markers need a stack and are left out without one; begin and end have to stay
    // paired around the push.
    if (stack)
        KSplitStepCommand::beginStep(stack, tr("编辑"));
    dispatch->push(new KModifyEntityCommand(old, old + frames, tr("编辑")));
    if (stack)
        KSplitStepCommand::endStep(stack);
    Addition addition;
    // Weak references, so that the memory of an addition does not keep its frames alive once
    // nothing else holds them.
    for (const KEntityHandle &frame : frames)
        addition << frame.toWeakRef();
    m_additions << addition;
    dispatch->reset();
    emit KDrawingView::instance()->notifyUpdate();
    refreshBlockView();
}

void CManualSplitBlock::addDataBlock()
{
    if (CDataModelManger::instance()->splitJobLoaded)
        return;
    KDocumentManager *documents = KDocumentManager::instance();
    const QList<KEntityHandle> all = documents->allEntities();
    const QList<KEntityHandle> selected = documents->sortedSelectedEntities();
    const int layer = blockLayer();
    // The number of frames present becomes the index of the new block: with frames 0, 1 and 2 in
    // the document it is 3.
    int frames = 0;
    for (const KEntityHandle &entity : all)
        frames += entity && entity->layer() == layer ? 1 : 0;
    if (selected.isEmpty()) {
        const QString text = tr("没有选择孔，不能添加块");
        qInfo().noquote() << text;
        warn(text);
        return;
    }
    KActionDispatch *dispatch = KActionDispatch::instance();
    const QRectF box = dispatch->getSelectedBox();
    const GalvoSettingParameter *galvo = GalvoSettingParameter::instance();
    if (box.width() > galvo->maxBlockWidth() || box.height() > galvo->maxBlockHeight()) {
        const QString text = tr("选择的孔范围超过振镜最大范围，不能添加块!");
        qInfo().noquote() << text;
        warn(text);
        dispatch->reset();
        return;
    }
    // The margin goes on each side, so a selection of 10 by 6 gets a frame of 11 by 7 about the
    // same centre.
    const QRectF area = box.adjusted(-kAddMargin, -kAddMargin, kAddMargin, kAddMargin);
    const KEntityHandle frame = makeFrame(area, frames);
    // Layer 0 entities get no cut keys, although the record below lists the whole selection.
    for (const KEntityHandle &entity : selected)
        if (entity && entity->layer() != 0)
            KBlockKeys::writeCutKeys(entity, frames, 1);
    // The record has to be in grid 0 before finishAddition refreshes the block view.
    appendRecord(frame, selected);
    finishAddition(all, {frame});
}

void CManualSplitBlock::getBaseData()
{
    const QRectF box = KActionDispatch::instance()->getSelectedBox();
    // A selection without width or height leaves the shown size alone. The base point and base
    // size are taken all the same, so a base size can become 0, which oneKeySplitBlock refuses.
    if (box.width() != 0 && box.height() != 0) {
        setMaxBlockWidth(rounded(box.width()));
        setMaxBlockHeight(rounded(box.height()));
    }
    setBaseX(rounded(box.center().x()));
    setBaseY(rounded(box.center().y()));
    // Kept unrounded, so the frame size and the differences in getDistance start from the measured
    // box.
    baseWidth = box.width();
    baseHeight = box.height();
}

// Expects a selection that spans the base and its neighbour; what it has grown by is the step
// between blocks. With a base of 10 by 6 and a selection of 25 by 6 the offsets become 15 and 0.
void CManualSplitBlock::getDistance()
{
    const QRectF box = KActionDispatch::instance()->getSelectedBox();
    setOffsetX(rounded(box.width() - baseWidth));
    setOffsetY(rounded(box.height() - baseHeight));
}

void CManualSplitBlock::oneKeySplitBlock()
{
    const QList<KEntityHandle> all = KDocumentManager::instance()->allEntities();
    KActionDispatch *dispatch = KActionDispatch::instance();
    if (all.isEmpty()) {
        warn(tr("不存在分块孔!"));
        return;
    }
    const int layer = blockLayer();
    // One existing frame is enough to refuse, since the pattern numbers its blocks from 0 and
    // would repeat indices in use.
    for (const KEntityHandle &entity : all) {
        if (entity && entity->layer() == layer) {
            dispatch->reset();
            warn(tr("已经分块情况下不可再分块!"));
            return;
        }
    }
    // The sign is dropped, so -0.5 widens just as 0.5 does: a base of 10 by 6 gives frames of 11
    // by 7.
    const double margin = std::fabs(m_blockSizeOffset);
    const double width = baseWidth + 2 * margin, height = baseHeight + 2 * margin;
    // Every frame has the size of the first: the refusals are decided before any block.
    if (m_row >= 1 && m_col >= 1) {
        // A zero here means that no selection with an area has been measured, so there is no frame
        // size to work with.
        if (baseWidth == 0 || baseHeight == 0) {
            KInteraction::warning(QString(), tr("没有获取数据，不能一键分块！"));
            return;
        }
        const GalvoSettingParameter *galvo = GalvoSettingParameter::instance();
        // The margins are already part of this size, so the limit applies to the frame and not
        // just to the holes.
        if (width > galvo->maxBlockWidth() || height > galvo->maxBlockHeight()) {
            const QString text = tr("选择的孔范围超过振镜最大范围，不能分块");
            qInfo().noquote() << text;
            warn(text);
            setMaxBlockHeight(galvo->maxBlockHeight());
            setMaxBlockWidth(galvo->maxBlockWidth());
            dispatch->reset();
            return;
        }
    }

    QList<KEntityHandle> holes;
    for (const KEntityHandle &entity : all)
        if (entity && entity->layer() != 0 && entity->layer() != layer)
            holes << entity;
    QList<KEntityHandle> frames;
    int index = 0;
    for (int i = 1; i <= m_row; ++i) {
        // The index runs on from row to row, so the numbers follow the path back and forth. With 3
        // columns, an offset of 20 and a base at 0, blocks 0 to 2 lie at x 0, 20, 40 and blocks 3
        // to 5 at 40, 20, 0.
        for (int j = 1; j <= m_col; ++j, ++index) {
            // Odd rows run outwards from the base column, even rows come back.
            const double x = ((i % 2) ? j - 1 : m_col - j) * m_offsetX + m_baseX;
            const double y = (i - 1) * m_offsetY + m_baseY;
            // The base point is the centre of the first frame and not its corner, hence half the
            // size is taken off.
            const QRectF area(x - width / 2, y - height / 2, width, height);
            const KEntityHandle frame = makeFrame(area, index);
            frames << frame;
            QList<KEntityHandle> inside;
            for (const KEntityHandle &hole : holes) {
                // Only holes that pass this test get keys and a place in the record; one that
                // suits no frame stays in the job as it is.
                if (insideFrame(*hole, area)) {
                    KBlockKeys::writeCutKeys(hole, index, 1);
                    inside << hole;
                }
            }
            appendRecord(frame, inside);
        }
    }
    // One call for the whole pattern, so a single undo takes back all its frames.
    finishAddition(all, frames);
}

// Goes from the newest record still in the job to the addition that made it, and returns what is
// left of that addition: for a pattern of 2 by 3 with one frame deleted, the other five.
QList<KEntityHandle> CManualSplitBlock::latestAdditionFrames() const
{
    const QSet<const KEntity *> inDocument = identities(framesInDocument());
    // The latest record whose frame is still in the job (an undo outside the
    // dialog can leave records behind).
    KEntityHandle last;
    {
        CDataModelManger *manager = CDataModelManger::instance();
        QMutexLocker lock(&manager->blockListMutex());
        const QList<KBlockRecordPtr> &blocks = manager->blockGrids[0].blocks;
        for (auto it = blocks.crbegin(); it != blocks.crend() && !last; ++it)
            if ((*it)->frame && inDocument.contains((*it)->frame.data()))
                last = (*it)->frame;
    }
    if (!last)
        return {};
    for (auto it = m_additions.crbegin(); it != m_additions.crend(); ++it) {
        bool holdsLast = false;
        // A reference to a vanished frame turns into null, which cannot equal last, as last is set
        // by now.
        for (const QWeakPointer<KEntity> &weak : *it)
            holdsLast = holdsLast || weak.toStrongRef() == last;
        if (!holdsLast)
            continue;
        QList<KEntityHandle> out;
        for (const QWeakPointer<KEntity> &weak : *it) {
            const KEntityHandle frame = weak.toStrongRef();
            if (frame && inDocument.contains(frame.data()))
                out << frame;
        }
        return out;
    }
    // No remembered addition holds this frame, as with blocks that were not made through
    // finishAddition, so it is returned alone.
    return {last};
}

// Takes out just the frames; the entities inside them stay in the job. The records are left alone
// here, so callers follow up with dropRecordsWithoutFrames.
void CManualSplitBlock::removeFrames(const QList<KEntityHandle> &frames)
{
    // Without this, an empty list would push a step that changes nothing.
    if (frames.isEmpty())
        return;
    const QList<KEntityHandle> old = KDocumentManager::instance()->allEntities();
    const QSet<const KEntity *> gone = identities(frames);
    QList<KEntityHandle> kept;
    for (const KEntityHandle &entity : old)
        if (!gone.contains(entity.data()))
            kept << entity;
    KActionDispatch::instance()->push(new KModifyEntityCommand(old, kept, tr("编辑")));
    emit KDrawingView::instance()->notifyUpdate();
}

void CManualSplitBlock::dropRecordsWithoutFrames()
{
    const QSet<const KEntity *> inDocument = identities(framesInDocument());
    CDataModelManger *manager = CDataModelManger::instance();
    QMutexLocker lock(&manager->blockListMutex());
    QList<KBlockRecordPtr> &blocks = manager->blockGrids[0].blocks;
    // Runs backwards so that a removal does not shift the items still to be visited: taking out 2
    // of 0 to 3 leaves 0 and 1 where they were.
    for (int i = blocks.size() - 1; i >= 0; --i)
        if (!blocks.at(i)->frame || !inDocument.contains(blocks.at(i)->frame.data()))
            blocks.removeAt(i);
}

void CManualSplitBlock::undoLatestBlock()
{
    CDataModelManger *manager = CDataModelManger::instance();
    if (manager->splitJobLoaded)
        return;
    if (manager->splitBlockModel()) {
        // A split step on top is undone as such, which leaves it open to a redo.
        if (KSplitStepCommand::splitStepOnTop(documentStack())) {
            KActionDispatch::instance()->undo();
            emit KDrawingView::instance()->notifyUpdate();
        } else {
            // Later edits lie above the addition, or the stack no longer
            // holds it: only its frames go, in a step of their own.
            removeFrames(latestAdditionFrames());
        }
    }
    // Both ways above act on the document, so the records that lost their frames are cleared here.
    // This also runs outside block mode and then removes leftovers.
    dropRecordsWithoutFrames();
    refreshBlockView();
}

void CManualSplitBlock::undoAllBlock()
{
    CDataModelManger *manager = CDataModelManger::instance();
    if (manager->splitJobLoaded)
        return;
    KActionDispatch *dispatch = KActionDispatch::instance();
    // Undoes split steps for as long as they lie on top and stops at the first other edit, so
    // later work is not undone along with them.
    while (manager->splitBlockModel() && KSplitStepCommand::splitStepOnTop(documentStack())) {
        dispatch->undo();
        emit KDrawingView::instance()->notifyUpdate();
        // Repeated in each round, so the next test of the block model meets records that match the
        // document.
        dropRecordsWithoutFrames();
    }
    // The rest lies below later edits or is no longer on the stack.
    removeFrames(framesInDocument());
    dropRecordsWithoutFrames();
    KBlockModelView *view = KBlockModelView::instance();
    // The grid and the remembered additions are emptied only once block mode has ended; blocks
    // that remain still need both.
    if (!manager->splitBlockModel()) {
        {
            QMutexLocker lock(&manager->blockListMutex());
            manager->blockGrids[0].clear();
        }
        m_additions.clear();
        view->setCanvasView(KDrawingView::instance());
    }
    dispatch->reset();
    view->update();
}
