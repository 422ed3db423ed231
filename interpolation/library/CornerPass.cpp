#include "interpolation/library/CornerPass.h"

#include "interpolation/core/PathGeometry.h"

#include <algorithm>
#include <cmath>

namespace interp::library {

namespace {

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

// Number of points densify(points, maxLength) gives.
size_t densifiedCount(const Polyline &points, double maxLength)
{
    if (points.empty())
        return 0;
    size_t count = points.size();
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const double inner = std::floor(distance(points[i], points[i + 1]) / maxLength);
        if (inner >= 1 && inner <= kMaxSegmentSteps)
            count += size_t(inner);
    }
    return count;
}

// A run of points with breaks: cut[i] says that points i and i + 1 are not
// neighbours of the dense run (the straight stretch between them is left
// out).
struct SparseRun
{
    Polyline points;
    std::vector<char> cut;

    void append(const Point &q, bool cutBefore)
    {
        if (!points.empty())
            cut.back() = cutBefore ? 1 : 0;
        points.push_back(q);
        cut.push_back(0);
    }
};

// densify(points, maxLength) appended to run, the first point left out when
// skipFirst, but of every long straight stretch only the `keep` points next
// to either end: `keep` passes of the moving average move nothing farther
// in, and those points, which do not move, hold the stretch in place.
void appendDensified(SparseRun &run, const Polyline &points, double maxLength, size_t keep, bool skipFirst)
{
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const Point &a = points[i], &b = points[i + 1];
        if (i > 0 || !skipFirst)
            run.append(a, false);
        const double inner = std::floor(distance(a, b) / maxLength);
        if (!(inner >= 1) || !(inner <= kMaxSegmentSteps))
            continue;
        const size_t count = size_t(inner);
        auto at = [&](size_t k) {
            const double f = double(k) / double(count + 1);
            return Point{a[0] + (b[0] - a[0]) * f, a[1] + (b[1] - a[1]) * f};
        };
        if (count <= 2 * keep) {
            for (size_t k = 1; k <= count; ++k)
                run.append(at(k), false);
            continue;
        }
        for (size_t k = 1; k <= keep; ++k)
            run.append(at(k), false);
        for (size_t k = count + 1 - keep; k <= count; ++k)
            run.append(at(k), k == count + 1 - keep);
    }
    if (!points.empty() && (points.size() > 1 || !skipFirst))
        run.append(points.back(), false);
}

// One pass of the moving average over every stretch between cuts; the
// points at either side of a cut stay, like the ends.
void averageBetweenCuts(SparseRun &run)
{
    Polyline &p = run.points;
    size_t start = 0;
    while (start < p.size()) {
        size_t end = start;
        while (end + 1 < p.size() && !run.cut[end])
            ++end;
        Point previous = p[start];
        for (size_t i = start + 1; i < end; ++i) {
            const Point current = p[i];
            for (int k = 0; k < 2; ++k)
                p[i][k] = (previous[k] + current[k] + p[i + 1][k]) / 3.0;
            previous = current;
        }
        start = end + 1;
    }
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

        // Both parts densified to m and joined at the corner, smoothed with
        // up to 20 passes. Long straight stretches of the densified parts
        // are left out: smoothing does not reach into them.
        const size_t backCount = densifiedCount(back, m), forwardCount = densifiedCount(forward, m);
        const int passes = int(std::min<size_t>(std::min(backCount, forwardCount) / 3, 20));
        SparseRun run;
        appendDensified(run, back, m, size_t(passes) + 1, false);
        appendDensified(run, forward, m, size_t(passes) + 1, true);
        Polyline &joined = run.points;
        // The run stays within tolerance of the input path: a corner whose
        // back walk reaches into the run of a corner just before it would
        // otherwise smooth that run a second time and push it further in.
        const std::vector<size_t> movable = bendNeighbourhood(joined, passes);
        Polyline previous;
        for (int pass = 0; pass < passes; ++pass) {
            previous = joined;
            averageBetweenCuts(run);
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
