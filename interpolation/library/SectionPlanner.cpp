/*
 * Turns one piece of path into points equally spaced in time. fitPiece builds knots by arc length,
 * fits one cubic spline per coordinate, derives a speed limit for each knot from the curvature and
 * reduces these to a short list of junction records. planAndSample then alternates between
 * sampling the planned segments and easing the rough ones, and finally smooths the whole run if
 * the result stays within tolerance and speed. Record e carries the limits of the segment that
 * ends at it, while its speed is shared with the segment that follows, so neighbouring segments
 * meet at the same speed.
 */
#include "interpolation/library/SectionPlanner.h"

#include "interpolation/core/CubicSpline.h"
#include "interpolation/core/PathGeometry.h"
#include "interpolation/core/RampLimits.h"
#include "interpolation/core/SmoothingFilters.h"
#include "interpolation/core/SpeedProfile.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace interp::library {

namespace {

// Converts a jerk factor to path units per step cubed: with the 0.001 step, a factor of 1 becomes
// 10000 * 1e-9 = 1e-5.
constexpr double kJerkUnit = 10000.0 * kStep * kStep * kStep;
// Junctions a piece may gain while planning; far beyond any real path.
constexpr size_t kMaxRecords = 1000000;

// Rescales a segment from seconds to steps, so a speed of 100 becomes 0.1 per step. The limits
// come from the later record; the earlier one supplies only the start speed.
SpeedProfile segmentProfile(const JunctionRecord &from, const JunctionRecord &to)
{
    SpeedProfile p;
    p.cruiseStep = to.maxSpeed * kStep;
    p.accelPerStep = to.acceleration * kStep * kStep;
    p.startJerk = to.startJerk * kJerkUnit;
    p.endJerk = to.endJerk * kJerkUnit;
    p.startSpeed = from.speed * kStep;
    p.endSpeed = to.speed * kStep;
    return p;
}

Point sampleAt(const CubicSpline &x, const CubicSpline &y, double s)
{
    return {x.evaluate(s), y.evaluate(s)};
}

// Index and size of the third difference with the largest component.
std::pair<size_t, double> roughestJerk(const Polyline &d3)
{
    size_t at = 0;
    // Starting below zero lets the first entry win even when all are zero. An empty list gives {0,
    // -1}, which exceeds no threshold.
    double largest = -1;
    for (size_t i = 0; i < d3.size(); ++i) {
        const double v = std::max(std::fabs(d3[i][0]), std::fabs(d3[i][1]));
        if (v > largest) {
            largest = v;
            at = i;
        }
    }
    return {at, largest};
}

// Largest |b + 2 c t + 3 d t²| over t in [0, h].
double largestSlope(double b, double c, double d, double h)
{
    auto at = [&](double t) { return std::fabs(b + (2 * c + 3 * d * t) * t); };
    double largest = std::max(at(0), at(h));
    if (d != 0) {
        // The quadratic peaks at an end or where its derivative 2c + 6dt is zero. With b = 0, c =
        // 3, d = -1 and h = 2 both ends give 0, while the vertex at t = 1 gives 3.
        const double vertex = -c / (3 * d);
        if (vertex > 0 && vertex < h)
            largest = std::max(largest, at(vertex));
    }
    return largest;
}

// An upper bound of the spline's parameter speed |(X'(s), Y'(s))| over
// [from, to]. Samples taken at steps of s move that much farther.
double largestParameterSpeed(const CubicSpline &x, const CubicSpline &y, double from, double to)
{
    const std::vector<double> &s = x.knots();
    if (s.size() < 2)
        return 1.0;
    double largest = 0;
    // Intervals are taken whole even if the range covers only part of them, which can only raise
    // the bound.
    for (size_t i = x.findInterval(from); i + 1 < s.size() && s[i] < to; ++i) {
        const double h = s[i + 1] - s[i];
        const double sx = largestSlope(x.b()[i], x.c()[i], x.d()[i], h);
        const double sy = largestSlope(y.b()[i], y.c()[i], y.d()[i], h);
        // The two largest slopes may occur at different places, so combining them can overstate
        // the speed but not understate it.
        largest = std::max(largest, std::hypot(sx, sy));
    }
    return largest;
}

// Largest distance of the samples from the polyline through the knots,
// each sample looked up near its own arc position.
double farthestFromKnots(const Polyline &samples, const std::vector<double> &positions, const CubicSpline &x,
                         const CubicSpline &y, double reach)
{
    const std::vector<double> &s = x.knots();
    const std::vector<double> &xs = x.values();
    const std::vector<double> &ys = y.values();
    if (s.size() < 2)
        return 0;
    double farthest = 0;
    for (size_t i = 0; i < samples.size() && i < positions.size(); ++i) {
        // The search stays within reach along the path. Otherwise a sample could be matched to a
        // distant stretch that happens to pass close by, and its real deviation would go
        // unnoticed.
        const size_t first = x.findInterval(positions[i] - reach);
        // Stays infinite if no segment falls into the window, which makes the caller's tolerance
        // test fail.
        double nearest = std::numeric_limits<double>::infinity();
        for (size_t k = first; k + 1 < s.size() && s[k] <= positions[i] + reach; ++k)
            nearest = std::min(nearest, distanceToSegment(samples[i], {xs[k], ys[k]}, {xs[k + 1], ys[k + 1]}));
        farthest = std::max(farthest, nearest);
    }
    return farthest;
}

// Samples are one time step apart, so the longest gap between neighbours measures the highest
// speed. Fewer than two samples give 0.
double largestStep(const Polyline &samples)
{
    double largest = 0;
    for (size_t i = 1; i < samples.size(); ++i)
        largest = std::max(largest, distance(samples[i - 1], samples[i]));
    return largest;
}

} // namespace

void refineKnots(std::vector<double> &s, std::vector<double> &xs, std::vector<double> &ys, double limit)
{
    // Each round halves the offending stretches; the overshoot shrinks with
    // their length, so a few rounds settle any path.
    for (int round = 0; round < 40 && s.size() >= 3; ++round) {
        // The splines are fitted anew in each round, because every added knot changes the curve
        // around it.
        const CubicSpline x(s, xs, CubicSpline::Cubic);
        const CubicSpline y(s, ys, CubicSpline::Cubic);
        std::vector<double> ns, nx, ny;
        bool refined = false;
        for (size_t k = 0; k + 1 < s.size(); ++k) {
            ns.push_back(s[k]);
            nx.push_back(xs[k]);
            ny.push_back(ys[k]);
            const double h = s[k + 1] - s[k];
            if (!(h > 4e-6)) // halves closer than 1e-6 would be dropped as the same point
                continue;
            const Point a{xs[k], ys[k]}, b{xs[k + 1], ys[k + 1]};
            bool strays = false;
            for (double f : {0.25, 0.5, 0.75}) {
                const double at = s[k] + f * h;
                strays = strays || distanceToSegment({x.evaluate(at), y.evaluate(at)}, a, b) > limit;
            }
            if (strays) {
                // The new knot is the middle of the chord, not a point of the spline, and so pulls
                // the curve back to the line. Knot positions grow by chord length, so h / 2 is
                // also the right arc position for it.
                ns.push_back(s[k] + h / 2);
                nx.push_back((a[0] + b[0]) / 2);
                ny.push_back((a[1] + b[1]) / 2);
                refined = true;
            }
        }
        if (!refined)
            return;
        // The loop copies only the start of each stretch, so the last knot has to be added before
        // the swap.
        ns.push_back(s.back());
        nx.push_back(xs.back());
        ny.push_back(ys.back());
        s.swap(ns);
        xs.swap(nx);
        ys.swap(ny);
    }
}

double knotSpacing(double tolerance)
{
    // A tolerance of 0.01 gives a spacing of 1; from 0.05 upwards it stays at 5.
    return std::min(5.0, 100.0 * tolerance);
}

void densifyPiece(Polyline &piece, double tolerance)
{
    piece = densify(piece, knotSpacing(tolerance));
}

// Needs limits that pass valid(), since the acceleration is used as a divisor and the jerk factor
// scales every ramp.
Polyline fitPiece(const Polyline &input, const Limits &limits)
{
    Polyline piece = input;
    densifyPiece(piece, limits.tolerance);
    if (piece.empty())
        return {};

    std::vector<double> s{0.0}, xs{piece[0][0]}, ys{piece[0][1]};
    Point last = piece[0];
    for (size_t i = 1; i < piece.size(); ++i) {
        // Measured from the last point kept, not from the previous input point, so a run of tiny
        // moves adds up until it counts. This keeps s strictly increasing, as the splines require.
        const double d = distance(last, piece[i]);
        if (d >= 1e-6) {
            s.push_back(s.back() + d);
            xs.push_back(piece[i][0]);
            ys.push_back(piece[i][1]);
            last = piece[i];
        }
    }
    if (s.size() < 2)
        return {piece[0]};
    refineKnots(s, xs, ys, fitTolerance(limits.tolerance));
    const size_t count = s.size();

    const CubicSpline x(s, xs, CubicSpline::Cubic);
    const CubicSpline y(s, ys, CubicSpline::Cubic);

    std::vector<double> v(count, limits.maxSpeed);
    v.front() = 0;
    v.back() = 0;
    for (size_t k = 1; k + 1 < count; ++k) {
        const double kappa = curvature(x, y, s[k]);
        // On a bend the sideways acceleration is v² * kappa, so v may reach sqrt(a / kappa):
        // acceleration 1000 and curvature 0.1 allow 100. Flatter spots count as straight, which
        // also avoids dividing by nearly zero.
        if (kappa > 1e-6)
            v[k] = std::min(limits.maxSpeed, std::sqrt(limits.maxAcceleration / kappa));
    }

    auto record = [&](double speed, double position) {
        return JunctionRecord{speed, position, limits.maxSpeed, limits.maxAcceleration, limits.jerkFactor,
                              limits.jerkFactor};
    };
    std::vector<JunctionRecord> records{record(0, 0)};
    for (size_t k = 1; k + 1 < count; ++k) {
        // The limit changes too steeply to follow.
        const double change = v[k] - v[k - 1];
        // Squaring makes rises and falls count alike. With knots 1 apart and acceleration 1000, a
        // change of 40 gives 1600 and earns a record, while 30 gives 900 and does not.
        if ((s[k] - s[k - 1]) * limits.maxAcceleration <= change * change)
            records.push_back(record(v[k], s[k]));
    }
    // The window runs from k - 1 to k + 5 with the minimum at k + 2. The bound keeps it off the
    // last knot, whose limit is a forced zero. Records added here come after those from the loop
    // above and may repeat them; the sorting and merging below puts that right.
    for (size_t k = 1; k + 7 <= count; ++k) {
        // A strict minimum with three falling and three rising neighbours.
        if (v[k - 1] > v[k] && v[k] > v[k + 1] && v[k + 1] > v[k + 2] && v[k + 2] < v[k + 3] && v[k + 3] < v[k + 4]
            && v[k + 4] < v[k + 5])
            records.push_back(record(v[k + 2], s[k + 2]));
    }
    records.push_back(record(0, s.back()));

    // Snap every record to the slowest knot within its braking reach.
    for (int pass = 0; pass < 30; ++pass) {
        for (JunctionRecord &r : records) {
            // Twice the plain braking distance v² / (2a), plus 0.5: speed 100 and acceleration
            // 1000 look 10.5 to each side. The window stays where it is while the record moves
            // inside it. Records at speed 0 never move, so both ends of the piece stay in place.
            const double w = r.speed * r.speed / limits.maxAcceleration + 0.5;
            const double from = r.position - w, to = r.position + w;
            for (auto it = std::lower_bound(s.begin(), s.end(), from); it != s.end() && *it <= to; ++it) {
                const size_t k = size_t(it - s.begin());
                if (v[k] < r.speed) {
                    r.speed = v[k];
                    r.position = s[k];
                }
            }
        }
        // std::unique compares neighbours only, and the segments below need ascending positions.
        // Records that meet at one knot all carry that knot's limit, so it does not matter which
        // of them survives.
        std::stable_sort(records.begin(), records.end(),
                         [](const JunctionRecord &a, const JunctionRecord &b) { return a.position < b.position; });
        const auto end = std::unique(records.begin(), records.end(), [](const JunctionRecord &a, const JunctionRecord &b) {
            return a.position == b.position;
        });
        const bool foundEqual = end != records.end();
        records.erase(end, records.end());
        if (!foundEqual)
            break;
    }

    // Segment limits from the curvature at each segment's middle.
    for (size_t e = 1; e < records.size(); ++e) {
        const double kappa = curvature(x, y, (records[e - 1].position + records[e].position) / 2.0);
        double m = limits.maxSpeed;
        if (kappa > 1e-6) {
            // The jerk factor can lower the acceleration allowed on a bend. With factor 5 and
            // curvature 0.1 the root is 2000, so an acceleration of 5000 is cut to 2000 and the
            // speed limit becomes sqrt(20000), about 141.
            const double accel = std::min(limits.maxAcceleration, std::sqrt(80000.0 * limits.jerkFactor / kappa));
            m = std::min(limits.maxSpeed, std::sqrt(accel / kappa));
        }
        if (m == 0)
            m = limits.maxSpeed;
        // Segments held below half the top speed also ramp more softly: a jerk factor of 10
        // becomes 8.
        if (m < limits.maxSpeed / 2.0) {
            records[e].startJerk *= 0.8;
            records[e].endJerk *= 0.8;
        }
        // Steps are taken in spline parameter, and where the spline bends
        // between knots a parameter step covers a little more path.
        const double stretch = largestParameterSpeed(x, y, records[e - 1].position, records[e].position);
        // A stretch of 1.05 turns a limit of 105 into 100; a stretch below 1 does not raise the
        // limit.
        if (stretch > 1)
            m /= stretch;
        records[e].maxSpeed = m;
        // A junction has to respect the segments on both sides. Its speed is capped here by the
        // segment behind it and in the next round by the one ahead.
        records[e - 1].speed = std::min(records[e - 1].speed, m);
        records[e].speed = std::min(records[e].speed, m);
    }

    return planAndSample(x, y, records, limits);
}

// Expects records in ascending order of position and not empty, since count - 1 below would wrap.
// Each pass makes at most one change per visit to a segment and then makes the junction speeds
// reachable again.
Polyline planAndSample(const CubicSpline &x, const CubicSpline &y, std::vector<JunctionRecord> &records,
                       const Limits &limits)
{
    const double threshold = limits.jerkFactor * 1.4 * kJerkUnit;
    Polyline samples, d1, d2, d3;

    for (int pass = 0; pass < 30; ++pass) {
        bool changed = false;
        for (size_t e = 1; e < records.size(); ++e) {
            SpeedProfile profile = segmentProfile(records[e - 1], records[e]);
            profile.buildSteps(records[e].position - records[e - 1].position);
            samples.clear();
            double at = records[e - 1].position;
            for (double step : profile.steps) {
                at += step;
                samples.push_back(sampleAt(x, y, at));
            }
            const size_t n = samples.size();
            // The trial run smooths a copy. If it succeeds the segment is left alone; if not, the
            // unsmoothed samples are still there to be measured.
            Polyline trial = samples;
            if (smoothJerk(trial, limits.tolerance, limits.jerkFactor, true))
                continue;

            movingAverage(samples, 3);
            differences(samples, d1, d2, d3);
            const auto [c, roughness] = roughestJerk(d3);
            if (!(roughness > threshold))
                continue;
            JunctionRecord &from = records[e - 1];
            JunctionRecord &to = records[e];
            // Roughness near the start is blamed on the junction speed: 100 becomes (100 - 2) *
            // 0.9 = 88.2. Requiring more than 5 keeps the result positive and leaves the resting
            // first record alone.
            if (c < 20 && from.speed > 5) {
                from.speed = (from.speed - 2) * 0.9;
                changed = true;
            } else if (n < c + 20 && to.speed > 5) {
                // The condition adds to c instead of subtracting from n, because an unsigned n -
                // 20 would wrap on short segments.
                to.speed = (to.speed - 2) * 0.9;
                changed = true;
            } else if (c > 80 && c + 80 < n && records.size() < kMaxRecords) {
                // Stop short of the rough spot: a new junction at nine tenths of
                // the speed there, and the shortened segment is planned next.
                to.startJerk = limits.jerkFactor;
                to.endJerk = limits.jerkFactor;
                JunctionRecord inserted = to;
                // The first difference is the distance covered in one step, so 0.1 there means a
                // speed of 100 and the junction gets 90.
                inserted.speed = 0.9 * std::hypot(d1[c][0], d1[c][1]) / kStep;
                double position = records[e - 1].position;
                // The first c steps add up to the arc position of sample c - 1.
                for (size_t i = 0; i < c; ++i)
                    position += profile.steps[i];
                inserted.position = position;
                // Inserting may move the records in memory, so from and to must not be used after
                // this line.
                records.insert(records.begin() + long(e), inserted);
                changed = true;
                // The loop's own increment returns to the same index, which now holds the new
                // junction.
                --e;
            } else if (c < 90 && to.startJerk > 0.6) {
                // A factor of 10 becomes 7.6. The bound of 0.6 keeps the result above zero.
                to.startJerk = (to.startJerk - 0.5) * 0.8;
                changed = true;
            } else if (n < c + 90 && to.endJerk > 0.6) {
                to.endJerk = (to.endJerk - 0.5) * 0.8;
                changed = true;
            }
        }

        const size_t count = records.size();
        // Forward sweep: no junction may be faster than acceleration from the one before it
        // allows. It has to run in ascending order, because each step builds on a speed that is
        // already lowered. The first and last records are not touched.
        for (size_t j = 1; j + 1 < count; ++j) {
            const JunctionRecord &r = records[j];
            records[j].speed = std::min(r.speed, reachableSpeed(records[j - 1].speed, r.position - records[j - 1].position,
                                                                r.maxSpeed, r.acceleration, r.startJerk, kStep));
        }
        // Backward sweep: no junction may be faster than braking to the one after it allows.
        for (size_t j = count - 1; j >= 2; --j) {
            const JunctionRecord &r = records[j];
            records[j - 1].speed = std::min(records[j - 1].speed,
                                            reachableSpeed(r.speed, r.position - records[j - 1].position, r.maxSpeed,
                                                           r.acceleration, r.endJerk, kStep));
        }
        // Tested after the sweeps, so the speeds sampled below have been made reachable even in a
        // pass without changes.
        if (!changed)
            break;
    }

    Polyline result{sampleAt(x, y, 0.0), sampleAt(x, y, 0.0)};
    // Holds one arc position per sample for the distance check below, so the repeated points at
    // both ends need entries too.
    std::vector<double> positions{0.0, 0.0};
    double at = 0;
    for (size_t e = 1; e < records.size(); ++e) {
        SpeedProfile profile = segmentProfile(records[e - 1], records[e]);
        profile.buildSteps(records[e].position - records[e - 1].position);
        for (double step : profile.steps) {
            at += step;
            result.push_back(sampleAt(x, y, at));
            positions.push_back(at);
        }
    }
    // The run closes exactly on the end of the piece, whatever the rounded steps added up to.
    const Point end = sampleAt(x, y, records.back().position);
    result.insert(result.end(), 3, end);
    positions.insert(positions.end(), 3, records.back().position);

    // Without an inner junction the planned samples are returned unsmoothed.
    if (records.size() < 3)
        return result;
    // The smoothing keeps to the tolerance of the path and to the speed
    // limit; when no jerk factor lets it, the samples stay as planned.
    const double reach = 1.0 + 4.0 * limits.tolerance;
    // Smoothing may not lengthen a step beyond the plan's own longest or the speed limit,
    // whichever is larger. The factor only forgives rounding.
    const double fastest = std::max(largestStep(result), limits.maxSpeed * kStep) * (1 + 1e-12);
    Polyline d1r, d2r, d3r;
    differences(result, d1r, d2r, d3r);
    double roughest = 0;
    for (const Point &d : d3r)
        roughest = std::max({roughest, std::fabs(d[0]), std::fabs(d[1])});
    double jerkFactor = limits.jerkFactor;
    // Each retry raises the threshold by more than 10 %; the cap only guards
    // against samples that are not finite.
    for (int retry = 0; retry < 400; ++retry) {
        // Beyond this factor no third difference exceeds the threshold.
        const bool calm = !(jerkFactor * 1.5 * kJerkUnit < roughest);
        // Each retry starts again from the planned samples, so the effects of failed attempts do
        // not add up.
        Polyline smoothed = result;
        if (smoothJerk(smoothed, limits.tolerance, jerkFactor, false)) {
            twicingSmooth(smoothed, 30);
            if (largestStep(smoothed) <= fastest
                && farthestFromKnots(smoothed, positions, x, y, reach) <= limits.tolerance)
                return smoothed;
            // With no third difference above the threshold, a higher factor would only fail the
            // same checks again.
            if (calm)
                break;
        }
        // A factor of 10 goes to 11.55.
        jerkFactor = (jerkFactor + 0.5) * 1.1;
    }
    return result;
}

} // namespace interp::library
