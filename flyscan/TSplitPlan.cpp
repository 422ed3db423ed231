/*
 * Plans where the platform stands for each drill when the drills do not fit into one scanner
 * field. BuildWindows cuts the drill order into boxes, BuildPath lays points through those boxes
 * and fits the curve, and AssignPositions reads the curve to place the platform and delay the
 * drill times. They must run in that order on an unchanged store order, because the windows keep
 * order positions and their entry and exit keep indices into pathPoints.
 */
#include "flyscan/TSplitPlan.h"

#include "flyscan/CDrillStore.h"
#include "flyscan/CSplitCurve.h"
#include "flyscan/ToSingle.h"

#include <cmath>
#include <stdexcept>

namespace NS_ORV_OFS2 {

namespace {

TSplitPoint boxCentre(const TSplitWindow &w)
{
    return TSplitPoint{(w.fMinX + w.fMaxX) / 2, (w.fMinY + w.fMaxY) / 2};
}

// Goes through vecOrder first: orderPos counts along the drilling order, while vecEntries keeps
// its own numbering.
TSplitPoint entryCentre(const CDrillStore &store, int32_t orderPos)
{
    const TDrillEntry &e = store.vecEntries[size_t(store.vecOrder[size_t(orderPos)])];
    return TSplitPoint{e.fCenterX, e.fCenterY};
}

float distance(const TSplitPoint &a, const TSplitPoint &b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

TSplitPoint swapped(const TSplitPoint &p)
{
    return TSplitPoint{p.y, p.x};
}

void setPoint(TDrillEntry &entry, const TSplitPoint &p)
{
    entry.fCenterX = p.x;
    entry.fCenterY = p.y;
}

} // namespace

void TSplitPlan::BuildWindows(const CDrillStore &store, float width, float height)
{
    windows.clear();
    const int32_t n = int32_t(store.vecOrder.size());
    if (n == 0)
        return;
    auto startWindow = [&](int32_t i) {
        const TSplitPoint c = entryCentre(store, i);
        TSplitWindow w;
        w.fMinX = w.fMaxX = c.x;
        w.fMinY = w.fMaxY = c.y;
        w.nFirst = i;
        return w;
    };
    TSplitWindow current = startWindow(0);
    for (int32_t i = 1; i < n; ++i) {
        const TSplitPoint c = entryCentre(store, i);
        const float minX = std::fmin(current.fMinX, c.x);
        const float maxX = std::fmax(current.fMaxX, c.x);
        const float minY = std::fmin(current.fMinY, c.y);
        const float maxY = std::fmax(current.fMaxY, c.y);
        // The box is grown on trial and kept only if it still fits. With width 50, centres at x 0,
        // 30 and 50 share a window, and one at 51 opens the next. Windows therefore follow each
        // other without gaps, which AssignPositions relies on.
        if (maxX - minX <= width && maxY - minY <= height) {
            current.fMinX = minX;
            current.fMaxX = maxX;
            current.fMinY = minY;
            current.fMaxY = maxY;
            continue;
        }
        // A box without width or height has no sides for the path to cross.
        if (current.fMaxX - current.fMinX == 0.0f) {
            current.fMinX -= 1.0f;
            current.fMaxX += 1.0f;
        }
        if (current.fMaxY - current.fMinY == 0.0f) {
            current.fMinY -= 1.0f;
            current.fMaxY += 1.0f;
        }
        current.nLast = i - 1;
        windows.push_back(current);
        current = startWindow(i);
    }
    current.nLast = n - 1;
    windows.push_back(current);
}

// Returns the index of the point that stands for the given one: a new point, or the last one when
// the two nearly coincide. Entry and exit of a window can therefore share an index.
int32_t TSplitPlan::appendPoint(const TSplitPoint &point)
{
    if (pathPoints.empty() || distance(point, pathPoints.back()) > kMinPointDistance)
        pathPoints.push_back(point);
    return int32_t(pathPoints.size()) - 1;
}

bool TSplitPlan::SegmentEdgeCrossing(const TSplitPoint &p, const TSplitPoint &c, float h, float lo, float hi,
                                     TSplitPoint &out, float &u)
{
    const double dy = double(c.y) - double(p.y);
    // Solves for the height h along the segment. From p (0,0) to c (10,20) with h 5, t is 0.25 and
    // x is 2.5, which counts if it lies within lo to hi. Nearly level segments are left to the
    // branch below, since dividing by a tiny dy would make t meaningless. The negated comparisons
    // also reject NaN.
    if (std::fabs(dy) >= 0.001) {
        const double t = (double(h) - double(p.y)) / dy;
        if (!(t >= 0.0 && t <= 1.0))
            return false;
        const float x = ToSingle(double(p.x) + t * (double(c.x) - double(p.x)));
        if (!(x >= lo && x <= hi))
            return false;
        out = TSplitPoint{x, ToSingle(double(p.y) + t * dy)};
        u = float(t);
        return true;
    }
    // A segment along the edge meets it at its first end inside the span.
    if (!(std::fabs(double(c.y) - double(h)) <= 1e-6))
        return false;
    // p is tested before c, so the smaller parameter wins when both ends lie on the edge.
    if (p.x >= lo && p.x <= hi) {
        out = p;
        u = 0.0f;
        return true;
    }
    if (c.x >= lo && c.x <= hi) {
        out = c;
        u = 1.0f;
        return true;
    }
    return false;
}

bool TSplitPlan::SegmentBoxCrossing(const TSplitPoint &p, const TSplitPoint &c, const TSplitWindow &box,
                                    TSplitPoint &out, float &u)
{
    if (SegmentEdgeCrossing(p, c, box.fMinY, box.fMinX, box.fMaxX, out, u))
        return true;
    if (SegmentEdgeCrossing(p, c, box.fMaxY, box.fMinX, box.fMaxX, out, u))
        return true;
    TSplitPoint crossing;
    // The exchanged segment yields an exchanged crossing, so it goes into a local and is turned
    // back before it reaches out.
    for (const float h : {box.fMinX, box.fMaxX}) {
        if (SegmentEdgeCrossing(swapped(p), swapped(c), h, box.fMinY, box.fMaxY, crossing, u)) {
            out = swapped(crossing);
            return true;
        }
    }
    return false;
}

// Each step works on the stretch between two neighbouring box centres, finding where it leaves the
// first box and enters the second. The points come out as centre, exit, entry, next centre.
bool TSplitPlan::BuildPath()
{
    pathPoints.clear();
    curve.reset();
    if (windows.empty())
        return false;
    TSplitWindow &first = windows.front();
    setPoint(first.entry, boxCentre(first));
    first.entry.nIndex = appendPoint(boxCentre(first));
    for (size_t k = 1; k < windows.size(); ++k) {
        TSplitWindow &before = windows[k - 1];
        TSplitWindow &window = windows[k];
        const TSplitPoint p = boxCentre(before);
        const TSplitPoint c = boxCentre(window);
        TSplitPoint exitPoint, entryPoint;
        float u = 0.0f, v = 0.0f;
        // Without a crossing the far centre stands in, with a parameter just outside 0 to 1. 1.1
        // here and -0.1 below both make u exceed v, so the pair ends in the halfway branch.
        if (!SegmentBoxCrossing(p, c, before, exitPoint, u)) {
            exitPoint = c;
            u = 1.1f;
        }
        if (!SegmentBoxCrossing(p, c, window, entryPoint, v)) {
            entryPoint = p;
            v = -0.1f;
        }
        // For the first pair this centre is already the last point, so appendPoint drops it.
        appendPoint(p);
        // With u 0.3 and v 0.7 the path leaves one box before it enters the next, and both points
        // are kept. With u 0.6 and v 0.4 the boxes overlap, and one shared point replaces them.
        if (u < v) {
            setPoint(before.exit, exitPoint);
            before.exit.nIndex = appendPoint(exitPoint);
            setPoint(window.entry, entryPoint);
            window.entry.nIndex = appendPoint(entryPoint);
        } else {
            // The boxes overlap along the segment: both meet halfway.
            if (u > v) {
                exitPoint = TSplitPoint{(exitPoint.x + entryPoint.x) / 2, (exitPoint.y + entryPoint.y) / 2};
                entryPoint = exitPoint;
            }
            setPoint(before.exit, exitPoint);
            setPoint(window.entry, entryPoint);
            before.exit.nIndex = window.entry.nIndex = appendPoint(exitPoint);
        }
    }
    TSplitWindow &last = windows.back();
    setPoint(last.exit, boxCentre(last));
    last.exit.nIndex = appendPoint(boxCentre(last));
    // curve was reset at the start, so a refusal leaves it null and AssignPositions then does
    // nothing but clear the positions.
    try {
        curve = std::make_shared<CSplitCurve>(pathPoints);
    } catch (const std::domain_error &) {
        return false;
    }
    return true;
}

void TSplitPlan::AssignPositions(CDrillStore &store, double speed)
{
    positions.clear();
    if (!curve || windows.empty())
        return;
    positions.reserve(store.vecOrder.size());
    // Times are in milliseconds: a speed of 500 units per second gives 0.5 per ms, so a gap of 10
    // units adds 20 ms.
    const float perMs = ToSingle(speed) / 1000.0f;
    float shift = 0.0f;
    TSplitPoint previous = entryCentre(store, windows.front().nFirst);
    auto timeAt = [&](int32_t orderPos) -> float & {
        return store.vecTimes[size_t(store.vecOrder[size_t(orderPos)])];
    };
    for (const TSplitWindow &w : windows) {
        const double a = curve->ParameterAt(size_t(w.entry.nIndex));
        const double b = curve->ParameterAt(size_t(w.exit.nIndex));
        // t1 and t2 are copies taken before the shift is added; the interpolation below needs the
        // unshifted times.
        const float t1 = timeAt(w.nFirst);
        const float t2 = timeAt(w.nLast);
        // The shift accumulates, so a later window carries the travel of every earlier gap. The
        // first window adds zero, as previous starts at its own first drill.
        shift += distance(previous, entryCentre(store, w.nFirst)) / perMs;
        for (int32_t i = w.nFirst; i < w.nLast; ++i) {
            // Drills of a window without processing time all wait at its entry.
            const double s = t2 == t1 ? a : a + double(timeAt(i) - t1) / double(t2 - t1) * (b - a);
            positions.push_back(curve->At(s));
            timeAt(i) += shift;
        }
        // The last drill takes the exit parameter directly, so a window with a single drill gets
        // its exit as position.
        positions.push_back(curve->At(b));
        timeAt(w.nLast) += shift;
        previous = entryCentre(store, w.nLast);
    }
}

} // namespace NS_ORV_OFS2
