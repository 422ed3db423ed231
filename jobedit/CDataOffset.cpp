/*
 * Turns the typed offsets and angle into edits of the selected entities. Each move or copy first
 * passes the entities through fitsBlock and reaches the editor only when the answer is Fits;
 * rotation skips that test. The setters store a value and announce it when it differs, so an edit
 * works with whatever was stored last. The slots that use stored values finish through
 * resetIfAsked, while the move that takes its own two arguments neither reads the stored offsets
 * nor resets.
 */
#include "jobedit/CDataOffset.h"

#include "common/KNotice.h"
#include "documents/KDocumentManager.h"
#include "editor/KActionDispatch.h"
#include "editor/KModifyEntityCommand.h"
#include "jobedit/CDataModelManger.h"
#include "jobedit/KBlockKeys.h"
#include "layers/CUserParaConfig.h"
#include "machineparams/CGlobalParameter.h"

#include <QDebug>
#include <QMutexLocker>

namespace {

// Reports whether the value differed, so a setter signals only a real change and a two-way binding
// settles instead of looping.
template <typename T>
bool assign(T &member, T value)
{
    if (member == value)
        return false;
    member = value;
    return true;
}

} // namespace

CDataOffset::CDataOffset(QObject *parent)
    : QObject(parent)
{
}

CDataOffset *CDataOffset::instance()
{
    static CDataOffset object;
    return &object;
}

void CDataOffset::setOffsetX(double value)
{
    if (assign(m_offsetX, value))
        emit offsetXChanged();
}

void CDataOffset::setOffsetY(double value)
{
    if (assign(m_offsetY, value))
        emit offsetYChanged();
}

void CDataOffset::setUpdate(bool value)
{
    if (assign(m_update, value))
        emit updateChanged();
}

void CDataOffset::setUseNewLayerType(bool value)
{
    if (assign(m_useNewLayerType, value))
        emit useNewLayerTypeChanged();
}

void CDataOffset::setNewLayerType(int value)
{
    if (assign(m_newLayerType, value))
        emit newLayerTypeChanged();
}

void CDataOffset::setRotationValue(double value)
{
    if (assign(m_rotationValue, value))
        emit rotationValueChanged();
}

// Tests the boxes as if already moved, without touching the entities; reaching the widened edge
// exactly still fits. With a frame from 0 to 100, a margin of 2 and an entity from 90 to 99, dx =
// 3 gives 102 and fits, while dx = 4 gives 103 and returns LeavesInX.
CDataOffset::BlockFit CDataOffset::fitsBlock(double dx, double dy, const QList<KEntityHandle> &entities)
{
    CDataModelManger *model = CDataModelManger::instance();
    if (!model->splitBlockModel())
        return Fits;
    const CGlobalParameter *global = CGlobalParameter::instance();
    const bool byLayer = global->mixCut() && global->useBlockCutByLayer();
    const double marginX = CUserParaConfig::instance()->leftAndRightOffset();
    const double marginY = CUserParaConfig::instance()->topAndBottomOffset();
    const int groups = int(model->blockGrids.size());

    // Covers every read of the block lists in the loop; the early returns release it as well.
    QMutexLocker lock(&model->blockListMutex());
    for (const KEntityHandle &entity : entities) {
        // Only the entities cut in blocks have a frame to stay in; marks
        // (layer 0) and anything without block keys move freely.
        if (!entity || entity->layer() == 0 || !KBlockKeys::isCutEntity(*entity))
            continue;
        // Layers count from 1 and grids from 0: when cutting by layer, layer 3 reads slot 2;
        // otherwise slot 0 serves them all.
        const int slot = byLayer ? entity->layer() - 1 : 0;
        if (slot < 0 || slot >= groups)
            continue;
        const QList<KBlockRecordPtr> &blocks = model->blockGrids[std::size_t(slot)].blocks;
        const int p = KBlockKeys::intKey(entity->usrExt(), KBlockKeys::EntInblockPosIndex, -1);
        if (p < 0 || p >= blocks.size() || !blocks.at(p) || !blocks.at(p)->frame)
            continue;
        const KEntity &frame = *blocks.at(p)->frame;
        if (frame.minX() - marginX > entity->minX() + dx || entity->maxX() + dx > frame.maxX() + marginX)
            return LeavesInX;
        if (frame.minY() - marginY > entity->minY() + dy || entity->maxY() + dy > frame.maxY() + marginY)
            return LeavesInY;
    }
    return Fits;
}

void CDataOffset::resetIfAsked()
{
    if (m_update)
        KActionDispatch::instance()->reset();
}

void CDataOffset::offsetSelection(double dx, double dy)
{
    // A refused move returns before resetIfAsked, so the editor's operation goes on even with
    // update set.
    if (fitsBlock(dx, dy, KDocumentManager::instance()->sortedSelectedEntities()) != Fits)
        return;
    KActionDispatch::instance()->tanslateSelected(dx, dy);
    resetIfAsked();
}

void CDataOffset::dataOffset(int offsetType)
{
    switch (offsetType) {
    case 0:
        offsetSelection(m_offsetX, 0);
        break;
    case 1:
        offsetSelection(-m_offsetX, 0);
        break;
    case 2:
        offsetSelection(0, m_offsetY);
        break;
    case 3:
        offsetSelection(0, -m_offsetY);
        break;
    case 4:
        offsetSelection(m_offsetX, m_offsetY);
        break;
    default:
        // A move by zero is still tested against the frames and still reaches resetIfAsked.
        offsetSelection(0, 0);
        break;
    }
}

void CDataOffset::dataOffset(double offsetX, double offsetY)
{
    // The message names the axis on which the first failing entity leaves, and X when it leaves on
    // both.
    const BlockFit fit = fitsBlock(offsetX, offsetY, KDocumentManager::instance()->selectedEntities());
    if (fit != Fits) {
        const QString text = fit == LeavesInX ? tr("X方向有数据偏移超出块的范围，请重新设置平移量")
                                              : tr("Y方向有数据偏移超出块的范围，请重新设置平移量");
        qInfo().noquote() << text;
        KNotice::warning(text);
        return;
    }
    KActionDispatch::instance()->tanslateSelected(offsetX, offsetY);
}

void CDataOffset::dataOffsetCopy()
{
    KDocumentManager *documents = KDocumentManager::instance();
    const QList<KEntityHandle> selected = documents->selectedEntities();
    // The originals are tested at the offset where the copies will lie, so a refusal comes before
    // any copy exists.
    if (fitsBlock(m_offsetX, m_offsetY, selected) != Fits)
        return;
    QList<KEntityHandle> copies;
    copies.reserve(selected.size());
    for (const KEntityHandle &entity : selected) {
        KEntityHandle copy = entity->translated(m_offsetX, m_offsetY);
        if (m_useNewLayerType)
            copy->setLayer(m_newLayerType);
        copies.append(copy);
    }
    // With nothing selected there is nothing to add and no step to undo.
    if (!copies.isEmpty()) {
        // The command takes the entity lists before and after the edit. Copies go in front in
        // selection order: 2 copies added to 5 entities give 7, with the copies at 0 and 1.
        const QList<KEntityHandle> all = documents->allEntities();
        KActionDispatch::instance()->push(new KModifyEntityCommand(all, copies + all, tr("编辑")));
    }
    resetIfAsked();
}

void CDataOffset::rotate()
{
    KActionDispatch *dispatch = KActionDispatch::instance();
    // Read once before the turn, so the whole selection turns about one point and not each entity
    // about its own centre.
    const QRectF box = dispatch->getSelectedBox();
    dispatch->rotateSelected(box.center(), m_rotationValue);
    resetIfAsked();
}
