#pragma once

#include "jobedit/KBlockRecord.h"

#include <QList>
#include <QRectF>
#include <vector>

// Finds the blocks of a split whose rectangles meet a box, in block order.
// Blocks laid out as a grid (row by row, the blocks of a column sharing their
// left and right, those of a row their bottom and top) are found by binary
// search on the column and row edges; any other layout by testing every block.
class KBlockLocator
{
public:
    KBlockLocator(const QList<KBlockRecordPtr> &blocks, int rows, int cols);

    bool isGrid() const { return m_grid; }
    int count() const { return int(m_rects.size()); }
    const QRectF &rect(int index) const { return m_rects[std::size_t(index)]; }
    // Indices of the blocks whose rectangle (edges included) meets the box
    // from (x0, y0) to (x1, y1), ascending. out is cleared first.
    void blocksMeeting(double x0, double y0, double x1, double y1, std::vector<int> &out) const;
    void blocksMeeting(const QRectF &box, std::vector<int> &out) const;

private:
    std::vector<QRectF> m_rects;
    bool m_grid = false;
    int m_cols = 0;
    std::vector<double> m_colLeft, m_colRight, m_rowBottom, m_rowTop;
};
