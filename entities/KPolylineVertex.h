#pragma once

// One polyline vertex; bulge = tan(sweep/4) of the segment that starts here
// (0 for a straight segment, positive counter-clockwise).
struct KPolylineVertex
{
    double x = 0;
    double y = 0;
    double bulge = 0;
};
