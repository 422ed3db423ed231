#include "interpolation/core/StepAssembly.h"

namespace interp {

std::vector<double> assembleSteps(const std::vector<double> &up, size_t cruiseCount, double cruise,
                                  const std::vector<double> &down, double q, double remainder)
{
    std::vector<double> steps;
    steps.reserve(up.size() + cruiseCount + down.size());
    const double a = q > 0 ? remainder / 2.0 / (q * q * q) : 0.0;
    double inc = 0;
    double add = 0;
    size_t i = 0;
    auto emit = [&](double value) {
        const double di = double(i);
        if (di < 4.0 * q) {
            if (di < q)
                inc += a;
            else if (di < 3.0 * q)
                inc -= a;
            else
                inc += a;
            add += inc;
            steps.push_back(value + add);
            ++i;
        } else {
            steps.push_back(value);
        }
    };
    for (double v : up)
        emit(v);
    for (size_t c = 0; c < cruiseCount; ++c)
        emit(cruise);
    for (double v : down)
        emit(v);
    return steps;
}

} // namespace interp
