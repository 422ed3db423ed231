/*
 * Builds a static tree of boxes in flat arrays and answers overlap queries on it. The constructor
 * fixes the layout from the item count, add() fills the leaves, and pack() sorts them along a
 * Hilbert curve and writes the parent levels behind them, up to a single root. The calls must come
 * in that order, with exactly as many adds as announced, since queries find nothing until packing
 * is done. One write position, counted in doubles, runs through both filling and packing.
 */
#include "geometry/SegmentIndex.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Keys, boxes and item numbers are parallel arrays and must move together; a box takes four
// doubles.
void swapItems(std::vector<std::uint32_t> &keys, std::vector<double> &boxes,
               std::vector<std::size_t> &indices, std::size_t i, std::size_t j)
{
    std::swap(keys[i], keys[j]);
    std::swap(indices[i], indices[j]);
    for (std::size_t k = 0; k < 4; ++k)
        std::swap(boxes[4 * i + k], boxes[4 * j + k]);
}

// Quicksort that stops refining once a range lies within one block of 16:
// the order inside a block is whatever the partitioning left.
void sortByKey(std::vector<std::uint32_t> &keys, std::vector<double> &boxes,
               std::vector<std::size_t> &indices, std::size_t left, std::size_t right)
{
    // Items 16 to 31 share one parent, so their order among themselves does not matter and such a
    // range is left alone.
    while (left / SegmentIndex::nodeSize < right / SegmentIndex::nodeSize) {
        const std::uint32_t pivot = keys[(left + right) / 2];
        std::size_t i = left;
        std::size_t j = right;
        // Hoare partition, written with unsigned positions.
        bool first = true;
        for (;;) {
            // The first pass must test the end positions before stepping. Starting one place
            // outside the range instead would wrap below zero when left is 0.
            if (!first)
                ++i;
            while (keys[i] < pivot)
                ++i;
            if (!first)
                --j;
            while (keys[j] > pivot)
                --j;
            first = false;
            if (i >= j)
                break;
            swapItems(keys, boxes, indices, i, j);
        }
        // Only the left part recurses; the loop goes on with the right part. The pivot is the
        // lower middle, so j ends below right and both parts shrink.
        sortByKey(keys, boxes, indices, left, j);
        left = j + 1;
    }
}

} // namespace

SegmentIndex::SegmentIndex(std::size_t itemCount)
    : m_itemCount(itemCount)
    , m_minX(std::numeric_limits<double>::infinity())
    , m_minY(std::numeric_limits<double>::infinity())
    , m_maxX(-std::numeric_limits<double>::infinity())
    , m_maxY(-std::numeric_limits<double>::infinity())
{
    if (itemCount == 0)
        return;
    std::size_t count = itemCount;
    std::size_t total = count;
    // Level ends are offsets into the box array. With 40 items the levels hold 40, 3 and 1
    // entries, so the ends are 160, 172 and 176. Even a single item gets a root above it.
    m_levelEnds.push_back(4 * total);
    do {
        count = (count + nodeSize - 1) / nodeSize;
        total += count;
        m_levelEnds.push_back(4 * total);
    } while (count != 1);
    m_nodeCount = total;
    m_boxes.assign(4 * total, 0.0);
    m_indices.assign(total, 0);
}

void SegmentIndex::add(double minX, double minY, double maxX, double maxY)
{
    if (m_writePos >= 4 * m_itemCount)
        return; // more adds than items: ignored
    const std::size_t item = m_writePos / 4;
    // The item number travels with its box through the sort, so queries can still report the order
    // of adding.
    m_indices[item] = item;
    m_boxes[m_writePos++] = minX;
    m_boxes[m_writePos++] = minY;
    m_boxes[m_writePos++] = maxX;
    m_boxes[m_writePos++] = maxY;
    m_minX = std::min(m_minX, minX);
    m_minY = std::min(m_minY, minY);
    m_maxX = std::max(m_maxX, maxX);
    m_maxY = std::max(m_maxY, maxY);
}

std::uint32_t SegmentIndex::hilbertKey(std::uint32_t x, std::uint32_t y)
{
    constexpr std::uint32_t n = 65536;
    x &= 0xFFFF;
    y &= 0xFFFF;
    std::uint32_t d = 0;
    for (std::uint32_t s = n / 2; s > 0; s /= 2) {
        const std::uint32_t rx = (x & s) ? 1 : 0;
        const std::uint32_t ry = (y & s) ? 1 : 0;
        // Each step picks one of four quadrants, numbered 0 to 3 along the curve, and adds the
        // cells of those passed. The sum just fits 32 bits: (65535, 0) gives the largest key,
        // 4294967295.
        d += s * s * ((3 * rx) ^ ry);
        // The lower quadrants are turned, so that the curve inside them joins up with its
        // neighbours.
        if (ry == 0) {
            if (rx == 1) {
                x = n - 1 - x;
                y = n - 1 - y;
            }
            std::swap(x, y);
        }
    }
    return d;
}

void SegmentIndex::pack()
{
    if (m_itemCount == 0 || m_packed || m_writePos != 4 * m_itemCount)
        return;

    // Up to 16 items sit directly under the root, where sorting would gain nothing.
    if (m_itemCount > nodeSize) {
        const double width = m_maxX - m_minX;
        const double height = m_maxY - m_minY;
        std::vector<std::uint32_t> keys(m_itemCount);
        auto scale = [](double centre, double lo, double extent) -> std::uint32_t {
            if (!(extent > 0.0))
                return 0;
            // Maps a box centre onto the 16-bit grid: 25 in a range from 0 to 100 becomes 16383.
            const double v = std::floor((centre - lo) * 65535.0 / extent);
            if (!(v > 0.0))
                return 0; // also NaN from infinite boxes
            return v >= 65535.0 ? 65535u : static_cast<std::uint32_t>(v);
        };
        for (std::size_t i = 0; i < m_itemCount; ++i) {
            const double *b = &m_boxes[4 * i];
            const std::uint32_t hx = scale((b[0] + b[2]) / 2.0, m_minX, width);
            const std::uint32_t hy = scale((b[1] + b[3]) / 2.0, m_minY, height);
            keys[i] = hilbertKey(hx, hy);
        }
        sortByKey(keys, m_boxes, m_indices, 0, m_itemCount - 1);
    }

    // Reading starts at the leaves while writing goes on right behind them, so each finished level
    // is the input of the next. The root level is not read, having no parent.
    std::size_t pos = 0;
    for (std::size_t level = 0; level + 1 < m_levelEnds.size(); ++level) {
        const std::size_t end = m_levelEnds[level];
        while (pos < end) {
            const std::size_t first = pos;
            double nMinX = m_boxes[pos];
            double nMinY = m_boxes[pos + 1];
            double nMaxX = m_boxes[pos + 2];
            double nMaxY = m_boxes[pos + 3];
            pos += 4;
            // The last node of a level may be short; stopping at end keeps it from taking in boxes
            // of the next level.
            for (std::size_t k = 1; k < nodeSize && pos < end; ++k, pos += 4) {
                nMinX = std::min(nMinX, m_boxes[pos]);
                nMinY = std::min(nMinY, m_boxes[pos + 1]);
                nMaxX = std::max(nMaxX, m_boxes[pos + 2]);
                nMaxY = std::max(nMaxY, m_boxes[pos + 3]);
            }
            // A parent stores the box offset of its first child, not an item number. With 40 items
            // the parents hold 0, 64 and 128, and the root holds 160.
            m_indices[m_writePos / 4] = first;
            m_boxes[m_writePos++] = nMinX;
            m_boxes[m_writePos++] = nMinY;
            m_boxes[m_writePos++] = nMaxX;
            m_boxes[m_writePos++] = nMaxY;
        }
    }
    m_packed = true;
}

void SegmentIndex::query(double qMinX, double qMinY, double qMaxX, double qMaxY,
                         std::vector<std::size_t> &results, std::vector<std::size_t> &stack) const
{
    // Hits are appended to results, which is not cleared here, whereas stack is scratch space
    // emptied by the walk's caller.
    visitOverlaps(
        qMinX, qMinY, qMaxX, qMaxY,
        [&results](std::size_t item) {
            results.push_back(item);
            return true;
        },
        stack);
}

SegmentIndex buildSegmentIndex(const BulgePolyline &p)
{
    const std::size_t count = p.segmentCount();
    SegmentIndex index(count);
    const std::size_t n = p.vertices.size();
    // One add per counted segment lets pack() accept the index, and makes the item number equal to
    // the index of the segment's start vertex. Without segments the index stays empty and valid.
    for (std::size_t i = 0; i < count; ++i)
        index.add(segmentBoundingBox(p.vertices[i], p.vertices[(i + 1) % n]));
    index.pack();
    return index;
}
