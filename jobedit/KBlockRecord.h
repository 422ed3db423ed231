#pragma once

#include "entities/KEntity.h"

#include <QList>
#include <QRectF>
#include <QSharedPointer>

// One scanner-field block of a split job: its size and centre, its place in
// the grid, its frame and the entities cut in it. Held through shared pointers
// by split results, the data model and the cutting process.
class KBlockRecord
{
public:
    KBlockRecord() = default;
    KBlockRecord(double width, double height, double centreX, double centreY, int rowIndex, int colIndex);

    double width = 0;
    double height = 0;
    double centreX = 0;
    double centreY = 0;
    int rowIndex = 0; // 1-based; row 1 is the bottom row
    int colIndex = 0; // 1-based; column 1 is the left column
    KEntityHandle frame;
    QList<KEntityHandle> entities;
    // Low byte: the block is selected; high byte: the block is cut. 0 after a split.
    quint16 state = 0;

    // The block's area, top() being its least y (the drawing's y grows upwards).
    QRectF rect() const;

    bool isSelected() const { return (state & 0x00ff) != 0; }
    bool isCut() const { return (state & 0xff00) != 0; }
    void setSelected(bool on);
    void setCut(bool on);
};

using KBlockRecordPtr = QSharedPointer<KBlockRecord>;
