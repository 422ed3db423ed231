/*
 * Splits the whole job so that the entities off layer 0 are cut in blocks of the configured size.
 * executeSplitBlock refuses a job that is already split, has checkFreeSplitSize judge the size and
 * the holes, lets KBlockSplitter build the records, writes their keys and pushes the new entity
 * list. Only then does it store the records in grid 0 and call sortFreeSplitBlocks, which reads
 * them from there. A block's number lives both in its place in the list and in keys on its frame
 * and entities, so the two have to change together.
 */
#include "jobedit/CFreeSplitBlock.h"

#include "documents/KDocument.h"
#include "documents/KDocumentManager.h"
#include "editor/KActionDispatch.h"
#include "editor/KDrawingView.h"
#include "editor/KModifyEntityCommand.h"
#include "jobedit/CDataModelManger.h"
#include "jobedit/KBlockKeys.h"
#include "jobedit/KBlockModelView.h"
#include "jobedit/KBlockOrder.h"
#include "jobedit/KBlockSplitter.h"
#include "jobedit/KSplitMessage.h"
#include "jobedit/KSplitStepCommand.h"
#include "layers/CUserParaConfig.h"
#include "machineparams/CGlobalParameter.h"
#include "machineparams/GalvoSettingParameter.h"

#include <QDebug>
#include <QMutexLocker>

#include <cmath>

namespace {

// Slack for comparing centres and sizes: rounding noise neither breaks a row in two nor refuses a
// hole exactly as wide as the block.
constexpr double kTol = 1e-6;

// Whether block a comes before block b by centre: lower row first, then left.
bool before(const KBlockRecord &a, const KBlockRecord &b)
{
    // Centres closer in Y than the tolerance count as one row, and X decides there: (0,
    // 10.0000001) comes before (50, 10), although its Y is larger.
    if (std::fabs(a.centreY - b.centreY) > kTol)
        return a.centreY < b.centreY;
    if (std::fabs(a.centreX - b.centreX) > kTol)
        return a.centreX < b.centreX;
    return false;
}

// The frame and each entity carry the number in a key of their own; changing only some would leave
// entities naming another block.
void renumberBlock(const KBlockRecord &block, int index)
{
    KBlockKeys::renumber(block.frame, KBlockKeys::BlockIndex, index);
    for (const KEntityHandle &entity : block.entities)
        KBlockKeys::renumber(entity, KBlockKeys::EntInblockPosIndex, index);
}

} // namespace

CFreeSplitBlock::CFreeSplitBlock(QObject *parent)
    : QObject(parent)
    , m_width(GalvoSettingParameter::instance()->maxBlockWidth())
    , m_height(GalvoSettingParameter::instance()->maxBlockHeight())
{
}

CFreeSplitBlock *CFreeSplitBlock::instance()
{
    static CFreeSplitBlock object;
    return &object;
}

void CFreeSplitBlock::setFreeSplitlockWidth(double value)
{
    // Only the change is checked here. The galvo limits are applied later, in checkFreeSplitSize,
    // so a value outside them can be stored for a while.
    if (m_width == value)
        return;
    m_width = value;
    emit freeSplitlockWidthChanged();
}

void CFreeSplitBlock::setFreeSplitBlockHeight(double value)
{
    if (m_height == value)
        return;
    m_height = value;
    emit freeSplitBlockHeightChanged();
}

void CFreeSplitBlock::setCol(int value)
{
    if (m_col == value)
        return;
    m_col = value;
    emit colChanged();
}

void CFreeSplitBlock::setRow(int value)
{
    if (m_row == value)
        return;
    m_row = value;
    emit rowChanged();
}

// Width and height are judged separately, so one call can report both. A corrected size still
// returns false: a width of 80 against a maximum of 60 becomes 60, and the split goes ahead only
// when it is asked for again.
bool CFreeSplitBlock::checkFreeSplitSize()
{
    GalvoSettingParameter *galvo = GalvoSettingParameter::instance();
    bool ok = true;
    if (m_width > galvo->maxBlockWidth()) {
        KSplitMessage::warn(KSplitMessage::filled(tr("当前分块宽度(%.0fmm)大于振镜最大分块宽度(%.0fmm);不能分块!"),
                                                  m_width, galvo->maxBlockWidth()));
        setFreeSplitlockWidth(galvo->maxBlockWidth());
        ok = false;
    } else if (m_width < galvo->minBlockWidth()) {
        KSplitMessage::warn(KSplitMessage::filled(tr("当前分块宽度(%.0fmm)小于振镜最小分块宽度(%.0fmm);不能分块!"),
                                                  m_width, galvo->minBlockWidth()));
        setFreeSplitlockWidth(galvo->minBlockWidth());
        ok = false;
    }
    if (m_height > galvo->maxBlockHeight()) {
        KSplitMessage::warn(KSplitMessage::filled(tr("当前分块高度(%.0fmm)大于振镜最大分块高度(%.0fmm);不能分块!"),
                                                  m_height, galvo->maxBlockHeight()));
        setFreeSplitBlockHeight(galvo->maxBlockHeight());
        ok = false;
    } else if (m_height < galvo->minBlockHeight()) {
        KSplitMessage::warn(KSplitMessage::filled(tr("当前分块高度(%.0fmm)小于振镜最小分块高度(%.0fmm);不能分块!"),
                                                  m_height, galvo->minBlockHeight()));
        setFreeSplitBlockHeight(galvo->minBlockHeight());
        ok = false;
    }
    // A size that is not a number passes both comparisons: refuse it here.
    if (!std::isfinite(m_width) || !std::isfinite(m_height)) {
        KSplitMessage::warn(tr("分块失败，请检查分块参数是否有误！"));
        ok = false;
    }

    const int blockLayer = CGlobalParameter::instance()->blockLayer;
    for (const KEntityHandle &entity : KDocumentManager::instance()->allEntities()) {
        if (!entity || entity->layer() == 0 || entity->layer() == blockLayer)
            continue;
        const QRectF box = entity->boundingRect();
        QString text;
        // Compares with the size as corrected above. A hole that is both too wide and too high is
        // reported for its width only.
        if (box.width() - m_width > kTol)
            text = tr("选择的孔宽度超过振镜分块宽度，不能分块!");
        else if (box.height() - m_height > kTol)
            text = tr("选择的孔高度超过振镜分块高度，不能分块!");
        if (text.isEmpty())
            continue;
        qInfo().noquote() << text;
        KSplitMessage::warn(text);
        KActionDispatch::instance()->reset();
        ok = false;
        // Without this, each further oversized hole would raise its own message.
        break;
    }
    return ok;
}

void CFreeSplitBlock::sortFreeSplitBlocks()
{
    CDataModelManger *manager = CDataModelManger::instance();
    QMutexLocker lock(&manager->blockListMutex());
    KBlockGrid &grid = manager->blockGrids[0];
    QList<KBlockRecordPtr> &blocks = grid.blocks;
    const int n = blocks.size();
    // A selection sort: each pass finds the block that belongs at i and swaps it there, so only
    // the two blocks that trade places are renumbered. Blocks C, A, B become A, C, B and then A,
    // B, C. An empty list or a single block skips the loop.
    for (int i = 0; i + 1 < n; ++i) {
        int best = i;
        for (int j = i + 1; j < n; ++j)
            if (before(*blocks.at(j), *blocks.at(best)))
                best = j;
        if (best == i)
            continue;
        // The keys take the places the two blocks are about to have, so these calls and the swap
        // below belong together.
        renumberBlock(*blocks.at(best), i);
        renumberBlock(*blocks.at(i), best);
        blocks.swapItemsAt(i, best);
    }
    // The product is formed in 64 bits, since two large int values could overflow. With 3 rows, 4
    // columns and 11 blocks the counts differ and the order by centre stands.
    if (n == qint64(m_row) * m_col)
        KBlockOrder::orderBlockGrid(grid, m_row, m_col, CUserParaConfig::instance()->cutOrder());
}

void CFreeSplitBlock::executeSplitBlock()
{
    CDataModelManger *manager = CDataModelManger::instance();
    KActionDispatch *dispatch = KActionDispatch::instance();
    KDocumentManager *documents = KDocumentManager::instance();
    // Comes first because everything off layer 0 is taken as a hole below, which would include the
    // frames of an earlier split.
    if (manager->splitJobLoaded || manager->splitBlockModel()) {
        KSplitMessage::warn(tr("vks模式下不可再分块!"));
        return;
    }
    if (!checkFreeSplitSize()) {
        dispatch->reset();
        return;
    }
    KDocument *document = documents->currentDocument();
    if (!document)
        return;

    const QList<KEntityHandle> old = documents->allEntities();
    QList<KEntityHandle> holes, layerZero;
    for (const KEntityHandle &entity : old)
        (entity->layer() == 0 ? layerZero : holes) << entity;

    // A local grid, so a failed split leaves the document and the manager's blocks as they were.
    KBlockGrid result;
    const KBlockSplitter splitter(m_width, m_height, blockOverlap);
    if (!splitter.splitPerEntity(result, holes)) {
        KSplitMessage::warn(tr("分块失败，请检查分块参数是否有误！"));
        return;
    }
    QList<KEntityHandle> entities;
    // Each frame is followed by its own entities. Two blocks give frame 0, its holes, frame 1, its
    // holes, and after the loop the layer 0 entities, so that these stay in the job.
    for (int s = 0; s < result.blocks.size(); ++s) {
        const KBlockRecord &block = *result.blocks.at(s);
        KBlockKeys::writeBlockKeys(block, s, 1);
        if (block.frame)
            entities << block.frame;
        entities << block.entities;
    }
    entities << layerZero;

    KSplitStepCommand::beginStep(document->undoStack(), tr("编辑"));
    dispatch->push(new KModifyEntityCommand(old, entities, tr("编辑")));
    KSplitStepCommand::endStep(document->undoStack());
    {
        // The lock ends with these braces because sortFreeSplitBlocks takes the same mutex itself.
        QMutexLocker lock(&manager->blockListMutex());
        manager->blockGrids[0].blocks = result.blocks;
    }
    qInfo().noquote() << tr("分块总数:%1").arg(int(result.blocks.size()));
    // Has to follow the store above, as it works on grid 0. Until this call the keys hold the
    // order in which the splitter returned the blocks.
    sortFreeSplitBlocks();
    // The grid gets its dimensions only when they account for every block; otherwise its rows and
    // cols keep their former values.
    if (result.blocks.size() == qint64(m_row) * m_col) {
        QMutexLocker lock(&manager->blockListMutex());
        manager->blockGrids[0].rows = m_row;
        manager->blockGrids[0].cols = m_col;
    }
    KBlockModelView *view = KBlockModelView::instance();
    view->setCanvasView(KDrawingView::instance());
    view->update();
}
