/*
 * Keeps the job's data model between the drawing and the cutting: block grids decoded from keys
 * stored on the entities, moves of the whole job, measuring and selecting, and the preparation of
 * the twelve layers. decodeBlockList builds the grids, and updateBlockModel refreshes the same
 * records after a move. dataReadyProcessMode collects the source entities, runs the layers by
 * their process mode and closes the result as one undo step. The grids are rebuilt under
 * m_blockListMutex, which nested calls lock again; prepareOk carries a failure between the stages,
 * and busy keeps a run's own edits from invalidating it.
 */
#include "jobedit/CDataModelManger.h"

#include "common/CLocaleFormat.h"
#include "common/KNotice.h"
#include "common/TMessageBox.h"
#include "documents/KDocument.h"
#include "documents/KDocumentManager.h"
#include "documents/MsgEmitter.h"
#include "editor/KActionDispatch.h"
#include "editor/KDrawingView.h"
#include "editor/KModifyEntityCommand.h"
#include "entities/EntityFlatten.h"
#include "entities/KEntityPolyline.h"
#include "entities/KEntityTree.h"
#include "entities/text/KEntityText.h"
#include "jobedit/CSplitBlock.h"
#include "jobedit/KBlockKeys.h"
#include "jobedit/KBlockModelView.h"
#include "jobedit/KFlyingCut.h"
#include "jobedit/KJobMarks.h"
#include "jobedit/KSplitStepCommand.h"
#include "layers/CUserParaConfig.h"
#include "layers/LayerParameter.h"
#include "machineparams/CGlobalParameter.h"
#include "settings/KLayerDefaults.h"
#include "settings/KUserSetting.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMutexLocker>
#include <QSet>
#include <QThread>
#include <QUndoStack>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr double smallEntitySize = 0.5; // mm
// Layers and block groups share the numbers 1 to 12, and the per-group arrays are indexed by
// number minus one.
constexpr int groupCount = 12;

bool validGroup(int group)
{
    return group >= 1 && group <= groupCount;
}

using SortedCopy = QList<KEntityHandle> (*)(const QList<KEntityHandle> &);

struct HoleOrder
{
    SortedCopy sort;
    const char *log;
};

// The position in this table is a contract: layerSortType counts from 0 and a layer's sortIndex
// from 1, so type 3 and index 4 both pick top to bottom. A row inserted in the middle would change
// the meaning of the values after it. The log texts are only marked here and translated when they
// are written.
const HoleOrder holeOrders[] = {
    {&KActionDispatch::sortedNearest, QT_TRANSLATE_NOOP("CDataModelManger", "切割孔使用邻近排序")},
    {&KActionDispatch::sortedLeftToRight, QT_TRANSLATE_NOOP("CDataModelManger", "切割孔使用左到右排序")},
    {&KActionDispatch::sortedRightToLeft, QT_TRANSLATE_NOOP("CDataModelManger", "切割孔使用右到左排序")},
    {&KActionDispatch::sortedTopToBottom, QT_TRANSLATE_NOOP("CDataModelManger", "切割孔使用上到下排序")},
    {&KActionDispatch::sortedBottomToTop, QT_TRANSLATE_NOOP("CDataModelManger", "切割孔使用下到上排序")},
    {&KActionDispatch::sortedInToOut, QT_TRANSLATE_NOOP("CDataModelManger", "切割孔使用内到外排序")},
    {&KActionDispatch::sortedOutToIn, QT_TRANSLATE_NOOP("CDataModelManger", "切割孔使用外到内排序")},
    {&KActionDispatch::sortedSmallToBig, QT_TRANSLATE_NOOP("CDataModelManger", "切割孔使用小到大排序")},
    {&KActionDispatch::sortedBigToSmall, QT_TRANSLATE_NOOP("CDataModelManger", "切割孔使用大到小排序")},
};

const char *const kDamagedKeys = QT_TRANSLATE_NOOP("CDataModelManger", "块数据无效，已忽略%1项");

void warnDamagedKeys(int skipped)
{
    if (skipped > 0)
        qWarning().noquote() << CDataModelManger::tr(kDamagedKeys).arg(skipped);
}

// Points the block view at the canvas and asks for a repaint. The view is an
// item of the GUI thread; a run may decode on its own thread.
void repaintBlockView()
{
    if (QCoreApplication *app = QCoreApplication::instance()) {
        // On the GUI thread the call runs at once; from another thread it is queued and the caller
        // does not wait for it.
        QMetaObject::invokeMethod(
            app,
            [] {
                KBlockModelView *view = KBlockModelView::instance();
                view->setCanvasView(KDrawingView::instance());
                view->update();
            },
            Qt::AutoConnection);
    }
}

// The entity's "usrExt" map where it is stored as a map, without a copy; null otherwise.
const QVariantMap *storedKeys(const KEntity &entity)
{
    static const QString usrExt = QStringLiteral("usrExt");
    const QVariantMap &data = entity.userData();
    const auto it = data.constFind(usrExt);
    if (it == data.constEnd() || it->userType() != QMetaType::QVariantMap)
        return nullptr;
    // The pointer leads into the entity's own variant, so it must not be used once the entity's
    // data has changed.
    return static_cast<const QVariantMap *>(it->constData());
}

// Length of the straight polyline through the points.
double chordLength(const std::vector<QPointF> &points)
{
    double sum = 0;
    for (std::size_t i = 1; i < points.size(); ++i)
        sum += std::hypot(points[i].x() - points[i - 1].x(), points[i].y() - points[i - 1].y());
    return sum;
}

// The per-layer value of a layer parameter list; layers beyond the job's
// layers (the block layer and above) or beyond the list read as 0.
constexpr int kLastJobLayer = 12;

int layerValue(const QList<int> &values, int layer)
{
    return layer >= 0 && layer <= kLastJobLayer && layer < values.size() ? values.at(layer) : 0;
}

// The block that a cut entity's new contours join: position "EntInblockPosIndex"
// of group 1, or of the group numbered like the layer when mixed cutting cuts
// blocks by layer. Null when the group or the position does not exist.
KBlockRecord *blockOfCutEntity(const KEntity &entity, const QVariantMap &keys)
{
    const CGlobalParameter *global = CGlobalParameter::instance();
    // In the by-layer mode a cut entity on layer 0 asks for group 0, which the range check below
    // turns away.
    const int group = global->mixCut() && global->useBlockCutByLayer() ? entity.layer() : 1;
    CDataModelManger *model = CDataModelManger::instance();
    if (group < 1 || group > int(model->blockGrids.size()))
        return nullptr;
    const KBlockGrid &grid = model->blockGrids[std::size_t(group - 1)];
    // The key serves directly as a position in the list, whereas decodeBlockList looks it up among
    // the "blockIndex" values. Both agree as long as a group's indexes run from 0 without gaps.
    const int position = KBlockKeys::intKey(keys, KBlockKeys::EntInblockPosIndex, -1);
    if (position < 0 || position >= grid.blocks.size())
        return nullptr;
    return grid.blocks.at(position).data();
}

// The contours made of a cut entity take its keys and join its block.
void joinCutContours(const KEntity &cutEntity, const QList<KEntityHandle> &contours)
{
    const QVariantMap keys = cutEntity.usrExt();
    if (!KBlockKeys::isCutEntity(cutEntity))
        return;
    // A missing block is no failure: the contours still take the keys, and decodeBlockList finds
    // the membership again from those.
    KBlockRecord *block = blockOfCutEntity(cutEntity, keys);
    for (const KEntityHandle &contour : contours) {
        contour->setUsrExt(keys);
        if (block)
            block->entities.append(contour);
    }
}

} // namespace

CDataModelManger::CDataModelManger(QObject *parent)
    : QObject(parent)
{
}

CDataModelManger *CDataModelManger::instance()
{
    static CDataModelManger manager;
    return &manager;
}

QString CDataModelManger::rangeWidth() const
{
    QMutexLocker lock(&m_rangeWidthMutex);
    return m_rangeWidth;
}

void CDataModelManger::setRangeWidth(const QString &value)
{
    {
        QMutexLocker lock(&m_rangeWidthMutex);
        if (m_rangeWidth == value)
            return;
        m_rangeWidth = value;
    }
    // Emitted after the inner scope has released the mutex: a directly connected slot that reads
    // rangeWidth() locks it again and would otherwise wait for itself.
    emit rangeWidthChanged();
}

QString CDataModelManger::rangeHeight() const
{
    QMutexLocker lock(&m_rangeHeightMutex);
    return m_rangeHeight;
}

void CDataModelManger::setRangeHeight(const QString &value)
{
    {
        QMutexLocker lock(&m_rangeHeightMutex);
        if (m_rangeHeight == value)
            return;
        m_rangeHeight = value;
    }
    emit rangeHeightChanged();
}

// Listeners hear of changes only. dataReadyProcessMode lowers the flag and raises it again, so
// that each completed run ends with a signal even when the previous one had left it true.
void CDataModelManger::setDataReadyed(bool value)
{
    if (m_dataReadyed == value)
        return;
    m_dataReadyed = value;
    emit dataReadyedChanged();
}

void CDataModelManger::connectSignals()
{
    // Unique connections make a repeated call harmless; without them a second call would load the
    // marks twice per decode. loadMarkData is emitted by decodeBlockList for a newly loaded job.
    connect(this, &CDataModelManger::loadMarkData, this, &CDataModelManger::loadJobMarks, Qt::UniqueConnection);
    MsgEmitter *emitter = MsgEmitter::instance();
    connect(emitter, &MsgEmitter::notifyAddEntity, this, &CDataModelManger::onNotifyAddEntity, Qt::UniqueConnection);
    connect(emitter, &MsgEmitter::notifyEraseEntity, this, &CDataModelManger::onNotifyEraseEntity,
            Qt::UniqueConnection);
}

void CDataModelManger::loadJobMarks()
{
    KJobMarks::current()->loadMarkPoint();
}

void CDataModelManger::connectSeams()
{
    // From here on contours made of a cut entity reach joinCutContours, which gives them the
    // entity's keys and adds them to its block.
    CUserParaConfig::setCutContourJoin(&joinCutContours);
}

// Both extents must stay within the limit, which is itself included: 0.5 by 0.3 is small, 0.6 by
// 0.1 is not. A null entity is not small.
bool CDataModelManger::isSmallEntity(const KEntity *entity)
{
    if (!entity)
        return false;
    // Both compared: a NaN extent fails its comparison, so such an entity is not small.
    return entity->maxX() - entity->minX() <= smallEntitySize && entity->maxY() - entity->minY() <= smallEntitySize;
}

bool CDataModelManger::dataReady() const
{
    return m_dataReadySucceed.load();
}

void CDataModelManger::setDataReadySucceed(bool bRet)
{
    m_dataReadySucceed.store(bRet);
    // Withdrawing the result takes its preview path away too. Setting true draws nothing;
    // dataReadyProcessMode adds the new preview afterwards.
    if (!bRet)
        KFlyingCut::current()->resetPreviewPath();
}

bool CDataModelManger::splitBlockModel()
{
    const KDocument *document = KDocumentManager::instance()->currentDocument();
    if (!document)
        return false;
    // Asked on every view change and by most dialogs: kept until the drawing changes.
    QCoreApplication *app = QCoreApplication::instance();
    // The remembered answer and its stamp have no lock, so only the GUI thread reads and writes
    // them. Any other thread walks the entities anew.
    const bool guiThread = app && QThread::currentThread() == app->thread();
    const KDocumentStamp stamp = KDocumentStamp::now();
    if (guiThread && stamp == m_blockModeStamp)
        return m_blockMode;
    const int blockLayer = CGlobalParameter::instance()->blockLayer;
    bool any = false;
    for (const KTreeValue &value : document->entityTree()) {
        if (value.second->layer() == blockLayer) {
            any = true;
            break;
        }
    }
    if (guiThread) {
        m_blockModeStamp = stamp;
        m_blockMode = any;
    }
    return any;
}

void CDataModelManger::clearBlockLists()
{
    // The block lists go, while the block size and the row and column figures of a grid stay until
    // decodeBlockList writes them. An empty list is what marks a group as having no blocks.
    QMutexLocker lock(&m_blockListMutex);
    for (KBlockGrid &grid : blockGrids)
        grid.blocks.clear();
    for (KBlockGrid &grid : runBlockGrids)
        grid.blocks.clear();
}

void CDataModelManger::clearCutted()
{
    // The repeat worker checks before a run: the flags are written on the GUI
    // thread, where the canvas and the editor read them.
    QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread()) {
        // The worker waits until the flags are written, so the run it starts afterwards sees them
        // cleared. The thread test above is essential: a blocking queued call to the own thread
        // would wait forever.
        QMetaObject::invokeMethod(app, [this] { clearCutted(); }, Qt::BlockingQueuedConnection);
        return;
    }
    // Written in place on the selected entities, outside the undo stack; the other flag bits keep
    // their values.
    for (const KEntityHandle &entity : KDocumentManager::instance()->selectedEntities())
        entity->setFlags(entity->flags() & ~quint32(KEntity::CutDone));
}

void CDataModelManger::decodeBlockList(bool bNewLoad)
{
    // The index's own handles, in document order: no copy of 100 000 handles.
    static const KEntityTree none;
    const KDocument *document = KDocumentManager::instance()->currentDocument();
    const KEntityTree &entities = document ? document->entityTree() : none;
    // Held while the lists are cleared, filled and sorted. clearBlockLists and orderHolesInBlocks
    // lock the same mutex again on this thread, so it has to be a recursive one.
    QMutexLocker lock(&m_blockListMutex);
    clearBlockLists();

    struct Frame
    {
        int blockIndex;
        KBlockRecordPtr record;
    };
    std::array<std::vector<Frame>, groupCount> groups;
    std::array<int, groupCount> rows{};
    std::array<int, groupCount> cols{};
    int skipped = 0;
    bool anyFrame = false;
    const int blockLayer = CGlobalParameter::instance()->blockLayer;

    // The frames are collected in a walk of their own, since a cut entity may stand before its
    // block's frame in document order. The second walk below can then look up any block.
    for (const KTreeValue &value : entities) {
        const KEntityHandle &entity = value.second;
        if (!KBlockKeys::isBlockFrame(*entity))
            continue;
        // Done once, at the first frame met, and even when that frame's group key turns out to be
        // unreadable.
        if (!anyFrame && blockLayer >= 0 && blockLayer < layerFrozenFlags.size())
            layerFrozenFlags[blockLayer] = true;
        anyFrame = true;
        const QVariantMap keys = entity->usrExt();
        const int group = KBlockKeys::intKey(keys, KBlockKeys::BlockGroup, 0);
        if (!validGroup(group)) {
            ++skipped;
            continue;
        }
        // The block's centre comes from the outline of the frame itself, its width and height from
        // the keys; a missing size reads as 0.
        const QRectF box = entity->boundingRect();
        KBlockRecordPtr record(new KBlockRecord(
            keys.value(KBlockKeys::BlockWidth).toDouble(), keys.value(KBlockKeys::BlockHeight).toDouble(),
            box.center().x(), box.center().y(), KBlockKeys::intKey(keys, KBlockKeys::RowIndex, 0),
            KBlockKeys::intKey(keys, KBlockKeys::ColIndex, 0)));
        record->frame = entity;
        rows[group - 1] = std::max(rows[group - 1], record->rowIndex);
        cols[group - 1] = std::max(cols[group - 1], record->colIndex);
        // An unreadable index sorts last instead of colliding with a valid one.
        groups[group - 1].push_back(
            {KBlockKeys::intKey(keys, KBlockKeys::BlockIndex, std::numeric_limits<int>::max()), record});
    }

    const bool noRecords = std::all_of(groups.begin(), groups.end(), [](const auto &g) { return g.empty(); });
    // Without a usable frame the cleared lists stay empty, and neither the loading of marks nor a
    // repaint is asked for.
    if (noRecords) {
        warnDamagedKeys(skipped);
        qInfo().noquote() << tr("层模式不用解析数据");
        return;
    }

    // Ascending "blockIndex", the first frame of equal values kept: on a
    // well-formed group (0 to m - 1, each once) this is the cutting order.
    for (std::vector<Frame> &group : groups) {
        std::stable_sort(group.begin(), group.end(),
                         [](const Frame &a, const Frame &b) { return a.blockIndex < b.blockIndex; });
        const auto end = std::unique(group.begin(), group.end(), [](const Frame &a, const Frame &b) {
            return a.blockIndex == b.blockIndex;
        });
        skipped += int(group.end() - end);
        group.erase(end, group.end());
    }

    // Cut entities join the block whose "blockIndex" they name.
    for (const KTreeValue &value : entities) {
        const KEntityHandle &entity = value.second;
        // Entities on layer 0 are passed over without being counted as damaged.
        if (!KBlockKeys::isCutEntity(*entity) || entity->layer() == 0)
            continue;
        const QVariantMap keys = entity->usrExt();
        const int group = KBlockKeys::intKey(keys, KBlockKeys::BlockGroupIndex, 0);
        if (!validGroup(group)) {
            ++skipped;
            continue;
        }
        const std::vector<Frame> &frames = groups[group - 1];
        const int blockIndex =
            KBlockKeys::intKey(keys, KBlockKeys::EntInblockPosIndex, std::numeric_limits<int>::min());
        // The least int marks a key that could not be read. lower_bound stops at the first index
        // not below the wanted one, so equality needs its own test: with frames 0, 1 and 3, an
        // entity that names 2 lands on 3 and is skipped.
        const bool readable = blockIndex != std::numeric_limits<int>::min();
        const auto it = std::lower_bound(frames.begin(), frames.end(), blockIndex,
                                         [](const Frame &f, int index) { return f.blockIndex < index; });
        if (!readable || it == frames.end() || it->blockIndex != blockIndex) {
            ++skipped;
            continue;
        }
        // The record is shared with the grid filled below, so what is appended here arrives there
        // without a copy.
        it->record->entities.append(entity);
    }

    for (int g = 0; g < groupCount; ++g) {
        if (groups[g].empty())
            continue;
        KBlockGrid &grid = blockGrids[g];
        grid.blocks.reserve(int(groups[g].size()));
        for (const Frame &frame : groups[g])
            grid.blocks.append(frame.record);
        // The grid takes its block size from the first block in cutting order; a group without
        // frames was passed over above, so first() has an element.
        grid.blockWidth = grid.blocks.first()->width;
        grid.blockHeight = grid.blocks.first()->height;
        grid.rows = rows[g];
        grid.cols = cols[g];
    }
    warnDamagedKeys(skipped);

    // Sorted while the mutex is still held, so that no other holder of it meets half-ordered
    // blocks. It is released before the signal, whose slots then run without the lock.
    orderHolesInBlocks();
    lock.unlock();
    if (bNewLoad)
        emit loadMarkData();
    repaintBlockView();
}

void CDataModelManger::orderHolesInBlocks()
{
    QMutexLocker lock(&m_blockListMutex);
    KUserSetting *user = KUserSetting::instance();
    // A setting shared with the sort functions, switched on for the sorts below. The last line
    // switches it off again, so a return added in between would leave it on for later sorts.
    user->setSortNoReverse(true);
    const int order = CUserParaConfig::instance()->layerSortType();
    // With an unknown order the holes are still grouped by ascending layer, but keep their
    // sequence within the layer.
    const bool known = order >= 0 && order < int(std::size(holeOrders));
    if (known)
        qInfo().noquote() << tr(holeOrders[order].log);
    // Layers 1 to blockLayer - 1 take part; the layer field has six bits.
    const int lastLayer = std::min(CGlobalParameter::instance()->blockLayer - 1, 63);
    // Only group 1 is ordered here. With blockLayer at 20 the layers 1 to 19 are sorted, and the
    // cap of 63 keeps the index within the 64 lists.
    for (const KBlockRecordPtr &block : blockGrids[0].blocks) {
        std::array<QList<KEntityHandle>, 64> byLayer;
        // Layers from the block layer on hold no holes: they follow, as they were.
        QList<KEntityHandle> beyond;
        for (const KEntityHandle &entity : block->entities) {
            if (entity->layer() > lastLayer)
                beyond.append(entity);
            else
                byLayer[entity->layer()].append(entity);
        }
        block->entities.clear();
        // Starts at 1 because decodeBlockList puts no entity of layer 0 into a block.
        for (int layer = 1; layer <= lastLayer; ++layer) {
            if (byLayer[layer].isEmpty())
                continue;
            block->entities.append(known ? holeOrders[order].sort(byLayer[layer]) : byLayer[layer]);
        }
        block->entities.append(beyond);
    }
    user->setSortNoReverse(false);
}

void CDataModelManger::updateBlockModel()
{
    const CGlobalParameter *global = CGlobalParameter::instance();
    // Refreshes the handles in group 1 after the drawing has replaced its entities, as
    // translateJob does. It is not used when mixed cutting cuts blocks by layer, nor when no
    // entity lies on the block layer.
    if ((global->mixCut() && global->useBlockCutByLayer()) || !splitBlockModel())
        return;
    const KDocument *document = KDocumentManager::instance()->currentDocument();
    if (!document)
        return;
    QMutexLocker lock(&m_blockListMutex);
    const QList<KBlockRecordPtr> &blocks = blockGrids[0].blocks;
    // Each block's list is refilled in place from its start: after a move the
    // counts are the same, so no list node is freed and allocated again.
    std::vector<int> filled(std::size_t(blocks.size()), 0);
    // An index that names no block of group 1 (or cannot be read) is skipped.
    const auto blockAt = [&blocks](const QVariantMap &keys, const QString &key) -> int {
        const int index = KBlockKeys::intKey(keys, key, -1);
        return index >= 0 && index < blocks.size() ? index : -1;
    };
    int skipped = 0;
    // Document order is the index's walk; walking it directly spares a copy of every handle.
    for (const KTreeValue &value : document->entityTree()) {
        const KEntityHandle &entity = value.second;
        // Read in place, once per entity: a job holds hundreds of thousands.
        QVariantMap copy;
        // The fallback copy is declared outside the branch because keys may refer to it until the
        // end of this pass.
        const QVariantMap *map = storedKeys(*entity);
        if (!map) {
            copy = entity->usrExt();
            map = &copy;
        }
        const QVariantMap &keys = *map;
        if (keys.isEmpty())
            continue;
        const QString type = keys.value(KBlockKeys::EntType).toString();
        if (type == KBlockKeys::BlockEnt) {
            const int index = blockAt(keys, KBlockKeys::BlockIndex);
            if (index >= 0)
                blocks.at(index)->frame = entity;
            else
                ++skipped;
        } else if (type == KBlockKeys::CutEnt) {
            const int index = blockAt(keys, KBlockKeys::EntInblockPosIndex);
            if (index < 0) {
                ++skipped;
                continue;
            }
            QList<KEntityHandle> &list = blocks.at(index)->entities;
            // Counts the handles written to this block so far, which is also the next position to
            // fill. A block with 5 old handles and 3 found ones has its first 3 overwritten and
            // the last 2 erased below; with 6 found, the sixth is appended.
            int &n = filled[std::size_t(index)];
            if (n < list.size())
                list[n] = entity;
            else
                list.append(entity);
            ++n;
        }
    }
    for (int i = 0; i < blocks.size(); ++i) {
        QList<KEntityHandle> &list = blocks.at(i)->entities;
        const int n = filled[std::size_t(i)];
        if (n < list.size())
            list.erase(list.begin() + n, list.end());
    }
    warnDamagedKeys(skipped);
}

void CDataModelManger::translateJob(double dx, double dy)
{
    // The moved copies are built in the same order as the originals and go into one command, so a
    // single undo moves the whole job back. An empty drawing pushes no command but still gets the
    // refresh.
    const QList<KEntityHandle> entities = KDocumentManager::instance()->allEntities();
    if (!entities.isEmpty()) {
        QList<KEntityHandle> moved;
        moved.reserve(entities.size());
        for (const KEntityHandle &entity : entities)
            moved.append(entity->translated(dx, dy));
        KActionDispatch::instance()->push(new KModifyEntityCommand(entities, moved, QStringLiteral("编辑")));
    }
    finishJobMove();
}

void CDataModelManger::finishJobMove()
{
    KActionDispatch *dispatch = KActionDispatch::instance();
    KDrawingView *canvas = KDrawingView::instance();
    // The block records take the moved entities before the canvas and the block view are told to
    // redraw; otherwise the records would still hold the handles from before the move.
    if (splitBlockModel())
        updateBlockModel();
    emit canvas->notifyUpdate();
    dispatch->reset();
    canvas->fitAll();
    repaintBlockView();
}

QPointF CDataModelManger::zeroReference(int nDataZeroType, const QRectF &box, const char **text)
{
    // y points up in the drawing, so the rectangle's top is the lowest y. For x from 0 to 100 and
    // y from 0 to 50, type 1 (upper left) gives (0, 50) and type 4 (lower right) gives (100, 0).
    const double xmin = box.left(), xmax = box.right(), ymin = box.top(), ymax = box.bottom();
    switch (nDataZeroType) {
    case 0:
        *text = QT_TRANSLATE_NOOP("CDataModelManger", "设置零点到数据中心点");
        return box.center();
    case 1:
        *text = QT_TRANSLATE_NOOP("CDataModelManger", "设置零点到数据左上角");
        return QPointF(xmin, ymax);
    case 2:
        *text = QT_TRANSLATE_NOOP("CDataModelManger", "设置零点到数据右上角");
        return QPointF(xmax, ymax);
    case 3:
        *text = QT_TRANSLATE_NOOP("CDataModelManger", "设置零点到数据左下角");
        return QPointF(xmin, ymin);
    case 4:
        *text = QT_TRANSLATE_NOOP("CDataModelManger", "设置零点到数据右下角");
        return QPointF(xmax, ymin);
    default:
        *text = QT_TRANSLATE_NOOP("CDataModelManger", "设置零点到默认位置");
        return QPointF(0, 0);
    }
}

bool CDataModelManger::setZero(int nDataZeroType, bool bSelectAll)
{
    KActionDispatch *dispatch = KActionDispatch::instance();
    if (bSelectAll)
        dispatch->selectAll();
    const char *text = nullptr;
    // The box's left and top are its least x and y.
    const QPointF reference = zeroReference(nDataZeroType, dispatch->getSelectedBox(), &text);
    qInfo().noquote() << tr(text);
    // The shift that brings the reference point onto the relative zero: with the zero at (0, 0)
    // and the reference at (50, 25) it is (-50, -25). The selection decides the reference, but
    // translateJob moves every entity, and the marks follow by the same amount.
    const QPointF offset = KUserSetting::instance()->currentRelativeZero() - reference;
    translateJob(offset.x(), offset.y());
    KJobMarks::current()->updateMarkLocatorThoery(offset.x(), offset.y());
    return false;
}

void CDataModelManger::zeroMovedBefore(int nDataZeroType, const QPointF &offset)
{
    const char *text = nullptr;
    // For data that has already been moved by offset: no translation takes place here, just the
    // log, the refresh and the shift of the marks. The empty box is enough because the returned
    // point is not used.
    zeroReference(nDataZeroType, QRectF(), &text);
    qInfo().noquote() << tr(text);
    finishJobMove();
    KJobMarks::current()->updateMarkLocatorThoery(offset.x(), offset.y());
}

void CDataModelManger::offsetAllEntities(double x, double y)
{
    // The given point takes the role that the box reference has in setZero. The mark locators are
    // not updated by this call.
    const QPointF offset = KUserSetting::instance()->currentRelativeZero() - QPointF(x, y);
    translateJob(offset.x(), offset.y());
}

double CDataModelManger::polylineLength(const QList<KPolylineVertex> &vertices)
{
    double sum = 0;
    for (int i = 1; i < vertices.size(); ++i) {
        const KPolylineVertex &a = vertices.at(i - 1);
        const KPolylineVertex &b = vertices.at(i);
        const double c = std::hypot(b.x - a.x, b.y - a.y);
        // A vertex's bulge shapes the segment that starts there, so that of the last vertex is not
        // read. The sign gives just the side of the arc and does not change its length.
        const double bulge = std::fabs(a.bulge);
        // A straight segment has to leave here, as the radius below divides by the bulge.
        if (bulge == 0 || c == 0) {
            sum += c;
            continue;
        }
        // The bulge is tan(sweep / 4): this holds for arcs beyond a half circle too.
        const double sweep = 4 * std::atan(bulge);
        // A chord of 2 with bulge 1 is a half circle: the sweep is pi, the radius 2 * 2 / 4 = 1,
        // and pi is added.
        const double radius = c * (1 + bulge * bulge) / (4 * bulge);
        sum += radius * sweep;
    }
    return sum;
}

double CDataModelManger::polylineLength(const KEntityPolyline &polyline)
{
    return polylineLength(polyline.vertexList());
}

void CDataModelManger::measureEntity(const KEntityHandle &handle, double &area, double &length)
{
    area = 0;
    length = 0;
    if (!handle)
        return;
    const KEntity &entity = *handle;
    // The area is that of the bounding box, not of the shape; together with the length it serves
    // selectSize as a measure of equal size.
    area = (entity.maxX() - entity.minX()) * (entity.maxY() - entity.minY());
    length = 0;
    const QList<double> p = entity.params();
    // A parameter missing from a short list reads as 0 instead of running past its end.
    const auto param = [&p](int i) { return i < p.size() ? p.at(i) : 0.0; };
    switch (entity.type()) {
    case KEntity::Line:
        length = std::hypot(param(2) - param(0), param(3) - param(1));
        break;
    case KEntity::Polyline:
        length = polylineLength(static_cast<const KEntityPolyline &>(entity));
        break;
    case KEntity::Spline:
    case KEntity::Rectangle:
        length = chordLength(entity.toPoints(0.001));
        break;
    case KEntity::Arc:
        // Radius times the angle difference in radians, whichever way the arc runs: radius 10 from
        // 0 to pi / 2 gives about 15.7.
        length = std::fabs((param(4) - param(3)) * param(2));
        break;
    case KEntity::Circle:
        length = 2 * M_PI * param(2);
        break;
    case KEntity::Ellipse: {
        const double a = std::hypot(param(2), param(3));
        const double b = a * param(4);
        // An approximation: the circle of the shorter half axis plus four times the difference.
        // Half axes 2 and 1 give 2 * pi + 4, about 10.28; equal ones give the exact circle.
        length = 2 * M_PI * std::min(a, b) + 4 * std::fabs(a - b);
        break;
    }
    case KEntity::Hatch: {
        for (const KEntityHandle &member : flattenEntity(handle))
            length += chordLength(member->toPoints(0.001));
        break;
    }
    default: // point, group, image, text, barcode, custom
        // The box area computed above is dropped as well, so these types measure 0 and 0 and match
        // one another in selectSize.
        area = 0;
        length = 0;
        break;
    }
}

double CDataModelManger::getCurdrillLenght()
{
    double total = 0;
    for (const KEntityHandle &entity : KDocumentManager::instance()->allEntities()) {
        double area = 0, length = 0;
        measureEntity(entity, area, length);
        total += length;
    }
    // Rounded to two decimals by printing the total and reading it back: 12.3456 is returned as
    // 12.35.
    return parseDoubleC(formatC("%.2f", total).c_str());
}

void CDataModelManger::selectInPlace(const QList<KEntityHandle> &entities)
{
    // Adds the bit in place and sends no notification; other flags stay as they are.
    for (const KEntityHandle &entity : entities)
        entity->setFlags(entity->flags() | KEntity::Selected);
}

void CDataModelManger::selectSize()
{
    KDocumentManager *documents = KDocumentManager::instance();
    std::vector<std::pair<double, double>> kept;
    for (const KEntityHandle &entity : documents->selectedEntities()) {
        double area = 0, length = 0;
        measureEntity(entity, area, length);
        kept.emplace_back(area, length);
    }
    if (kept.empty())
        return;
    bool changed = false;
    for (const KEntityHandle &entity : documents->allEntities()) {
        // Entities that pass this test are left as they are, so the loop can only add to the
        // selection.
        if (isEntitySelectable(*entity))
            continue;
        double area = 0, length = 0;
        measureEntity(entity, area, length);
        // Area and length must both differ by less than 0.01 from the same kept pair. Against
        // (100, 40), an entity of 100.005 and 39.995 is taken and one of 100.02 and 40 is not.
        const bool same = std::any_of(kept.begin(), kept.end(), [area, length](const auto &k) {
            return std::fabs(k.first - area) < 0.01 && std::fabs(k.second - length) < 0.01;
        });
        if (same) {
            entity->setFlags(entity->flags() | KEntity::Selected);
            changed = true;
        }
    }
    if (changed)
        emit KDrawingView::instance()->notifyUpdate();
}

void CDataModelManger::slectCutted()
{
    // Collected first: the editor's reset clears the done bits.
    QList<KEntityHandle> cut;
    const int blockLayer = CGlobalParameter::instance()->blockLayer;
    for (const KEntityHandle &entity : KDocumentManager::instance()->allEntities()) {
        // Layer 0 and the block layer stay out of both this selection and that of slectNoCutted.
        if (entity->layer() != 0 && entity->layer() != blockLayer && (entity->flags() & KEntity::CutDone))
            cut.append(entity);
    }
    emit KDrawingView::instance()->notifyUpdate();
    KActionDispatch::instance()->reset();
    selectInPlace(cut);
}

void CDataModelManger::slectNoCutted()
{
    QList<KEntityHandle> open;
    const int blockLayer = CGlobalParameter::instance()->blockLayer;
    for (const KEntityHandle &entity : KDocumentManager::instance()->allEntities()) {
        // Must be read before the reset below: once the done bits are cleared, entities already
        // cut would pass for open ones.
        if (entity->layer() != 0 && entity->layer() != blockLayer && !(entity->flags() & KEntity::CutDone))
            open.append(entity);
    }
    emit KDrawingView::instance()->notifyUpdate();
    KActionDispatch::instance()->reset();
    selectInPlace(open);
}

QList<KEntityHandle> CDataModelManger::entitiesOffLayer(int n) const
{
    QList<KEntityHandle> out;
    for (const KEntityHandle &entity : KDocumentManager::instance()->allEntities()) {
        if (entity->layer() != n)
            out.append(entity);
    }
    return out;
}

QList<KEntityHandle> CDataModelManger::unselectedEntitiesOfLayer(int n) const
{
    QList<KEntityHandle> out;
    // Answers from the list that prepareSourceLists filled last, not from the present selection.
    // For a job saved with its blocks that list is empty.
    for (const KEntityHandle &entity : otherEntities) {
        if (entity->layer() == n)
            out.append(entity);
    }
    return out;
}

bool CDataModelManger::checkEntitySupport(const KEntity &entity, int n, QString &message)
{
    // An entity of another layer passes unchecked, and message is written only on a refusal.
    if (entity.layer() != n)
        return true;
    const int type = entity.type();
    const char *refusal = nullptr;
    // Images are refused in every process mode, before the mode is even read.
    if (type == KEntity::Image) {
        refusal = "不支持切割位图类型数据！";
    } else {
        const LayerParameter *layers = LayerParameter::instance();
        const int mode = layerValue(layers->processMode(), n);
        // Modes 2 and 3 are TwoAxisFlying and ContourCut of the ProcessMode enum further down; the
        // other modes refuse nothing but images. Fillings are refused for mode 2 only with a
        // nonzero flyScanWorkMode, and texts for mode 3 only when they carry hatch lines.
        if (mode == 2) {
            if (type == KEntity::Point)
                refusal = "二维飞行不支持切割点类型数据！";
            else if (type == KEntity::Barcode)
                refusal = "二维飞行不支持切割条码类型数据！";
            else if (type == KEntity::Hatch && layerValue(layers->flyScanWorkMode(), n) != 0)
                refusal = "二维飞行使用填充飞行模式下不支持传入已填充类型数据！";
        } else if (mode == 3) {
            if (type == KEntity::Text && !static_cast<const KEntityText &>(entity).hatchLines().isEmpty())
                refusal = "切割头不支持切割已填充的文字类型数据！";
            else if (type == KEntity::Barcode)
                refusal = "切割头不支持切割条码类型数据！";
            else if (type == KEntity::Hatch)
                refusal = "切割头不支持切割填充类型数据！";
            else if (type == KEntity::Point)
                refusal = "切割头不支持切割点类型数据！";
        }
    }
    if (!refusal)
        return true;
    message = QString::fromUtf8(refusal);
    return false;
}

QList<KEntityHandle> CDataModelManger::collectLayerEntities(int n)
{
    return collectLayer(n, false);
}

QList<KEntityHandle> CDataModelManger::collectLayer(int n, bool quiet)
{
    QList<KEntityHandle> out;
    QString message;
    const auto take = [&](const KEntityHandle &entity) {
        if (entity->layer() != n)
            return true;
        if (!checkEntitySupport(*entity, n, message))
            return false;
        out.append(entity);
        return true;
    };
    for (const KEntityHandle &entity : sourceEntities) {
        bool ok = true;
        if (entity->type() == KEntity::Group) {
            // A group is replaced by its leaves, which are judged by their own layers, so one
            // group can contribute to several layers.
            for (const KEntityHandle &leaf : flattenEntity(entity)) {
                if (!(ok = take(leaf)))
                    break;
            }
        } else {
            ok = take(entity);
        }
        // One refused entity empties the result for the whole layer. The loud form also clears
        // prepareOk, which is how a caller tells a refusal from a layer without entities; the
        // quiet form shows no message and leaves the state alone.
        if (!ok) {
            if (!quiet) {
                prepareOk = false;
                TMessageBox::warning(QString(), message);
            }
            return {};
        }
    }
    return out;
}

namespace {

// The process modes of a layer (LayerParameter::processMode).
enum ProcessMode { BlockCut = 0, OneAxisFlying = 1, TwoAxisFlying = 2, ContourCut = 3 };

int processModeOf(int layer)
{
    // A layer missing from the list reads as 0 and thus counts as BlockCut.
    return layerValue(LayerParameter::instance()->processMode(), layer);
}

// Both take texts marked for translation in CDataModelManger's context.
void logLayer(const char *text, int layer)
{
    qInfo().noquote() << CDataModelManger::tr(text) + QLatin1Char(' ') + QString::number(layer);
}

void refuse(const char *text)
{
    TMessageBox::warning(QString(), CDataModelManger::tr(text));
}

bool isSavedBlockJob()
{
    return KActionDispatch::instance()->currentfileName().endsWith(QLatin1String(".vks"), Qt::CaseInsensitive);
}

QUndoStack *currentStack()
{
    KDocument *document = KDocumentManager::instance()->currentDocument();
    return document ? document->undoStack() : nullptr;
}

// A contour layer whose sortIndex names one of the nine hole orders.
bool ordersHoles(int layer)
{
    // sortIndex counts from 1 here; 0, which layerValue also gives for a missing entry, means that
    // the layer keeps its order.
    const int index = layerValue(LayerParameter::instance()->sortIndex(), layer);
    return processModeOf(layer) == ContourCut && index >= 1 && index <= int(std::size(holeOrders));
}

} // namespace

bool CDataModelManger::prepareSourceLists()
{
    const auto nothingSelected = [] {
        KNotice::modalWarning(QString::fromUtf8("没有选择数据，不能生成！"));
        return false;
    };
    if (KDrawingView::instance()->entitiesCount() < 1)
        return nothingSelected();
    sourceEntities.clear();
    otherEntities.clear();
    commonSplitEntities.clear();
    // Runs before the entities are read, so the lists below hold the handles of the drawing as
    // this call leaves it.
    CSplitBlock::instance()->undoSplitBlock(true);

    KActionDispatch *dispatch = KActionDispatch::instance();
    KDocumentManager *documents = KDocumentManager::instance();
    const bool savedBlocks = isSavedBlockJob();
    // A job saved with its blocks takes every entity as a source and leaves otherEntities empty.
    // Otherwise the entities are divided between the two lists, after selecting everything when
    // noAllProcess() is set.
    if (savedBlocks) {
        sourceEntities = documents->allEntities();
    } else {
        if (CGlobalParameter::instance()->noAllProcess())
            dispatch->selectAll();
        for (const KEntityHandle &entity : documents->allEntities()) {
            if (isEntitySelectable(*entity))
                sourceEntities.append(entity);
            else
                otherEntities.append(entity);
        }
        // Comes after the loop, because the reset may alter the flags by which the entities were
        // divided.
        dispatch->reset();
    }
    if (sourceEntities.isEmpty())
        return nothingSelected();

    QMutexLocker lock(&m_blockListMutex);
    for (int k = 0; k < groupCount; ++k) {
        fly2DLayerLists[std::size_t(k)].clear();
        contourLayerLists[std::size_t(k)].clear();
        // A job saved with its blocks keeps the blocks it was opened with.
        if (!savedBlocks)
            blockGrids[std::size_t(k)].clear();
    }
    return true;
}

bool CDataModelManger::checkFly2DGroups(int n) const
{
    if (n == 0)
        return true;
    const QList<KEntityHandle> entities = KDocumentManager::instance()->allEntities();
    // Module 0 means no assignment here: on layer 2, modules 0 and 2 pass, while a single entity
    // with module 3 refuses the layer.
    return std::none_of(entities.begin(), entities.end(), [n](const KEntityHandle &entity) {
        return entity->layer() == n && entity->module() != 0 && entity->module() != n;
    });
}

bool CDataModelManger::groupSplit(int n) const
{
    if (!validGroup(n))
        return false;
    const QList<KBlockRecordPtr> &blocks = blockGrids[std::size_t(n - 1)].blocks;
    // One block whose frame names this group is enough. The missing key reads as 0, which is no
    // valid group, so it cannot match. prepareLayers asks both before a split, to reuse existing
    // blocks, and after it, to learn whether it made any.
    return std::any_of(blocks.begin(), blocks.end(), [n](const KBlockRecordPtr &block) {
        return block->frame && KBlockKeys::intKey(block->frame->usrExt(), KBlockKeys::BlockGroup, 0) == n;
    });
}

bool CDataModelManger::prepareBlockSplitForLayer(int n)
{
    // True means that a split was made or has been scheduled, false that the blocks already exist.
    // By layer, layer n is split into group n at once.
    if (CGlobalParameter::instance()->useBlockCutByLayer()) {
        if (groupSplit(n))
            return false;
        CSplitBlock::instance()->splitBlockLayer(n, false);
        logLayer(QT_TRANSLATE_NOOP("CDataModelManger", "分块按层加工模式"), n);
        return true;
    }
    // Otherwise the block-cut layers share group 1. Their entities are only gathered here, so the
    // group stays unsplit until prepareLayers has seen all layers and splits them together.
    if (groupSplit(1))
        return false;
    for (const KEntityHandle &entity : sourceEntities) {
        if (entity->layer() == n)
            commonSplitEntities.append(entity);
    }
    return true;
}

QList<KEntityHandle> CDataModelManger::orderContourLayer(const QList<KEntityHandle> &entities, int n)
{
    const int index = layerValue(LayerParameter::instance()->sortIndex(), n);
    // An index outside 1 to 9 hands the list back unchanged.
    if (index < 1 || index > int(std::size(holeOrders)))
        return entities;
    return holeOrders[index - 1].sort(entities);
}

void CDataModelManger::applyContourOrder()
{
    KActionDispatch *dispatch = KActionDispatch::instance();
    QList<KEntityHandle> ordered;
    QSet<int> orderedLayers;
    for (int i = 1; i <= groupCount; ++i) {
        const QList<KEntityHandle> &list = contourLayerLists[std::size_t(i - 1)];
        // Only layers with a chosen hole order are moved; other contour layers keep their place in
        // the document.
        if (ordersHoles(i) && !list.isEmpty()) {
            ordered += list;
            orderedLayers.insert(i);
        }
    }
    if (!ordered.isEmpty()) {
        // The contour sources leave the document and come back as the ordered
        // leaves; frames, block copies and every other entity keep their place.
        QSet<const KEntity *> sources;
        for (const KEntityHandle &entity : sourceEntities) {
            if (entity->type() != KEntity::Group) {
                if (orderedLayers.contains(entity->layer()))
                    sources.insert(entity.data());
                continue;
            }
            const QList<KEntityHandle> leaves = flattenEntity(entity);
            if (std::any_of(leaves.begin(), leaves.end(),
                            [&](const KEntityHandle &leaf) { return orderedLayers.contains(leaf->layer()); }))
                sources.insert(entity.data());
        }
        const QList<KEntityHandle> old = KDocumentManager::instance()->allEntities();
        QList<KEntityHandle> kept, otherLeaves;
        kept.reserve(old.size());
        for (const KEntityHandle &entity : old) {
            if (!sources.contains(entity.data())) {
                kept.append(entity);
                continue;
            }
            // A plain source entity is already in ordered. A group leaves as a whole, so its
            // leaves on other layers are saved here, or they would vanish from the drawing.
            if (entity->type() != KEntity::Group)
                continue;
            for (const KEntityHandle &leaf : flattenEntity(entity)) {
                if (!orderedLayers.contains(leaf->layer()))
                    otherLeaves.append(leaf);
            }
        }
        // Document A, G(b, c), D with A and b on an ordered layer and c on another becomes D, c,
        // and then A and b in their sorted order.
        dispatch->push(new KModifyEntityCommand(old, kept + otherLeaves + ordered, QStringLiteral("编辑")));
    }
    dispatch->reset();
}

void CDataModelManger::invalidatePreparedData()
{
    for (int i = 1; i <= groupCount; ++i) {
        const int mode = processModeOf(i);
        if (mode != TwoAxisFlying && mode != ContourCut)
            continue;
        // Works on the sources of the last preparation, quietly, so an edit brings up no message.
        // The first flying or contour layer with usable entities settles the matter, and both
        // ready flags fall together.
        if (collectLayer(i, true).isEmpty())
            continue;
        setDataReadySucceed(false);
        KFlyingCut::current()->setDataReadySucceed(false);
        return;
    }
}

void CDataModelManger::queueInvalidationCheck()
{
    // Edits made by a running preparation do not count against its own result.
    if (busy || m_invalidationQueued)
        return;
    // Its outcome does not depend on which entity changed: one check covers
    // every signal of the same turn (an undo of many entities).
    m_invalidationQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The flag may have been cleared by a preparation that started after this call was
            // queued; the leftover call then does nothing.
            if (!m_invalidationQueued)
                return;
            m_invalidationQueued = false;
            if (!busy)
                invalidatePreparedData();
        },
        Qt::QueuedConnection);
}

void CDataModelManger::onNotifyAddEntity()
{
    queueInvalidationCheck();
}

void CDataModelManger::onNotifyEraseEntity()
{
    queueInvalidationCheck();
}

void CDataModelManger::prepareLayers(bool &holesOrdered)
{
    const CGlobalParameter *global = CGlobalParameter::instance();
    CSplitBlock *splitter = CSplitBlock::instance();
    KFlyingCut *flying = KFlyingCut::current();
    // Layers run in ascending order, and the first failure clears prepareOk and ends the loop.
    // What earlier layers changed stays in the drawing until closePreparationStep takes it back.
    for (int n = 1; n <= groupCount; ++n) {
        const QList<KEntityHandle> entities = collectLayerEntities(n);
        // An empty list means either that the layer holds nothing, which is fine, or that an
        // entity was refused; prepareOk tells the two apart.
        if (entities.isEmpty()) {
            if (!prepareOk)
                break;
            continue;
        }
        const int mode = processModeOf(n);
        // Both splits would claim group 1: one-axis flying on layer 1 fills the group of its own
        // number, and without splitting by layer the common split of the block-cut layers goes to
        // group 1 as well.
        if (!global->useBlockCutByLayer() && n != 1 && mode == BlockCut && processModeOf(1) == OneAxisFlying) {
            // The flying split of layer 1 goes with the rest of the step.
            refuse(QT_TRANSLATE_NOOP("CDataModelManger", "不启用按层分块加工时，图层1不能使用一维飞行模式加工！"));
            prepareOk = false;
            break;
        }
        if (mode == BlockCut) {
            // A split that made no blocks (it told why) leaves the layer uncut.
            if (prepareBlockSplitForLayer(n) && global->useBlockCutByLayer() && !groupSplit(n)) {
                prepareOk = false;
                break;
            }
        } else if (mode == OneAxisFlying) {
            // Blocks that already exist, as in a job saved with them, are used as they are. A new
            // split counts as failed when the group has no frame afterwards.
            if (!groupSplit(n)) {
                splitter->splitBlockLayer(n, true);
                if (!groupSplit(n)) {
                    prepareOk = false;
                    break;
                }
            }
            logLayer(QT_TRANSLATE_NOOP("CDataModelManger", "一维飞行模式"), n);
        } else if (mode == TwoAxisFlying) {
            if (!checkFly2DGroups(n)) {
                refuse(QT_TRANSLATE_NOOP("CDataModelManger", "二维飞行数据的分组定位模块编号与图层不符，不能生成数据！"));
                prepareOk = false;
                break;
            }
            fly2DLayerIndex = n;
            if (!flying->readDataLayer(n)) {
                prepareOk = false;
                break;
            }
            logLayer(QT_TRANSLATE_NOOP("CDataModelManger", "二维飞行模式"), n);
            // The planning stores its outcome there.
            if (!prepareOk)
                break;
        } else if (mode == ContourCut) {
            QList<KEntityHandle> list = collectLayerEntities(n);
            if (ordersHoles(n)) {
                // The sorted list is stored now, but the document is rearranged later by
                // applyContourOrder, once all layers have passed. The flag asks
                // dataReadyProcessMode for that.
                holesOrdered = true;
                list = orderContourLayer(list, n);
            }
            contourLayerLists[std::size_t(n - 1)] = list;
            logLayer(QT_TRANSLATE_NOOP("CDataModelManger", "轨迹加工模式"), n);
        }
    }
    // The common split of the block-cut layers; after a refusal the step is
    // taken back whole, so it is not made.
    if (prepareOk && !commonSplitEntities.isEmpty()) {
        // The split receives a list of its own, so a change to commonSplitEntities during the call
        // does not disturb it.
        splitter->splitBlockByEntityList(QList<KEntityHandle>(commonSplitEntities));
        qInfo().noquote() << tr("普通分块加工模式");
        if (!groupSplit(1))
            prepareOk = false;
    }
}

void CDataModelManger::closePreparationStep(QUndoStack *stack)
{
    KSplitStepCommand::endStep(stack);
    if (stack->index() < 1)
        return;
    // The step just closed lies directly below the stack's index. The stack hands its commands out
    // as const, and setObsolete needs a writable one.
    auto *step = const_cast<QUndoCommand *>(stack->command(stack->index() - 1));
    // The marker alone: nothing was edited.
    const bool edited = step->childCount() > 1;
    if (edited && prepareOk)
        return;
    // Undone, then dropped (a redo of an obsolete command only deletes it),
    // so that no redo brings a failed preparation back.
    stack->undo();
    step->setObsolete(true);
    stack->redo();
    // The redo has deleted the step by now, so its child count was read into edited beforehand.
    if (!edited)
        return;
    emit KDrawingView::instance()->notifyUpdate();
    KActionDispatch::instance()->reset();
    // The grids may still name entities that the undo has taken out of the drawing. They are
    // decoded again from what is left, without reloading the marks, or cleared when no entity lies
    // on the block layer.
    if (splitBlockModel()) {
        decodeBlockList(false);
    } else {
        QMutexLocker lock(&m_blockListMutex);
        for (KBlockGrid &grid : blockGrids)
            grid.clear();
    }
    repaintBlockView();
}

void CDataModelManger::dataReadyProcessMode()
{
    // A call that arrives during a run returns before prepareSourceLists can clear the lists the
    // run is using.
    if (busy || !prepareSourceLists())
        return;
    // Entities were found: the document and its stack exist.
    QUndoStack *stack = currentStack();
    if (!stack)
        return;
    KFlyingCut *flying = KFlyingCut::current();
    flying->resetPreviewPath();
    qInfo().noquote() << tr("生成数据");
    setDataReadyed(false);
    // Set after prepareSourceLists, so a check queued by its changes is possible and is cancelled
    // just below.
    busy = true;
    // The preparation checks the data itself: a check queued by earlier edits is moot.
    m_invalidationQueued = false;
    prepareOk = true;
    bool holesOrdered = false;

    // Whatever the layers change from here to closePreparationStep belongs to one undo step.
    KSplitStepCommand::beginStep(stack, QStringLiteral("编辑"));
    prepareLayers(holesOrdered);
    if (prepareOk) {
        qInfo().noquote() << tr("生成数据成功");
        setDataReadySucceed(true);
        KNotice::information(tr("生成数据成功"), 1200);
        const QList<int> flyWorkModes = LayerParameter::instance()->flyScanWorkMode();
        QList<KEntityHandle> paths;
        for (int n = 1; n <= groupCount; ++n) {
            // Only two-axis flying layers with a flyScanWorkMode above 1 add their paths to the
            // preview.
            if (processModeOf(n) == TwoAxisFlying && layerValue(flyWorkModes, n) > 1)
                paths += fly2DLayerLists[std::size_t(n - 1)];
        }
        if (!paths.isEmpty())
            flying->drawPreviewPath(paths);
    } else {
        qInfo().noquote() << tr("生成数据失败");
        setDataReadySucceed(false);
    }
    // Raised after a failure too: it says that the run is over, while dataReady() holds its
    // outcome.
    setDataReadyed(true);
    // Before the step is closed, so that undoing the preparation also restores the old order of
    // the entities.
    if (holesOrdered && prepareOk)
        applyContourOrder();
    closePreparationStep(stack);
    // Cleared last, because a failed step is undone in closePreparationStep and the signals of
    // that undo must not queue a check.
    busy = false;
}
