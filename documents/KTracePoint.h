#pragma once

// One point of an imported Gerber or drill path, in millimetres. An arc point
// ends an arc that starts at the previous point and turns about the centre.
struct KTracePoint
{
    enum Kind { Straight = 0, CounterClockwise = 1, Clockwise = 2 };

    double x = 0;
    double y = 0;
    int kind = Straight;
    double centreX = 0; // 0 for straight points
    double centreY = 0;
};
