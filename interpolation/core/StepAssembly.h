#pragma once

#include <cstddef>
#include <vector>

// Pieces shared by the step profiles of both interpolator revisions.
namespace interp {

// Bisection for the largest cruise step in [0, start] that fits(cruise)
// accepts, to 1e-6; 0 when none does, start when it fits at once.
template <class Fits>
double largestFittingCruise(double start, Fits fits)
{
    double low = 0;
    double high = start;
    double cruise = start;
    // The cap only matters for limits so large that halving stalls on rounding.
    for (int iteration = 0; iteration < 2000; ++iteration) {
        if (!fits(cruise)) {
            high = cruise;
            cruise = (low + high) / 2.0;
        } else {
            low = cruise;
            cruise = (cruise + high) / 2.0;
        }
        if (high - low < 1e-6)
            break;
    }
    return low;
}

// The up ramp, whole cruise steps and the down ramp in a row, adding up to the
// ramps plus rest. What whole cruise steps do not cover is spread over the
// first 4 q steps as a bump that rises and falls smoothly back to zero (q a
// quarter of the step count, or its integer part with wholeQuarter). One
// cruise step more than fits is taken whenever the bump that then takes its
// excess back keeps every step positive, so no step exceeds the cruise step;
// otherwise the bump adds the remainder and steps above the cruise step hand
// their excess to steps with headroom.
std::vector<double> assembleSteps(const std::vector<double> &up, double cruise, const std::vector<double> &down,
                                  double rest, bool wholeQuarter);

} // namespace interp
