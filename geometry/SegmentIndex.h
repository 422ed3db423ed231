#pragma once

// Static packed R-tree over axis-aligned boxes: filled once, packed once,
// queried many times. Leaves are ordered along a Hilbert curve and packed
// bottom-up with 16 entries per node. Queries answer item numbers (the order
// in which the boxes were added).

#include "geometry/BulgePolyline.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

class SegmentIndex
{
public:
    static constexpr std::size_t nodeSize = 16;

    SegmentIndex() : SegmentIndex(0) {}
    // An index of zero items is valid and answers every query with nothing.
    explicit SegmentIndex(std::size_t itemCount);

    void add(double minX, double minY, double maxX, double maxY);
    void add(const BoxD &box) { add(box.minX, box.minY, box.maxX, box.maxY); }
    // Must follow exactly itemCount() adds; packs nothing otherwise.
    void pack();

    void query(double minX, double minY, double maxX, double maxY, std::vector<std::size_t> &results,
               std::vector<std::size_t> &stack) const;
    void query(const BoxD &box, std::vector<std::size_t> &results, std::vector<std::size_t> &stack) const
    {
        query(box.minX, box.minY, box.maxX, box.maxY, results, stack);
    }

    // Calls visitor(item) for overlapping leaves; the visitor returns true to go
    // on and false to stop the walk at once.
    template<class Visitor>
    void visitOverlaps(double minX, double minY, double maxX, double maxY, Visitor &&visitor,
                       std::vector<std::size_t> &stack) const;

    // Like visitOverlaps, but only leaves whose boxes come within radius of
    // the point (a disc instead of a square: fewer candidates, same answers
    // for callers that look for something closer than radius).
    template<class Visitor>
    void visitNear(const PointD &q, double radius, Visitor &&visitor, std::vector<std::size_t> &stack) const;

    std::size_t itemCount() const { return m_itemCount; }
    std::size_t nodeCount() const { return m_nodeCount; }
    bool isPacked() const { return m_packed; }
    double minX() const { return m_minX; }
    double minY() const { return m_minY; }
    double maxX() const { return m_maxX; }
    double maxY() const { return m_maxY; }
    BoxD bounds() const { return {m_minX, m_minY, m_maxX, m_maxY}; }
    const std::vector<std::size_t> &levelEnds() const { return m_levelEnds; }
    const std::vector<double> &boxes() const { return m_boxes; }
    const std::vector<std::size_t> &indices() const { return m_indices; }

    // Index along the order-16 Hilbert curve over the 65536 x 65536 grid.
    static std::uint32_t hilbertKey(std::uint32_t x, std::uint32_t y);

private:
    // Depth-first walk over the nodes whose boxes accept() takes; stops when
    // the visitor returns false.
    template<class Accept, class Visitor>
    void walk(Accept &&accept, Visitor &&visitor, std::vector<std::size_t> &stack) const;

    std::size_t m_itemCount = 0;
    std::size_t m_nodeCount = 0;
    std::size_t m_writePos = 0;
    bool m_packed = false;
    double m_minX;
    double m_minY;
    double m_maxX;
    double m_maxY;
    std::vector<std::size_t> m_levelEnds;
    std::vector<double> m_boxes;
    std::vector<std::size_t> m_indices;
};

// One item per segment of the polyline (the closing segment last), each box
// the segment's bounding box.
SegmentIndex buildSegmentIndex(const BulgePolyline &p);

template<class Accept, class Visitor>
void SegmentIndex::walk(Accept &&accept, Visitor &&visitor, std::vector<std::size_t> &stack) const
{
    const std::size_t leafEnd = 4 * m_itemCount;
    std::size_t nodePos = 4 * m_nodeCount - 4;
    std::size_t level = m_levelEnds.size() - 1;
    for (;;) {
        const std::size_t end = std::min(nodePos + 4 * nodeSize, m_levelEnds[level]);
        const bool leaf = nodePos < leafEnd;
        for (std::size_t pos = nodePos; pos < end; pos += 4) {
            if (!accept(&m_boxes[pos]))
                continue;
            const std::size_t index = m_indices[pos / 4];
            if (leaf) {
                if (!visitor(index))
                    return;
            } else {
                stack.push_back(index);
                stack.push_back(level - 1);
            }
        }
        if (stack.size() < 2)
            return;
        level = stack.back();
        stack.pop_back();
        nodePos = stack.back();
        stack.pop_back();
    }
}

template<class Visitor>
void SegmentIndex::visitNear(const PointD &q, double radius, Visitor &&visitor, std::vector<std::size_t> &stack) const
{
    stack.clear();
    if (!m_packed || m_nodeCount == 0 || !(radius >= 0.0))
        return;
    const double r2 = radius * radius;
    walk([&](const double *b) {
        const double dx = q.x < b[0] ? b[0] - q.x : (q.x > b[2] ? q.x - b[2] : 0.0);
        const double dy = q.y < b[1] ? b[1] - q.y : (q.y > b[3] ? q.y - b[3] : 0.0);
        return dx * dx + dy * dy <= r2;
    }, visitor, stack);
}

template<class Visitor>
void SegmentIndex::visitOverlaps(double qMinX, double qMinY, double qMaxX, double qMaxY,
                                 Visitor &&visitor, std::vector<std::size_t> &stack) const
{
    stack.clear();
    if (!m_packed || m_nodeCount == 0)
        return;
    walk([&](const double *b) {
        return !(qMaxX < b[0] || qMaxY < b[1] || qMinX > b[2] || qMinY > b[3]);
    }, visitor, stack);
}
