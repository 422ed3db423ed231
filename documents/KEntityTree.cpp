/*
 * Builds and searches the spatial index from bounding boxes to entities. compensateCutPathTree
 * refills a tree with the boxes of compensated cut paths, and queryTree collects the entries whose
 * boxes meet a search box.
 */
#include "documents/KEntityTree.h"

#include "entities/CutPathConversions.h"
#include "entities/EntityFlatten.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace bgi = boost::geometry::index;

KTreeBox treeBox(double minX, double minY, double maxX, double maxY)
{
    // Corners may come in any order, but the box needs its minimum corner first: (5, 1) and (2, 4)
    // become (2, 1) and (5, 4).
    return KTreeBox(KTreePoint(std::min(minX, maxX), std::min(minY, maxY)),
                    KTreePoint(std::max(minX, maxX), std::max(minY, maxY)));
}

std::vector<KTreeValue> queryTree(const KEntityTree &tree, const KTreeBox &box)
{
    std::vector<KTreeValue> hits;
    // The tree's size bounds the hits, so the vector never reallocates during the query.
    hits.reserve(tree.size());
    tree.query(bgi::intersects(box), std::back_inserter(hits));
    return hits;
}

KEntityTree &compensateCutPathTree(KEntityTree &tree, const QList<KEntityHandle> &entities)
{
    static constexpr double Tolerance = 0.05;
    // Earlier entries go even when no entity yields a box.
    tree.clear();
    std::vector<KTreeValue> values;
    for (const KEntityHandle &leaf : flattenEntities(entities)) {
        if (leaf.isNull())
            continue;
        const KEntityPolyline outline = cutPathToPolyline(leaf->buildCompensatedCutPath(Tolerance), Tolerance);
        // An empty outline has no meaningful box; inserting it would poison the index.
        if (outline.vertexCount() == 0)
            continue;
        const QRectF r = outline.boundingRect();
        if (!std::isfinite(r.left()) || !std::isfinite(r.top()) || !std::isfinite(r.right())
            || !std::isfinite(r.bottom()))
            continue;
        values.emplace_back(treeBox(r.left(), r.top(), r.right(), r.bottom()), leaf);
    }
    // Inserted one by one (not packed) so the query order follows R*-tree insertion like the entity index.
    for (const KTreeValue &v : values)
        tree.insert(v);
    return tree;
}
