#include "interpolation/library/CornerPass.h"

#include "interpolation/core/PathGeometry.h"
#include "interpolation/core/SmoothingFilters.h"

#include <algorithm>
#include <cmath>

namespace interp::library {

std::vector<Polyline> splitAndRoundCorners(const Polyline &p, double tolerance)
{
    std::vector<Polyline> pieces;
    const size_t n = p.size();
    if (n == 0)
        return pieces;
    Polyline current{p[0]};

    for (size_t h = 1; n >= 3 && h + 1 < n; ++h) {
        const double theta = turningAngle(p[h - 1], p[h], p[h + 1]);
        if (theta > 2.5) {
            current.push_back(p[h]);
            pieces.push_back(std::move(current));
            current = Polyline{p[h]};
            continue;
        }
        if (!(theta > 0.2)) {
            current.push_back(p[h]);
            continue;
        }

        // Round the corner at c with runs of about 5 m on either side.
        const size_t c = h;
        const double m = tolerance / 3.0 / std::sin(theta / 2.0);

        Polyline back{p[c]};
        double walked = 0;
        while (!current.empty()) {
            const Point q = current.back();
            current.pop_back();
            walked += distance(back.back(), q);
            back.push_back(q);
            if (walked > 5.0 * m)
                break;
        }
        std::reverse(back.begin(), back.end());
        const Polyline b = densify(back, m);

        Polyline forward{p[c]};
        walked = 0;
        for (size_t j = c + 1; j < n; ++j) {
            forward.push_back(p[j]);
            walked += distance(p[j - 1], p[j]);
            if (walked > 5.0 * m)
                break;
            if (j + 1 < n && turningAngle(p[j - 1], p[j], p[j + 1]) > 0.2)
                break;
            h = j; // consumed
        }
        const Polyline f = densify(forward, m);

        Polyline joined = b;
        joined.insert(joined.end(), f.begin() + 1, f.end());
        const int passes = int(std::min<size_t>(std::min(b.size(), f.size()) / 3, 20));
        movingAverage(joined, passes);
        if (joined.size() >= 3)
            joined = simplify(joined, 0.001);
        current.insert(current.end(), joined.begin(), joined.end() - 1);
    }

    current.push_back(p[n - 1]);
    pieces.push_back(std::move(current));
    return pieces;
}

} // namespace interp::library
