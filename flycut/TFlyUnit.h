#pragma once

#include "flycut/TFlySegment.h"

#include <QList>
#include <vector>

// One flying unit: a row of blocks flown along X or a column flown along Y.
// The flying line runs from the start to the end point (machine coordinates)
// in the direction 0 +X, 1 -X, 2 +Y, 3 -Y. One record serves all units of a
// job: the driver resets and rebuilds it for each.
struct TFlyUnit
{
    QList<KEntityHandle> entities;
    double firstBlockWidth = 0;
    double firstBlockHeight = 0;
    double startX = 0;
    double startY = 0;
    double endX = 0;
    double endY = 0;
    double jumpVel = 0;
    int galvoFollowTimeUs = 0;
    int direction = 0;
    std::vector<TFlySegment> segments;

    // Empties the lists and sets the sizes, points, idle velocity, follow
    // time and direction to 0.
    void reset();
};
