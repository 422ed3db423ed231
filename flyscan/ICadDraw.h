#pragma once

// The drawing target a caller lends ShowDrills and ShowPathPlanResult.
// Colours are 32-bit values passed through unchanged. The slot order is
// fixed; the third slot is never called by the library.

#include "flyscan/CDrill.h"
#include "flyscan/shared_ptr.h"

#include <array>
#include <vector>

namespace NS_ORV_OFS2 {

class ICadDraw
{
public:
    virtual ~ICadDraw() = default;

    virtual void DrawPoint(const double point[2]) = 0;
    virtual void DrawLine(const double from[2], const double to[2], int colour) = 0;
    virtual void Reserved() {}
    virtual void DrawPolyline(const std::vector<std::array<double, 2>> &points, bool closed, int colour) = 0;
    virtual void DrawDrill(const shared_ptr<CDrill> &drill) = 0;
    virtual void DrawText(const char *text, double x, double y, int colour) = 0;

protected:
    ICadDraw() = default;
    ICadDraw(const ICadDraw &) = default;
    ICadDraw &operator=(const ICadDraw &) = default;
};

} // namespace NS_ORV_OFS2
