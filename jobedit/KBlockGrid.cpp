/*
 * Gathers the blocks' entity handles into one list, and resets the grid to empty.
 */
#include "jobedit/KBlockGrid.h"

QList<KEntityHandle> KBlockGrid::allEntities() const
{
    QList<KEntityHandle> out;
    for (const KBlockRecordPtr &block : blocks)
        out += block->entities;
    return out;
}

void KBlockGrid::clear()
{
    blockWidth = blockHeight = 0;
    rows = cols = 0;
    blocks.clear();
}
