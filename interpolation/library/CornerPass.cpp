#include "interpolation/library/CornerPass.h"

#include "interpolation/core/PathGeometry.h"
#include "interpolation/core/SmoothingFilters.h"

#include <algorithm>
#include <cmath>

namespace interp::library {

namespace {

double distanceToSegment(const Point &p, const Point &a, const Point &b)
{
    const double dx = b[0] - a[0], dy = b[1] - a[1];
    const double length2 = dx * dx + dy * dy;
    double t = length2 > 0 ? ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / length2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p[0] - (a[0] + t * dx), p[1] - (a[1] + t * dy));
}

// Largest distance of the run's points at the given indices from the path's
// points first .. last.
double farthestFrom(const Polyline &run, const std::vector<size_t> &indices, const Polyline &path, size_t first,
                    size_t last)
{
    double farthest = 0;
    for (size_t k : indices) {
        const Point &q = run[k];
        double nearest = distance(q, path[first]);
        for (size_t i = first; i < last; ++i)
            nearest = std::min(nearest, distanceToSegment(q, path[i], path[i + 1]));
        farthest = std::max(farthest, nearest);
    }
    return farthest;
}

// Indices of the run that passes of the moving average can move off its
// line: those within reach of a point where the run bends. Elsewhere the
// run is straight and averaging only slides points along it.
std::vector<size_t> bendNeighbourhood(const Polyline &run, int passes)
{
    std::vector<char> marked(run.size(), 0);
    for (size_t i = 1; i + 1 < run.size(); ++i) {
        const double ux = run[i][0] - run[i - 1][0], uy = run[i][1] - run[i - 1][1];
        const double vx = run[i + 1][0] - run[i][0], vy = run[i + 1][1] - run[i][1];
        const double scale = std::hypot(ux, uy) * std::hypot(vx, vy);
        if (!(std::fabs(ux * vy - uy * vx) <= 1e-9 * scale)) {
            const size_t from = i > size_t(passes) ? i - size_t(passes) : 0;
            const size_t to = std::min(run.size() - 1, i + size_t(passes));
            std::fill(marked.begin() + long(from), marked.begin() + long(to) + 1, 1);
        }
    }
    std::vector<size_t> indices;
    for (size_t i = 0; i < run.size(); ++i)
        if (marked[i])
            indices.push_back(i);
    return indices;
}

} // namespace

std::vector<Polyline> splitAndRoundCorners(const Polyline &p, double tolerance)
{
    std::vector<Polyline> pieces;
    const size_t n = p.size();
    if (n == 0)
        return pieces;
    Polyline current{p[0]};
    // Per point of current: the first input point of the stretch it lies on
    // or was smoothed from.
    std::vector<size_t> origin{0};

    for (size_t h = 1; n >= 3 && h + 1 < n; ++h) {
        const double theta = turningAngle(p[h - 1], p[h], p[h + 1]);
        if (theta > 2.5) {
            current.push_back(p[h]);
            pieces.push_back(std::move(current));
            current = Polyline{p[h]};
            origin.assign(1, h);
            continue;
        }
        if (!(theta > 0.2)) {
            current.push_back(p[h]);
            origin.push_back(h);
            continue;
        }

        // Round the corner at c with runs of about 5 m on either side.
        const size_t c = h;
        const double m = tolerance / 3.0 / std::sin(theta / 2.0);

        Polyline back{p[c]};
        size_t firstInput = c;
        double walked = 0;
        while (!current.empty()) {
            const Point q = current.back();
            current.pop_back();
            firstInput = std::min(firstInput, origin.back() > 0 ? origin.back() - 1 : 0);
            origin.pop_back();
            walked += distance(back.back(), q);
            back.push_back(q);
            if (walked > 5.0 * m)
                break;
        }
        std::reverse(back.begin(), back.end());
        const Polyline b = densify(back, m);

        Polyline forward{p[c]};
        size_t lastInput = c;
        walked = 0;
        for (size_t j = c + 1; j < n; ++j) {
            forward.push_back(p[j]);
            lastInput = j;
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
        // The run stays within tolerance of the input path: a corner whose
        // back walk reaches into the run of a corner just before it would
        // otherwise smooth that run a second time and push it further in.
        const int passes = int(std::min<size_t>(std::min(b.size(), f.size()) / 3, 20));
        const std::vector<size_t> movable = bendNeighbourhood(joined, passes);
        Polyline previous;
        for (int pass = 0; pass < passes; ++pass) {
            previous = joined;
            movingAverage(joined, 1);
            if (farthestFrom(joined, movable, p, firstInput, lastInput) > tolerance) {
                joined.swap(previous);
                break;
            }
        }
        if (joined.size() >= 3)
            joined = simplify(joined, 0.001);
        current.insert(current.end(), joined.begin(), joined.end() - 1);
        origin.resize(current.size(), firstInput + 1);
    }

    current.push_back(p[n - 1]);
    pieces.push_back(std::move(current));
    return pieces;
}

} // namespace interp::library
