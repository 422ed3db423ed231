#pragma once

// The spatial index of a document: (box, entity handle) values in an R*-tree.
// The cut-outline index uses the same type with the boxes of the entities'
// compensated cut outlines instead of their bounding boxes.

#include "entities/KEntity.h"
#include "entities/KTreeValue.h"

#include <QList>
#include <QRectF>
#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>
#include <boost/iterator/function_output_iterator.hpp>

#include <utility>
#include <vector>

// A class rather than an alias so that entity headers can declare it ahead.
class KEntityTree : public boost::geometry::index::rtree<KTreeValue, boost::geometry::index::rstar<16>>
{
public:
    using Base = boost::geometry::index::rtree<KTreeValue, boost::geometry::index::rstar<16>>;
    using Base::Base;
};

// Calls f for every value of the tree. The query visitor walks the nodes
// faster than the tree's iterator, which a large drawing feels.
template <typename F>
void forEachTreeValue(const KEntityTree &tree, F f)
{
    tree.query(boost::geometry::index::satisfies([](const KTreeValue &) { return true; }),
               boost::make_function_output_iterator(f));
}

// The box union of entitiesBoundingRect over the entities of the tree that
// pass the test, without a list of their handles.
template <typename Test>
QRectF treeBoundingRect(const KEntityTree &tree, Test test)
{
    QRectF box;
    forEachTreeValue(tree, [&](const KTreeValue &v) {
        if (test(*v.second))
            uniteEntityBox(box, *v.second);
    });
    return box.isNull() ? QRectF(0, 0, 0, 0) : box;
}

// The values whose boxes intersect the box (touching counts), in the tree's query order.
std::vector<KTreeValue> queryTree(const KEntityTree &tree, const KTreeBox &box);

// Empties the tree and fills it with one value per flattened leaf of the entities:
// the box of its compensated cut outline (tolerance 0.05) and its handle. Leaves
// without an outline and null handles are left out. Returns the tree.
KEntityTree &compensateCutPathTree(KEntityTree &tree, const QList<KEntityHandle> &entities);
// The same for the entities themselves, not flattened: an entity without an
// outline of its own (a group) is left out.
KEntityTree &compensateTopLevelCutPathTree(KEntityTree &tree, const QList<KEntityHandle> &entities);
