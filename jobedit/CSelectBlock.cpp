/*
 * Selects the contents of blocks in the first block grid, either from a dialog's cell flags or
 * from a point in the drawing. For the dialog, selectBlock(index) records flags and changes no
 * entity until selectBlockApply carries them over; selectBlockInit empties them for a fresh start.
 * For a point, isInDrill first rules out a hit on an entity, then the blocks whose frames contain
 * the point are switched at once. Grid data is read under the manager's block list mutex.
 */
#include "jobedit/CSelectBlock.h"

#include "documents/KDocumentManager.h"
#include "editor/KActionDispatch.h"
#include "editor/KDrawingView.h"
#include "entities/KTreeValue.h"
#include "jobedit/CDataModelManger.h"
#include "jobedit/CSplitBlock.h"
#include "jobedit/KBlockKeys.h"
#include "jobedit/KBlockOrder.h"
#include "layers/CUserParaConfig.h"
#include "machineparams/CGlobalParameter.h"

#include <QMutexLocker>
#include <QVector2D>

#include <cfloat>

namespace {

// For a grid whose frames carry every (row, column) of rows x cols once: the
// block of each cell in dialog order. Empty otherwise.
QList<KBlockRecordPtr> blocksByCell(const KBlockGrid &grid)
{
    // Dialog cells start at the highest row index, while column indices count from 1. In a 2 x 3
    // grid, row 2 column 1 is cell 0 and row 1 column 3 is cell 5. The size check plus the refusal
    // of duplicates and stray indices means a non-empty result has no null cell, so callers may
    // dereference each one.
    const int rows = grid.rows, cols = grid.cols;
    if (rows <= 0 || cols <= 0 || grid.blocks.size() != rows * cols)
        return {};
    QList<KBlockRecordPtr> cells;
    for (int i = 0; i < rows * cols; ++i)
        cells << KBlockRecordPtr();
    for (const KBlockRecordPtr &block : grid.blocks) {
        const int d = rows - block->rowIndex, q = block->colIndex - 1;
        if (d < 0 || d >= rows || q < 0 || q >= cols || cells.at(d * cols + q))
            return {};
        cells[d * cols + q] = block;
    }
    return cells;
}

void setCutEntitiesSelected(const KBlockRecord &block, bool selected)
{
    for (const KEntityHandle &entity : block.entities)
        if (entity && KBlockKeys::isCutEntity(*entity))
            entity->setFlag(KEntity::Selected, selected);
}

} // namespace

CSelectBlock::CSelectBlock(QObject *parent)
    : QObject(parent)
{
}

CSelectBlock *CSelectBlock::instance()
{
    static CSelectBlock object;
    return &object;
}

void CSelectBlock::selectBlock(int index, bool selected)
{
    CDataModelManger *manager = CDataModelManger::instance();
    int cells = 0;
    {
        QMutexLocker lock(&manager->blockListMutex());
        cells = manager->blockGrids[0].rows * manager->blockGrids[0].cols;
    }
    // The flags are sized on first use and keep that size until selectBlockInit clears them.
    if (blockFlags.isEmpty() && cells > 0)
        for (int i = 0; i < cells; ++i)
            blockFlags << false;
    if (index >= 0 && index < blockFlags.size())
        blockFlags[index] = selected;
}

void CSelectBlock::selectBlockApply()
{
    // Without flags the selection stays as it is; with flags, unflagged blocks are actively
    // deselected.
    if (blockFlags.isEmpty())
        return;
    CDataModelManger *manager = CDataModelManger::instance();
    {
        QMutexLocker lock(&manager->blockListMutex());
        const KBlockGrid &grid = manager->blockGrids[0];
        const QList<KBlockRecordPtr> cells = blocksByCell(grid);
        if (!cells.isEmpty()) {
            // The frames tell where each block lies, whatever order it is cut in.
            for (int i = 0; i < cells.size() && i < blockFlags.size(); ++i)
                setCutEntitiesSelected(*cells.at(i), blockFlags.at(i));
        } else {
            // Without usable indices the blocks are matched by their position in the list. Flags
            // are first rearranged to start at the bottom row, so for 2 x 3 the order is 3, 4, 5,
            // 0, 1, 2, and then put in the visiting order of the cut type. A type outside 0 to 7
            // keeps the bottom-up order.
            const int rows = grid.rows, cols = grid.cols;
            QList<bool> base;
            for (int r = rows - 1; r >= 0; --r)
                for (int c = 0; c < cols; ++c)
                    base << blockFlags.value(r * cols + c);
            QList<bool> ordered = base;
            const int type = CUserParaConfig::instance()->cutOrder();
            if (type >= 0 && type <= 7) {
                ordered.clear();
                for (int p : KBlockOrder::visitSequence(rows, cols, type))
                    ordered << base.value(p);
            }
            for (int k = 0; k < ordered.size() && k < grid.blocks.size(); ++k)
                setCutEntitiesSelected(*grid.blocks.at(k), ordered.at(k));
        }
    }
    KDrawingView::instance()->update();
}

void CSelectBlock::selectBlockReset()
{
    // The list keeps its length, so a following selectBlockApply still runs and deselects the
    // blocks' cut entities.
    for (bool &flag : blockFlags)
        flag = false;
    emit reset();
    KActionDispatch::instance()->reset();
}

void CSelectBlock::selectBlockInit()
{
    CSplitBlock::instance()->setBlockRow(1);
    CSplitBlock::instance()->setBlockCol(1);
    blockFlags.clear();
    emit reset();
}

bool CSelectBlock::isInDrill(QPointF pt)
{
    const double factor = KDrawingView::instance()->factor();
    if (!(factor > 0))
        return false;
    // Dividing by the view factor keeps the reach constant on screen: at factor 2 it is 2.5
    // drawing units.
    const double t = 5 / factor;
    KDocumentManager *documents = KDocumentManager::instance();
    const int blockLayer = CGlobalParameter::instance()->blockLayer;
    bool anyHole = false;
    for (const KEntityHandle &entity : documents->allEntities())
        if (entity && entity->layer() != 0 && entity->layer() != blockLayer) {
            anyHole = true;
            break;
        }
    if (!anyHole)
        return false;
    // The square only preselects; an entity near its corner can still be farther away than t, so
    // the distance is checked below.
    const KTreeBox box(KTreePoint(pt.x() - t, pt.y() - t), KTreePoint(pt.x() + t, pt.y() + t));
    for (const KTreeValue &value : documents->entitiesInRect(box)) {
        if (!value.second)
            continue;
        const QPointF nearest = value.second->nearestPoint(pt);
        if (nearest.x() == DBL_MAX && nearest.y() == DBL_MAX)
            continue;
        // Subtracting in double before narrowing to float keeps small distances accurate at large
        // coordinates.
        if (QVector2D(float(nearest.x() - pt.x()), float(nearest.y() - pt.y())).length() < t)
            return true;
    }
    return false;
}

void CSelectBlock::selectBlock(bool selected, QPointF pt)
{
    KDrawingView *canvas = KDrawingView::instance();
    CDataModelManger *manager = CDataModelManger::instance();
    // Called before the mutex is taken, so the entity search does not hold up users of the block
    // list.
    if (!isInDrill(pt)) {
        QMutexLocker lock(&manager->blockListMutex());
        for (const KBlockRecordPtr &block : manager->blockGrids[0].blocks) {
            if (!block->frame)
                continue;
            // Shrinking the frame keeps a point on an edge shared by two blocks from selecting
            // either. Overlapping frames that both contain the point are both switched, and here
            // every entity of the block follows, not just the cut ones.
            const QRectF box = block->frame->boundingRect().adjusted(0.001, 0.001, -0.001, -0.001);
            if (box.contains(pt))
                for (const KEntityHandle &entity : block->entities)
                    if (entity)
                        entity->setFlag(KEntity::Selected, selected);
        }
    }
    canvas->update();
    emit canvas->notifyUpdate();
}
