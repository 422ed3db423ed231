#pragma once

// One point of a galvo correction grid: where it should land and where it was
// measured to land, in millimetres about the field centre.
struct GalvoCorPoint
{
    int index = 0; // 1-based, in grid order
    double theoryX = 0.0;
    double theoryY = 0.0;
    double actualX = 0.0;
    double actualY = 0.0;
};
