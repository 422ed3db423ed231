#pragma once

// One point of an Illustrator path being collected, in millimetres: the point
// reached and, for a cubic segment, its two control points.
struct AiPathPoint
{
    enum Kind { Start = 0, Straight = 1, Cubic = 2 };

    double x = 0;
    double y = 0;
    double c1x = 0;
    double c1y = 0;
    double c2x = 0;
    double c2y = 0;
    int kind = Start;
};
