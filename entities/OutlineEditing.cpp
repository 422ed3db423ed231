#include "entities/OutlineEditing.h"

#include "entities/EntityGeometry.h"

#include <QLineF>
#include <QVector2D>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {
float dist(const QPointF &a, const QPointF &b)
{
    return QVector2D(a - b).length();
}
} // namespace

KEntityHandle simplifyPolyline(const KEntityHandle &entity, double p, double q)
{
    const auto *poly = dynamic_cast<const KEntityPolyline *>(entity.data());
    if (!poly || poly->vertexCount() <= 2)
        return KEntityHandle();
    const QList<KPolylineVertex> &in = poly->vertexList();
    QList<KPolylineVertex> out;
    out.append(in[0]);
    for (int i = 1; i < in.size(); ++i) {
        const KPolylineVertex &v = in[i];
        const KPolylineVertex L = out.last();
        if (L.bulge != 0) {
            const KArcGeometry arc = bulgeToArc(L.x, L.y, v.x, v.y, L.bulge);
            if (arc.radius * std::fabs(4 * std::atan(L.bulge)) < p)
                out.removeLast();
            out.append(v);
            continue;
        }
        const double dvL = std::hypot(v.x - L.x, v.y - L.y);
        if (dvL < p)
            continue;
        if (out.size() >= 2 && out[out.size() - 2].bulge == 0) {
            const KPolylineVertex &T = out[out.size() - 2];
            const double cross = std::fabs((T.y - v.y) * (L.x - v.x) - (L.y - v.y) * (T.x - v.x));
            const double detour =
                std::fabs(std::hypot(v.x - T.x, v.y - T.y) - dvL - std::hypot(L.x - T.x, L.y - T.y));
            if (cross < q && detour < q)
                out.removeLast();
        }
        out.append(v);
    }
    if (out.size() < 2)
        return KEntityHandle();
    KEntityHandle h(new KEntityPolyline(out));
    entity->copyAttributesTo(h);
    return h;
}

namespace {

constexpr double kTurn = 2 * M_PI;
// A sweep this close to a whole turn is one.
constexpr double kFullTurnSlack = 1e-8;

bool finite(const QList<double> &values)
{
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// The farthest a point of segment p lies from segment q: at an end of p, the
// distance to a segment being convex along p.
template <typename Values>
double lineSpread(const Values &p, const Values &q)
{
    return std::max(segmentDistance(q[0], q[1], q[2], q[3], p[0], p[1]),
                    segmentDistance(q[0], q[1], q[2], q[3], p[2], p[3]));
}

// An arc's angles as a counter-clockwise range from lo over width; full when
// it turns once or more, whichever way it runs and however large its angles.
struct TurnRange
{
    double lo = 0;
    double width = 0;
    bool full = false;
};

TurnRange rangeOf(double start, double end)
{
    const double width = std::fabs(end - start);
    return {std::min(start, end), width, width > kTurn - kFullTurnSlack};
}

// x taken into [0, 2 pi).
double turnOffset(double x)
{
    double r = std::fmod(x, kTurn);
    if (r < 0)
        r += kTurn;
    return r < kTurn ? r : 0;
}

// How far (in radians) the range x runs past the range n at its worse side.
double angularExcess(const TurnRange &x, const TurnRange &n)
{
    if (n.full)
        return 0;
    if (x.full)
        return (kTurn - n.width) / 2;
    const double d = turnOffset(x.lo - n.lo);
    double best = std::numeric_limits<double>::infinity();
    for (const double k : {d, d - kTurn})
        best = std::min(best, std::max({0.0, -k, k + x.width - n.width}));
    return best;
}

// Sweeps of one whole turn, the way the arc runs, from its own start angle.
QList<double> fullTurn(QList<double> arc)
{
    arc[4] = arc[3] + (arc[4] >= arc[3] ? kTurn : -kTurn);
    return arc;
}

// Pieces that meet, an end of one within t of an end of the other, are
// where an outline turns (a chamfer, a fillet, a short stub at a corner),
// however short one of them is: they merge only when one runs back over the
// other by more than t, or when they are one piece twice: running over more
// than half of the shorter one, with each end within t of an end of the
// other and nearer to it than half the shorter one's length (so that the
// ends of a tiny piece cannot pair with both ends of its neighbour). A point
// is never a piece twice.
struct PieceEnds
{
    double x[2], y[2];
    double length;
};

double endsApart(const PieceEnds &p, int i, const PieceEnds &q, int j)
{
    return std::hypot(p.x[i] - q.x[j], p.y[i] - q.y[j]);
}

bool turnsWhereTheyMeet(const PieceEnds &a, const PieceEnds &b, double overlap, double t)
{
    const double d00 = endsApart(a, 0, b, 0), d11 = endsApart(a, 1, b, 1);
    const double d01 = endsApart(a, 0, b, 1), d10 = endsApart(a, 1, b, 0);
    if (!(std::min({d00, d11, d01, d10}) < t) || overlap > t)
        return false;
    const double half = std::min(a.length, b.length) / 2, pair = std::min(t, half);
    return !(overlap > half && (std::max(d00, d11) < pair || std::max(d01, d10) < pair));
}

PieceEnds lineEnds(const QList<double> &l)
{
    return {{l[0], l[2]}, {l[1], l[3]}, std::hypot(l[2] - l[0], l[3] - l[1])};
}

// How long the two lines run side by side: the common part of their spans
// along the longer one.
double lineOverlap(const QList<double> &a, const QList<double> &b)
{
    const bool aLonger = std::hypot(a[2] - a[0], a[3] - a[1]) >= std::hypot(b[2] - b[0], b[3] - b[1]);
    const QList<double> &l = aLonger ? a : b, &s = aLonger ? b : a;
    const double dx = l[2] - l[0], dy = l[3] - l[1], length = std::hypot(dx, dy);
    if (!(length > 0))
        return 0;
    const double s0 = ((s[0] - l[0]) * dx + (s[1] - l[1]) * dy) / length;
    const double s1 = ((s[2] - l[0]) * dx + (s[3] - l[1]) * dy) / length;
    return std::max(0.0, std::min(length, std::max(s0, s1)) - std::max(0.0, std::min(s0, s1)));
}

// Lines: one lies on the other within t, or they overlap end over end by more
// than t. The union runs between the two far ends and must hold both lines
// within t: lines that only meet at a slant are no repeat of each other.
bool mergeLines(QList<double> &a, const QList<double> &b, double t)
{
    const auto on = [t](const QList<double> &s, double x, double y) {
        return segmentDistance(s[0], s[1], s[2], s[3], x, y) < t;
    };
    const auto apart = [t](double x1, double y1, double x2, double y2) { return std::hypot(x1 - x2, y1 - y2) > t; };
    const bool aStartOnB = on(b, a[0], a[1]), aEndOnB = on(b, a[2], a[3]);
    const bool bStartOnA = on(a, b[0], b[1]), bEndOnA = on(a, b[2], b[3]);
    if (!(bStartOnA && bEndOnA) && !aStartOnB && !aEndOnB)
        return false;
    if (turnsWhereTheyMeet(lineEnds(a), lineEnds(b), lineOverlap(a, b), t))
        return false;
    if (bStartOnA && bEndOnA)
        return true;
    if (aStartOnB && aEndOnB) {
        a = b;
        return true;
    }
    QList<double> m = a;
    const int near = aStartOnB ? 0 : 2; // the end of a that lies on b
    if (bStartOnA && apart(b[0], b[1], a[near], a[near + 1])) {
        m[near] = b[2];
        m[near + 1] = b[3];
    } else if (bEndOnA && apart(b[2], b[3], a[near], a[near + 1])) {
        m[near] = b[0];
        m[near + 1] = b[1];
    } else {
        return false;
    }
    if (!(lineSpread(a, m) < t && lineSpread(b, m) < t))
        return false;
    a = m;
    return true;
}

PieceEnds arcEnds(const QList<double> &arc)
{
    return {{arc[0] + arc[2] * std::cos(arc[3]), arc[0] + arc[2] * std::cos(arc[4])},
            {arc[1] + arc[2] * std::sin(arc[3]), arc[1] + arc[2] * std::sin(arc[4])},
            arc[2] * std::fabs(arc[4] - arc[3])};
}

// The length of the angles two arcs (neither a full turn) have in common, at
// the radius r; b may cover both ends of a.
double arcOverlap(const TurnRange &a, const TurnRange &b, double r)
{
    const double d = turnOffset(b.lo - a.lo);
    double common = 0;
    for (const double k : {d, d - kTurn})
        common += std::max(0.0, std::min(a.width, k + b.width) - std::max(0.0, k));
    return common * r;
}

// Arcs and circles of one circle within t. A full turn takes in any arc of
// its circle, in either order; otherwise one range holds the other (within
// an arc length of t), or they overlap at an end by more than t and a's
// range grows to the union, in a's direction. The result must hold both
// within t.
bool mergeArcs(QList<double> &a, const QList<double> &b, double t)
{
    if (!(a[2] > 0 && b[2] > 0))
        return false;
    const TurnRange ra = rangeOf(a[3], a[4]), rb = rangeOf(b[3], b[4]);
    const double centres = std::hypot(a[0] - b[0], a[1] - b[1]), radii = std::fabs(a[2] - b[2]);
    if (ra.full && rb.full && centres < 1e-6 && radii < 1e-8) {
        a = fullTurn(a);
        return true;
    }
    if (!(centres + radii < t))
        return false;
    if (!ra.full && !rb.full && turnsWhereTheyMeet(arcEnds(a), arcEnds(b), arcOverlap(ra, rb, std::min(a[2], b[2])), t))
        return false;
    QList<double> m;
    if (ra.full || rb.full) {
        m = fullTurn(ra.full ? a : b);
    } else {
        const double slack = std::min(t / a[2], M_PI);
        const auto holds = [slack](const TurnRange &outer, const TurnRange &inner) {
            const double d = turnOffset(inner.lo - outer.lo);
            for (const double k : {d, d - kTurn}) {
                if (k >= -slack && k + inner.width <= outer.width + slack)
                    return true;
            }
            return false;
        };
        if (holds(ra, rb)) {
            m = a;
        } else if (holds(rb, ra)) {
            m = b;
        } else {
            // b relative to a's start: from d over a's end, or from d - 2 pi over its start.
            const double d = turnOffset(rb.lo - ra.lo);
            const bool overEnd = d < ra.width - slack && d + rb.width > ra.width;
            const bool overStart = d - kTurn + rb.width > slack && d - kTurn + rb.width < ra.width;
            if (!overEnd && !overStart)
                return false;
            const double lo = overEnd ? 0 : d - kTurn, hi = overEnd ? d + rb.width : ra.width;
            if ((overEnd && overStart) || hi - lo > kTurn - kFullTurnSlack) {
                m = fullTurn(a);
            } else {
                m = a;
                const bool counterClockwise = a[4] >= a[3];
                m[3] = ra.lo + (counterClockwise ? lo : hi);
                m[4] = ra.lo + (counterClockwise ? hi : lo);
            }
        }
    }
    if (!(overlapSpread(a, m) < t && overlapSpread(b, m) < t))
        return false;
    a = m;
    return true;
}

} // namespace

double overlapSpread(const double *piece, const double *merged, int size)
{
    if (size != 4 && size != 5)
        return std::numeric_limits<double>::infinity();
    for (int i = 0; i < size; ++i) {
        if (!std::isfinite(piece[i]) || !std::isfinite(merged[i]))
            return std::numeric_limits<double>::infinity();
    }
    if (size == 4)
        return lineSpread(piece, merged);
    // A point of the piece at angle u lies within the centres' and radii's
    // differences of the merged arc's point at u; where u is past the merged
    // range, the way from there to its end adds at most that arc's length.
    const double centres = std::hypot(piece[0] - merged[0], piece[1] - merged[1]);
    const double radii = std::fabs(piece[2] - merged[2]);
    const double excess = angularExcess(rangeOf(piece[3], piece[4]), rangeOf(merged[3], merged[4]));
    return centres + radii + std::fabs(merged[2]) * excess;
}

double overlapSpread(const QList<double> &piece, const QList<double> &merged)
{
    if (piece.size() != merged.size() || (piece.size() != 4 && piece.size() != 5))
        return std::numeric_limits<double>::infinity();
    double p[5], m[5];
    std::copy(piece.begin(), piece.end(), p);
    std::copy(merged.begin(), merged.end(), m);
    return overlapSpread(p, m, piece.size());
}

double pieceSpread(const double *piece, int pieceSize, const double *within, int withinSize)
{
    const double infinite = std::numeric_limits<double>::infinity();
    if (pieceSize == withinSize)
        return overlapSpread(piece, within, pieceSize);
    if (pieceSize != 5 || withinSize != 4 || !std::all_of(piece, piece + 5, [](double v) { return std::isfinite(v); })
        || !std::all_of(within, within + 4, [](double v) { return std::isfinite(v); }))
        return infinite;
    // An arc of at most half a turn lies over its chord, no farther from it
    // than its sagitta; the distance to a line is largest at the chord's ends.
    const double sweep = std::fabs(piece[4] - piece[3]), r = std::fabs(piece[2]);
    if (sweep > M_PI)
        return infinite;
    double worst = 0;
    for (const double u : {piece[3], piece[4]}) {
        const double x = piece[0] + piece[2] * std::cos(u), y = piece[1] + piece[2] * std::sin(u);
        worst = std::max(worst, segmentDistance(within[0], within[1], within[2], within[3], x, y));
    }
    return worst + r * (1 - std::cos(sweep / 2));
}

namespace {

// Each line of from lies within t of one line of to.
bool linesWithin(const std::array<std::array<double, 4>, 3> &from, int n, const std::array<std::array<double, 4>, 3> &to,
                 int m, double t)
{
    for (int i = 0; i < n; ++i) {
        bool held = false;
        for (int j = 0; j < m && !held; ++j)
            held = lineSpread(from[size_t(i)], to[size_t(j)]) < t;
        if (!held)
            return false;
    }
    return true;
}

std::array<double, 4> lineBetween(const KPolylineVertex &a, const KPolylineVertex &b)
{
    return {a.x, a.y, b.x, b.y};
}

// Whether p lies within t of the segment from a to b, its foot inside it.
bool liesAlong(const KPolylineVertex &a, const KPolylineVertex &b, const KPolylineVertex &p, double t)
{
    const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
    const double s = ((p.x - a.x) * dx + (p.y - a.y) * dy) / l2;
    return s >= 0 && s <= 1 && std::fabs((p.x - a.x) * dy - (p.y - a.y) * dx) < t * std::sqrt(l2);
}

} // namespace

bool dropFoldBacks(QList<KPolylineVertex> &c, double t, QList<QLineF> *doubled)
{
    if (!(t > 1e-6))
        t = 1e-6;
    bool dropped = false;
    for (int i = 0, guard = 0; c.size() > 3 && i < c.size() && guard < 4 * c.size() + 16; ++guard) {
        const int m = c.size();
        const int w = (i + m - 2) % m, x = (i + m - 1) % m, y = (i + 1) % m, z = (i + 2) % m;
        const KPolylineVertex X = c[x], T = c[i], Y = c[y];
        const double ax = T.x - X.x, ay = T.y - X.y, bx = Y.x - T.x, by = Y.y - T.y;
        const double la = std::hypot(ax, ay), lb = std::hypot(bx, by);
        // Two straight pieces meeting at T, the second running back along the first.
        if (X.bulge != 0 || T.bulge != 0 || !(la > 0 && lb > 0) || !(ax * bx + ay * by < 0)) {
            ++i;
            continue;
        }
        // The shorter is the spike; the piece beyond its far end must be straight.
        const bool nextIsSpike = lb <= la;
        const int far = nextIsSpike ? y : x;
        // Too long to fold into one vertex: the tip goes and the outline runs
        // straight on from where the spike left it; the doubled stretch
        // leaves as a line of its own.
        const auto takeDoubled = [&]() {
            if (!doubled || !(nextIsSpike ? liesAlong(X, T, Y, t) : liesAlong(T, Y, X, t)))
                return false;
            doubled->append(nextIsSpike ? QLineF(T.x, T.y, Y.x, Y.y) : QLineF(X.x, X.y, T.x, T.y));
            c.removeAt(i);
            return true;
        };
        if ((nextIsSpike ? Y.bulge : c[w].bulge) != 0) {
            if (takeDoubled()) {
                dropped = true;
                i = std::max(0, (i < c.size() ? i : c.size()) - 1);
            } else {
                ++i;
            }
            continue;
        }
        const KPolylineVertex P{(T.x + c[far].x) / 2, (T.y + c[far].y) / 2, 0};
        std::array<std::array<double, 4>, 3> before, after;
        if (nextIsSpike) {
            before = {lineBetween(X, T), lineBetween(T, Y), lineBetween(Y, c[z])};
            after = {lineBetween(X, P), lineBetween(P, c[z])};
        } else {
            before = {lineBetween(c[w], X), lineBetween(X, T), lineBetween(T, Y)};
            after = {lineBetween(c[w], P), lineBetween(P, Y)};
        }
        if (!linesWithin(before, 3, after, 2, t) || !linesWithin(after, 2, before, 3, t)) {
            if (!takeDoubled()) {
                ++i;
                continue;
            }
            dropped = true;
            i = std::max(0, (i < c.size() ? i : c.size()) - 1);
            continue;
        }
        c[i] = P;
        c.removeAt(far);
        dropped = true;
        const int at = far < i ? i - 1 : i;
        i = std::max(0, at - 1);
    }
    return dropped;
}

bool linesOverlap(QList<double> &a, const QList<double> &b, double t)
{
    if (!(t > 1e-6))
        t = 1e-6;
    if (a.size() != b.size() || (a.size() != 4 && a.size() != 5) || !finite(a) || !finite(b))
        return false;
    return a.size() == 4 ? mergeLines(a, b, t) : mergeArcs(a, b, t);
}

bool linesIntersect(QList<double> &a, const QList<double> &b, double t)
{
    if (t <= 1e-6)
        t = 1e-6;
    if (a.size() != 4 || b.size() != 4)
        return false;
    const QLineF la(a[0], a[1], a[2], a[3]), lb(b[0], b[1], b[2], b[3]);
    QPointF P;
    if (la.intersects(lb, &P) != QLineF::BoundedIntersection)
        return false;
    bool split = false;
    auto splitOf = [&](const QList<double> &l) {
        const QPointF s(l[0], l[1]), e(l[2], l[3]);
        if (dist(P, s) > t && dist(P, e) > t) {
            split = true;
            return QList<double>{l[0], l[1], P.x(), P.y(), P.x(), P.y(), l[2], l[3]};
        }
        return l;
    };
    const QList<double> na = splitOf(a);
    const QList<double> nb = splitOf(b);
    a = na + nb;
    return split;
}

KEntityPolyline rectangleToPolyline(double cx, double cy, double w, double h, double e, int s, bool reverse,
                                    double phi)
{
    if (!(w > 0) || !(h > 0))
        return KEntityPolyline({});
    s = ((s % 4) + 4) % 4;
    const double hw = w / 2, hh = h / 2;
    const double left = cx - hw, right = cx + hw, low = cy - hh, high = cy + hh;
    QList<KPolylineVertex> v;
    if (e <= 0 || e > hw || e > hh) {
        const double d = std::hypot(hw, hh);
        const double base[4] = {std::atan2(-hh, -hw), std::atan2(-hh, hw), std::atan2(hh, hw), std::atan2(hh, -hw)};
        for (double b : base)
            v.append({cx + d * std::cos(b + phi), cy + d * std::sin(b + phi), 0.0});
        std::rotate(v.begin(), v.begin() + s, v.end());
        if (reverse)
            std::reverse(v.begin() + 1, v.end());
    } else {
        const double pts[8][2] = {{left + e, low},  {right - e, low},  {right, low + e}, {right, high - e},
                                  {right - e, high}, {left + e, high}, {left, high - e}, {left, low + e}};
        for (const auto &p : pts)
            v.append({p[0], p[1], 0.0});
        std::rotate(v.begin(), v.begin() + 2 * s, v.end());
        double bulge = std::tan(M_PI / 8);
        if (reverse) {
            std::reverse(v.begin(), v.end());
            bulge = -bulge;
        }
        const double c = std::cos(phi), sn = std::sin(phi);
        for (int i = 0; i < v.size(); ++i) {
            v[i].bulge = (i % 2 == 1) ? bulge : 0.0;
            const double dx = v[i].x - cx, dy = v[i].y - cy;
            v[i].x = cx + dx * c - dy * sn;
            v[i].y = cy + dx * sn + dy * c;
        }
    }
    v.append(v.first());
    return KEntityPolyline(v);
}
