/*
 * Computes the boxes under which entities are filed in the spatial index, and fills and queries
 * such trees. Two kinds of box exist: entityTreeBox() uses the entity's bounding box, while the
 * cut path trees use the box of the compensated outline. Unusable coordinates are replaced in the
 * first kind, whereas in the second the entity is left out.
 */
#include "entities/KEntityTree.h"

#include "entities/CutPathConversions.h"
#include "entities/EntityFlatten.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace bgi = boost::geometry::index;

// Corners may come in any order; they are sorted so that minimum never exceeds maximum.
KTreeBox treeBox(double minX, double minY, double maxX, double maxY)
{
    return KTreeBox(KTreePoint(std::min(minX, maxX), std::min(minY, maxY)),
                    KTreePoint(std::max(minX, maxX), std::max(minY, maxY)));
}

std::vector<KTreeValue> queryTree(const KEntityTree &tree, const KTreeBox &box)
{
    std::vector<KTreeValue> hits;
    // Room for the whole tree, the most a query can return, so the vector does not grow during it.
    hits.reserve(tree.size());
    tree.query(bgi::intersects(box), std::back_inserter(hits));
    return hits;
}

namespace {

constexpr double OutlineTolerance = 0.05;
// Even the largest box, 2e150 on a side, has an area of 4e300, which still fits in a double.
constexpr double CoordinateLimit = 1e150;

double keyCoordinate(double v)
{
    // Tested first because clamping would pass NaN through; infinities end up at the limit.
    if (std::isnan(v))
        return 0;
    return std::clamp(v, -CoordinateLimit, CoordinateLimit);
}

// The box of the entity's compensated cut outline; false when it has none.
bool compensatedOutlineBox(const KEntity &entity, KTreeBox &box)
{
    const KEntityPolyline outline =
        cutPathToPolyline(entity.buildCompensatedCutPath(OutlineTolerance), OutlineTolerance);
    // An empty outline has no meaningful box; inserting it would poison the index.
    if (outline.vertexCount() == 0)
        return false;
    const QRectF r = outline.boundingRect();
    if (!std::isfinite(r.left()) || !std::isfinite(r.top()) || !std::isfinite(r.right())
        || !std::isfinite(r.bottom()))
        return false;
    box = treeBox(r.left(), r.top(), r.right(), r.bottom());
    return true;
}

KEntityTree &fillOutlineTree(KEntityTree &tree, const QList<KEntityHandle> &entities)
{
    // Values from an earlier fill must not remain beside the new ones.
    tree.clear();
    std::vector<KTreeValue> values;
    KTreeBox box;
    for (const KEntityHandle &entity : entities) {
        // The null test has to come before the handle is dereferenced.
        if (!entity.isNull() && compensatedOutlineBox(*entity, box))
            values.emplace_back(box, entity);
    }
    // Inserted one by one (not packed) so the query order follows R*-tree insertion like the entity index.
    for (const KTreeValue &v : values)
        tree.insert(v);
    return tree;
}

} // namespace

KTreeBox entityTreeBox(const KEntity &entity)
{
    return treeBox(keyCoordinate(entity.minX()), keyCoordinate(entity.minY()), keyCoordinate(entity.maxX()),
                   keyCoordinate(entity.maxY()));
}

KEntityTree &compensateCutPathTree(KEntityTree &tree, const QList<KEntityHandle> &entities)
{
    // Groups are broken up first, so their leaves get entries of their own.
    return fillOutlineTree(tree, flattenEntities(entities));
}

KEntityTree &compensateTopLevelCutPathTree(KEntityTree &tree, const QList<KEntityHandle> &entities)
{
    return fillOutlineTree(tree, entities);
}
