/*
 * Splits the job along boundary lines that the user chooses instead of a regular grid.
 * preSplitBlock draws proposed lines on a layer of their own, getSplitLine and the two add methods
 * send line positions to the dialog by signal, and splitBlock fetches the lists back, checks them
 * and cuts. The drawing and collecting of lines run on clones of the entities and end in one undo
 * entry or in a full restore. The position lists have a mutex each, while the resulting grid goes
 * to group one under the manager's mutex.
 */
#include "jobedit/CSplitBlockCustom.h"

#include "common/CLocaleFormat.h"
#include "common/KNotice.h"
#include "documents/KDocument.h"
#include "documents/KDocumentManager.h"
#include "editor/KActionDispatch.h"
#include "editor/KDrawingView.h"
#include "editor/KModifyEntityCommand.h"
#include "entities/KEntityLine.h"
#include "jobedit/CDataModelManger.h"
#include "jobedit/CSplitBlock.h"
#include "jobedit/KBlockKeys.h"
#include "jobedit/KBlockModelView.h"
#include "jobedit/KBlockSplitter.h"
#include "jobedit/KJobMarks.h"
#include "jobedit/KSplitMessage.h"
#include "jobedit/KSplitStepCommand.h"
#include "layers/CUserParaConfig.h"
#include "machineparams/CGlobalParameter.h"
#include "machineparams/GalvoSettingParameter.h"
#include "settings/KLayerDefaults.h"

#include <QDebug>
#include <QMutexLocker>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kTol = 1e-6;
// A line thinner than this counts as vertical (or horizontal).
constexpr double kThin = 0.01;
constexpr double kSampleTol = 0.0005;
constexpr int kNoticeMs = 1200;

int blockLayer()
{
    return CGlobalParameter::instance()->blockLayer;
}

KDocumentManager *documents()
{
    return KDocumentManager::instance();
}

// Both tests need some length, so a box without extent is neither kind. A tiny line can be both: a
// box 0.005 wide and 0.008 high passes each test.
bool isVerticalLine(const QRectF &box)
{
    return box.width() < kThin && box.height() > 0;
}

bool isHorizontalLine(const QRectF &box)
{
    return box.height() < kThin && box.width() > 0;
}

// The largest gap between neighbours of the sorted list, 0 for fewer than two.
double largestGap(const QList<double> &gaps)
{
    // The list already holds differences, not positions: 40, 55 and 48 give 55.
    double largest = 0;
    for (int i = 0; i < gaps.size(); ++i)
        largest = i == 0 ? gaps.at(i) : std::max(largest, gaps.at(i));
    return std::fabs(largest);
}

void notice(const QString &text)
{
    KNotice::information(text, kNoticeMs);
}

} // namespace

CSplitBlockCustom::CSplitBlockCustom(QObject *parent)
    : QObject(parent)
{
    // Starting values only: splitBlock recalculates both offsets from the boundaries on each run
    // that passes its checks, but keeps the overlap. Signals from these setters reach no outside
    // object, as none can be connected during construction.
    setLeftAndRightOffset(2.48);
    setTopAndBottomOffset(2.48);
    setBlockOverlap(0.02);
}

CSplitBlockCustom *CSplitBlockCustom::instance()
{
    static CSplitBlockCustom object;
    return &object;
}

void CSplitBlockCustom::setComboSizeX(int value)
{
    if (m_comboSizeX == value)
        return;
    m_comboSizeX = value;
    emit comboSizeXChanged();
}

void CSplitBlockCustom::setComboSizeY(int value)
{
    if (m_comboSizeY == value)
        return;
    m_comboSizeY = value;
    emit comboSizeYChanged();
}

void CSplitBlockCustom::setTopAndBottomOffset(double value)
{
    if (m_topAndBottomOffset == value)
        return;
    m_topAndBottomOffset = value;
    emit topAndBottomOffsetChanged();
}

void CSplitBlockCustom::setLeftAndRightOffset(double value)
{
    if (m_leftAndRightOffset == value)
        return;
    m_leftAndRightOffset = value;
    emit leftAndRightOffsetChanged();
}

void CSplitBlockCustom::setBlockOverlap(double value)
{
    if (m_blockOverlap == value)
        return;
    m_blockOverlap = value;
    emit blockOverlapChanged();
}

// The caller gets its own list, which stays unchanged when another thread sets new positions after
// the lock is released.
QList<double> CSplitBlockCustom::comboXText() const
{
    QMutexLocker lock(&m_comboXLock);
    return m_comboXText;
}

void CSplitBlockCustom::setComboXText(const QList<double> &value)
{
    {
        // The inner scope ends the lock before the signal. A directly connected handler that calls
        // comboXText would otherwise wait for a mutex its own thread holds.
        QMutexLocker lock(&m_comboXLock);
        if (m_comboXText == value)
            return;
        m_comboXText = value;
    }
    emit comboXTextChanged();
}

QList<double> CSplitBlockCustom::comboYText() const
{
    QMutexLocker lock(&m_comboYLock);
    return m_comboYText;
}

void CSplitBlockCustom::setComboYText(const QList<double> &value)
{
    {
        QMutexLocker lock(&m_comboYLock);
        if (m_comboYText == value)
            return;
        m_comboYText = value;
    }
    emit comboYTextChanged();
}

// Clears without emitting comboXTextChanged; getSplitLine informs the dialog through resetXY
// instead.
void CSplitBlockCustom::resetX()
{
    QMutexLocker lock(&m_comboXLock);
    m_comboXText.clear();
}

void CSplitBlockCustom::resetY()
{
    QMutexLocker lock(&m_comboYLock);
    m_comboYText.clear();
}

// Writes position only when it returns true. An empty selection and a slanted line end quietly,
// while several entities, a frame or another entity type bring up a warning.
bool CSplitBlockCustom::selectedBoundary(bool vertical, double &position)
{
    const QList<KEntityHandle> selected = documents()->selectedEntities();
    if (selected.isEmpty())
        return false;
    const KEntityHandle &entity = selected.first();
    if (selected.size() > 1 || entity->layer() == blockLayer() || entity->type() != KEntity::Line) {
        KSplitMessage::warn(tr("添加失败!"));
        return false;
    }
    const QRectF box = entity->boundingRect();
    if (vertical ? !isVerticalLine(box) : !isHorizontalLine(box))
        return false;
    // Slightly tilted lines are reduced to one side of their box: x from 10.000 to 10.004 gives
    // 10.000, y from 5.000 to 5.004 gives 5.004.
    position = vertical ? box.left() : box.bottom(); // bottom() is the greatest y
    return true;
}

// The signal asks the dialog to write its current entries into the list. The receiver must do so
// before emit returns, as with a direct connection; a queued one would leave an old list to
// search.
bool CSplitBlockCustom::listed(bool vertical, const QString &text)
{
    if (vertical)
        emit getComboX();
    else
        emit getComboY();
    const QList<double> list = vertical ? comboXText() : comboYText();
    // The position is compared in its text form parsed back to a number, by exact equality. Two
    // lines that differ only beyond what the text shows therefore count as the same boundary.
    return list.contains(parseDoubleC(text.toUtf8().constData()));
}

// The new position is not stored here. It goes to the dialog as text and comes back into the list
// when getComboX is next emitted.
void CSplitBlockCustom::getAddX()
{
    double x = 0;
    if (!selectedBoundary(true, x))
        return;
    const QString text = KSplitMessage::boundaryText(x);
    if (listed(true, text)) {
        KSplitMessage::warn(tr("边界数据已经添加!"));
        return;
    }
    emit addX(text);
    notice(tr("添加成功!"));
}

void CSplitBlockCustom::getAddY()
{
    double y = 0;
    if (!selectedBoundary(false, y))
        return;
    const QString text = KSplitMessage::boundaryText(y);
    if (listed(false, text)) {
        KSplitMessage::warn(tr("边界数据已经添加!"));
        return;
    }
    emit addY(text);
    notice(tr("添加成功!"));
}

// Puts clones into the document and keeps the originals in entitiesBefore, so edits that follow
// can't alter them. Each call must be matched by recordEdit, or by restoreBefore when the edit is
// given up; otherwise the clones would stay without an undo entry.
void CSplitBlockCustom::workOnCopies()
{
    entitiesAfter.clear();
    entitiesBefore = documents()->allEntities();
    for (const KEntityHandle &entity : entitiesBefore)
        entitiesAfter << entity->clone();
    documents()->clearEntities();
    for (const KEntityHandle &entity : entitiesAfter)
        documents()->addEntity(entity);
}

void CSplitBlockCustom::restoreBefore()
{
    documents()->clearEntities();
    for (const KEntityHandle &entity : entitiesBefore)
        documents()->addEntity(entity);
}

// The edited list is saved first, then the originals return to the document, so the command starts
// from the state it names as the old one.
void CSplitBlockCustom::recordEdit()
{
    entitiesAfter = documents()->allEntities();
    restoreBefore();
    KActionDispatch *dispatch = KActionDispatch::instance();
    dispatch->push(new KModifyEntityCommand(entitiesBefore, entitiesAfter, tr("编辑")));
    dispatch->reset();
    emit KDrawingView::instance()->notifyUpdate();
}

void CSplitBlockCustom::preSplitBlock()
{
    const QList<KEntityHandle> all = documents()->allEntities();
    if (all.isEmpty()) {
        KSplitMessage::warn(tr("不存在分块孔!"));
        return;
    }
    if (CDataModelManger::instance()->splitBlockModel()) {
        KSplitMessage::warn(tr("已经是块模式，不能再预分块！"));
        return;
    }
    // Lines on a hidden pre-split layer don't block a new proposal. The size test guards the flag
    // access.
    const bool linesShown = preSplitLayer < layerVisibleFlags.size() && layerVisibleFlags[preSplitLayer];
    if (linesShown && std::any_of(all.begin(), all.end(),
                                  [](const KEntityHandle &e) { return e->layer() == preSplitLayer; })) {
        KSplitMessage::warn(tr("已经存在分块线，不能再预分块！"));
        return;
    }

    // From here the document holds clones, which is why the refusal below has to restore before it
    // returns.
    workOnCopies();
    KActionDispatch *dispatch = KActionDispatch::instance();
    dispatch->selectAll();
    const QRectF box = dispatch->getSelectedBox();
    CUserParaConfig *config = CUserParaConfig::instance();
    const double w = config->blockWidth(), h = config->blockHeight();
    // The size comes from a settings file: a size that is not above 0 would
    // ask for endless lines.
    const double columns = w > 0 && h > 0 ? std::floor(box.width() / w + 2.0) : INFINITY;
    // A box 100 high with a block height of 30 gives floor(3.33 + 2) = 5 rows, whose lines lie 0,
    // 30, 60, 90 and 120 above a start 2 below the box.
    const double rows = w > 0 && h > 0 ? std::floor(box.height() / h + 2.0) : INFINITY;
    // The sum is tested as "not within the limit" so that NaN is refused as well as infinity. The
    // size needs its own test, because an infinite width would give a harmless looking count of 2.
    if (!std::isfinite(w) || !std::isfinite(h) || !(columns + rows <= maxPreSplitLines)) {
        restoreBefore();
        dispatch->reset();
        KSplitMessage::warn(tr("分块失败，请检查分块参数是否有误！"));
        return;
    }
    // Converted only after the limit test, since casting a double that doesn't fit an int is
    // undefined.
    const int n = int(columns), m = int(rows);
    const double left = box.left() - 2, bottom = box.top() - 2; // top() is the least y

    // The length of (m - 1) * h runs from the first to the last horizontal line, and the
    // horizontal lines span the columns likewise, so the outer lines meet at the corners.
    KEntityHandle vertical(new KEntityLine(left, bottom, left, bottom + (m - 1) * h));
    vertical->setLayer(preSplitLayer);
    documents()->addEntity(vertical);
    for (int i = 1; i < n; ++i)
        documents()->addEntity(vertical->translated(i * w, 0));
    KEntityHandle horizontal(new KEntityLine(left, bottom, left + (n - 1) * w, bottom));
    horizontal->setLayer(preSplitLayer);
    documents()->addEntity(horizontal);
    for (int i = 1; i < m; ++i)
        documents()->addEntity(horizontal->translated(0, i * h));
    recordEdit();
}

// Moves the pre-split lines out of the drawing and into the dialog. Lines on that layer that are
// neither vertical nor horizontal stay in the document.
void CSplitBlockCustom::getSplitLine()
{
    if (CDataModelManger::instance()->splitBlockModel()) {
        KSplitMessage::warn(tr("已经是块模式，不能再预分块！"));
        return;
    }
    // Dialog and lists are emptied first, or positions from an earlier run would be reported as
    // duplicates below.
    emit resetXY();
    resetX();
    resetY();
    entitiesAfter.clear();
    entitiesBefore.clear();
    workOnCopies();

    QList<double> xs, ys;
    for (const KEntityHandle &entity : documents()->allEntities()) {
        if (entity->layer() != preSplitLayer || entity->type() != KEntity::Line)
            continue;
        const QRectF box = entity->boundingRect();
        bool taken = false;
        if (isVerticalLine(box)) {
            xs << box.left();
            taken = true;
        }
        // Not an else branch: a tiny line that passes both tests supplies a position for each
        // axis, but is erased once.
        if (isHorizontalLine(box)) {
            ys << box.bottom();
            taken = true;
        }
        if (taken)
            documents()->eraseEntity(entity);
    }
    // Sorting makes the dialog receive each axis in ascending order, whatever order the lines were
    // drawn in.
    std::sort(xs.begin(), xs.end());
    std::sort(ys.begin(), ys.end());

    for (int axis = 0; axis < 2; ++axis) {
        const bool vertical = axis == 0;
        for (double value : vertical ? xs : ys) {
            const QString text = KSplitMessage::boundaryText(value);
            // Asks the dialog again for each value, so two lines with the same text are caught
            // too: the first has been sent by the time the second is looked up.
            if (listed(vertical, text)) {
                // The positions sent so far stay in the dialog; the document
                // goes back to what it held, nothing recorded.
                restoreBefore();
                KActionDispatch::instance()->reset();
                emit KDrawingView::instance()->notifyUpdate();
                KSplitMessage::warn(tr("边界数据已经添加!"));
                return;
            }
            if (vertical)
                emit addX(text);
            else
                emit addY(text);
        }
    }
    recordEdit();
}

void CSplitBlockCustom::clearGroupOne()
{
    CDataModelManger *manager = CDataModelManger::instance();
    QMutexLocker lock(&manager->blockListMutex());
    manager->blockGrids[0].blocks.clear();
}

// Works in three stages: fetch and check the boundaries, derive the offsets and cut, then push the
// new entities and publish the grid. Refusals in the first two stages leave the document's entity
// list unreplaced, because the only push comes after a successful cut.
void CSplitBlockCustom::splitBlock()
{
    KJobMarks::current()->resetData();
    CDataModelManger *manager = CDataModelManger::instance();
    // A job that holds frames already would have them cut as holes.
    if (manager->splitJobLoaded || manager->splitBlockModel()) {
        KSplitMessage::warn(tr("vks模式下不可再分块!"));
        return;
    }
    KActionDispatch *dispatch = KActionDispatch::instance();
    const QList<KEntityHandle> old = documents()->allEntities();
    dispatch->selectAll();
    // Two boundaries enclose one column or row, so fewer can't form a block. These counts are
    // properties of their own, which is why the fetched lists are tested again below.
    if (m_comboSizeX < 2 || m_comboSizeY < 2) {
        KSplitMessage::warn(tr("分块边界数量不符合条件!"));
        return;
    }
    dispatch->selectAll();
    const QRectF box = dispatch->getSelectedBox();
    dispatch->reset();

    emit getComboX();
    // The sorted list is written back, so the property holds ascending positions. The first and
    // last entries are then the outermost boundaries for the edge checks.
    QList<double> xList = comboXText();
    std::sort(xList.begin(), xList.end());
    setComboXText(xList);
    emit getComboY();
    QList<double> yList = comboYText();
    std::sort(yList.begin(), yList.end());
    setComboYText(yList);
    if (xList.size() < 2 || yList.size() < 2) {
        KSplitMessage::warn(tr("分块边界数量不符合条件!"));
        return;
    }

    // The box is rounded before the comparison because the exact equality tests below depend on
    // it. In drawing coordinates top() is the least y and so becomes the bottom edge.
    const double left = KSplitMessage::rounded(box.left()), right = KSplitMessage::rounded(box.right());
    const double bottom = KSplitMessage::rounded(box.top()), top = KSplitMessage::rounded(box.bottom());
    QString edgeText;
    // The outer boundaries must enclose the job without lying on its edge. For a job from 0 to 100
    // in x, -2 and 101 pass, while 0 or 3 on the left and 100 or 95 on the right are refused.
    if (xList.first() - left > kTol || xList.first() == left)
        edgeText = tr("左侧分块边界数据不符合条件!");
    else if (right - xList.last() > kTol || xList.last() == right)
        edgeText = tr("右侧分块边界数据不符合条件!");
    else if (top - yList.last() > kTol || yList.last() == top)
        edgeText = tr("顶部分块边界数据不符合条件!");
    else if (yList.first() - bottom > kTol || yList.first() == bottom)
        edgeText = tr("底部分块边界数据不符合条件!");
    if (!edgeText.isEmpty()) {
        KSplitMessage::warn(edgeText);
        return;
    }

    // Boundaries at -2, 40 and 90 give the gaps 42 and 50. The widest gap decides for the whole
    // axis, as all blocks share one offset.
    QList<double> xs, ys, xGaps, yGaps;
    for (int i = 0; i < m_comboSizeX && i < xList.size(); ++i) {
        xs << xList.at(i);
        if (i + 1 < xList.size())
            xGaps << xList.at(i + 1) - xList.at(i);
    }
    for (int i = 0; i < m_comboSizeY && i < yList.size(); ++i) {
        ys << yList.at(i);
        if (i + 1 < yList.size())
            yGaps << yList.at(i + 1) - yList.at(i);
    }
    const double maxDx = largestGap(xGaps), maxDy = largestGap(yGaps);
    GalvoSettingParameter *galvo = GalvoSettingParameter::instance();
    const double maxWidth = galvo->maxBlockWidth(), maxHeight = galvo->maxBlockHeight();
    const double ov = m_blockOverlap;
    if (maxDx - maxWidth > kTol) {
        KSplitMessage::warn(KSplitMessage::filled(
            tr("当前最大分块宽度(%.0fmm)大于振镜最大分块宽度(%.0fmm);不能分块!"), maxDx, maxWidth));
        dispatch->reset();
        return;
    }
    if (maxDy - maxHeight > kTol) {
        KSplitMessage::warn(KSplitMessage::filled(
            tr("当前最大分块高度(%.0fmm)大于振镜最大分块高度(%.0fmm);不能分块!"), maxDy, maxHeight));
        dispatch->reset();
        return;
    }
    // The overlap has to fit as well. A gap of exactly 60 with a limit of 60 passes the test
    // above, but with an overlap of 0.02 it leaves -0.02 and is refused here.
    if (maxWidth - ov - maxDx < 0 || maxHeight - ov - maxDy < 0) {
        KSplitMessage::warn(tr("分块余量小于0，不能分块"));
        return;
    }
    // Half of the spare width goes to each side. A limit of 60, an overlap of 0.02 and a widest
    // gap of 50 give 4.99, and 50 + 2 * 4.99 + 0.02 fills the 60 again.
    setLeftAndRightOffset(KSplitMessage::rounded((maxWidth - ov - maxDx) * 0.5));
    setTopAndBottomOffset(KSplitMessage::rounded((maxHeight - ov - maxDy) * 0.5));

    const QList<KEntityHandle> entities = documents()->allEntities();
    if (entities.isEmpty()) {
        KSplitMessage::warn(tr("不存在分块孔！"));
        return;
    }
    // The old blocks are dropped only after all boundary checks have passed, so a refused boundary
    // list leaves group one as it was.
    clearGroupOne();

    CUserParaConfig *config = CUserParaConfig::instance();
    KBlockSplitter splitter(config->blockWidth(), config->blockHeight(), ov);
    splitter.setMargins(config->topMargin(), config->bottomMargin(), config->leftMargin(), config->rightMargin());
    // The bands come from the offsets just calculated and the overlap from this class, while
    // margins and block size are those of the user configuration.
    splitter.setBandY(m_topAndBottomOffset);
    splitter.setBandX(m_leftAndRightOffset);
    std::sort(xs.begin(), xs.end());
    std::sort(ys.begin(), ys.end());
    KBlockGrid grid;
    if (!splitter.splitAlongLines(grid, entities, xs, ys, kSampleTol, config->dataJoinOffset())) {
        KSplitMessage::warn(tr("分块失败，请检查分块参数是否有误！"));
        return;
    }

    // Frame first, then the block's entities, with the position in the grid as block number and 1
    // as the group, matching the group the grid is stored in.
    QList<KEntityHandle> newList;
    for (int i = 0; i < grid.blocks.size(); ++i) {
        const KBlockRecord &block = *grid.blocks.at(i);
        KBlockKeys::writeBlockKeys(block, i, 1);
        if (block.frame)
            newList << block.frame;
        qInfo().noquote() << QString::asprintf("rowIndex %d colIndex %d", block.rowIndex, block.colIndex);
        newList << block.entities;
    }
    QUndoStack *stack = documents()->currentDocument()->undoStack();
    KSplitStepCommand::beginStep(stack, tr("编辑"));
    dispatch->push(new KModifyEntityCommand(old, newList, tr("编辑")));
    KSplitStepCommand::endStep(stack);

    {
        // Fields are set one by one, with the block size taken from the configuration. The scope
        // ends the lock before modifyBlockOrderType, which takes the same mutex and orders the
        // grid stored here.
        QMutexLocker lock(&manager->blockListMutex());
        KBlockGrid &groupOne = manager->blockGrids[0];
        groupOne.blockWidth = config->blockWidth();
        groupOne.blockHeight = config->blockHeight();
        groupOne.rows = grid.rows;
        groupOne.cols = grid.cols;
        groupOne.blocks = grid.blocks;
    }
    qInfo().noquote() << QString::asprintf("Rows %d", grid.rows);
    qInfo().noquote() << QString::asprintf("Cols %d", grid.cols);
    qInfo().noquote() << QString::asprintf("entsBlocksList %d", int(grid.blocks.size()));
    CSplitBlock::instance()->modifyBlockOrderType(1, false);

    dispatch->reset();
    KDrawingView *canvas = KDrawingView::instance();
    emit canvas->notifyUpdate();
    KBlockModelView *view = KBlockModelView::instance();
    view->setCanvasView(canvas);
    view->update();
}
