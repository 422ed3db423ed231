// The hatch dialog's fields and the slots that hatch, re-hatch and erase the
// hatching of the selection on the current document.

#include "process/KMarkAction.h"

#include "common/TMessageBox.h"
#include "documents/KDocumentManager.h"
#include "editor/KActionDispatch.h"
#include "editor/KDrawingView.h"
#include "editor/KModifyEntityCommand.h"
#include "entities/EntityFlatten.h"
#include "entities/KEntityBarcode.h"
#include "entities/KEntityHatch.h"
#include "entities/text/KEntityText.h"
#include "jobedit/CDataModelManger.h"
#include "layers/CUserParaConfig.h"

#include <QMutexLocker>
#include <QtDebug>

#include <cmath>

// --- fields ---

template <typename T>
void KMarkAction::assignList(QMutex &mutex, QList<T> &member, const QList<T> &value, void (KMarkAction::*changed)())
{
    // A list of any other length is dropped without a signal, so an accepted list has one entry
    // for each hatch set and can be indexed by set number.
    if (value.size() != hatchSetCount)
        return;
    {
        QMutexLocker lock(&mutex);
        if (member == value)
            return;
        member = value;
    }
    // Sent with the mutex released, as a directly connected slot may call the getter, which locks
    // the same mutex.
    emit(this->*changed)();
}

// Makes a locked getter and a setter from one name by pasting: hatchEnable uses
// m_hatchEnableMutex, m_hatchEnable and hatchEnableChanged. A new list needs a member, a mutex and
// a signal that follow this pattern.
#define KMARK_HATCH_LIST(Type, name, Setter)                                                                         \
    QList<Type> KMarkAction::name() const                                                                           \
    {                                                                                                               \
        QMutexLocker lock(&m_##name##Mutex);                                                                        \
        return m_##name;                                                                                            \
    }                                                                                                               \
    void KMarkAction::Setter(const QList<Type> &value)                                                              \
    {                                                                                                               \
        assignList(m_##name##Mutex, m_##name, value, &KMarkAction::name##Changed);                                  \
    }

KMARK_HATCH_LIST(bool, hatchEnable, setHatchEnable)
KMARK_HATCH_LIST(int, hatchPenNo, setHatchPenNo)
KMARK_HATCH_LIST(int, hatchType, setHatchType)
KMARK_HATCH_LIST(double, hatchLineDistance, setHatchLineDistance)
KMARK_HATCH_LIST(double, hatchLineAngle, setHatchLineAngle)
KMARK_HATCH_LIST(int, cyLineCount, setCyLineCount)
KMARK_HATCH_LIST(bool, hatchAverageSpace, setHatchAverageSpace)

#undef KMARK_HATCH_LIST

namespace {

// Stores the value and tells whether it differed; the setter sends its signal only on true, so
// setting the same value again is silent.
template <typename T>
bool changeTo(T &member, T value)
{
    if (member == value)
        return false;
    member = value;
    return true;
}

} // namespace

void KMarkAction::setHatchEnableContour(bool value)
{
    if (changeTo(m_hatchEnableContour, value))
        emit hatchEnableContourChanged();
}

void KMarkAction::setHatchContourFirst(bool value)
{
    if (changeTo(m_hatchContourFirst, value))
        emit hatchContourFirstChanged();
}

// One count for all sets of a hatch entity. Texts and codes use the cyLineCount list instead,
// which has a count for each set.
void KMarkAction::setNCyLineCount(int value)
{
    if (changeTo(m_nCyLineCount, value))
        emit nCyLineCountChanged();
}

// Read by drawHatch: true gives each outline a hatch of its own, false puts all of them into one.
void KMarkAction::setSaveHatchIndependent(bool value)
{
    if (changeTo(m_saveHatchIndependent, value))
        emit saveHatchIndependentChanged();
}

// Builds the parameters of set i from the fields. The pen and inset count are passed in because
// the callers take them from different places: texts, codes and independent hatches use the
// entity's layer as pen, the others the hatchPenNo list.
KHatchParam KMarkAction::hatchSet(int i, int penNo, int insetCount) const
{
    KHatchParam p;
    // Every getter call here returns a fresh copy made under its own lock, and value() gives a
    // default for an index past the end instead of failing.
    p.enable = hatchEnable().value(i);
    p.penNo = penNo;
    p.combineBoundaries = true;
    p.type = hatchType().value(i);
    // The fallback is 1.0 and not value()'s usual 0, which would be a line spacing of nothing.
    p.distance = hatchLineDistance().value(i, 1.0);
    // The field is in degrees and the parameter in radians: 90 becomes about 1.5708.
    p.angle = hatchLineAngle().value(i) * M_PI / 180;
    p.insetCount = insetCount;
    p.averageSpace = hatchAverageSpace().value(i);
    p.spiralLoopCount = 0;
    p.hatchDir = 0;
    p.concShiftStartPos = false;
    p.startPosShiftAngle = 0;
    return p;
}

// The switched-off set that eraseHatch writes over each set of a text or code. It reads no fields,
// so the result does not depend on what the dialog shows.
KHatchParam KMarkAction::clearedHatchSet()
{
    KHatchParam p;
    p.enable = false;
    p.penNo = 0;
    p.combineBoundaries = true;
    p.type = 0;
    p.distance = 0.1;
    p.angle = 0;
    p.boundaryOffset = 0;
    p.insetCount = 0;
    p.averageSpace = false;
    p.spiralLoopCount = 0;
    p.hatchDir = 0;
    p.concShiftStartPos = false;
    p.startPosShiftAngle = 0;
    p.startOffset = 0;
    p.endOffset = 0;
    return p;
}

// --- building ---

KEntityHandle KMarkAction::hatchedCopy(const KEntityHandle &entity) const
{
    // Texts and codes carry their hatch sets themselves, so they are filled by setting parameters
    // on a clone. Any other type comes back as a plain clone, which also makes the casts below
    // valid.
    const int type = entity->type();
    if (type != KEntity::Text && type != KEntity::Barcode)
        return entity->clone();
    const KEntityHandle copy = entity->clone();
    const QList<int> loops = cyLineCount();
    for (int i = 0; i < hatchSetCount; ++i) {
        // The pen is the entity's own layer, so the fill goes with the layer of its outline and
        // hatchPenNo is not used. The inset count comes from the set's own entry, or 1 if there is
        // none.
        const KHatchParam p = hatchSet(i, copy->layer(), loops.value(i, 1));
        if (type == KEntity::Text)
            static_cast<KEntityText *>(copy.data())->setHatchParam(i, p);
        else
            static_cast<KEntityBarcode *>(copy.data())->setHatchParam(i, p);
    }
    if (type == KEntity::Text) {
        auto *text = static_cast<KEntityText *>(copy.data());
        text->hatchEnableContour = m_hatchEnableContour;
        text->hatchContourFirst = m_hatchContourFirst;
    } else {
        auto *code = static_cast<KEntityBarcode *>(copy.data());
        code->hatchEnableContour = m_hatchEnableContour;
        code->hatchContourFirst = m_hatchContourFirst;
    }
    return copy;
}

KEntityHandle KMarkAction::independentHatch(const KEntityHandle &boundary) const
{
    // The hatch gets a clone as its boundary, so the entity that the undo history holds is not
    // shared with it.
    auto *hatch = new KEntityHatch({boundary->clone()});
    const KEntityHandle handle(hatch);
    for (int i = 0; i < hatchSetCount; ++i)
        hatch->setHatchParam(i, hatchSet(i, boundary->layer(), m_nCyLineCount));
    hatch->enableContour = m_hatchEnableContour;
    hatch->contourFirst = m_hatchContourFirst;
    hatch->setFlag(KEntity::Selected, true);
    hatch->setOrder(KDocumentManager::instance()->topLevelCount() + 1);
    // The same layer that the sets were given as their pen above, so hatch and fill lines agree.
    hatch->setLayer(boundary->layer());
    return handle;
}

// Gives a clone of the hatch with all its sets rewritten from the fields; its boundaries and layer
// are left as cloned. The entity passed in must be a hatch, as it is cast without a test.
KEntityHandle KMarkAction::rehatched(const KEntityHandle &hatchEntity) const
{
    const KEntityHandle copy = hatchEntity->clone();
    auto *hatch = static_cast<KEntityHatch *>(copy.data());
    const QList<int> pens = hatchPenNo();
    for (int i = 0; i < hatchSetCount; ++i)
        hatch->setHatchParam(i, hatchSet(i, pens.value(i, 1), m_nCyLineCount));
    hatch->enableContour = m_hatchEnableContour;
    hatch->contourFirst = m_hatchContourFirst;
    return copy;
}

// --- slots ---

void KMarkAction::drawHatch()
{
    if (CDataModelManger::instance()->splitBlockModel()) {
        TMessageBox::warning(QString(), tr("块模式下不支持填充编辑！"));
        return;
    }
    if (KDrawingView::instance()->selectedCount() == 0) {
        qInfo().noquote() << tr("没有选择数据");
        return;
    }
    KDocumentManager *documents = KDocumentManager::instance();
    // Kept untouched to the end, since these are the entities the command replaces; the lists
    // below hold only what the new hatching is made from.
    const QList<KEntityHandle> selection = documents->selectedEntities();
    QList<KEntityHandle> work;
    QList<KEntityHandle> hatchBoundaries;
    // A selected hatch counts as its boundaries, so hatching it again fills the outlines and not
    // the old lines. A group is flattened to the entities in it.
    for (const KEntityHandle &e : selection) {
        if (e->type() == KEntity::Hatch)
            hatchBoundaries += static_cast<const KEntityHatch &>(*e).boundaries();
        else if (e->type() == KEntity::Group)
            work += flattenEntity(e);
        else
            work.append(e);
    }
    // Added after everything else, so work.first() is an outline selected directly or through a
    // group whenever there is one. This decides the fallback layer further down.
    work += hatchBoundaries;
    if (work.isEmpty())
        return;

    QList<KEntityHandle> newList;
    if (m_saveHatchIndependent) {
        for (const KEntityHandle &e : work) {
            // These two keep their type and get the fill inside themselves; every other entity
            // becomes the boundary of a new hatch of its own.
            if (e->type() == KEntity::Text || e->type() == KEntity::Barcode)
                newList.append(hatchedCopy(e));
            else
                newList.append(independentHatch(e));
        }
    } else {
        // The boundaries move into the hatch; copies keep the undo history's
        // entities apart from the hatch's.
        QList<KEntityHandle> boundaries;
        boundaries.reserve(work.size());
        for (const KEntityHandle &e : work)
            boundaries.append(e->clone());
        // Here texts and codes serve as boundaries like any other outline, and the whole selection
        // ends up as one hatch entity.
        auto *hatch = new KEntityHatch(boundaries);
        const KEntityHandle handle(hatch);
        const QList<int> pens = hatchPenNo();
        const QList<bool> enabled = hatchEnable();
        // With no set enabled the hatch stays on the outline's own layer.
        int layer = work.first()->layer();
        // Each enabled set overwrites the layer, so the last enabled one wins: with sets 0 and 1
        // enabled and pens 2 and 5, the hatch goes to layer 5.
        for (int i = 0; i < hatchSetCount; ++i) {
            hatch->setHatchParam(i, hatchSet(i, pens.value(i, 1), m_nCyLineCount));
            if (enabled.value(i))
                layer = pens.value(i, 1);
        }
        hatch->enableContour = m_hatchEnableContour;
        hatch->contourFirst = m_hatchContourFirst;
        hatch->setFlag(KEntity::Selected, true);
        hatch->setOrder(documents->topLevelCount() + 1);
        hatch->setLayer(layer);
        newList.append(handle);
    }
    // The selection is replaced and not the work list, so old hatches and groups leave the drawing
    // as a whole and one undo step brings them back.
    KActionDispatch::instance()->push(new KModifyEntityCommand(selection, newList, QString()));
    emit updateList();
    emit KDrawingView::instance()->notifyDrawInfo(tr("填充完成"));
    // The reset is left out while the property list is shown.
    if (!CUserParaConfig::instance()->visiblePropertyList())
        KActionDispatch::instance()->reset();
}

void KMarkAction::eraseHatch()
{
    const QList<KEntityHandle> selection = KDocumentManager::instance()->selectedEntities();
    if (selection.isEmpty())
        return;
    QList<KEntityHandle> newList;
    for (const KEntityHandle &e : selection) {
        const int type = e->type();
        if (type == KEntity::Hatch) {
            // One hatch can turn into several outlines, so the new list may be longer than the
            // selection; the two need not match entry by entry.
            for (const KEntityHandle &b : static_cast<const KEntityHatch &>(*e).boundaries()) {
                // Cloned because the old hatch stays in the undo history with its own boundaries,
                // and the flag set next must not reach those.
                const KEntityHandle freed = b->clone();
                freed->setFlag(KEntity::Selected, true);
                newList.append(freed);
            }
        } else if (type == KEntity::Text || type == KEntity::Barcode) {
            const KEntityHandle copy = e->clone();
            // The entity itself stays and every one of its sets is overwritten. The two contour
            // switches are not touched.
            for (int i = 0; i < hatchSetCount; ++i) {
                if (type == KEntity::Text)
                    static_cast<KEntityText *>(copy.data())->setHatchParam(i, clearedHatchSet());
                else
                    static_cast<KEntityBarcode *>(copy.data())->setHatchParam(i, clearedHatchSet());
            }
            newList.append(copy);
        } else {
            // Nothing to erase, so the same handle stands in both lists and the entity stays in
            // the drawing.
            newList.append(e);
        }
    }
    KActionDispatch::instance()->push(new KModifyEntityCommand(selection, newList, QString()));
    emit updateList();
    emit KDrawingView::instance()->notifyDrawInfo(tr("删除填充完成"));
    if (!CUserParaConfig::instance()->visiblePropertyList())
        KActionDispatch::instance()->reset();
}

// Applies the dialog's hatch fields to the selected entities of one type. The others are replaced
// by plain clones, so the new list keeps the length and order of the selection.
void KMarkAction::settingHatchOf(int type, const QString &undoText)
{
    const QList<KEntityHandle> selection = KDocumentManager::instance()->selectedEntities();
    QList<KEntityHandle> newList;
    newList.reserve(selection.size());
    for (const KEntityHandle &e : selection) {
        KEntityHandle copy = e->type() == type ? hatchedCopy(e) : e->clone();
        // Set on the refilled copies, so they are selected for the next change in the dialog.
        if (e->type() == type)
            copy->setFlag(KEntity::Selected, true);
        newList.append(copy);
    }
    KActionDispatch::instance()->push(new KModifyEntityCommand(selection, newList, undoText));
}

// In a mixed selection this refills the texts and leaves the codes as they are; settingCodeHatch
// does the reverse.
void KMarkAction::settingTextHatch() { settingHatchOf(KEntity::Text, tr("编辑")); }

void KMarkAction::settingCodeHatch() { settingHatchOf(KEntity::Barcode, QString()); }
