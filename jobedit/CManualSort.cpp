/*
 * Lets the user number the blocks of grid 0 by clicking them. beforeSort puts clones of the
 * entities into the document and points the block records at them; sort then renumbers these
 * clones, with m_count as the next position to give out. endSort, run when the editor's operation
 * changes, puts the originals back and pushes the step from them to the clones, so savedEntities
 * has to survive the whole session. resetAll returns to the starting order without ending it.
 */
#include "jobedit/CManualSort.h"

#include "common/KInteraction.h"
#include "documents/KDocumentManager.h"
#include "editor/KActionDispatch.h"
#include "editor/KDrawingView.h"
#include "editor/KModifyEntityCommand.h"
#include "jobedit/CDataModelManger.h"
#include "jobedit/KBlockKeys.h"
#include "jobedit/KBlockModelView.h"
#include "jobedit/KBlockSplitter.h"
#include "machineparams/CGlobalParameter.h"

#include <QDebug>
#include <QHash>
#include <QMutexLocker>
#include <QPen>

namespace {

// While the editor reports this operation, endSort returns at once and the session stays open.
const QString kSortOperation = QStringLiteral("manualSort");

bool sameCentre(const QPointF &a, const QPointF &b)
{
    // A tolerance instead of ==, so rounding in a box computed anew does not lose the match.
    return KBlockSplitter::nearlyEqual(a.x(), b.x()) && KBlockSplitter::nearlyEqual(a.y(), b.y());
}

} // namespace

CManualSort::CManualSort(QObject *parent)
    : QObject(parent)
{
}

CManualSort *CManualSort::instance()
{
    static CManualSort object;
    return &object;
}

void CManualSort::connectSignals()
{
    // With UniqueConnection a repeated call adds no second connection, so one change of operation
    // runs endSort once.
    connect(KActionDispatch::instance(), &KActionDispatch::currentOperationChanged, instance(), &CManualSort::endSort,
            Qt::UniqueConnection);
}

void CManualSort::setCount(int value)
{
    if (m_count == value)
        return;
    m_count = value;
    emit countChanged();
}

void CManualSort::setManualSortMode(bool value)
{
    if (m_manualSortMode == value)
        return;
    m_manualSortMode = value;
    emit manualSortModeChanged();
}

QList<KBlockRecordPtr> CManualSort::groupOneBlocks()
{
    CDataModelManger *manager = CDataModelManger::instance();
    QMutexLocker lock(&manager->blockListMutex());
    // The list is a copy that callers can walk after the lock is released, but its pointers lead
    // to the manager's own records, so renumbering through it changes the real blocks.
    return manager->blockGrids[0].blocks;
}

QPointF CManualSort::pixelOf(const QPointF &world)
{
    const KDrawingView *canvas = KDrawingView::instance();
    const double f = canvas->factor();
    const QPointF o = canvas->offset();
    // World y grows upwards and pixel y downwards, hence the subtraction. With a factor of 2 and
    // an offset of (100, 300), world (10, 20) becomes pixel (120, 260).
    return QPointF(world.x() * f + o.x(), o.y() - world.y() * f);
}

void CManualSort::prepareBlockView()
{
    KBlockModelView *view = KBlockModelView::instance();
    view->setDocumentManager(KDocumentManager::instance());
    view->setCanvasView(KDrawingView::instance());
    view->setBlockModel(&CDataModelManger::instance()->blockGrids[0]);
    const QList<QColor> colours = KActionDispatch::instance()->layerColor();
    const int layer = CGlobalParameter::instance()->blockLayer;
    // A block layer without an entry in the colour list leaves the view's pen as it was.
    if (layer >= 0 && layer < colours.size())
        view->setNormalPen(QPen(colours.at(layer)));
}

int CManualSort::position(const KBlockRecord &block)
{
    // A block without a frame reads as position 0, the same as the first block.
    return block.frame ? KBlockKeys::intKey(block.frame->usrExt(), KBlockKeys::BlockIndex, 0) : 0;
}

void CManualSort::givePosition(const KBlockRecord &block, int position)
{
    KBlockKeys::renumber(block.frame, KBlockKeys::BlockIndex, position);
    for (const KEntityHandle &entity : block.entities)
        KBlockKeys::renumber(entity, KBlockKeys::EntInblockPosIndex, position);
}

void CManualSort::deselectAll(const QList<KBlockRecordPtr> &blocks)
{
    KBlockModelView *view = KBlockModelView::instance();
    for (const KBlockRecordPtr &block : blocks)
        if (block->frame)
            view->setBlockSelectedAt(pixelOf(block->frame->boundingRect().center()), false, true);
}

void CManualSort::beforeSort()
{
    KDocumentManager *documents = KDocumentManager::instance();
    workingEntities.clear();
    savedEntities = documents->allEntities();
    // Leads from an original's address to its clone, which is how the block records are redirected
    // below.
    QHash<const KEntity *, KEntityHandle> copyOf;
    for (const KEntityHandle &entity : savedEntities) {
        const KEntityHandle copy = entity->clone();
        copyOf.insert(entity.data(), copy);
        workingEntities << copy;
    }
    // The clones are complete by now, and savedEntities holds handles to the originals, so
    // clearing the document loses neither.
    documents->clearEntities();
    for (const KEntityHandle &copy : workingEntities)
        documents->addEntity(copy);

    CDataModelManger *manager = CDataModelManger::instance();
    // Has to follow the exchange above, so that the model is rebuilt while the document holds the
    // clones.
    manager->updateBlockModel();
    const int layer = CGlobalParameter::instance()->blockLayer;
    frameCentres.clear();
    QMutexLocker lock(&manager->blockListMutex());
    for (const KBlockRecordPtr &block : manager->blockGrids[0].blocks) {
        // Whatever the rebuild did not reach still names an untouched
        // entity; the clicks must never change those.
        if (block->frame && copyOf.contains(block->frame.data()))
            block->frame = copyOf.value(block->frame.data());
        for (KEntityHandle &entity : block->entities)
            if (entity && copyOf.contains(entity.data()))
                entity = copyOf.value(entity.data());
        // The index of a centre in this list is the position resetAll later gives back, so the
        // order of the loop matters.
        if (block->frame && block->frame->layer() == layer)
            frameCentres << block->frame->boundingRect().center();
    }
}

void CManualSort::sort(const QPointF &pt)
{
    KActionDispatch *dispatch = KActionDispatch::instance();
    if (CDataModelManger::instance()->splitJobLoaded) {
        KInteraction::askWithButtons(QMessageBox::Warning, QString(), tr("vks模式下不支持手动排序!"),
                                     {{QMessageBox::Ok, tr("确定")}});
        dispatch->setCurrentOperation(QStringLiteral("select"));
        qInfo().noquote() << tr("退出手动排序模式");
        return;
    }
    prepareBlockView();
    const KDrawingView *canvas = KDrawingView::instance();
    const double f = canvas->factor();
    const QPointF o = canvas->offset();
    // A scale of zero has no inverse, so the click is dropped before the division.
    if (f == 0)
        return;
    // The inverse of pixelOf: with a factor of 2 and an offset of (100, 300), pixel (120, 260)
    // gives world (10, 20).
    const QPointF w((pt.x() - o.x()) / f, (o.y() - pt.y()) / f);

    KBlockModelView *view = KBlockModelView::instance();
    QPen selected(QBrush(QColor(255, 0, 255)), 0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    // A cosmetic pen keeps its width in pixels at any zoom.
    selected.setCosmetic(true);
    const QList<KBlockRecordPtr> blocks = groupOneBlocks();
    for (const KBlockRecordPtr &clicked : blocks) {
        if (!clicked->frame)
            continue;
        const KEntity &frame = *clicked->frame;
        // The frame's edge counts as inside. The loop goes on after a hit, so where frames
        // overlap, each one under the pointer is numbered in turn.
        if (w.x() < frame.minX() || w.x() > frame.maxX() || w.y() < frame.minY() || w.y() > frame.maxY())
            continue;
        view->setSelectedPen(selected);
        view->setBlockSelectedAt(pt, true, true);
        const int a = position(*clicked);
        const int c = m_count;
        // Not placed yet: the block takes position c, and those from c to a - 1 move up by one.
        // With a count of 1 and A0 B1 C2 D3, a click on D gives A0 D1 B2 C3 and a count of 2.
        if (a >= c) {
            for (const KBlockRecordPtr &block : blocks) {
                const int k = position(*block);
                if (k >= c && k < a)
                    givePosition(*block, k + 1);
            }
            m_count = c + 1;
            givePosition(*clicked, c);
        } else {
            // Already placed: the block becomes the last of the placed ones and the count stays.
            // With a count of 3 and A0 B1 C2, a click on A gives B0 C1 A2.
            for (const KBlockRecordPtr &block : blocks) {
                const int k = position(*block);
                if (k >= a && k < c)
                    givePosition(*block, k - 1);
            }
            // The loop has lowered the clicked block too, to -1 if it was first, so its own
            // position must be written last.
            givePosition(*clicked, c - 1);
        }
    }
}

void CManualSort::endSort()
{
    KActionDispatch *dispatch = KActionDispatch::instance();
    // This runs on every change of operation, so it leaves when sorting goes on, when no session
    // is open or when an ending is already under way.
    if (dispatch->currentOperation() == kSortOperation || !m_manualSortMode || m_ending)
        return;
    // The reset below can change the operation, which calls here again.
    m_ending = true;
    m_count = 0;
    prepareBlockView();
    deselectAll(groupOneBlocks());

    KDocumentManager *documents = KDocumentManager::instance();
    // Read before the clearing, so these handles keep the numbered clones alive for the command.
    workingEntities = documents->allEntities();
    documents->clearEntities();
    // The document has to match the command's first list when the command is pushed; otherwise an
    // undo would not lead back to the state the push started from.
    for (const KEntityHandle &entity : savedEntities)
        documents->addEntity(entity);
    dispatch->push(new KModifyEntityCommand(savedEntities, workingEntities, tr("编辑")));

    prepareBlockView();
    KBlockModelView *view = KBlockModelView::instance();
    view->resetBlockIndexFont();
    view->update();
    qInfo().noquote() << tr("退出手动排序模式");
    dispatch->reset();
    m_ending = false;
    // Switched off last, when the step is pushed and the view updated, so listeners to the signal
    // find the work done.
    setManualSortMode(false);
}

void CManualSort::resetAll()
{
    m_count = 0;
    const QList<KBlockRecordPtr> blocks = groupOneBlocks();
    prepareBlockView();
    deselectAll(blocks);
    for (const KBlockRecordPtr &block : blocks) {
        if (!block->frame)
            continue;
        const QPointF centre = block->frame->boundingRect().center();
        // Index k becomes the position again, whatever the clicks made of it: the frame at the
        // third centre gets 2. A frame that matches no centre keeps its number, and with several
        // matches the last one counts.
        for (int k = 0; k < frameCentres.size(); ++k)
            if (sameCentre(centre, frameCentres.at(k)))
                givePosition(*block, k);
    }
    KBlockModelView *view = KBlockModelView::instance();
    view->resetBlockIndexFont();
    view->update();
    qInfo().noquote() << tr("全部重排");
}
