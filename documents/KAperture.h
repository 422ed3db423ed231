#pragma once

#include <QVector>

// A Gerber aperture definition (AD). Lengths are millimetres; the polygon's
// vertex count and rotation are kept as written.
struct KAperture
{
    enum Type { Other = 0, Circle = 1, Rectangle = 2, Obround = 3, Polygon = 4, Macro = 5 };

    int number = 0;
    int type = Other;
    QVector<double> modifiers;
};
