/*
 * Cuts the job, an entity list or one layer into a regular grid of blocks and takes such a split
 * back. The three split methods share one path: gather the entities, let the splitter fill a grid,
 * have writeBlocks turn the grid into a new entity list, push that list between beginStep and
 * endStep, and pass the grid to finish. Entities on the block layer are taken as the frames of an
 * earlier split. The manager's grids are shared state under its block list mutex, and a grid must
 * be stored there before modifyBlockOrderType can order it.
 */
#include "jobedit/CSplitBlock.h"

#include "common/CLocaleFormat.h"
#include "common/KInteraction.h"
#include "documents/KDocument.h"
#include "documents/KDocumentManager.h"
#include "editor/KActionDispatch.h"
#include "editor/KDrawingView.h"
#include "editor/KModifyEntityCommand.h"
#include "entities/KEntityLine.h"
#include "jobedit/CDataModelManger.h"
#include "jobedit/CSelectBlock.h"
#include "jobedit/KBlockKeys.h"
#include "jobedit/KBlockModelView.h"
#include "jobedit/KBlockOrder.h"
#include "jobedit/KBlockSplitter.h"
#include "jobedit/KCoilProduction.h"
#include "jobedit/KFlyingCut.h"
#include "jobedit/KJobMarks.h"
#include "jobedit/KSplitStepCommand.h"
#include "layers/CUserParaConfig.h"
#include "layers/LayerParameter.h"
#include "machineparams/CGlobalParameter.h"
#include "machineparams/CUserParaManager.h"
#include "machineparams/GalvoSettingParameter.h"
#include "settings/KLayerDefaults.h"

#include <QDebug>
#include <QMutexLocker>
#include <QSet>
#include <QUndoStack>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kSampleTol = 0.0005;
// Group numbers run from 1 to 12 and address blockGrids as group - 1, so group 12 uses element 11
// and blockGrids must be at least that long.
constexpr int kGroups = 12;

int blockLayer()
{
    return CGlobalParameter::instance()->blockLayer;
}

// The format needs two floating-point conversions such as %.0f, because both values are passed as
// double. The UTF-8 temporary lives until the whole expression ends, so its pointer stays valid
// during the formatC call.
QString filled(const QString &format, double a, double b)
{
    return QString::fromStdString(formatC(format.toUtf8().constData(), a, b));
}

// A negative layer or one past the end of the list reads as 0. A layer missing from the process
// modes is therefore handled as mode 0.
int layerValue(const QList<int> &values, int layer)
{
    return layer >= 0 && layer < values.size() ? values.at(layer) : 0;
}

// Null handles are dropped together with the frames, so users of the result may dereference each
// entry. The order of the remaining entities is kept.
QList<KEntityHandle> offBlockLayer(const QList<KEntityHandle> &entities)
{
    QList<KEntityHandle> out;
    const int layer = blockLayer();
    for (const KEntityHandle &entity : entities)
        if (entity && entity->layer() != layer)
            out << entity;
    return out;
}

} // namespace

CSplitBlock::CSplitBlock(QObject *parent)
    : QObject(parent)
{
}

CSplitBlock *CSplitBlock::instance()
{
    static CSplitBlock object;
    return &object;
}

// The member is stored before the signal goes out, so a handler reading blockRow gets the new
// value. An unchanged value emits nothing, which lets a two-way binding settle.
void CSplitBlock::setBlockRow(int value)
{
    if (m_blockRow == value)
        return;
    m_blockRow = value;
    emit blockRowChanged();
}

void CSplitBlock::setBlockCol(int value)
{
    if (m_blockCol == value)
        return;
    m_blockCol = value;
    emit blockColChanged();
}

bool CSplitBlock::onBnClickedOk()
{
    return splitBlock();
}

bool CSplitBlock::onBnClickedBtnUndoBlock()
{
    return undoSplitBlock(false);
}

void CSplitBlock::warn(const QString &text)
{
    KInteraction::askWithButtons(QMessageBox::Warning, QString(), text, {{QMessageBox::Ok, tr("确定")}});
}

QUndoStack *CSplitBlock::documentStack()
{
    KDocument *document = KDocumentManager::instance()->currentDocument();
    return document ? document->undoStack() : nullptr;
}

bool CSplitBlock::anyOnBlockLayer()
{
    const int layer = blockLayer();
    const QList<KEntityHandle> entities = KDocumentManager::instance()->allEntities();
    return std::any_of(entities.begin(), entities.end(),
                       [layer](const KEntityHandle &e) { return e && e->layer() == layer; });
}

// A correction still fails the call. With a width of 80 and a maximum of 60 the box names both
// numbers, 60 is stored and false comes back; the next attempt then works with 60. A size equal to
// a limit passes.
bool CSplitBlock::checkBlockSize()
{
    CUserParaConfig *config = CUserParaConfig::instance();
    CUserParaManager *manager = CUserParaManager::instance();
    GalvoSettingParameter *galvo = GalvoSettingParameter::instance();
    // The manager is corrected too: the next save copies it into the configuration.
    auto setWidth = [&](double value) {
        manager->setBlockWidth(value);
        config->setBlockWidth(value);
    };
    auto setHeight = [&](double value) {
        manager->setBlockHeight(value);
        config->setBlockHeight(value);
    };
    // A bad width is only remembered here, so that the height is checked and corrected in the same
    // call.
    bool widthOk = true;
    const double width = config->blockWidth();
    if (width > galvo->maxBlockWidth()) {
        warn(filled(tr("当前分块宽度(%.0fmm)大于振镜最大分块宽度(%.0fmm);不能分块!"), width, galvo->maxBlockWidth()));
        setWidth(galvo->maxBlockWidth());
        widthOk = false;
    } else if (galvo->minBlockWidth() > width) {
        warn(filled(tr("当前分块宽度(%.0fmm)小于振镜最小分块宽度(%.0fmm);不能分块!"), width, galvo->minBlockWidth()));
        setWidth(galvo->minBlockWidth());
        widthOk = false;
    }
    const double height = config->blockHeight();
    if (height > galvo->maxBlockHeight()) {
        warn(filled(tr("当前分块高度(%.0fmm)大于振镜最大分块高度(%.0fmm);不能分块!"), height,
                    galvo->maxBlockHeight()));
        setHeight(galvo->maxBlockHeight());
        return false;
    }
    if (galvo->minBlockHeight() > height) {
        warn(filled(tr("当前分块高度(%.0fmm)小于振镜最小分块高度(%.0fmm);不能分块!"), height,
                    galvo->minBlockHeight()));
        setHeight(galvo->minBlockHeight());
        return false;
    }
    return widthOk;
}

// Mode 0 takes the layer's cut order as it is. Mode 1 translates the layer's fly scan order
// through one of two tables, chosen by the axis that has priority: a Y scan order of 2 gives type
// 5, an X scan order of 2 gives type 4. Other modes and scan orders outside the table give 0.
int CSplitBlock::blockOrderTypeOfLayer(int layer)
{
    LayerParameter *layers = LayerParameter::instance();
    switch (layerValue(layers->processMode(), layer)) {
    case 0:
        return layerValue(layers->cutOrder(), layer);
    case 1:
        if (!KFlyingCut::current()->blockMoveOrderXOrYPrior()) {
            static const int byY[] = {1, 2, 5, 6};
            const int y = layerValue(layers->flyScanOrderY(), layer);
            return y >= 0 && y < 4 ? byY[y] : 0;
        } else {
            static const int byX[] = {0, 3, 4, 7, 8};
            const int x = layerValue(layers->flyScanOrderX(), layer);
            return x >= 0 && x < 5 ? byX[x] : 0;
        }
    default:
        return 0;
    }
}

// Platform flying replaces the side along the movement with the flying distance. With reduceExpand
// on, the other side shrinks by the size of the expansion times 1000 plus 0.001, whatever its
// sign: a width of 50 with reduceExpandX at -0.002 becomes 50 - 2 - 0.001 = 47.999.
void CSplitBlock::blockSize(bool platformFlying, double &width, double &height)
{
    CUserParaConfig *config = CUserParaConfig::instance();
    width = config->blockWidth();
    height = config->blockHeight();
    if (!platformFlying)
        return;
    const KFlyingCut *fly = KFlyingCut::current();
    const KCoilProduction *cap = KCoilProduction::current();
    if (!fly->blockMoveOrderXOrYPrior()) {
        height = fly->flyDist();
        if (cap->reduceExpand())
            width -= std::fabs(cap->reduceExpandX() * 1000) + 0.001;
    } else {
        width = fly->flyDist();
        if (cap->reduceExpand())
            height -= std::fabs(cap->reduceExpandY() * 1000) + 0.001;
    }
}

// The trial in splitterAccepts and the real run in split both get their splitter here. Keep new
// settings in this method, or the trial could accept a job that the real run refuses after the
// undo step has been opened.
KBlockSplitter CSplitBlock::makeSplitter(bool platformFlying)
{
    CUserParaConfig *config = CUserParaConfig::instance();
    double width = 0, height = 0;
    blockSize(platformFlying, width, height);
    KBlockSplitter splitter(width, height, config->blockOverlap());
    splitter.setMargins(config->topMargin(), config->bottomMargin(), config->leftMargin(), config->rightMargin());
    splitter.setCentred(config->adjustData());
    splitter.setBandX(config->leftAndRightOffset());
    splitter.setBandY(config->topAndBottomOffset());
    return splitter;
}

bool CSplitBlock::splitterAccepts(const QList<KEntityHandle> &work, bool platformFlying)
{
    // One line across the work's box stands for the work: the grid, and with
    // it every refusal, depends on the box alone.
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    // The infinite start values make the first entity set all four sides. The list must not hold
    // null handles, which offBlockLayer sees to.
    for (const KEntityHandle &entity : work) {
        minX = std::min(minX, entity->minX());
        minY = std::min(minY, entity->minY());
        maxX = std::max(maxX, entity->maxX());
        maxY = std::max(maxY, entity->maxY());
    }
    // For empty work the list stays empty, since the box would still have infinite corners. The
    // grid filled below is thrown away; only the splitter's answer counts.
    QList<KEntityHandle> proxy;
    if (!work.isEmpty())
        proxy << KEntityHandle(new KEntityLine(minX, minY, maxX, maxY));
    KBlockGrid grid;
    return makeSplitter(platformFlying)
        .splitIntoBlocks(grid, proxy, kSampleTol, CUserParaConfig::instance()->dataJoinOffset());
}

// The refusal box is shown here, so callers just return on false and must not use the grid.
bool CSplitBlock::split(KBlockGrid &grid, const QList<KEntityHandle> &work, bool platformFlying)
{
    if (makeSplitter(platformFlying)
            .splitIntoBlocks(grid, work, kSampleTol, CUserParaConfig::instance()->dataJoinOffset()))
        return true;
    warn(tr("分块失败，请检查分块参数是否有误！"));
    return false;
}

// Each frame goes directly before the entities of its block: frames F0 and F1 with holes a, b and
// c give F0, a, b, F1, c. The number written into the keys is the block's position as the splitter
// left it, counted from 0, before finish has the grid ordered.
QList<KEntityHandle> CSplitBlock::writeBlocks(const KBlockGrid &grid, int group, bool showBlockLayer)
{
    QList<KEntityHandle> out;
    for (int n = 0; n < grid.blocks.size(); ++n) {
        const KBlockRecord &block = *grid.blocks.at(n);
        KBlockKeys::writeBlockKeys(block, n, group);
        if (block.frame)
            out << block.frame;
        out << block.entities;
    }
    const int layer = blockLayer();
    // The range check keeps a configured layer number outside the flag array from writing past it.
    if (showBlockLayer && layer >= 0 && layer < layerVisibleFlags.size())
        layerVisibleFlags[layer] = true;
    return out;
}

// Brings everything outside the document in line with the new grid. Callers run it after endStep,
// because it works on the stored grid, the selection, the counts and the views and adds no entity
// change to the undo step.
void CSplitBlock::finish(KBlockGrid &grid, int group, bool layerSplit)
{
    CDataModelManger *manager = CDataModelManger::instance();
    KDrawingView *canvas = KDrawingView::instance();
    int groupOneBlocks = 0;
    {
        // The lock covers only the copy and the count. modifyBlockOrderType takes the same mutex
        // further down, so holding it for the whole method could deadlock.
        QMutexLocker lock(&manager->blockListMutex());
        manager->blockGrids[group - 1] = grid;
        groupOneBlocks = manager->blockGrids[0].blocks.size();
    }
    if (layerSplit)
        qInfo().noquote() << "nLayerIndex =" << group;
    qInfo().noquote() << QString::asprintf("Rows %d", grid.rows);
    qInfo().noquote() << QString::asprintf("Cols %d", grid.cols);
    qInfo().noquote() << QString::asprintf("entsBlocksList %d", groupOneBlocks);
    emit canvas->notifyUpdate();
    modifyBlockOrderType(group, layerSplit);
    CSelectBlock *selection = CSelectBlock::instance();
    // Old flags belong to the cells of the previous grid. With another number of rows or columns
    // the same index would mean a different block.
    selection->blockFlags.clear();
    selection->selectBlockReset();
    setBlockRow(grid.rows);
    setBlockCol(grid.cols);
    KActionDispatch::instance()->reset();
    CUserParaConfig::instance()->saveSetup();
    canvas->fitAll();
    KBlockModelView *view = KBlockModelView::instance();
    view->setCanvasView(canvas);
    view->update();
}

// Equal sizes mean that no frame was found; returning then avoids an undo entry that changes
// nothing.
bool CSplitBlock::removeFrames()
{
    const QList<KEntityHandle> old = KDocumentManager::instance()->allEntities();
    const QList<KEntityHandle> kept = offBlockLayer(old);
    if (kept.size() == old.size())
        return false;
    KActionDispatch::instance()->push(new KModifyEntityCommand(old, kept, tr("编辑")));
    return true;
}

// Every refusal comes before beginStep where possible: loaded split job, block size, missing
// document, no holes, and a trial of the splitter. True means that the replacement was pushed and
// the grid stored.
bool CSplitBlock::splitBlock()
{
    CDataModelManger *manager = CDataModelManger::instance();
    KActionDispatch *dispatch = KActionDispatch::instance();
    KDocumentManager *documents = KDocumentManager::instance();
    if (manager->splitJobLoaded) {
        dispatch->reset();
        warn(tr("vks模式下不可再分块!"));
        return false;
    }
    if (!checkBlockSize()) {
        dispatch->reset();
        return false;
    }
    QUndoStack *stack = documentStack();
    if (!stack)
        return false;
    const bool flying = KFlyingCut::current()->usePlatFly();

    // An earlier split on top of the stack is undone; one below later edits
    // loses its frames inside the new step, so the later edits stay.
    bool undoneEarlier = false;
    // At most one of the two flags gets set. The first allows the undone split to be put back on
    // refusal, the second delays the removal of frames until the new step is open.
    bool removeEarlier = false;
    if (anyOnBlockLayer()) {
        if (KSplitStepCommand::splitStepOnTop(stack)) {
            dispatch->undo();
            emit KDrawingView::instance()->notifyUpdate();
            undoneEarlier = true;
        } else {
            removeEarlier = true;
        }
    }

    dispatch->selectAll();
    // This list serves only the checks. It is gathered again inside the step, after the frames are
    // gone and the zero point is set.
    const QList<KEntityHandle> candidates = offBlockLayer(documents->selectedEntities());
    if (candidates.isEmpty()) {
        // No step is open yet, so the old frames leave in an edit of their own even though no new
        // split follows.
        if (removeEarlier)
            removeFrames();
        warn(tr("没有选择孔！"));
        return false;
    }
    if (!splitterAccepts(candidates, flying)) {
        // The trial failed after the earlier split had been undone; redo brings it back, so a
        // refusal doesn't cost the user the existing blocks.
        if (undoneEarlier)
            dispatch->redo();
        warn(tr("分块失败，请检查分块参数是否有误！"));
        return false;
    }

    // Pushes from here to endStep belong to one step, so a single undo takes back the removal of
    // old frames together with the new blocks.
    KSplitStepCommand::beginStep(stack, tr("编辑"));
    if (removeEarlier)
        removeFrames();
    KJobMarks::current()->resetData();
    manager->setZero(CUserParaConfig::instance()->dataZero(), true);
    dispatch->selectAll();
    // Must be read after removeFrames and setZero: the command replaces exactly this list, and an
    // earlier copy could still contain the removed frames.
    const QList<KEntityHandle> old = documents->allEntities();
    const QList<KEntityHandle> work = offBlockLayer(documents->selectedEntities());
    KBlockGrid grid;
    if (!split(grid, work, flying)) {
        // The step has to be closed before the undo, which then takes back what was already pushed
        // into it.
        KSplitStepCommand::endStep(stack);
        dispatch->undo();
        return false;
    }
    QList<KEntityHandle> entities = writeBlocks(grid, 1, false);
    // Entities not in work (on frozen layers) stay in the job after the blocks.
    QSet<const KEntity *> inWork;
    for (const KEntityHandle &entity : work)
        inWork.insert(entity.data());
    const int layer = blockLayer();
    // Block layer entities are skipped because the new frames already came from writeBlocks. The
    // set compares addresses, so it relies on both lists handing out the same objects.
    for (const KEntityHandle &entity : old)
        if (entity && entity->layer() != layer && !inWork.contains(entity.data()))
            entities << entity;
    dispatch->push(new KModifyEntityCommand(old, entities, tr("编辑")));
    KSplitStepCommand::endStep(stack);
    finish(grid, 1, false);
    return true;
}

// The passed list is both what gets cut and what the command replaces. The step opens only once
// the grid exists, so a refusal leaves the undo stack as it was. Without a document the stack test
// stops the condition before any splitting.
void CSplitBlock::splitBlockByEntityList(const QList<KEntityHandle> &entityList)
{
    KJobMarks *marks = KJobMarks::current();
    if (marks->moduleCount() > 1)
        marks->resetData();
    QUndoStack *stack = documentStack();
    KBlockGrid grid;
    if (!stack || !split(grid, entityList, false))
        return;
    const QList<KEntityHandle> entities = writeBlocks(grid, 1, true);
    KSplitStepCommand::beginStep(stack, tr("编辑"));
    KActionDispatch::instance()->push(new KModifyEntityCommand(entityList, entities, tr("编辑")));
    KSplitStepCommand::endStep(stack);
    finish(grid, 1, false);
}

// Only the collected entities of the layer are cut; entities of other layers and unselected ones
// of this layer follow unchanged after the blocks. Leaving them out would delete them, since the
// command replaces the whole document list. Layer 3 is stored as group 3, in blockGrids[2].
void CSplitBlock::splitBlockLayer(int nLayerIndex, bool bFlyMode)
{
    if (nLayerIndex < 1 || nLayerIndex > kGroups)
        return;
    KJobMarks *marks = KJobMarks::current();
    if (marks->moduleCount() > 1)
        marks->resetData();
    CDataModelManger *manager = CDataModelManger::instance();
    QUndoStack *stack = documentStack();
    if (!stack)
        return;
    const QList<KEntityHandle> old = KDocumentManager::instance()->allEntities();
    const QList<KEntityHandle> keep =
        manager->entitiesOffLayer(nLayerIndex) + manager->unselectedEntitiesOfLayer(nLayerIndex);
    const QList<KEntityHandle> work = manager->collectLayerEntities(nLayerIndex);
    KBlockGrid grid;
    if (!split(grid, work, bFlyMode))
        return;
    const QList<KEntityHandle> entities = writeBlocks(grid, nLayerIndex, true) + keep;
    KSplitStepCommand::beginStep(stack, tr("编辑"));
    KActionDispatch::instance()->push(new KModifyEntityCommand(old, entities, tr("编辑")));
    KSplitStepCommand::endStep(stack);
    finish(grid, nLayerIndex, true);
}

// The result tells whether there was something to take back. For a loaded split job a mixed cut
// reports success without touching anything; otherwise only the frames are removed, and a job
// consisting of nothing but frames is left alone with false.
bool CSplitBlock::undoSplitBlock(bool bMixCut)
{
    CDataModelManger *manager = CDataModelManger::instance();
    KActionDispatch *dispatch = KActionDispatch::instance();
    if (manager->splitJobLoaded) {
        if (bMixCut)
            return true;
        const QList<KEntityHandle> old = KDocumentManager::instance()->allEntities();
        const QList<KEntityHandle> kept = offBlockLayer(old);
        if (kept.isEmpty())
            return false;
        dispatch->push(new KModifyEntityCommand(old, kept, tr("编辑")));
        return true;
    }
    if (!anyOnBlockLayer())
        return false;
    if (KSplitStepCommand::splitStepOnTop(documentStack())) {
        dispatch->undo();
        emit KDrawingView::instance()->notifyUpdate();
    } else {
        // Later edits lie above the split, or the stack no longer holds it:
        // only the frames go, in a step of their own.
        removeFrames();
    }
    CSelectBlock::instance()->selectBlockInit();
    dispatch->reset();
    KBlockModelView *view = KBlockModelView::instance();
    // The grids of all groups are emptied together, and only if the manager reports no block model
    // after the undo. Otherwise they stay in place and the view is merely refreshed.
    if (!manager->splitBlockModel()) {
        QMutexLocker lock(&manager->blockListMutex());
        for (KBlockGrid &grid : manager->blockGrids)
            grid.clear();
        view->setCanvasView(KDrawingView::instance());
    }
    view->update();
    return true;
}

// Later rules override earlier ones: the configured cut order, then platform flying, then the
// layer's own order for a layer split with mixed cutting. A configured order of 5 becomes 0 when
// flying has X priority, and 1 when it has not.
bool CSplitBlock::modifyBlockOrderType(int nLayerIndex, bool bSplitBlockLaye)
{
    if (nLayerIndex < 1 || nLayerIndex > kGroups)
        return false;
    int type = CUserParaConfig::instance()->cutOrder();
    const KFlyingCut *fly = KFlyingCut::current();
    if (fly->usePlatFly())
        type = fly->blockMoveOrderXOrYPrior() ? 0 : 1;
    if (bSplitBlockLaye && CGlobalParameter::instance()->mixCut())
        type = blockOrderTypeOfLayer(nLayerIndex);
    CDataModelManger *manager = CDataModelManger::instance();
    // Callers must not hold this mutex. Rows and columns are read from the stored grid, so it has
    // to be in place before the call.
    QMutexLocker lock(&manager->blockListMutex());
    KBlockGrid &grid = manager->blockGrids[nLayerIndex - 1];
    KBlockOrder::orderBlockGrid(grid, grid.rows, grid.cols, type);
    return false;
}
