#pragma once

// Axis numbers of every card-level operation: platform 1's X, Y, Z and W, then
// platform 2's X2, Y2, Z2 and W2.
enum TAxisType {
    AxisX = 1,
    AxisY = 2,
    AxisZ = 3,
    AxisW = 4,
    AxisX2 = 5,
    AxisY2 = 6,
    AxisZ2 = 7,
    AxisW2 = 8
};
