#pragma once

// One mark of a module, in job millimetres: where it is drawn and where the
// camera found it (0 until recognised).
struct MarkPoint
{
    double theoryX = 0.0;
    double theoryY = 0.0;
    double actualX = 0.0;
    double actualY = 0.0;
};
