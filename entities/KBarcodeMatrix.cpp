/*
 * Holds a grid of cell values, enlarges it by whole-number scaling and traces the set cells of a
 * mask into closed outlines. Tracing first marks every edge between a set and an unset cell, then
 * walks these edges from corner to corner, using each one once. Outlines are in pixel coordinates
 * with y down.
 */
#include "entities/KBarcodeMatrix.h"

#include <algorithm>

// The cell count uses the clamped members, so m_width and m_height must be declared ahead of
// m_cells.
KBarcodeMatrix::KBarcodeMatrix(int width, int height)
    : m_width(std::max(0, width)), m_height(std::max(0, height)),
      m_cells(m_width * m_height, 0)
{
}

KBarcodeMatrix KBarcodeMatrix::inflated(int width, int height) const
{
    if (isEmpty())
        return *this;
    const int outW = std::max(width, m_width);
    const int outH = std::max(height, m_height);
    if (outW == m_width && outH == m_height)
        return *this;
    // One factor for both axes keeps cells square; the remainder becomes a border of zeros. A 10
    // by 10 matrix inflated to 25 by 32 gets scale 2, left 2 and top 6.
    const int scale = std::min(outW / m_width, outH / m_height);
    const int left = (outW - m_width * scale) / 2;
    const int top = (outH - m_height * scale) / 2;
    KBarcodeMatrix out(outW, outH);
    for (int y = 0; y < m_height; ++y) {
        for (int x = 0; x < m_width; ++x) {
            const quint8 v = at(x, y);
            if (!v)
                continue;
            for (int dy = 0; dy < scale; ++dy) {
                quint8 *row = out.m_cells.data() + (top + y * scale + dy) * outW + left + x * scale;
                std::fill(row, row + scale, v);
            }
        }
    }
    return out;
}

namespace {

// Directions in the y-down pixel frame; turning right is +1.
enum Dir : quint8 { Right = 0, Down = 1, Left = 2, Up = 3 };
// Indexed by Dir, so the order must match the enum: (d + 1) & 3 is a right turn and (d + 3) & 3 a
// left turn.
const int stepX[4] = {1, 0, -1, 0};
const int stepY[4] = {0, 1, 0, -1};

} // namespace

QPainterPath KBarcodeMatrix::regionOutlines(const QVector<quint8> &mask, int width, int height)
{
    QPainterPath path;
    if (width <= 0 || height <= 0 || mask.size() < qint64(width) * height)
        return path;
    // Vertices are cell corners, hence one more per row and column than there are cells.
    const int vw = width + 1;
    const qint64 vertexCount = qint64(vw) * (height + 1);
    // Bit d of out[v]: an unused boundary edge leaves vertex v in direction d,
    // with the region on its right-hand side.
    QVector<quint8> out(int(vertexCount), 0);
    auto sel = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < width && y < height && mask[y * width + x];
    };
    // Edges run clockwise around each cell, so holes come out in the opposite direction to outer
    // borders. A lone cell at (0, 0) yields the corners (0, 0), (1, 0), (1, 1), (0, 1).
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (!mask[y * width + x])
                continue;
            if (!sel(x, y - 1))
                out[y * vw + x] |= 1 << Right;
            if (!sel(x + 1, y))
                out[y * vw + x + 1] |= 1 << Down;
            if (!sel(x, y + 1))
                out[(y + 1) * vw + x + 1] |= 1 << Left;
            if (!sel(x - 1, y))
                out[(y + 1) * vw + x] |= 1 << Up;
        }
    }

    QVector<QPointF> corners;
    for (int start = 0; start < vertexCount; ++start) {
        // Two cells touching diagonally give their shared vertex two outgoing edges, so a vertex
        // may start more than one loop.
        while (out[start]) {
            int d = 0;
            while (!(out[start] & (1 << d)))
                ++d;
            const int firstDir = d;
            corners.clear();
            int x = start % vw;
            int y = start / vw;
            corners.append(QPointF(x, y));
            for (;;) {
                out[y * vw + x] &= quint8(~(1 << d));
                x += stepX[d];
                y += stepY[d];
                const int v = y * vw + x;
                if (v == start)
                    break;
                const quint8 bits = out[v];
                // Prefer the right turn: pixels that touch only at a corner get loops of their own.
                int next;
                if (bits & (1 << ((d + 1) & 3)))
                    next = (d + 1) & 3;
                else if (bits & (1 << d))
                    next = d;
                else if (bits & (1 << ((d + 3) & 3)))
                    next = (d + 3) & 3;
                else
                    break; // cannot happen on a closed edge set
                if (next != d)
                    corners.append(QPointF(x, y));
                d = next;
            }
            // The start was recorded before its incoming direction was known. Arriving in the
            // direction it was left means it lies on a straight run and is no corner.
            if (d == firstDir && corners.size() > 1)
                corners.removeFirst();
            if (corners.size() < 3)
                continue;
            path.moveTo(corners.first());
            for (int i = 1; i < corners.size(); ++i)
                path.lineTo(corners[i]);
            path.closeSubpath();
        }
    }
    return path;
}
