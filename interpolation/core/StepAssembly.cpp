#include "interpolation/core/StepAssembly.h"

#include <algorithm>
#include <cmath>

namespace interp {

namespace {

// The rows of steps with the bump spread over them; the bump has the
// smooth shape of the rising and falling increments and adds up to
// remainder exactly. Steps at rest at either end (speed 0) stay at rest.
// False when there are too few steps to carry a bump, or when it would
// stop or reverse a moving step.
bool withBump(const std::vector<double> &up, size_t cruiseCount, double cruise, const std::vector<double> &down,
              bool wholeQuarter, double remainder, std::vector<double> &steps)
{
    steps.clear();
    steps.reserve(up.size() + cruiseCount + down.size());
    steps.insert(steps.end(), up.begin(), up.end());
    steps.insert(steps.end(), cruiseCount, cruise);
    steps.insert(steps.end(), down.begin(), down.end());
    size_t first = 0, last = steps.size();
    while (first < last && !(steps[first] > 0))
        ++first;
    while (last > first && !(steps[last - 1] > 0))
        --last;
    const size_t count = last - first;
    const double q = wholeQuarter ? double(count / 4) : double(count) / 4.0;

    std::vector<double> shape;
    double inc = 0;
    double add = 0;
    double total = 0;
    for (size_t i = 0; double(i) < 4.0 * q && i < count; ++i) {
        const double di = double(i);
        if (di < q)
            inc += 1;
        else if (di < 3.0 * q)
            inc -= 1;
        else
            inc += 1;
        add += inc;
        shape.push_back(add);
        total += add;
    }
    if (!(total > 0))
        return false;
    const double scale = remainder / total;
    bool moving = true;
    for (size_t i = 0; i < shape.size(); ++i) {
        steps[first + i] += scale * shape[i];
        moving = moving && steps[first + i] > 0;
    }
    return moving;
}

// Lowers steps above cap to it and gives the excess to the steps below it,
// in proportion to their headroom; the sum stays.
void capSteps(std::vector<double> &steps, double cap)
{
    double excess = 0;
    for (double &v : steps) {
        if (v > cap) {
            excess += v - cap;
            v = cap;
        }
    }
    double headroom = 0;
    for (double v : steps)
        headroom += cap - v;
    if (!(excess > 0) || !(headroom > 0))
        return;
    const double share = std::min(1.0, excess / headroom);
    for (double &v : steps)
        v += share * (cap - v);
}

} // namespace

std::vector<double> assembleSteps(const std::vector<double> &up, double cruise, const std::vector<double> &down,
                                  double rest, bool wholeQuarter)
{
    const double whole = rest > 0 && cruise > 0 ? std::floor(rest / cruise) : 0.0;
    const double remainder = rest - whole * cruise;
    std::vector<double> steps;
    if (remainder > 0 && cruise > 0) {
        // One step more, the bump taking back what it overshoots.
        if (withBump(up, size_t(whole) + 1, cruise, down, wholeQuarter, remainder - cruise, steps))
            return steps;
    }
    // Too few steps to carry a bump leave the remainder out.
    withBump(up, size_t(whole), cruise, down, wholeQuarter, remainder, steps);
    if (cruise > 0)
        capSteps(steps, cruise);
    return steps;
}

} // namespace interp
