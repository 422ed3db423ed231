/*
 * Derives a block's rectangle from its centre and size, and keeps two flags in separate bytes of
 * one state word.
 */
#include "jobedit/KBlockRecord.h"

KBlockRecord::KBlockRecord(double width, double height, double centreX, double centreY, int rowIndex, int colIndex)
    : width(width), height(height), centreX(centreX), centreY(centreY), rowIndex(rowIndex), colIndex(colIndex)
{
}

QRectF KBlockRecord::rect() const
{
    return QRectF(centreX - width / 2, centreY - height / 2, width, height);
}

void KBlockRecord::setSelected(bool on)
{
    // Clearing 0x0101 gives 0x0100: the cut byte survives.
    state = quint16((state & 0xff00) | (on ? 0x0001 : 0));
}

void KBlockRecord::setCut(bool on)
{
    state = quint16((state & 0x00ff) | (on ? 0x0100 : 0));
}
