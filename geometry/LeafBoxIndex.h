#pragma once

#include <QRectF>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/box.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <utility>
#include <vector>

// The boxes of a list of leaves, searchable for those a box may contain and
// thinned as leaves are taken. Boxes with coordinates that are not finite
// stay out of the tree and are offered to every search, since QRectF's
// containment test answers for them in its own way.
class LeafBoxIndex
{
public:
    explicit LeafBoxIndex(const std::vector<QRectF> &boxes);

    void remove(int leaf);
    // The leaves not removed whose boxes lie in the closed extent of box,
    // ascending; a superset of those box.contains() accepts.
    void containedIn(const QRectF &box, std::vector<int> &out) const;

private:
    using Point = boost::geometry::model::d2::point_xy<double>;
    using Box = boost::geometry::model::box<Point>;
    using Entry = std::pair<Box, int>;
    using Tree = boost::geometry::index::rtree<Entry, boost::geometry::index::rstar<16>>;

    static bool finiteBox(const QRectF &r);
    static Box extent(const QRectF &r);

    std::vector<QRectF> m_boxes;
    std::vector<char> m_removed;
    std::vector<int> m_unindexed;
    Tree m_tree;
};
