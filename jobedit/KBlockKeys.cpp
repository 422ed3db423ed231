/*
 * Tags a split job's frames and cut entities with keys and reads them back. The frame and cut
 * writers start from a fresh map, while renumbering edits a copy of the present one. The kind
 * tests compare EntType alone, and integer reads are range-checked before they convert.
 */
#include "jobedit/KBlockKeys.h"

#include "jobedit/KBlockRecord.h"
#include "machineparams/CGlobalParameter.h"
#include "settings/KLayerDefaults.h"

#include <cmath>
#include <limits>

// Map lookup is case-sensitive, so these uneven spellings are part of the stored format: a job
// saved with refPointx has no value under refPointX.
const QString KBlockKeys::EntType = QStringLiteral("EntType");
const QString KBlockKeys::BlockWidth = QStringLiteral("blockWidth");
const QString KBlockKeys::BlockHeight = QStringLiteral("blockHeight");
const QString KBlockKeys::RefPointX = QStringLiteral("refPointx");
const QString KBlockKeys::RefPointY = QStringLiteral("refPointy");
const QString KBlockKeys::RowIndex = QStringLiteral("rowIndex");
const QString KBlockKeys::ColIndex = QStringLiteral("colIndex");
const QString KBlockKeys::BlockIndex = QStringLiteral("blockIndex");
const QString KBlockKeys::BlockGroup = QStringLiteral("blockGroup");
const QString KBlockKeys::EntInblockPosIndex = QStringLiteral("EntInblockPosIndex");
const QString KBlockKeys::BlockGroupIndex = QStringLiteral("blockGroupIndex");
const QString KBlockKeys::BlockEnt = QStringLiteral("BlockEnt");
const QString KBlockKeys::CutEnt = QStringLiteral("CutEnt");

void KBlockKeys::writeFrameKeys(const KBlockRecord &block, int blockIndex, int blockGroup)
{
    if (!block.frame)
        return;
    const int layer = CGlobalParameter::instance()->blockLayer;
    block.frame->setLayer(layer);
    // The layer number is a setting, so it is checked before it indexes the flags.
    if (layer >= 0 && layer < layerFrozenFlags.size())
        layerFrozenFlags[layer] = true;
    QVariantMap keys;
    keys.insert(EntType, BlockEnt);
    keys.insert(BlockWidth, block.width);
    keys.insert(BlockHeight, block.height);
    keys.insert(RefPointX, block.centreX);
    keys.insert(RefPointY, block.centreY);
    keys.insert(RowIndex, block.rowIndex);
    keys.insert(ColIndex, block.colIndex);
    keys.insert(BlockIndex, blockIndex);
    keys.insert(BlockGroup, blockGroup);
    block.frame->setUsrExt(keys);
}

void KBlockKeys::writeCutKeys(const KEntityHandle &entity, int blockIndex, int blockGroup)
{
    if (!entity)
        return;
    QVariantMap keys;
    keys.insert(EntType, CutEnt);
    keys.insert(EntInblockPosIndex, blockIndex);
    keys.insert(BlockGroupIndex, blockGroup);
    entity->setUsrExt(keys);
}

// Frame and entities get the same pair under different names: index 3 in group 1 becomes
// blockIndex 3 and blockGroup 1 on the frame, EntInblockPosIndex 3 and blockGroupIndex 1 on each
// entity.
void KBlockKeys::writeBlockKeys(const KBlockRecord &block, int blockIndex, int blockGroup)
{
    writeFrameKeys(block, blockIndex, blockGroup);
    for (const KEntityHandle &entity : block.entities)
        writeCutKeys(entity, blockIndex, blockGroup);
}

void KBlockKeys::renumber(const KEntityHandle &entity, const QString &key, int value)
{
    if (!entity)
        return;
    // This is a copy, so the change reaches the entity only through setUsrExt.
    QVariantMap keys = entity->usrExt();
    keys.insert(key, value);
    entity->setUsrExt(keys);
}

namespace {

// "EntType" of the entity's "usrExt", read where the map lies: the decoding
// of an opened job asks every entity twice.
QString entityKind(const KEntity &entity)
{
    static const QString usrExt = QStringLiteral("usrExt");
    const QVariantMap &data = entity.userData();
    const auto it = data.constFind(usrExt);
    if (it == data.constEnd())
        return QString();
    // The cast is valid only for a variant holding exactly this type; others go through toMap,
    // which builds a map.
    if (it->userType() == QMetaType::QVariantMap)
        return static_cast<const QVariantMap *>(it->constData())->value(KBlockKeys::EntType).toString();
    return it->toMap().value(KBlockKeys::EntType).toString();
}

} // namespace

bool KBlockKeys::isBlockFrame(const KEntity &entity)
{
    return entityKind(entity) == BlockEnt;
}

bool KBlockKeys::isCutEntity(const KEntity &entity)
{
    return entityKind(entity) == CutEnt;
}

int KBlockKeys::intKey(const QVariantMap &keys, const QString &name, int fallback)
{
    const auto it = keys.constFind(name);
    if (it == keys.constEnd())
        return 0;
    bool ok = false;
    const double v = it.value().toDouble(&ok);
    // An int is exact as a double, so the bounds are sharp: 2147483647.5 gives the fallback, while
    // 2.9 passes and is cut to 2.
    if (!ok || !std::isfinite(v) || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return fallback;
    return int(v);
}
