/*
 * Splits the tool position at each time step between platform and galvo and sorts the samples into
 * groups, odd ones for paths and even ones for the stretches around them. SampleIfovGroups takes
 * the platform positions, moving or held still, and either fills the groups or empties them and
 * lowers a planning parameter in the context. MarkIfovArcs comes after it, since it relies on the
 * odd and even order and on platform plus galvo giving back the tool position.
 */
#include "flyscan/IfovSampling.h"

#include "flyscan/IfovKnots.h"

#include <algorithm>
#include <cmath>

namespace NS_ORV_OFS2 {

namespace {

constexpr double kTolerance = 0.001;
constexpr double kMinArcStep = 0.01;

// Tool positions at increasing times, walking the entries once.
class ToolWalker
{
public:
    // Keeps a reference, so the path must outlive the walker and keep its times unchanged and in
    // ascending order.
    explicit ToolWalker(const TIfovToolPath &path) : m_path(path) {}

    TPathPoint at(double t)
    {
        const std::vector<double> &T = m_path.vecT;
        if (T.empty())
            return {};
        if (m_next > 0 && t < T[m_next - 1])
            m_next = 0; // went back: start over
        // m_next ends on the first entry later than t, so the divisor below is above zero even
        // when times repeat; of equal times the last entry counts. With times 2 and 4, t = 3 gives
        // u = 0.5.
        while (m_next < T.size() && T[m_next] <= t)
            ++m_next;
        if (m_next == 0)
            return {m_path.vecX.front(), m_path.vecY.front()};
        if (m_next == T.size())
            return {m_path.vecX.back(), m_path.vecY.back()};
        const size_t i = m_next;
        const double u = (t - T[i - 1]) / (T[i] - T[i - 1]);
        return {m_path.vecX[i - 1] + u * (m_path.vecX[i] - m_path.vecX[i - 1]),
                m_path.vecY[i - 1] + u * (m_path.vecY[i] - m_path.vecY[i - 1])};
    }

private:
    const TIfovToolPath &m_path;
    size_t m_next = 0;
};

TPlanSample sampleAt(const TPathPoint &platform, const TPathPoint &tool)
{
    TPlanSample s;
    s.fPlatX = platform.x;
    s.fPlatY = platform.y;
    s.fGalvoX = tool.x - platform.x;
    s.fGalvoY = tool.y - platform.y;
    return s;
}

void failOnGalvoRange(TIfovPlanContext &context)
{
    // A small-area job gives up platform speed, and a speed already below 15 also zeroes
    // fHalfScanner: 20 drops to 10, and the next failure ends it. Other jobs lose a tenth of the
    // initial half range per failure.
    TIfovPlanPara &para = context.para;
    if (context.bSmallArea) {
        if (para.fPlatVel < 15.0)
            para.fHalfScanner = 0.0;
        para.fPlatVel -= 10.0;
    } else {
        para.fHalfScanner -= 0.1 * context.fInitHalfScanner;
    }
}

// Room for the samples of a group that closes at the first time beyond
// until, so that each group is allocated once: millions of samples regrown
// group by group kept the allocator busy more than the planning itself.
void reserveUntil(std::vector<TPlanSample> &group, double until, double tau, double a, int64_t left)
{
    // The extra 2 covers the sample at tau itself and the one beyond until: from 0 to 1 in steps
    // of 0.25 gives 4 + 2 = 6. An infinite until is cut to the samples left, and the inner max
    // keeps the clamp bounds in order when none are left.
    const double n = std::floor((until - tau) / a) + 2.0;
    group.reserve(size_t(std::clamp(n, 1.0, double(std::max<int64_t>(left, 1)))));
}

} // namespace

std::vector<TPathPoint> IfovStillPlatform(const TIfovPlanContext &context, int64_t samples)
{
    // A negative count gives an empty result instead of wrapping to a huge size.
    return std::vector<TPathPoint>(size_t(std::max<int64_t>(samples, 0)),
                                   TPathPoint{context.fJobCentreX, context.fJobCentreY});
}

bool SampleIfovGroups(TIfovPlanContext &context, const TIfovToolPath &path, const std::vector<TPathPoint> &platform,
                      int64_t ramp, PlanGroups &groups)
{
    TIfovPlanPara &para = context.para;
    groups.clear();
    const size_t paths = path.vecIntervalStart.size();
    const int64_t count = int64_t(platform.size());
    // More than 2 * ramp samples are needed, or the index of endPlatform below would be negative.
    if (paths == 0 || count == 0 || path.vecT.empty() || count <= 2 * ramp) {
        para.fHalfScanner = 0.0;
        return false;
    }
    const double a = path.fStep, lead = path.fLead;
    // The limits are shifted on copies, so the path keeps its own interval times.
    std::vector<double> starts = path.vecIntervalStart, ends = path.vecIntervalEnd;
    for (size_t k = 0; k < paths; ++k) {
        if (para.bFill) {
            starts[k] -= a;
            ends[k] -= a;
        } else if (context.bSmallArea) {
            starts[k] += 5.0 * a;
            ends[k] -= 8.0 * a;
        }
    }

    const TPathPoint first{path.vecX.front(), path.vecY.front()};
    const TPathPoint last{path.vecX.back(), path.vecY.back()};
    const TPathPoint startPlatform = platform[size_t(2 * ramp)];
    const TPathPoint endPlatform = platform[size_t(count - 2 * ramp - 1)];

    enum class State { Before, InPath, Between, Done };
    State state = State::Before;
    size_t k = 0;
    double maxGalvo = 0.0;
    std::vector<TPlanSample> current;
    reserveUntil(current, starts[0] - kTolerance + lead, double(-2 * ramp) * a, a, count);
    ToolWalker tool(path);
    for (int64_t i = 0; i < count; ++i) {
        // Time zero falls on sample 2 * ramp; the run-in before it has negative times.
        const double tau = double(i - 2 * ramp) * a;
        TPlanSample s = sampleAt(platform[size_t(i)], tool.at(tau));
        switch (state) {
        case State::Before:
        case State::Between:
            // During the run-in the galvo holds the offset it needs at time zero, instead of
            // reaching for the first tool point while the platform is still on its way.
            if (state == State::Before && i <= 2 * ramp) {
                s.fGalvoX = first.x - startPlatform.x;
                s.fGalvoY = first.y - startPlatform.y;
            }
            // The tolerance keeps rounding in tau from pushing a boundary sample into the wrong
            // group. With no lead, a start at 1 and a step of 0.5, 0.5 stays outside and 1.0 opens
            // the path.
            if (tau <= starts[k] - kTolerance + lead) {
                current.push_back(std::move(s));
                break;
            }
            groups.push_back(std::move(current));
            current.clear();
            reserveUntil(current, ends[k] - kTolerance - lead, tau, a, count - i);
            state = State::InPath;
            maxGalvo = std::max(maxGalvo, std::max(std::fabs(s.fGalvoX), std::fabs(s.fGalvoY)));
            current.push_back(std::move(s));
            break;
        case State::InPath:
            maxGalvo = std::max(maxGalvo, std::max(std::fabs(s.fGalvoX), std::fabs(s.fGalvoY)));
            current.push_back(std::move(s));
            // The sample that passes the end still belongs to the path. The opening sample is not
            // tested here, so a closed path has at least two samples.
            if (tau > ends[k] - kTolerance - lead) {
                groups.push_back(std::move(current));
                current.clear();
                ++k;
                state = k < paths ? State::Between : State::Done;
                reserveUntil(current, k < paths ? starts[k] - kTolerance + lead : INFINITY, tau, a, count - i - 1);
            }
            break;
        case State::Done:
            if (i > count - 2 * ramp) {
                s.fGalvoX = last.x - endPlatform.x;
                s.fGalvoY = last.y - endPlatform.y;
            }
            current.push_back(std::move(s));
            break;
        }
        // Only path samples raise maxGalvo, so a large offset between paths or on the ramps does
        // not fail the attempt.
        if (maxGalvo > para.fHalfBlock) {
            failOnGalvoRange(context);
            groups.clear();
            return false;
        }
    }
    // The samples ran out before the last path closed.
    if (state != State::Done) {
        para.fHalfScanner = 0.0;
        groups.clear();
        return false;
    }
    // Completes 2 * paths + 1 groups; even ones may be empty, but they are kept so that odd
    // indices still mean paths.
    groups.push_back(std::move(current));
    return true;
}

void MarkIfovArcs(const TIfovPlanContext &context, const TIfovToolPath &path, PlanGroups &groups)
{
    const TIfovPlanPara &para = context.para;
    const double a = path.fStep;
    if (para.bFill || !para.vecDotTimes.empty() || context.bSmallArea || !(a > kMinArcStep)
        || para.nPathType == kIfovPathTypeProgram1us || para.nPathType == kIfovPathTypeProgram10us)
        return;
    const double limit = 3.0 * a;
    // m is the time midway between samples k - 1 and k, counted from a first path sample taken to
    // lie at fLead. It must advance for each sample, marked or not, and across the even groups.
    double m = 0.5 * a + path.fLead;
    for (size_t g = 1; g < groups.size(); ++g) {
        std::vector<TPlanSample> &group = groups[g];
        if (g % 2 == 0) {
            m += double(group.size()) * a;
            continue;
        }
        for (size_t k = 1; k < group.size(); ++k, m += a) {
            const TPlanSample &before = group[k - 1];
            TPlanSample &here = group[k];
            const TPathPoint p{before.fPlatX + before.fGalvoX, before.fPlatY + before.fGalvoY};
            const TPathPoint q{here.fPlatX + here.fGalvoX, here.fPlatY + here.fGalvoY};
            TCircle c;
            // A nearly straight step has a large radius and stays without an arc.
            if (!CircleThrough3Points(p, path.positionAt(m), q, c) || !(c.r < limit))
                continue;
            const auto onCircle = [&](double t) {
                const TPathPoint u = path.positionAt(t);
                const double dx = u.x - c.cx, dy = u.y - c.cy;
                // The tolerance applies to squared distances: at radius 1, a point 1.004 from the
                // centre passes (0.008) and one at 1.006 fails (0.012).
                return std::fabs(dx * dx + dy * dy - c.r * c.r) < 0.01;
            };
            if (!onCircle(m - 0.25 * a) || !onCircle(m + 0.25 * a))
                continue;
            // The sign of the fourth value tells on which side of the chord from p to q the centre
            // lies: p (0,0), q (2,0) and centre (1,1) give -2, so negative means left.
            here.arc = {c.cx, c.cy, c.r, (c.cx - p.x) * (q.y - p.y) - (c.cy - p.y) * (q.x - p.x)};
        }
        // Steps over the gap between this path's last sample and the next group's first.
        m += a;
    }
}

} // namespace NS_ORV_OFS2
