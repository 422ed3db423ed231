/*
 * Answers which leaf boxes a query box may contain, using an R-tree built once from the finite
 * boxes and a removal flag per leaf. remove() drops a leaf from the tree and sets its flag, and
 * containedIn() merges the tree's hits with the flag-checked side list into one ascending result.
 */
#include "geometry/LeafBoxIndex.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace bgi = boost::geometry::index;

LeafBoxIndex::LeafBoxIndex(const std::vector<QRectF> &boxes) : m_boxes(boxes), m_removed(boxes.size(), 0)
{
    std::vector<Entry> entries;
    entries.reserve(boxes.size());
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        if (finiteBox(boxes[i]))
            entries.emplace_back(extent(boxes[i]), int(i));
        else
            m_unindexed.push_back(int(i));
    }
    m_tree = Tree(entries.begin(), entries.end());
}

bool LeafBoxIndex::finiteBox(const QRectF &r)
{
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.x() + r.width())
        && std::isfinite(r.y() + r.height());
}

// The corners exactly as QRectF computes them for its containment test.
LeafBoxIndex::Box LeafBoxIndex::extent(const QRectF &r)
{
    // A negative width or height puts the second corner below the first, and the tree needs the
    // smaller one first: x 10 with width -4 becomes 6 to 10.
    const double x1 = r.x(), x2 = r.x() + r.width();
    const double y1 = r.y(), y2 = r.y() + r.height();
    return Box(Point(std::min(x1, x2), std::min(y1, y2)), Point(std::max(x1, x2), std::max(y1, y2)));
}

void LeafBoxIndex::remove(int leaf)
{
    const std::size_t i = std::size_t(leaf);
    if (i >= m_boxes.size() || m_removed[i])
        return;
    // The flag turns a second removal into a no-op and is the sole record for leaves outside the
    // tree.
    m_removed[i] = 1;
    if (finiteBox(m_boxes[i]))
        m_tree.remove(Entry(extent(m_boxes[i]), leaf));
}

void LeafBoxIndex::containedIn(const QRectF &box, std::vector<int> &out) const
{
    out.clear();
    if (!finiteBox(box)) {
        // No extent to search by: every leaf left is a candidate.
        for (std::size_t i = 0; i < m_boxes.size(); ++i)
            if (!m_removed[i])
                out.push_back(int(i));
        return;
    }
    std::vector<Entry> hits;
    m_tree.query(bgi::covered_by(extent(box)), std::back_inserter(hits));
    for (const Entry &e : hits)
        out.push_back(e.second);
    for (int i : m_unindexed)
        if (!m_removed[std::size_t(i)])
            out.push_back(i);
    // Tree hits arrive in no set order.
    std::sort(out.begin(), out.end());
}
