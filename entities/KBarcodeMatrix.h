#pragma once

#include <QPainterPath>
#include <QVector>

// A barcode bit matrix, one byte per pixel, top row first: 0 light, 1 dark, any
// other value a colour code (never selected).
class KBarcodeMatrix
{
public:
    KBarcodeMatrix() = default;
    KBarcodeMatrix(int width, int height);

    int width() const { return m_width; }
    int height() const { return m_height; }
    bool isEmpty() const { return m_width <= 0 || m_height <= 0; }
    quint8 at(int x, int y) const { return m_cells[y * m_width + x]; }
    void set(int x, int y, quint8 value) { m_cells[y * m_width + x] = value; }

    // The matrix scaled by the largest integer factor that fits width x height
    // (never smaller than the matrix itself) and centred, the light rest around it.
    KBarcodeMatrix inflated(int width, int height) const;

    // Outlines of the union of the pixels for which mask is non-zero (mask has
    // width()*height() entries): one closed polygon per boundary loop, corners
    // only, holes as loops of their own; diagonal neighbours stay apart.
    static QPainterPath regionOutlines(const QVector<quint8> &mask, int width, int height);

private:
    int m_width = 0;
    int m_height = 0;
    QVector<quint8> m_cells;
};
