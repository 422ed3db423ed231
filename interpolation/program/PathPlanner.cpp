/*
 * Samples a whole merged path as one run from rest to rest. A cubic spline pair serves only to
 * measure curvature, from which each knot gets a speed limit; the points themselves are taken from
 * a linear pair and so lie on straight lines between knots. The limits are condensed into junction
 * records, which planAndSample adjusts until the sampled jerk is low enough or its passes run out.
 * Knots and limits share their indices, and each record carries the limits of the segment that
 * ends at it.
 */
#include "interpolation/program/PathPlanner.h"

#include "interpolation/core/CubicSpline.h"
#include "interpolation/core/PathGeometry.h"
#include "interpolation/core/RampLimits.h"
#include "interpolation/core/SmoothingFilters.h"
#include "interpolation/program/SpeedProfile.h"

#include <algorithm>
#include <cmath>

namespace interp::program {

namespace {

// Bounds the splitting in planAndSample. Once the list is this long, a segment that would have
// been split gets a lower end jerk instead.
constexpr size_t kMaxRecords = 1000000;

JunctionRecord makeRecord(double speed, double position, const Limits &limits)
{
    return {speed, position, limits.maxSpeed, limits.maxAcceleration, limits.jerkFactor, limits.jerkFactor};
}

// Rescales a segment from seconds to steps of dt: with dt = 0.01 a speed of 100 becomes 1 per step
// and a jerk factor of 1 becomes 10000 * 1e-6 = 0.01. Only the start speed is read from the
// earlier record.
SpeedProfile segmentProfile(const JunctionRecord &from, const JunctionRecord &to, double dt)
{
    const double jerkUnit = 10000.0 * dt * dt * dt;
    SpeedProfile p;
    p.cruiseStep = to.maxSpeed * dt;
    p.accelPerStep = to.acceleration * dt * dt;
    p.startJerk = to.startJerk * jerkUnit;
    p.endJerk = to.endJerk * jerkUnit;
    p.startSpeed = from.speed * dt;
    p.endSpeed = to.speed * dt;
    return p;
}

Point sampleAt(const CubicSpline &x, const CubicSpline &y, double s)
{
    return {x.evaluate(s), y.evaluate(s)};
}

// Knot k is a local minimum of the limits: up to 50 knots on each side are
// all strictly faster, and the largest excess is at least 3 on both sides.
bool isLimitMinimum(const std::vector<double> &v, size_t k)
{
    const double u = v[k];
    // The starting value of -1 makes a side without any neighbours fail the final test.
    double leftExcess = -1, rightExcess = -1;
    size_t looked = 0;
    // Stopping at 1 leaves out the first knot, whose limit is a forced zero, and keeps the
    // unsigned index from wrapping. Knot 1 therefore has no left side and cannot be a minimum.
    for (size_t i = k - 1; i >= 1 && looked < 50; --i, ++looked) {
        if (!(v[i] > u))
            return false;
        leftExcess = std::max(leftExcess, v[i] - u);
    }
    looked = 0;
    for (size_t i = k + 1; i < v.size() && looked < 50; ++i, ++looked) {
        if (!(v[i] > u))
            return false;
        rightExcess = std::max(rightExcess, v[i] - u);
    }
    return leftExcess >= 3 && rightExcess >= 3;
}

} // namespace

Polyline cornerPoints(const Polyline &p)
{
    Polyline out;
    const size_t n = p.size();
    if (n == 0)
        return out;
    out.reserve(n * 3);
    out.push_back(p[0]);
    for (size_t h = 1; h + 1 < n; ++h) {
        if (turningAngle(p[h - 1], p[h], p[h + 1]) > 0.1) {
            const Point &a = p[h - 1], &b = p[h], &c = p[h + 1];
            // The corner gets a companion on each side, 1e-5 of the adjoining segment away, or
            // 0.001 on a segment 100 long. They hold the cubic spline close to both directions, so
            // the bend stays at the corner instead of spreading along the segments.
            out.push_back({b[0] + 1e-5 * (a[0] - b[0]), b[1] + 1e-5 * (a[1] - b[1])});
            out.push_back(b);
            out.push_back({b[0] + 1e-5 * (c[0] - b[0]), b[1] + 1e-5 * (c[1] - b[1])});
        } else {
            out.push_back(p[h]);
        }
    }
    // A single point is already in the output and must not be added twice.
    if (n > 1)
        out.push_back(p[n - 1]);
    return out;
}

Knots buildKnots(const Polyline &points)
{
    Knots knots;
    if (points.empty())
        return knots;
    knots.s.push_back(0);
    knots.x.push_back(points[0][0]);
    knots.y.push_back(points[0][1]);
    Point last = points[0];
    for (size_t i = 1; i < points.size(); ++i) {
        // The distance runs from the last knot kept, so tiny moves add up until they count and s
        // increases strictly. A final point closer than 1e-6 is dropped as well, which leaves
        // s.back() at the knot before it.
        const double d = distance(last, points[i]);
        if (d >= 1e-6) {
            knots.s.push_back(knots.s.back() + d);
            knots.x.push_back(points[i][0]);
            knots.y.push_back(points[i][1]);
            last = points[i];
        }
    }
    return knots;
}

// Returns one limit for each knot. The first and last are 0, because the path begins and ends at
// rest.
std::vector<double> knotSpeedLimits(const Knots &knots, const CubicSpline &x, const CubicSpline &y,
                                    const Limits &limits)
{
    const size_t count = knots.s.size();
    std::vector<double> v(count, limits.maxSpeed);
    if (count == 0)
        return v;
    v.front() = 0;
    v.back() = 0;
    for (size_t k = 1; k + 1 < count; ++k) {
        const double kappa = curvature(x, y, knots.s[k]);
        if (kappa > 1e-6) {
            // The jerk factor can lower the acceleration allowed on a bend: factor 10 and
            // curvature 0.1 give sqrt(1000000) = 1000, and the speed limit is then sqrt(1000 /
            // 0.1) = 100.
            const double accel = std::min(limits.maxAcceleration, std::sqrt(limits.jerkFactor * 10000.0 / kappa));
            v[k] = std::min(limits.maxSpeed, std::sqrt(accel / kappa));
        }
        // A reversal at the knot: stop there. The knot's own neighbours are
        // used, so points dropped as duplicates cannot shift the test.
        const Point prev{knots.x[k - 1], knots.y[k - 1]};
        const Point here{knots.x[k], knots.y[k]};
        const Point next{knots.x[k + 1], knots.y[k + 1]};
        // Comes after the curvature limit, so the stop overrides it.
        if (turningAngle(prev, here, next) > 2.5)
            v[k] = 0;
    }
    return v;
}

std::vector<JunctionRecord> junctionRecords(const Knots &knots, const std::vector<double> &v, const Limits &limits)
{
    const std::vector<double> &s = knots.s;
    const size_t count = s.size();
    std::vector<JunctionRecord> records{makeRecord(0, 0, limits)};
    for (size_t k = 1; k + 1 < count; ++k) {
        const double u = v[k];
        // The change is measured against the knot's own limit: at 100 a neighbour at 75 or 125
        // counts as a jump, one at 85 does not. At a stop any neighbour that may move counts.
        const bool jump = std::fabs(u - v[k - 1]) > 0.2 * u || std::fabs(u - v[k + 1]) > 0.2 * u;
        if (jump || isLimitMinimum(v, k))
            records.push_back(makeRecord(u, s[k], limits));
    }
    records.push_back(makeRecord(0, s.back(), limits));

    // Thinning: drop records that sit too close to a neighbour or limit
    // nothing that a neighbour does not already limit.
    bool removed = true;
    // Sweeps repeat until one removes nothing, because each removal gives the remaining records
    // new neighbours and distances.
    while (removed && records.size() > 2) {
        removed = false;
        for (size_t i = 1; i + 1 < records.size();) {
            const JunctionRecord &prev = records[i - 1];
            const JunctionRecord &here = records[i];
            const JunctionRecord &next = records[i + 1];
            if (here.position - prev.position < 0.1) {
                // Of two records closer than 0.1 the slower stays, as it is the stricter limit.
                // Erasing invalidates the references above, so the round has to start over at the
                // same index, which now holds the following record.
                records.erase(records.begin() + long(here.speed > prev.speed ? i : i - 1));
                removed = true;
                continue;
            }
            // Ramps are judged with half the acceleration and an eighth of the jerk. The reachable
            // speeds come out no higher than with full limits, so more records count as
            // unnecessary.
            const double fromPrev = reachableSpeed(prev.speed, here.position - prev.position, limits.maxSpeed,
                                                   limits.maxAcceleration / 2.0, limits.jerkFactor / 8.0,
                                                   limits.timeStep);
            const double fromNext = reachableSpeed(next.speed, next.position - here.position, limits.maxSpeed,
                                                   limits.maxAcceleration / 2.0, limits.jerkFactor / 8.0,
                                                   limits.timeStep);
            // If 60 can be reached from one side and 90 from the other, a record at 70 goes,
            // because the path cannot arrive there faster than 60 anyway.
            if (here.speed >= std::min(fromPrev, fromNext)) {
                records.erase(records.begin() + long(i));
                removed = true;
                continue;
            }
            ++i;
        }
    }

    // Segment limits: the fastest knot limit inside each segment.
    for (size_t e = 1; e < records.size(); ++e) {
        const double from = records[e - 1].position, to = records[e].position;
        double m = 0;
        // Record positions are copies of knot positions, so the exact comparisons include the
        // knots at both ends of the segment.
        for (auto it = std::lower_bound(s.begin(), s.end(), from); it != s.end() && *it <= to; ++it)
            m = std::max(m, v[size_t(it - s.begin())]);
        // Happens when a segment holds only stops, as on a path of two points. A limit of zero
        // would leave it with no speed to travel at.
        if (m == 0)
            m = limits.maxSpeed;
        records[e].maxSpeed = m;
        records[e - 1].speed = std::min(records[e - 1].speed, m);
        records[e].speed = std::min(records[e].speed, m);
    }
    return records;
}

// Needs a non-empty list in ascending order of position. A pass plans each segment, measures the
// third differences of its averaged samples and eases one cause of roughness; the speeds are then
// made reachable again.
Polyline planAndSample(const CubicSpline &x, const CubicSpline &y, std::vector<JunctionRecord> &records,
                       const Limits &limits)
{
    const double dt = limits.timeStep;
    const double threshold = limits.jerkFactor * 1.3 * 10000.0 * dt * dt * dt;
    // Number of samples at either end of a segment that count as its ramp: 130 for a factor of 10,
    // 330 for a factor of 2. It is signed, like n and c, so that n - u may go below zero on short
    // segments.
    const long u = long(500.0 / limits.jerkFactor + 80.0);
    Polyline samples, d1, d2, d3;

    for (int pass = 0; pass < 30; ++pass) {
        bool changed = false;
        for (size_t e = 1; e < records.size(); ++e) {
            SpeedProfile profile = segmentProfile(records[e - 1], records[e], dt);
            profile.buildSteps(records[e].position - records[e - 1].position);
            samples.clear();
            double at = records[e - 1].position;
            for (double step : profile.steps) {
                at += step;
                samples.push_back(sampleAt(x, y, at));
            }
            const long n = long(samples.size());
            movingAverage(samples, 20);
            differences(samples, d1, d2, d3);
            long c = 0;
            // A segment too short for third differences keeps this value and passes the test
            // below.
            double roughness = -1;
            for (size_t i = 0; i < d3.size(); ++i) {
                const double value = std::max(std::fabs(d3[i][0]), std::fabs(d3[i][1]));
                if (value > roughness) {
                    roughness = value;
                    c = long(i);
                }
            }
            if (!(roughness > threshold))
                continue;
            // Each branch below alters a record, so the passes end only when no segment is rough
            // or all 30 are used.
            changed = true;
            JunctionRecord &from = records[e - 1];
            JunctionRecord &to = records[e];
            const bool last = e + 1 >= records.size();
            if (profile.steps.size() < 50) {
                // With fewer than 50 steps the rough spot cannot be assigned to one end, so both
                // ramps are softened.
                to.startJerk /= 2;
                to.endJerk /= 2;
            } else if (e > 1 && c < 20) {
                // The resting first record is excluded, since scaling a speed of zero changes
                // nothing; the last record is excluded below in the same way. Below 5 the jerk is
                // lowered as well: a speed of 6 drops to 4.8 and takes the jerk down with it.
                from.speed *= 0.8;
                if (from.speed < 5)
                    to.startJerk *= 0.8;
            } else if (!last && c > n - 20) {
                to.speed *= 0.8;
                if (to.speed < 5)
                    to.endJerk *= 0.8;
            } else if (c <= u) {
                to.startJerk *= 0.8;
            } else if (c < n - u && records.size() < kMaxRecords) {
                // Split the segment before the rough spot; both halves are
                // planned again in the next pass.
                JunctionRecord inserted = to;
                // Starts at the segment's full limit; the sweeps below bring it down to what its
                // neighbours allow.
                inserted.speed = inserted.maxSpeed;
                double position = records[e - 1].position;
                for (long i = 0; i < c; ++i)
                    position += profile.steps[size_t(i)];
                inserted.position = position;
                inserted.startJerk = limits.jerkFactor;
                inserted.endJerk = limits.jerkFactor;
                // from and to may dangle after the insertion and must not be used again.
                records.insert(records.begin() + long(e), inserted);
                ++e;
            } else {
                // Reached by rough spots in the last u samples, or when the list is full.
                to.endJerk *= 0.8;
            }
        }

        const size_t count = records.size();
        // Forward sweep in ascending order, so each junction is limited by a predecessor that is
        // already lowered. The lower of the two jerks is used in both sweeps, which suits
        // whichever ramp is the softer.
        for (size_t j = 1; j + 1 < count; ++j) {
            const JunctionRecord &r = records[j];
            records[j].speed = std::min(r.speed, reachableSpeed(records[j - 1].speed, r.position - records[j - 1].position,
                                                                r.maxSpeed, r.acceleration,
                                                                std::min(r.startJerk, r.endJerk), dt));
        }
        // Backward sweep, which makes sure each junction can still brake to the next. Neither
        // sweep touches the first or last record.
        for (size_t j = count - 1; j >= 2; --j) {
            const JunctionRecord &r = records[j];
            records[j - 1].speed = std::min(records[j - 1].speed,
                                            reachableSpeed(r.speed, r.position - records[j - 1].position, r.maxSpeed,
                                                           r.acceleration, std::min(r.startJerk, r.endJerk), dt));
        }
        if (!changed)
            break;
    }

    Polyline result{sampleAt(x, y, 0.0), sampleAt(x, y, 0.0)};
    double at = 0;
    for (size_t e = 1; e < records.size(); ++e) {
        SpeedProfile profile = segmentProfile(records[e - 1], records[e], dt);
        profile.buildSteps(records[e].position - records[e - 1].position);
        for (double step : profile.steps) {
            at += step;
            result.push_back(sampleAt(x, y, at));
        }
    }
    // Ends exactly on the last knot, even if the rounded steps add up to slightly less or more.
    const Point end = sampleAt(x, y, x.knots().empty() ? 0.0 : x.knots().back());
    result.push_back(end);
    result.push_back(end);
    return result;
}

Polyline samplePath(const Polyline &merged, const Limits &limits)
{
    const Knots knots = buildKnots(cornerPoints(merged));
    // A spline needs two knots, so a path that shrinks to one place returns that single point.
    if (knots.s.size() < 2)
        return knots.s.empty() ? Polyline{} : Polyline{{knots.x[0], knots.y[0]}};

    const CubicSpline cubicX(knots.s, knots.x, CubicSpline::Cubic);
    const CubicSpline cubicY(knots.s, knots.y, CubicSpline::Cubic);
    const std::vector<double> v = knotSpeedLimits(knots, cubicX, cubicY, limits);
    std::vector<JunctionRecord> records = junctionRecords(knots, v, limits);

    // From here on the samples lie on the polyline through the knots.
    const CubicSpline lineX(knots.s, knots.x, CubicSpline::Linear);
    const CubicSpline lineY(knots.s, knots.y, CubicSpline::Linear);
    return planAndSample(lineX, lineY, records, limits);
}

} // namespace interp::program
