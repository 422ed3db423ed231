#pragma once

#include "entities/KEntity.h"

// Leaf entities of an entity: containers (groups, hatches, texts, barcodes)
// give their flattened children, every other kind itself. Leaves are the
// shared handles, not copies. An empty container gives an empty list.
QList<KEntityHandle> flattenEntity(const KEntityHandle &entity);
QList<KEntityHandle> flattenEntities(const QList<KEntityHandle> &entities);
// Union of the boxes, custom entities skipped; (0, 0, 0, 0) when nothing has extent.
QRectF entitiesBoundingRect(const QList<KEntityHandle> &entities);
