#pragma once

#include "entities/KEntity.h"

class KDocument;

// Gives an imported entity the next order number of document (the entity
// count plus one) and adds it there; null: the document manager's current
// document, which the manager creates when there is none.
void addImportedEntity(KDocument *document, const KEntityHandle &entity);
