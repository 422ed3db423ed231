#pragma once

// A small program run in place of a drill's vertices: its commands, the point
// where one execution ends (the end of the last move) and the box of its
// moves. The caller builds it, so everything is defined here.

#include "flyscan/TProgramCmd.h"

#include <cstdint>
#include <limits>
#include <vector>

namespace NS_ORV_OFS2 {

class CDrillProgram
{
public:
    std::vector<TProgramCmd> vecCmds;
    double fEndX = 0.0;
    double fEndY = 0.0;
    // Box of the moves; the minima lie above the maxima while there is none.
    double fMinX = std::numeric_limits<double>::infinity();
    double fMinY = std::numeric_limits<double>::infinity();
    double fMaxX = -std::numeric_limits<double>::infinity();
    double fMaxY = -std::numeric_limits<double>::infinity();

    void AddCommand(int32_t kind, float p1 = 0.0f, float p2 = 0.0f, float p3 = 0.0f, float p4 = 0.0f,
                    uint8_t flag = 0)
    {
        vecCmds.push_back(TProgramCmd{kind, p1, p2, p3, p4, flag});
        if (kind == 1) {
            fEndX = p1;
            fEndY = p2;
            if (fEndX < fMinX)
                fMinX = fEndX;
            if (fEndX > fMaxX)
                fMaxX = fEndX;
            if (fEndY < fMinY)
                fMinY = fEndY;
            if (fEndY > fMaxY)
                fMaxY = fEndY;
        }
    }

    bool HasBox() const { return fMinX <= fMaxX; }
};

} // namespace NS_ORV_OFS2
