/*
 * Files an entity in the given document or through the manager, reading the count before the add:
 * with three entities present it gets 4.
 */
#include "documents/ImportTarget.h"

#include "documents/KDocument.h"
#include "documents/KDocumentManager.h"

void addImportedEntity(KDocument *document, const KEntityHandle &entity)
{
    if (document) {
        entity->setOrder(document->topLevelCount() + 1);
        document->addEntity(entity);
    } else {
        KDocumentManager *manager = KDocumentManager::instance();
        entity->setOrder(manager->topLevelCount() + 1);
        manager->addEntity(entity);
    }
}
