#pragma once

// An axis-aligned rectangle in the order the drill code keeps it. The empty
// rectangle has its maxima far below its minima, so widening it by any box
// gives that box.

namespace NS_ORV_OFS2 {

struct TDrillRect
{
    double fMaxY = 0.0;
    double fMaxX = 0.0;
    double fMinY = 0.0;
    double fMinX = 0.0;

    static TDrillRect Empty() { return TDrillRect{-1e10, -1e10, 1e10, 1e10}; }

    double CenterX() const { return (fMinX + fMaxX) / 2; }
    double CenterY() const { return (fMinY + fMaxY) / 2; }

    void Widen(double x, double y)
    {
        if (y > fMaxY)
            fMaxY = y;
        if (x > fMaxX)
            fMaxX = x;
        if (y < fMinY)
            fMinY = y;
        if (x < fMinX)
            fMinX = x;
    }

    void Widen(const TDrillRect &r)
    {
        if (r.fMaxY > fMaxY)
            fMaxY = r.fMaxY;
        if (r.fMaxX > fMaxX)
            fMaxX = r.fMaxX;
        if (r.fMinY < fMinY)
            fMinY = r.fMinY;
        if (r.fMinX < fMinX)
            fMinX = r.fMinX;
    }
};

} // namespace NS_ORV_OFS2
