/*
 * Sorts contours into nesting levels by peeling them from the outside in. Each contour is sampled
 * into a polygon, and its box goes into an R-tree with its index as the link between the two. A
 * pass collects the contours that lie in no other one still in the tree, appends flagged copies of
 * them and removes them, and the flag flips for the next pass. The box query narrows the
 * candidates before the costly polygon relation is asked.
 */
#include "editor/InnerOuterCut.h"

#include "entities/KEntityTree.h"

#include <boost/geometry/geometries/polygon.hpp>

#include <utility>
#include <vector>

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

namespace {

using Polygon = bg::model::polygon<KTreePoint>;
using Value = std::pair<KTreeBox, int>;
using Tree = bgi::rtree<Value, bgi::rstar<16>>;

constexpr double SampleTolerance = 0.05;

Polygon outlinePolygon(const KEntity &entity)
{
    Polygon polygon;
    for (const QPointF &p : entity.toPoints(SampleTolerance))
        bg::append(polygon.outer(), KTreePoint(p.x(), p.y()));
    // Closed and oriented as the algorithms expect, whichever way the entity runs.
    bg::correct(polygon);
    return polygon;
}

bool hasArea(const KTreeBox &b)
{
    return b.max_corner().x() > b.min_corner().x() && b.max_corner().y() > b.min_corner().y();
}

bool inside(const KTreeBox &inner, const KTreeBox &outer)
{
    return inner.min_corner().x() >= outer.min_corner().x() && inner.min_corner().y() >= outer.min_corner().y()
           && inner.max_corner().x() <= outer.max_corner().x() && inner.max_corner().y() <= outer.max_corner().y();
}

// Interior meets interior, and neither interior nor boundary of a leaves b.
bool within(const Polygon &a, const Polygon &b)
{
    // A closed ring repeats its first point, so a triangle already has four.
    if (a.outer().size() < 4 || b.outer().size() < 4)
        return false;
    try {
        return bg::relate(a, b, bg::de9im::mask("T*F**F***"));
    } catch (const std::exception &) {
        return false; // a sampled outline the kernel cannot take nests in nothing
    }
}

} // namespace

QList<KEntityHandle> innerOuterClassified(const QList<KEntityHandle> &contours)
{
    std::vector<Polygon> polygons;
    polygons.reserve(std::size_t(contours.size()));
    Tree tree;
    for (int i = 0; i < contours.size(); ++i) {
        polygons.push_back(outlinePolygon(*contours.at(i)));
        tree.insert(Value(entityTreeBox(*contours.at(i)), i));
    }

    QList<KEntityHandle> classified;
    classified.reserve(contours.size());
    bool inner = false;
    while (!tree.empty()) {
        std::vector<Value> outermost;
        for (const Value &e : tree) {
            bool nested = false;
            // A box without width or height skips the search and leaves in the current pass.
            if (hasArea(e.first)) {
                for (auto it = tree.qbegin(bgi::covers(e.first)); it != tree.qend() && !nested; ++it) {
                    // The query also returns the contour itself and others with an equal box.
                    // Dropping equal boxes means two copies of one contour never nest in each
                    // other.
                    if (!inside(it->first, e.first))
                        nested = within(polygons[std::size_t(e.second)], polygons[std::size_t(it->second)]);
                }
            }
            if (!nested)
                outermost.push_back(e);
        }
        // The largest box always has no candidate; this only guards the loop.
        if (outermost.empty())
            outermost.assign(tree.begin(), tree.end());
        // Removal waits until the pass is collected; otherwise an inner contour could lose its
        // container midway and count as outermost too.
        for (const Value &e : outermost) {
            KEntityHandle copy = contours.at(e.second)->clone();
            copy->setFlag(KEntity::Negative, inner);
            classified.append(copy);
            tree.remove(e);
        }
        inner = !inner;
    }
    return classified;
}
