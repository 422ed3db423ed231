/*
 * Notes the mark tag of each layer-0 entity on construction and writes the tags back on restore().
 */
#include "automation/KMarkTagBackup.h"

#include "documents/KDocumentManager.h"
#include "vision/CMarkLocatorAction.h"

namespace {

const QString kMarkAdd = QStringLiteral("MarkAdd");

} // namespace

KMarkTagBackup::KMarkTagBackup()
{
    for (const KEntityHandle &entity : KDocumentManager::instance()->allEntities()) {
        if (entity && entity->layer() == 0)
            m_tags.emplace_back(entity, entity->usrExt().value(kMarkAdd));
    }
}

void KMarkTagBackup::restore() const
{
    for (const auto &[entity, tag] : m_tags) {
        QVariantMap keys = entity->usrExt();
        // An invalid tag means the entity had none when noted, so the key is removed rather than
        // stored empty.
        if (tag.isValid())
            keys.insert(kMarkAdd, tag);
        else
            keys.remove(kMarkAdd);
        entity->setUsrExt(keys);
    }
    CMarkLocatorAction::instance()->loadMarkPoint();
}
