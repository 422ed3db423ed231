#include "entities/KHatchGenerator.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

QPointF rotatedPoint(const QPointF &p, double c, double s)
{
    return QPointF(p.x() * c - p.y() * s, p.x() * s + p.y() * c);
}

void rotateSegments(std::vector<QLineF> &segments, double angle)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    for (QLineF &l : segments)
        l = QLineF(rotatedPoint(l.p1(), c, s), rotatedPoint(l.p2(), c, s));
}

bool allFinite(const std::vector<QLineF> &segments)
{
    for (const QLineF &l : segments) {
        if (!std::isfinite(l.x1()) || !std::isfinite(l.y1()) || !std::isfinite(l.x2())
            || !std::isfinite(l.y2()))
            return false;
    }
    return true;
}

// Truncation to an integer that cannot overflow on huge coordinates.
int64_t truncated(double v)
{
    if (v >= 9.0e18)
        return INT64_C(9000000000000000000);
    if (v <= -9.0e18)
        return -INT64_C(9000000000000000000);
    return int64_t(v);
}

// For each segment the one that starts where it ends: the next edge of its
// contour, the closing edge leading back to the first; -1 when none does.
std::vector<int> successors(const std::vector<QLineF> &segments)
{
    const auto same = [](const QPointF &a, const QPointF &b) { return a.x() == b.x() && a.y() == b.y(); };
    std::vector<int> next(segments.size(), -1);
    size_t start = 0;
    for (size_t i = 0; i < segments.size(); ++i) {
        if (i + 1 < segments.size() && same(segments[i].p2(), segments[i + 1].p1())) {
            next[i] = int(i + 1);
            continue;
        }
        if (same(segments[i].p2(), segments[start].p1()))
            next[i] = int(start);
        start = i + 1;
    }
    return next;
}

// The crossings of the run where the outline meets the row y: from segment
// `arrive`, which ends on the row, along segments lying on it to the one that
// leaves it. Opposite sides: one crossing, at the end whose edge lies above;
// one side: a touch, two crossings at the ends of the run.
void runCrossings(const std::vector<QLineF> &segments, const std::vector<int> &next, int arrive, double y,
                  std::vector<double> &xs)
{
    const QLineF &in = segments[size_t(arrive)];
    const bool inAbove = in.y1() > y;
    int leave = next[size_t(arrive)];
    for (size_t steps = 0; leave >= 0 && steps < segments.size(); ++steps) {
        const QLineF &s = segments[size_t(leave)];
        if (s.y1() != y || s.y2() != y)
            break;
        leave = next[size_t(leave)];
    }
    if (leave < 0 || segments[size_t(leave)].y1() != y || segments[size_t(leave)].y2() == y) {
        // An open chain: the arriving edge alone, counted when it lies above.
        if (inAbove)
            xs.push_back(in.x2());
        return;
    }
    const QLineF &outEdge = segments[size_t(leave)];
    const bool outAbove = outEdge.y2() > y;
    if (inAbove != outAbove) {
        xs.push_back(inAbove ? in.x2() : outEdge.x1());
    } else {
        xs.push_back(in.x2());
        xs.push_back(outEdge.x1());
    }
}

} // namespace

std::vector<QLineF> KHatchGenerator::contourSegments(const std::vector<HatchContour> &contours)
{
    std::vector<QLineF> segments;
    for (const HatchContour &c : contours) {
        if (!c.closed || c.points.size() < 3)
            continue;
        const size_t n = c.points.size();
        for (size_t i = 0; i < n; ++i)
            segments.emplace_back(c.points[i], c.points[(i + 1) % n]);
    }
    return segments;
}

bool KHatchGenerator::spacingUsable() const
{
    if (!(spacing >= minimumSpacing) || !std::isfinite(spacing)) {
        qWarning("KHatchGenerator: hatch spacing %g mm is below %g mm, no lines made", spacing,
                 minimumSpacing);
        return false;
    }
    if (!std::isfinite(angle) || !std::isfinite(startOffset) || !std::isfinite(endOffset)) {
        qWarning("KHatchGenerator: hatch angle or offsets are not numbers, no lines made");
        return false;
    }
    return true;
}

int KHatchGenerator::makeHatchLines(const std::vector<HatchContour> &contours,
                                    std::vector<HatchContour> &out) const
{
    if (!spacingUsable())
        return 0;
    if (mode == Bow)
        return makeBowLines(contours, out);

    std::vector<QLineF> segments = contourSegments(contours);
    std::vector<QLineF> lines;
    if (scanHatchLines(segments, lines, true) <= 0)
        return 0;
    for (const QLineF &l : lines) {
        HatchContour h;
        h.addPoint(l.p1());
        h.addPoint(l.p2());
        out.push_back(std::move(h));
    }
    return int(lines.size());
}

int KHatchGenerator::scanHatchLines(const std::vector<QLineF> &input, std::vector<QLineF> &out,
                                    bool rotateBack) const
{
    if (!spacingUsable())
        return -1;
    if (input.empty())
        return 0;
    std::vector<QLineF> segments = input;
    if (angle != 0)
        rotateSegments(segments, -angle);
    if (!allFinite(segments)) {
        qWarning("KHatchGenerator: hatch contour holds points that are not numbers, no lines made");
        return -1;
    }

    double minX = segments[0].x1(), maxX = minX, minY = segments[0].y1(), maxY = minY;
    for (const QLineF &l : segments) {
        minX = std::min({minX, l.x1(), l.x2()});
        maxX = std::max({maxX, l.x1(), l.x2()});
        minY = std::min({minY, l.y1(), l.y2()});
        maxY = std::max({maxY, l.y1(), l.y2()});
    }

    double y0;
    double step = spacing;
    if (startOffset > 0) {
        y0 = minY + startOffset;
    } else {
        const double span = maxY - minY;
        const double n = std::trunc(span / spacing);
        if (averageSpace && n > 0) {
            step = span / n;
            y0 = minY + step;
        } else {
            y0 = minY + std::fmod(span, spacing) / 2;
        }
    }
    const double yEnd = endOffset <= 1.94e-4 ? maxY - endOffset - 9.7e-5
                                             : maxY - endOffset + 9.7e-5;
    const double lineCount = (yEnd - y0) / step;
    if (!(step > 0) || !(lineCount <= double(maximumScanLines))) {
        qWarning("KHatchGenerator: hatch needs more than %lld scan lines, pass refused",
                 maximumScanLines);
        return -1;
    }

    // Segments enter the active list as the scan passes their low end and
    // leave it above their high end; lines only ever move upward.
    std::vector<int> byLow(segments.size());
    for (size_t i = 0; i < segments.size(); ++i)
        byLow[i] = int(i);
    auto lowY = [&](int i) { return std::min(segments[i].y1(), segments[i].y2()); };
    auto highY = [&](int i) { return std::max(segments[i].y1(), segments[i].y2()); };
    std::sort(byLow.begin(), byLow.end(), [&](int a, int b) { return lowY(a) < lowY(b); });
    std::vector<int> active;
    size_t nextLow = 0;

    // Crossings on a row, by the even-odd rule: an edge crossing the row
    // strictly between its ends counts once. Where the outline meets the row
    // at a vertex or along edges lying on it, the run from the edge that
    // arrives on the row to the edge that leaves it counts once when the two
    // lie on opposite sides (at the end whose edge lies above) and twice, at
    // its two ends, when they lie on one side: a touch never flips inside and
    // outside for the rest of the row.
    const std::vector<int> next = successors(segments);
    std::vector<char> hasPrevious(segments.size(), 0);
    for (int n : next)
        if (n >= 0)
            hasPrevious[size_t(n)] = 1;
    const size_t firstOut = out.size();
    std::vector<double> xs;
    std::vector<QLineF> pieces;
    bool reverse = false;
    for (long long k = 0;; ++k) {
        const double y = y0 + double(k) * step;
        if (k > 0 && y > yEnd)
            break;
        while (nextLow < byLow.size() && lowY(byLow[nextLow]) <= y)
            active.push_back(byLow[nextLow++]);
        active.erase(std::remove_if(active.begin(), active.end(),
                                    [&](int i) { return highY(i) < y; }),
                     active.end());

        xs.clear();
        for (int i : active) {
            const QLineF &s = segments[size_t(i)];
            if (s.y1() == s.y2())
                continue; // on the row, walked from the edge that arrives
            if (s.y1() != y && s.y2() != y) {
                const double t = std::min(1.0, std::max(0.0, (y - s.y1()) / (s.y2() - s.y1())));
                xs.push_back(s.x1() + t * (s.x2() - s.x1()));
            } else if (s.y2() == y) {
                runCrossings(segments, next, i, y, xs);
            } else if (!hasPrevious[size_t(i)] && s.y2() > y) {
                xs.push_back(s.x1()); // the open start of a chain
            }
        }
        std::sort(xs.begin(), xs.end());
        if (mode == TwoWay) {
            if (reverse)
                std::reverse(xs.begin(), xs.end());
            reverse = !reverse;
        }
        pieces.clear();
        for (size_t i = 0; i + 1 < xs.size(); i += 2) {
            if (xs[i] == xs[i + 1])
                continue;
            // Pieces that meet at a touch point are one line.
            if (!pieces.empty() && pieces.back().x2() == xs[i])
                pieces.back().setP2(QPointF(xs[i + 1], y));
            else
                pieces.emplace_back(xs[i], y, xs[i + 1], y);
        }
        out.insert(out.end(), pieces.begin(), pieces.end());
    }

    const int made = int(out.size() - firstOut);
    if (made > 0 && rotateBack && angle != 0) {
        const double c = std::cos(angle);
        const double s = std::sin(angle);
        for (size_t i = firstOut; i < out.size(); ++i)
            out[i] = QLineF(rotatedPoint(out[i].p1(), c, s), rotatedPoint(out[i].p2(), c, s));
    }
    return made;
}

namespace {

// One node of the bow graph: a contour vertex or a crossing with a scan line.
struct BowVertex
{
    double x = 0;
    double y = 0;
    bool isOutline = true;
    bool visited = false;
    int prev = -1; // ring neighbours along the contour
    int next = -1;
    int span = -1; // partner across the scan segment; -1 none
    bool hasSpan = false;
    int64_t line = 0; // scan-line index of a scan vertex
};

} // namespace

int KHatchGenerator::makeBowLines(const std::vector<HatchContour> &contours,
                                  std::vector<HatchContour> &out) const
{
    const double s = spacing;
    const int64_t k = std::max<int64_t>(1, truncated(s * 1000));
    const double c = std::cos(-angle), sn = std::sin(-angle);

    // Bound the work before building anything.
    double minY = 0, maxY = 0;
    bool any = false;
    for (const HatchContour &h : contours) {
        if (!h.closed || h.points.size() < 3)
            continue;
        for (const QPointF &p : h.points) {
            const double y = angle != 0 ? rotatedPoint(p, c, sn).y() : p.y();
            if (!std::isfinite(y) || !std::isfinite(p.x())) {
                qWarning("KHatchGenerator: hatch contour holds points that are not numbers, no lines made");
                return 0;
            }
            minY = any ? std::min(minY, y) : y;
            maxY = any ? std::max(maxY, y) : y;
            any = true;
        }
    }
    if (!any)
        return 0;
    if (!((maxY - minY) / s <= double(maximumScanLines))) {
        qWarning("KHatchGenerator: hatch needs more than %lld scan lines, pass refused",
                 maximumScanLines);
        return 0;
    }

    std::vector<BowVertex> v;
    std::vector<int> scanVertices;
    auto nearLine = [&](double y, int64_t &line) {
        const double j = std::round(y / s);
        if (std::fabs(y - j * s) < 1e-5) {
            line = truncated(j);
            return true;
        }
        return false;
    };

    for (const HatchContour &h : contours) {
        if (!h.closed || h.points.size() < 3)
            continue;
        // Outline vertices, moved off the scan lines. A peak (both
        // neighbours lower) moves down and a pit up, so that a line that only
        // touches the outline there stays clear of it.
        std::vector<QPointF> turned;
        for (const QPointF &p0 : h.points)
            turned.push_back(angle != 0 ? rotatedPoint(p0, c, sn) : p0);
        std::vector<int> ring;
        const size_t count = turned.size();
        for (size_t i = 0; i < count; ++i) {
            const QPointF &p = turned[i];
            // The neighbours along the outline; points that repeat this one
            // (to rounding, as contour preparation leaves them) are passed over.
            const auto same = [&p](const QPointF &q) {
                return std::fabs(q.x() - p.x()) <= 1e-9 && std::fabs(q.y() - p.y()) <= 1e-9;
            };
            size_t back = (i + count - 1) % count, ahead = (i + 1) % count;
            for (size_t steps = 0; steps < count && same(turned[back]); ++steps)
                back = (back + count - 1) % count;
            for (size_t steps = 0; steps < count && same(turned[ahead]); ++steps)
                ahead = (ahead + 1) % count;
            const double before = turned[back].y(), after = turned[ahead].y();
            const bool peak = before < p.y() && after < p.y();
            const bool pit = before > p.y() && after > p.y();
            double y = p.y();
            const bool atLine = truncated(y * 1000) % k == 0;
            if (atLine || truncated((y + 3e-4) * 1000) % k == 0) {
                if (peak || pit) {
                    y += peak ? -0.005 : 0.005;
                } else if (atLine) {
                    y += 0.005;
                } else {
                    y -= 0.005;
                    if (y < 0 && truncated((y - 3e-4) * 1000) % k == 0)
                        y += 0.005;
                }
            }
            // A vertex still on a line (spacings off the 0.001 mm grid, or
            // below 0.01 mm) moves off it too: a vertex that only touches a
            // line must not become a single scan vertex there.
            int64_t line;
            if (nearLine(y, line))
                y = double(line) * s + (peak ? -1 : 1) * std::min(0.005, s / 2);
            BowVertex bv;
            bv.x = p.x();
            bv.y = y;
            ring.push_back(int(v.size()));
            v.push_back(bv);
        }
        // Split every edge at the scan lines strictly between its ends.
        std::vector<int> full;
        const size_t n = ring.size();
        for (size_t i = 0; i < n; ++i) {
            const int a = ring[i], b = ring[(i + 1) % n];
            full.push_back(a);
            const double ax = v[a].x, ay = v[a].y, bx = v[b].x, by = v[b].y;
            const double lo = std::min(ay, by), hi = std::max(ay, by);
            int64_t j = truncated(std::floor((lo + 1e-5) / s)) + 1;
            const int64_t jEnd = truncated(std::ceil((hi - 1e-5) / s)) - 1;
            std::vector<int> pieces;
            for (; j <= jEnd; ++j) {
                const double y = double(j) * s;
                BowVertex sv;
                sv.x = bx == ax ? ax : ax + (y - ay) * (bx - ax) / (by - ay);
                sv.y = y;
                sv.isOutline = false;
                sv.line = j;
                pieces.push_back(int(v.size()));
                v.push_back(sv);
            }
            // Pieces run from a to b.
            if (ay > by)
                std::reverse(pieces.begin(), pieces.end());
            full.insert(full.end(), pieces.begin(), pieces.end());
        }
        const size_t m = full.size();
        for (size_t i = 0; i < m; ++i) {
            v[full[i]].next = full[(i + 1) % m];
            v[full[i]].prev = full[(i + m - 1) % m];
            if (!v[full[i]].isOutline)
                scanVertices.push_back(full[i]);
        }
    }

    std::sort(scanVertices.begin(), scanVertices.end(), [&](int a, int b) {
        if (v[a].line != v[b].line)
            return v[a].line < v[b].line;
        return v[a].x < v[b].x;
    });
    for (size_t i = 0; i < scanVertices.size();) {
        size_t e = i;
        while (e < scanVertices.size() && v[scanVertices[e]].line == v[scanVertices[i]].line)
            ++e;
        for (size_t p = i; p < e; p += 2) {
            const int a = scanVertices[p];
            v[a].hasSpan = true;
            if (p + 1 < e) {
                const int b = scanVertices[p + 1];
                v[a].span = b;
                v[b].span = a;
                v[b].hasSpan = true;
            }
        }
        i = e;
    }

    int made = 0;
    const double cb = std::cos(angle), sb = std::sin(angle);
    for (int start : scanVertices) {
        if (v[start].visited)
            continue;
        std::vector<int> chain{start};
        int cur = start, from = -1;
        bool viaSpan = false;
        while (true) {
            v[cur].visited = true;
            int nxt = -1;
            bool nextViaSpan = false;
            if (!v[cur].isOutline && v[cur].hasSpan && !viaSpan) {
                nxt = v[cur].span;
                nextViaSpan = true;
            } else if (!v[cur].isOutline && viaSpan) {
                const int p = v[cur].prev, q = v[cur].next;
                if (v[q].y > v[cur].y)
                    nxt = q;
                else if (v[p].y > v[cur].y)
                    nxt = p;
            } else if (v[cur].isOutline) {
                nxt = v[cur].prev == from ? v[cur].next : v[cur].prev;
            }
            if (nxt < 0)
                break;
            chain.push_back(nxt);
            if (v[nxt].visited)
                break;
            from = cur;
            cur = nxt;
            viaSpan = nextViaSpan;
        }
        // Drop the way back along the outline after the last scan segment.
        if (chain.size() >= 2 && !v[chain.back()].isOutline) {
            chain.pop_back();
            while (chain.size() >= 2 && v[chain.back()].isOutline)
                chain.pop_back();
        }
        HatchContour h;
        for (int i : chain) {
            const QPointF p(v[i].x, v[i].y);
            h.addPoint(angle != 0 ? rotatedPoint(p, cb, sb) : p);
        }
        if (h.size() >= 2) {
            out.push_back(std::move(h));
            ++made;
        }
    }
    return made;
}
