/*
 * Walks containers depth first down to their leaves, in child order, and unites the boxes of
 * entities. Both list functions share one recursive walk that skips null handles.
 */
#include "entities/EntityFlatten.h"

namespace {
void flattenInto(const KEntityHandle &entity, QList<KEntityHandle> &out, int depth)
{
    if (!entity)
        return;
    if (!entity->isContainer()) {
        out.append(entity);
        return;
    }
    if (depth > 1000)
        return; // a cycle can only come from a broken caller; do not recurse forever
    const QList<KEntityHandle> children = entity->flattenChildren();
    for (const KEntityHandle &c : children)
        flattenInto(c, out, depth + 1);
}
} // namespace

QList<KEntityHandle> flattenEntity(const KEntityHandle &entity)
{
    QList<KEntityHandle> out;
    flattenInto(entity, out, 0);
    return out;
}

QList<KEntityHandle> flattenEntities(const QList<KEntityHandle> &entities)
{
    QList<KEntityHandle> out;
    for (const KEntityHandle &e : entities)
        flattenInto(e, out, 0);
    return out;
}

QRectF entitiesBoundingRect(const QList<KEntityHandle> &entities)
{
    QRectF box;
    for (const KEntityHandle &e : entities) {
        if (e)
            uniteEntityBox(box, *e);
    }
    // A box without width and height is null wherever it lies, so a single point at (5, 5) also
    // gives the box at the origin.
    return box.isNull() ? QRectF(0, 0, 0, 0) : box;
}
