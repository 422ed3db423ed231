/*
 * Plans a flying scan in which a platform follows a smoothed path and the galvo covers the rest.
 * SampleDrills walks the drills and the jumps between them in equal steps, one sample per servo
 * period, and attaches the laser commands with their delays. SmoothPlatform then averages the
 * samples into platform positions, AddRamps puts a run-up and a run-out at the ends, and
 * ToPlanPoints copies the result to plan points for CheckGalvoRange. This order matters, as each
 * stage reads what the one before it left in samples. Exceeding the sample limit sets an overflow
 * flag and makes the stage return false.
 */
#include "flyscan/MovingAveragePlanner.h"

#include "flyscan/ArcGeometry.h"
#include "flyscan/CArc.h"
#include "flyscan/MessageBox.h"

#include "common/CLocaleFormat.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace NS_ORV_OFS2 {

namespace {

double distance(double ax, double ay, double bx, double by)
{
    return std::hypot(ax - bx, ay - by);
}

// Rounded to whole microseconds, halves away from zero.
int32_t roundUs(double us)
{
    if (!(us == us))
        return 0;
    const double r = std::round(us);
    if (r >= std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (r <= std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(r);
}

int32_t clampedSum(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// Beyond this the window or the ramp only stands for "everything", and the
// conversion to an integer stays defined.
constexpr double kCountLimit = 1099511627776.0; // 2^40

} // namespace

MovingAveragePlanner::MovingAveragePlanner(int32_t servoPeriodUs, double step, const TFlyScanPara &para,
                                           const TLayerPara &layer)
    : m_fPeriodUs(servoPeriodUs), m_fStep(step), m_para(para), m_nOnDelay(layer.nLaserOnDelay),
      m_nOffDelay(layer.nLaserOffDelay)
{
}

int32_t MovingAveragePlanner::periods(double dist) const
{
    // Travel time in microseconds, as one step takes one servo period: with a step of 0.1 and a
    // period of 400, a distance of 0.05 takes 200.
    return roundUs(dist / m_fStep * m_fPeriodUs);
}

void MovingAveragePlanner::append(double x, double y, int32_t drill, int32_t vertex, int32_t count, int32_t index)
{
    TPathSample s;
    s.x = x;
    s.y = y;
    s.nDrill = drill;
    s.nVertex = vertex;
    s.nSegmentCount = count;
    s.nSegmentIndex = index;
    // A laser-off that found no free sample in its own drill lands on whichever sample comes next,
    // usually one of the jump. It is used once.
    if (m_bOffPending) {
        s.nLaserCmd = 2;
        s.nDelayUs = m_nPendingDelay;
        m_bOffPending = false;
    }
    samples.push_back(s);
}

bool MovingAveragePlanner::SampleDrills(const std::vector<const CDrill *> &drills)
{
    // fCarried is the path length travelled since the last sample. It runs on from segment to
    // segment, so the spacing along the path stays even across corners and jumps.
    fCarried = 0.0;
    m_bOffPending = false;
    const auto endPoint = [](const CDrill *drill, bool last, double out[2]) {
        out[0] = out[1] = 0.0;
        if (!drill || drill->vertices.empty())
            return;
        const TDrillVertex &v = last ? *drill->vertices.back() : *drill->vertices.front();
        out[0] = v.x;
        out[1] = v.y;
    };
    for (size_t i = 0; i < drills.size() && !m_bOverflow; ++i) {
        if (drills[i])
            SampleDrill(*drills[i], static_cast<int32_t>(i));
        if (i + 1 < drills.size()) {
            double from[2], to[2];
            endPoint(drills[i], true, from);
            endPoint(drills[i + 1], false, to);
            // The jump is sampled like a drawn line but with both end flags false, so it sets no
            // laser command. Its samples carry the next drill's index and vertex 0.
            SampleLine(from, to, false, false, static_cast<int32_t>(i + 1), 0);
        }
    }
    // A laser off still waiting: one more sample a step further along the drill.
    if (m_bOffPending && !m_bOverflow)
        append(m_pendingPos[0], m_pendingPos[1], m_nPendingDrill, m_nPendingVertex, 0, 0);
    return !m_bOverflow;
}

void MovingAveragePlanner::SampleDrill(const CDrill &drill, int32_t index)
{
    const size_t n = drill.vertices.size();
    if (n < 2)
        return;
    // A vertex describes the segment that arrives at it, so the arc data is read from the later of
    // the two. With two vertices the one segment is both first and last.
    for (size_t k = 1; k < n && !m_bOverflow; ++k) {
        const TDrillVertex &from = *drill.vertices[k - 1];
        const TDrillVertex &to = *drill.vertices[k];
        const double a[2] = {from.x, from.y};
        const double b[2] = {to.x, to.y};
        const bool first = k == 1;
        const bool last = k == n - 1;
        if (to.arc.nKind == 0)
            SampleLine(a, b, first, last, index, static_cast<int32_t>(k));
        else if (!SampleArc(a, b, to.arc, first, last, index, static_cast<int32_t>(k)))
            return;
    }
}

void MovingAveragePlanner::SampleLine(const double a[2], const double b[2], bool first, bool last, int32_t drill,
                                      int32_t vertex)
{
    const double dx = b[0] - a[0];
    const double dy = b[1] - a[1];
    const double len = std::hypot(dx, dy);
    // A zero length does not reach the division in the callback: the carried length alone is below
    // one step, so sampleSegment returns before calling it.
    sampleSegment(len, a, b, first, last, drill, vertex, [&](double along, double *out) {
        const double t = along / len;
        out[0] = a[0] + t * dx;
        out[1] = a[1] + t * dy;
    });
}

bool MovingAveragePlanner::SampleArc(const double a[2], const double b[2], const TArcInfo &info, bool first,
                                     bool last, int32_t drill, int32_t vertex)
{
    const CArc arc(a, b, info);
    if (!arc.IsValid())
        return false;
    const double r = arc.GetRadius();
    const double *c = arc.GetCenter();
    const double a0 = VectorAngle(a[0] - c[0], a[1] - c[1]);
    const double sense = info.nKind == 1 ? -1.0 : 1.0;
    const double cx = c[0], cy = c[1];
    sampleSegment(arc.GetSweep() * r, a, b, first, last, drill, vertex, [&](double along, double *out) {
        const double angle = a0 + sense * along / r;
        out[0] = cx + r * std::cos(angle);
        out[1] = cy + r * std::sin(angle);
    });
    return true;
}

void MovingAveragePlanner::sampleSegment(double len, const double a[2], const double b[2], bool first, bool last,
                                         int32_t drill, int32_t vertex,
                                         const std::function<void(double, double *)> &at)
{
    const double d = m_fStep;
    const double l = fCarried + len;
    if (!std::isfinite(l))
        return;
    // The segment ends before the next sample is due. Its length is only carried on, and its laser
    // commands have to go to the last sample already taken.
    if (l < d) {
        fCarried = l;
        if (first) {
            if (samples.empty())
                append(a[0], a[1], drill, vertex, 0, 0);
            // A jump shorter than a step keeps the laser on into this drill.
            m_bOffPending = false;
            // That sample lies before the drill's start, so the way to the start is added to the
            // delay: 400 us of travel and an on delay of 50 give 450. A sample that already
            // switches the laser on keeps its delay.
            TPathSample &s = samples.back();
            if (s.nLaserCmd != 1) {
                s.nLaserCmd = 1;
                s.nDelayUs = clampedSum(int64_t(periods(distance(a[0], a[1], s.x, s.y))) + m_nOnDelay);
            }
        }
        if (last && !samples.empty()) {
            TPathSample &s = samples.back();
            if (s.nLaserCmd != 2) {
                s.nLaserCmd = 2;
                s.nDelayUs = clampedSum(int64_t(periods(distance(b[0], b[1], s.x, s.y))) + m_nOffDelay);
            }
        }
        return;
    }
    const double ratio = l / d;
    // Compared as doubles before the conversion, so that a huge length cannot overflow the integer
    // count.
    if (ratio + static_cast<double>(samples.size()) > static_cast<double>(kMaxSamples)) {
        m_bOverflow = true;
        return;
    }
    const int64_t count = static_cast<int64_t>(ratio);
    const int32_t count32 = static_cast<int32_t>(count);
    double p[2];
    for (int64_t k = 0; k < count; ++k) {
        // Samples fall on whole steps counted from the last one. With a step of 1, 0.3 carried and
        // a length of 2.5, they lie at 0.7 and 1.7 along the segment, and 0.8 is carried on.
        at((static_cast<double>(k) + 1.0) * d - fCarried, p);
        append(p[0], p[1], drill, vertex, count32, static_cast<int32_t>(k));
        TPathSample &s = samples.back();
        if (first && k == 0) {
            // This sample lies past the drill's start, so the time already travelled is taken off
            // the delay: 700 us of travel leave 200 of an on delay of 900. With an on delay of 500
            // the laser is already late, and the delay becomes 0.
            s.nLaserCmd = 1;
            s.nDelayUs = std::max<int32_t>(
                0, clampedSum(int64_t(m_nOnDelay) - periods(distance(a[0], a[1], s.x, s.y))));
        } else if (last && k == count - 1) {
            // The last sample lies before the drill's end, so the remaining travel time is added
            // to the off delay.
            s.nLaserCmd = 2;
            s.nDelayUs = clampedSum(int64_t(m_nOffDelay) + periods(distance(b[0], b[1], s.x, s.y)));
        }
    }
    if (first && last && count == 1) {
        // The one sample carries the laser on: the off goes to the sample after
        // it, one period later, so the jump that follows stays dark.
        const TPathSample &s = samples.back();
        m_bOffPending = true;
        // One period is subtracted because the command sits one sample later. An off delay of 100
        // with 800 us still to travel and a period of 1000 would give -100, so 0 is used.
        m_nPendingDelay = std::max<int32_t>(
            0, clampedSum(int64_t(m_nOffDelay) + periods(distance(b[0], b[1], s.x, s.y)) -
                          static_cast<int64_t>(m_fPeriodUs)));
        at(2.0 * d - fCarried, m_pendingPos);
        m_nPendingDrill = drill;
        m_nPendingVertex = vertex;
    }
    fCarried = (ratio - static_cast<double>(count)) * d;
}

int64_t MovingAveragePlanner::WindowSize() const
{
    // The window covers 1.4 scanner widths of path: a size of 100 and a step of 0.5 give 280
    // samples. A result below 1 or NaN gives 0, and the platform then follows the samples exactly.
    const double m = m_para.fScannerSizeX * 1.4 / m_fStep;
    if (!(m >= 1.0))
        return 0;
    return static_cast<int64_t>(std::min(m, kCountLimit));
}

void MovingAveragePlanner::SmoothPlatform()
{
    fPlatformLength = 0.0;
    const size_t n = samples.size();
    if (n < 2) {
        // One sample has no direction to extend: the platform stands under it.
        for (TPathSample &s : samples) {
            s.fPlatX = s.x;
            s.fPlatY = s.y;
        }
        return;
    }
    const int64_t w = WindowSize() / 2;
    const int64_t last = static_cast<int64_t>(n) - 1;
    const TPathSample &s0 = samples[0];
    const TPathSample &s1 = samples[1];
    const TPathSample &sl = samples[n - 1];
    const TPathSample &sp = samples[n - 2];
    const double headX = s0.x - s1.x, headY = s0.y - s1.y;
    const double tailX = sl.x - sp.x, tailY = sl.y - sp.y;
    // Positions beyond the ends continue the first and the last step.
    const auto position = [&](int64_t j, double &x, double &y) {
        if (j < 0) {
            x = s0.x + static_cast<double>(-j) * headX;
            y = s0.y + static_cast<double>(-j) * headY;
        } else if (j > last) {
            x = sl.x + static_cast<double>(j - last) * tailX;
            y = sl.y + static_cast<double>(j - last) * tailY;
        } else {
            x = samples[static_cast<size_t>(j)].x;
            y = samples[static_cast<size_t>(j)].y;
        }
    };

    // First window: the extension before the start in closed form, then the
    // samples, then the extension past the end.
    const double wd = static_cast<double>(w);
    // The w positions before the start are s0 + j * head for j = 1 to w, so they sum to w * s0 + w
    // * (w + 1) / 2 * head; for w = 3 that is 3 * s0 + 6 * head. No loop is needed, however large
    // the window is.
    double sumX = wd * s0.x + wd * (wd + 1) / 2 * headX;
    double sumY = wd * s0.y + wd * (wd + 1) / 2 * headY;
    const int64_t inside = std::min(w, last);
    for (int64_t j = 0; j <= inside; ++j) {
        sumX += samples[static_cast<size_t>(j)].x;
        sumY += samples[static_cast<size_t>(j)].y;
    }
    if (w > last) {
        const double k = static_cast<double>(w - last);
        sumX += k * sl.x + k * (k + 1) / 2 * tailX;
        sumY += k * sl.y + k * (k + 1) / 2 * tailY;
    }
    // The window holds w positions on each side and the sample itself, so the average is centred
    // and does not lag behind the path.
    const double size = 2 * wd + 1;
    std::vector<double> px(n), py(n);
    px[0] = sumX / size;
    py[0] = sumY / size;
    // Each step adds the position that enters the window and removes the one that leaves it, so
    // the work does not grow with the window size.
    for (int64_t i = 1; i <= last; ++i) {
        double ax, ay, rx, ry;
        position(i + w, ax, ay);
        position(i - w - 1, rx, ry);
        sumX += ax - rx;
        sumY += ay - ry;
        px[static_cast<size_t>(i)] = sumX / size;
        py[static_cast<size_t>(i)] = sumY / size;
    }
    for (size_t i = 0; i < n; ++i) {
        samples[i].fPlatX = px[i];
        samples[i].fPlatY = py[i];
        if (i > 0)
            fPlatformLength += distance(px[i], py[i], px[i - 1], py[i - 1]);
    }
}

int64_t MovingAveragePlanner::rampCount(const TPathSample &inner, const TPathSample &end) const
{
    const double e = distance(end.fPlatX, end.fPlatY, inner.fPlatX, inner.fPlatY);
    const double acc = m_para.fFlyMaxInterpAcc;
    const double ts = m_fPeriodUs / 1e6;
    if (!(e > 0) || !(acc > 0) || !std::isfinite(acc) || !(ts > 0))
        return 0;
    // Half the time needed to reach the speed e / ts at the mean acceleration acc. With ts =
    // 0.001, e = 0.1 and acc = 1000 the speed is 100 and th is 0.05, so r is 50 and the ramp has
    // 100 samples.
    const double th = e / ts / (2 * acc);
    const double r = th / ts + 0.5;
    if (!(r >= 1.0))
        return 0;
    return static_cast<int64_t>(std::min(r, kCountLimit));
}

std::vector<TPathSample> MovingAveragePlanner::MakeRamp(const TPathSample &inner, const TPathSample &end) const
{
    std::vector<TPathSample> ramp;
    const int64_t r = rampCount(inner, end);
    if (r == 0)
        return ramp;
    const double e = distance(end.fPlatX, end.fPlatY, inner.fPlatX, inner.fPlatY);
    const double ux = (end.fPlatX - inner.fPlatX) / e;
    const double uy = (end.fPlatY - inner.fPlatY) / e;
    const double ts = m_fPeriodUs / 1e6;
    const double acc = m_para.fFlyMaxInterpAcc;
    const double th = e / ts / (2 * acc);
    const double c = acc / (th / 2) * ts * ts;
    const double rd = static_cast<double>(r);
    ramp.reserve(static_cast<size_t>(2 * r));
    // A fresh sample, so the laser command of the end point is not repeated along the ramp. Point
    // and platform are moved by the same amounts below, which keeps the galvo offset constant.
    TPathSample p;
    p.x = end.x;
    p.y = end.y;
    p.fPlatX = end.fPlatX;
    p.fPlatY = end.fPlatY;
    p.nDrill = -1;
    for (int64_t k = 2 * r; k >= 1; --k) {
        const double i = static_cast<double>(k);
        // Weights of an S-shaped speed curve, walked from its fast end outwards. For r = 50, e =
        // 0.1, ts = 0.001 and acc = 1000, c * ts is 0.00004: the first step, at k = 100, is about
        // 0.09999 and joins the path's own step, while the last, at k = 1, is about 0.00005, close
        // to standstill.
        const double b = k <= r ? (3 * i * i + 3 * i + 1) / 6
                                : (3 * (4 * rd * i - 2 * rd * rd + 2 * rd - i - i * i) - 1) / 6;
        const double step = b * c * ts;
        p.x += step * ux;
        p.y += step * uy;
        p.fPlatX += step * ux;
        p.fPlatY += step * uy;
        ramp.push_back(p);
    }
    return ramp;
}

bool MovingAveragePlanner::AddRamps()
{
    const size_t n = samples.size();
    if (n < 2)
        return true;
    const int64_t budget = kMaxSamples - static_cast<int64_t>(n);
    // Both lengths are checked before either ramp is built, so a tiny acceleration cannot cause a
    // huge allocation. On overflow the samples stay as they were.
    const int64_t total = 2 * rampCount(samples[1], samples[0]) + 2 * rampCount(samples[n - 2], samples[n - 1]);
    if (total > budget) {
        m_bOverflow = true;
        return false;
    }
    std::vector<TPathSample> head = MakeRamp(samples[1], samples[0]);
    std::vector<TPathSample> tail = MakeRamp(samples[n - 2], samples[n - 1]);
    // MakeRamp works outwards from the path, so the run-up must be turned round to be in time
    // order; the run-out already is.
    std::reverse(head.begin(), head.end());
    samples.insert(samples.begin(), head.begin(), head.end());
    samples.insert(samples.end(), tail.begin(), tail.end());
    return true;
}

void MovingAveragePlanner::ToPlanPoints(std::vector<TPlanPoint> &points) const
{
    points.reserve(points.size() + samples.size());
    for (const TPathSample &s : samples) {
        TPlanPoint p;
        p.fX = p.fRawX = s.x;
        p.fY = p.fRawY = s.y;
        p.fPlatX = p.fRawPlatX = s.fPlatX;
        p.fPlatY = p.fRawPlatY = s.fPlatY;
        p.nLaserCmd = s.nLaserCmd;
        p.nDelayUs = s.nDelayUs;
        points.push_back(p);
    }
}

void MovingAveragePlanner::CheckGalvoRange(std::vector<TPlanPoint> &points, double scannerSizeX)
{
    // The run sends platform plus offset as the point to mark, so the
    // offset is the whole way from platform to point, point 0 included.
    double dMax = 0, gx = 0, gy = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        TPlanPoint &p = points[i];
        p.fGalvoX = p.fX - p.fPlatX;
        p.fGalvoY = p.fY - p.fPlatY;
        dMax = std::max(dMax, std::hypot(p.fGalvoX, p.fGalvoY));
        gx = std::max(gx, std::fabs(p.fGalvoX));
        gy = std::max(gy, std::fabs(p.fGalvoY));
    }
    const double h = scannerSizeX / 2;
    // Each axis is tested on its own with a margin of 1: for a scanner size of 100, an offset of
    // 50.8 passes and 51.5 warns. The points are not changed, so this only informs the operator.
    if (gx > h + 1 || gy > h + 1) {
        const std::string text = formatC(
            "[WARNING]Galvo Overflow:ScannerHalfSize=%g\nd_max=%g(gx_abs_max=%g,gy_abs_max=%g)\n", h, dMax, gx, gy);
        MessageBox(text.c_str(), "2Dfly", ICON_WARNING);
    }
}

} // namespace NS_ORV_OFS2
