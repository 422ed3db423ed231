#pragma once

#include "jobedit/KBlockRecord.h"

#include <QList>

// The blocks of one split, or of one block group as the data model keeps it:
// the block size, the grid's rows and columns, and the blocks row by row from
// the bottom, each row from the left (until an ordering renumbers them).
class KBlockGrid
{
public:
    double blockWidth = 0;
    double blockHeight = 0;
    int rows = 0;
    int cols = 0;
    QList<KBlockRecordPtr> blocks;

    bool isEmpty() const { return blocks.isEmpty(); }
    // Every entity of every block, block by block.
    QList<KEntityHandle> allEntities() const;
    void clear();
};
