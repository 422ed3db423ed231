#pragma once

#include "entities/HatchContour.h"

#include <QLineF>
#include <vector>

// Fills closed point contours with straight lines parallel to `angle`. Outer
// contours and islands come in one list: each scan line is filled by the
// even-odd rule, so islands stay empty without nesting information. The work
// is done in a frame turned by -angle, where the scan lines are horizontal.
class KHatchGenerator
{
public:
    enum Mode { OneWay = 0, TwoWay = 1, Bow = 2, ScanLines = 3 };

    // Spacings below this make no lines (the bow mode works on 0.001 mm grids).
    static constexpr double minimumSpacing = 0.001;
    // A pass that would need more scan lines than this is refused.
    static constexpr long long maximumScanLines = 1000000;

    double spacing = 0.1;     // mm between scan lines, > 0
    double angle = 0;         // radians, counter-clockwise from the x axis
    double startOffset = 0;   // mm of the first line above the low edge, used when > 0
    double endOffset = 0;     // mm of the last admissible line below the high edge
    int mode = OneWay;
    bool averageSpace = false;

    // Bow mode joins the segments into zigzag polylines, every other mode
    // makes two-point lines. Returns the number of output lists appended;
    // a refused pass (bad spacing, too many lines) appends none and warns.
    int makeHatchLines(const std::vector<HatchContour> &contours,
                       std::vector<HatchContour> &out) const;

    // One global scan over the segments; appends the hatch segments to `out`
    // (turned back to the drawing frame when `rotateBack`) and returns how
    // many were made, or -1 when the pass is refused.
    int scanHatchLines(const std::vector<QLineF> &segments, std::vector<QLineF> &out,
                       bool rotateBack) const;

    // Edges of the closed contours with at least 3 points, closing edge included.
    static std::vector<QLineF> contourSegments(const std::vector<HatchContour> &contours);

private:
    bool spacingUsable() const;
    int makeBowLines(const std::vector<HatchContour> &contours, std::vector<HatchContour> &out) const;
};
