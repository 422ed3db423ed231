#include "jobedit/CDataModelManger.h"

#include "documents/KDocumentManager.h"
#include "editor/KActionDispatch.h"
#include "editor/KDrawingView.h"
#include "jobedit/KBlockKeys.h"
#include "jobedit/KBlockModelView.h"
#include "layers/CUserParaConfig.h"
#include "machineparams/CGlobalParameter.h"
#include "settings/KLayerDefaults.h"
#include "settings/KUserSetting.h"

#include <QCoreApplication>
#include <QDebug>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr double smallEntitySize = 0.5; // mm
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

const HoleOrder holeOrders[] = {
    {&KActionDispatch::sortedNearest, "切割孔使用邻近排序"},
    {&KActionDispatch::sortedLeftToRight, "切割孔使用左到右排序"},
    {&KActionDispatch::sortedRightToLeft, "切割孔使用右到左排序"},
    {&KActionDispatch::sortedTopToBottom, "切割孔使用上到下排序"},
    {&KActionDispatch::sortedBottomToTop, "切割孔使用下到上排序"},
    {&KActionDispatch::sortedInToOut, "切割孔使用内到外排序"},
    {&KActionDispatch::sortedOutToIn, "切割孔使用外到内排序"},
    {&KActionDispatch::sortedSmallToBig, "切割孔使用小到大排序"},
    {&KActionDispatch::sortedBigToSmall, "切割孔使用大到小排序"},
};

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
}

bool CDataModelManger::splitBlockModel()
{
    const int blockLayer = CGlobalParameter::instance()->blockLayer;
    for (const KEntityHandle &entity : KDocumentManager::instance()->allEntities()) {
        if (entity->layer() == blockLayer)
            return true;
    }
    return false;
}

void CDataModelManger::clearBlockLists()
{
    for (KBlockGrid &grid : blockGrids)
        grid.blocks.clear();
    for (KBlockGrid &grid : runBlockGrids)
        grid.blocks.clear();
}

void CDataModelManger::clearCutted()
{
    for (const KEntityHandle &entity : KDocumentManager::instance()->selectedEntities())
        entity->setFlags(entity->flags() & ~quint32(KEntity::CutDone));
}

void CDataModelManger::decodeBlockList(bool bNewLoad)
{
    const QList<KEntityHandle> entities = KDocumentManager::instance()->allEntities();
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

    for (const KEntityHandle &entity : entities) {
        if (!KBlockKeys::isBlockFrame(*entity))
            continue;
        if (!anyFrame && blockLayer >= 0 && blockLayer < layerFrozenFlags.size())
            layerFrozenFlags[blockLayer] = true;
        anyFrame = true;
        const QVariantMap keys = entity->usrExt();
        const int group = KBlockKeys::intKey(keys, KBlockKeys::BlockGroup, 0);
        if (!validGroup(group)) {
            ++skipped;
            continue;
        }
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
    if (noRecords) {
        if (skipped > 0)
            qWarning().noquote() << QStringLiteral("块数据无效，已忽略%1项").arg(skipped);
        qInfo().noquote() << QStringLiteral("层模式不用解析数据");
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
    for (const KEntityHandle &entity : entities) {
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
        const bool readable = blockIndex != std::numeric_limits<int>::min();
        const auto it = std::lower_bound(frames.begin(), frames.end(), blockIndex,
                                         [](const Frame &f, int index) { return f.blockIndex < index; });
        if (!readable || it == frames.end() || it->blockIndex != blockIndex) {
            ++skipped;
            continue;
        }
        it->record->entities.append(entity);
    }

    for (int g = 0; g < groupCount; ++g) {
        if (groups[g].empty())
            continue;
        KBlockGrid &grid = blockGrids[g];
        grid.blocks.reserve(int(groups[g].size()));
        for (const Frame &frame : groups[g])
            grid.blocks.append(frame.record);
        grid.blockWidth = grid.blocks.first()->width;
        grid.blockHeight = grid.blocks.first()->height;
        grid.rows = rows[g];
        grid.cols = cols[g];
    }
    if (skipped > 0)
        qWarning().noquote() << QStringLiteral("块数据无效，已忽略%1项").arg(skipped);

    orderHolesInBlocks();
    if (bNewLoad)
        emit loadMarkData();

    // The view is an item of the GUI thread; a run may decode on its own thread.
    if (QCoreApplication *app = QCoreApplication::instance()) {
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

void CDataModelManger::orderHolesInBlocks()
{
    KUserSetting *user = KUserSetting::instance();
    user->setSortNoReverse(true);
    const int order = CUserParaConfig::instance()->layerSortType();
    const bool known = order >= 0 && order < int(std::size(holeOrders));
    if (known)
        qInfo().noquote() << QString::fromUtf8(holeOrders[order].log);
    // Layers 1 to blockLayer - 1 take part; the layer field has six bits.
    const int lastLayer = std::min(CGlobalParameter::instance()->blockLayer - 1, 63);
    for (const KBlockRecordPtr &block : blockGrids[0].blocks) {
        std::array<QList<KEntityHandle>, 64> byLayer;
        for (const KEntityHandle &entity : block->entities)
            byLayer[entity->layer()].append(entity);
        block->entities.clear();
        for (int layer = 1; layer <= lastLayer; ++layer) {
            if (byLayer[layer].isEmpty())
                continue;
            block->entities.append(known ? holeOrders[order].sort(byLayer[layer]) : byLayer[layer]);
        }
    }
    user->setSortNoReverse(false);
}
