/*
 * Smooths sampled paths, either by repeated averaging or by limiting their third differences.
 * smoothJerk takes the path apart with differences, edits only the third differences, and sums
 * them up three times to get the points back. Its correction pattern is balanced so that the path
 * after a window does not shift. Both smoothers keep a copy of the incoming points, one to restore
 * detail, the other to measure how far points moved.
 */
#include "interpolation/core/SmoothingFilters.h"

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <cmath>

namespace interp {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

void movingAverage(Polyline &points, int passes)
{
    const size_t n = points.size();
    if (n < 3)
        return;
    for (int pass = 0; pass < passes; ++pass) {
        // The pass runs in place, so the old value of the left neighbour is carried along;
        // points[i - 1] is already averaged.
        Point previous = points[0];
        for (size_t i = 1; i + 1 < n; ++i) {
            const Point current = points[i];
            for (int k = 0; k < 2; ++k)
                points[i][k] = (previous[k] + current[k] + points[i + 1][k]) / 3.0;
            previous = current;
        }
    }
}

void twicingSmooth(Polyline &points, int passes)
{
    const Polyline original = points;
    movingAverage(points, passes);
    const size_t n = points.size();
    if (n > 8) {
        for (size_t i = 0; i + 8 < n; ++i)
            for (int k = 0; k < 2; ++k)
                points[i][k] = 2.0 * original[i][k] - points[i][k];
    }
    movingAverage(points, passes);
}

static void nextDifference(const Polyline &in, Polyline &out)
{
    const size_t n = in.size();
    out.resize(n);
    for (size_t i = 1; i < n; ++i)
        out[i] = {in[i][0] - in[i - 1][0], in[i][1] - in[i - 1][1]};
    // Needs two entries, which differences checks first. Repeating the entry makes the next
    // difference start at 0: 0, 1, 4, 9 gives d1 = 1, 1, 3, 5, then d2 = 0, 0, 2, 2 and d3 = 0, 0,
    // 2, 0.
    out[0] = out[1];
}

void differences(const Polyline &points, Polyline &d1, Polyline &d2, Polyline &d3)
{
    if (points.size() < 2) {
        d1.clear();
        d2.clear();
        d3.clear();
        return;
    }
    nextDifference(points, d1);
    nextDifference(d1, d2);
    nextDifference(d2, d3);
}

bool smoothJerk(Polyline &points, double tolerance, double jerkFactor, bool ownPosition)
{
    const size_t n = points.size();
    if (n < 2)
        return true;
    const Polyline incoming = points;
    Polyline d1, d2, d3;
    differences(points, d1, d2, d3);

    const double threshold = jerkFactor * 1.5 * 10000.0 * 0.001 * 0.001 * 0.001;
    constexpr double D = kJerkWindowWeight;
    constexpr double E = 1.0;
    // Makes the 28 inner and 8 outer shares add up to the value removed at the centre: for a value
    // of 1, 28 × 0.0486 - 8 × 0.0451 = 1.
    constexpr double spread = 1.0 / 2.0 / (14.0 * D - 4.0 * E);
    std::vector<char> touched(n, 0);
    bool anyTouched = false;

    if (n >= 37) {
        // Spreading can lift neighbours over the threshold, so passes repeat until one corrects
        // nothing, at most 10 times.
        for (int pass = 0; pass < 10; ++pass) {
            bool corrected = false;
            // A window reaching down to d3[0] would put part of its pattern
            // where the rebuild never reads it, and everything after the
            // window would drift; windows start one entry later.
            for (size_t j = 37; j < n; ++j) {
                const size_t c = j - 18;
                for (int k = 0; k < 2; ++k) {
                    const double value = d3[c][k];
                    if (!(std::fabs(value) > threshold))
                        continue;
                    corrected = true;
                    // The window covers d3[j - 36] to d3[j], but point j stays: with sum, first
                    // and second moment all zero, the threefold summation is back on the old path
                    // there.
                    for (size_t t = j - 36; t < j; ++t)
                        touched[t] = 1;
                    const double f = value * spread;
                    d3[c][k] = 0.0;
                    for (size_t i = 1; i <= 14; ++i) {
                        d3[c - i][k] += f * D;
                        d3[c + i][k] += f * D;
                    }
                    for (size_t i = 15; i <= 18; ++i) {
                        d3[c - i][k] -= f * E;
                        d3[c + i][k] -= f * E;
                    }
                }
            }
            if (!corrected)
                break;
            anyTouched = true;
        }
    }

    // Starts from the unchanged first entries of points, d1 and d2. The order matters, as each sum
    // uses the one just updated.
    for (size_t i = 1; i < n; ++i) {
        for (int k = 0; k < 2; ++k) {
            d2[i][k] = d2[i - 1][k] + d3[i][k];
            d1[i][k] = d1[i - 1][k] + d2[i][k];
            points[i][k] = points[i - 1][k] + d1[i][k];
        }
    }

    if (!anyTouched)
        return true;

    if (ownPosition) {
        for (size_t t = 0; t < n; ++t) {
            // The points are already overwritten here, so a caller that rejects the result needs
            // its own copy.
            if (touched[t] && distance(points[t], incoming[t]) > tolerance)
                return false;
        }
        return true;
    }

    using BPoint = bg::model::d2::point_xy<double>;
    std::vector<BPoint> old;
    for (size_t t = 0; t < n; ++t) {
        if (touched[t])
            old.emplace_back(incoming[t][0], incoming[t][1]);
    }
    const bgi::rtree<BPoint, bgi::rstar<16>> index(old.begin(), old.end());
    std::vector<BPoint> nearest;
    for (size_t t = 0; t < n; ++t) {
        if (!touched[t])
            continue;
        const BPoint p(points[t][0], points[t][1]);
        nearest.clear();
        // Measuring to the nearest old point lets a point slide along the path without counting
        // the slide as deviation.
        index.query(bgi::nearest(p, 1), std::back_inserter(nearest));
        if (!nearest.empty() && bg::distance(p, nearest.front()) > tolerance)
            return false;
    }
    return true;
}

} // namespace interp
