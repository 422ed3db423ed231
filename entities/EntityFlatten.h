#pragma once

#include "entities/KEntity.h"

// Leaf entities of an entity: containers (groups, hatches, texts, barcodes)
// give their flattened children, every other kind itself. Leaves are the
// shared handles, not copies. An empty container gives an empty list.
QList<KEntityHandle> flattenEntity(const KEntityHandle &entity);
QList<KEntityHandle> flattenEntities(const QList<KEntityHandle> &entities);
// Calls f with every leaf of the entity, as flattenEntity lists them, without
// building the list (a group's members are walked where they lie).
template <typename F>
void forEachLeaf(const KEntityHandle &entity, F f, int depth = 0)
{
    if (!entity)
        return;
    if (!entity->isContainer()) {
        f(entity);
        return;
    }
    if (depth > 1000)
        return; // a cycle can only come from a broken caller
    const QList<KEntityHandle> children = entity->flattenChildren();
    for (const KEntityHandle &c : children)
        forEachLeaf(c, f, depth + 1);
}
// Union of the boxes, custom entities skipped; (0, 0, 0, 0) when nothing has extent.
QRectF entitiesBoundingRect(const QList<KEntityHandle> &entities);
