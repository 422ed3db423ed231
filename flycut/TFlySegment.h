#pragma once

#include "entities/KEntity.h"
#include "jobedit/KBlockRecord.h"

#include <QList>

// One flying segment of a unit: its entities in processing order, its start
// and end in machine coordinates, its length and the platform velocity over
// it (0 while it holds no entity). The block is the one whose entities it
// holds: the scanner marks them relative to it.
struct TFlySegment
{
    QList<KEntityHandle> entities;
    KBlockRecordPtr block;
    double startX = 0;
    double startY = 0;
    double endX = 0;
    double endY = 0;
    double length = 0;
    double velocity = 0;
};
