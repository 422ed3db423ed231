/*
 * Copies the rectangle of every block once and tests whether together they form an exact grid; the
 * queries then read only these copies. A block moved or resized afterwards goes unnoticed, so the
 * locator must be built after the blocks are placed. Grid search and plain scan apply the same
 * test with edges included and return the same indices.
 */
#include "jobedit/KBlockLocator.h"

#include <algorithm>

KBlockLocator::KBlockLocator(const QList<KBlockRecordPtr> &blocks, int rows, int cols)
{
    m_rects.reserve(std::size_t(blocks.size()));
    for (const KBlockRecordPtr &b : blocks)
        m_rects.push_back(b->rect());
    // The product is taken in 64 bits so that large counts cannot overflow. On a mismatch m_grid
    // stays false and queries scan all rectangles.
    if (rows <= 0 || cols <= 0 || qint64(rows) * cols != qint64(m_rects.size()))
        return;
    m_cols = cols;
    for (int j = 0; j < cols; ++j) {
        m_colLeft.push_back(m_rects[std::size_t(j)].left());
        m_colRight.push_back(m_rects[std::size_t(j)].right());
    }
    for (int i = 0; i < rows; ++i) {
        // QRectF's top() is the least y, which is the bottom edge in the drawing.
        m_rowBottom.push_back(m_rects[std::size_t(i) * std::size_t(cols)].top());
        m_rowTop.push_back(m_rects[std::size_t(i) * std::size_t(cols)].bottom());
    }
    auto ascending = [](const std::vector<double> &v) { return std::is_sorted(v.begin(), v.end()); };
    if (!ascending(m_colLeft) || !ascending(m_colRight) || !ascending(m_rowBottom) || !ascending(m_rowTop))
        return;
    // Edges must match exactly, because the grid search looks only at the edge lists and never at
    // a single rectangle again.
    for (std::size_t k = 0; k < m_rects.size(); ++k) {
        const QRectF &r = m_rects[k];
        const std::size_t i = k / std::size_t(cols), j = k % std::size_t(cols);
        if (r.left() != m_colLeft[j] || r.right() != m_colRight[j] || r.top() != m_rowBottom[i]
            || r.bottom() != m_rowTop[i])
            return;
    }
    m_grid = true;
}

void KBlockLocator::blocksMeeting(const QRectF &box, std::vector<int> &out) const
{
    blocksMeeting(box.left(), box.top(), box.right(), box.bottom(), out);
}

void KBlockLocator::blocksMeeting(double x0, double y0, double x1, double y1, std::vector<int> &out) const
{
    out.clear();
    if (!m_grid) {
        for (std::size_t k = 0; k < m_rects.size(); ++k) {
            const QRectF &r = m_rects[k];
            if (r.left() <= x1 && x0 <= r.right() && r.top() <= y1 && y0 <= r.bottom())
                out.push_back(int(k));
        }
        return;
    }
    // Edges ascend, so the columns meeting [x0, x1] are the run from the first
    // right edge at or past x0 to the last left edge at or before x1.
    const auto j0 = std::size_t(std::lower_bound(m_colRight.begin(), m_colRight.end(), x0) - m_colRight.begin());
    // With columns 0-10, 10-20 and 20-30 and x0 = x1 = 10, j0 is 0 and j1 is 2, so both columns
    // sharing the edge are found.
    const auto j1 = std::size_t(std::upper_bound(m_colLeft.begin(), m_colLeft.end(), x1) - m_colLeft.begin());
    const auto i0 = std::size_t(std::lower_bound(m_rowTop.begin(), m_rowTop.end(), y0) - m_rowTop.begin());
    const auto i1 = std::size_t(std::upper_bound(m_rowBottom.begin(), m_rowBottom.end(), y1) - m_rowBottom.begin());
    // A box beside the grid leaves an empty run in one direction, and nothing is appended.
    for (std::size_t i = i0; i < i1; ++i)
        for (std::size_t j = j0; j < j1; ++j)
            out.push_back(int(i * std::size_t(m_cols) + j));
}
