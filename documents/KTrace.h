#pragma once

#include "documents/KTracePoint.h"

#include <QVector>

// One imported path of the Gerber and drill readers: the aperture (or tool)
// number current when it began and its points. One point is a flash or a
// hole, two or more a path, none nothing.
struct KTrace
{
    int number = 0;
    QVector<KTracePoint> points;
    // Set for a Gerber flash; a single point left by a move that no draw
    // continued is not a flash and gives nothing.
    bool flash = false;
};
