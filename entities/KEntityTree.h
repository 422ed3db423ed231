#pragma once

// The spatial index of a document: (box, entity handle) values in an R*-tree.
// The cut-outline index uses the same type with the boxes of the entities'
// compensated cut outlines instead of their bounding boxes.

#include "entities/KEntity.h"
#include "entities/KTreeValue.h"

#include <QList>
#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <utility>
#include <vector>

// A class rather than an alias so that entity headers can declare it ahead.
class KEntityTree : public boost::geometry::index::rtree<KTreeValue, boost::geometry::index::rstar<16>>
{
public:
    using Base = boost::geometry::index::rtree<KTreeValue, boost::geometry::index::rstar<16>>;
    using Base::Base;
};

// The values whose boxes intersect the box (touching counts), in the tree's query order.
std::vector<KTreeValue> queryTree(const KEntityTree &tree, const KTreeBox &box);

// Empties the tree and fills it with one value per flattened leaf of the entities:
// the box of its compensated cut outline (tolerance 0.05) and its handle. Leaves
// without an outline and null handles are left out. Returns the tree.
KEntityTree &compensateCutPathTree(KEntityTree &tree, const QList<KEntityHandle> &entities);
// The same for the entities themselves, not flattened: an entity without an
// outline of its own (a group) is left out.
KEntityTree &compensateTopLevelCutPathTree(KEntityTree &tree, const QList<KEntityHandle> &entities);
