/*
 * Turns an outline of line and arc segments into the sequence a laser head follows, with leads,
 * gaps, jumps, repeated passes and corner marks. applyTechnology drives the work from a settings
 * map in a fixed order, and its steps all work on the same segments list, so a later step builds
 * on what earlier ones left there. Positions are passed as fractions of the path length and must
 * be shifted once the start has moved. Segment flags such as LaserOff, Lead and RingCut tell later
 * steps which pieces are not plain contour. Kerf compensation comes first because it replaces the
 * whole list.
 */
#include "entities/KCutPath.h"

#include "entities/EntityGeometry.h"
#include "entities/MicroJoints.h"
#include "entities/SegmentSplit.h"
#include "geometry/BulgePolyline.h"
#include "geometry/PolylineOffset.h"
#include "geometry/RawOffset.h"

#include <QCoreApplication>
#include <QLineF>
#include <QtDebug>
#include <vector>
#include <cmath>

namespace {
// Keys of the settings map that applyTechnology reads and partly writes back. "mmj" holds the
// joints themselves, "mj" the corner avoidance settings for them; the strings must match the
// stored data.
const QString kCs = QStringLiteral("cs");
const QString kLi = QStringLiteral("li");
const QString kLo = QStringLiteral("lo");
const QString kInvLead = QStringLiteral("invLead");
const QString kMj = QStringLiteral("mj");
const QString kMmj = QStringLiteral("mmj");
const QString kMc = QStringLiteral("mc");
const QString kOc = QStringLiteral("oc");
const QString kSp = QStringLiteral("sp");
const QString kCo = QStringLiteral("co");
const QString kAutoLiCo = QStringLiteral("autoLiCo");
const QString kRc = QStringLiteral("rc");

// Passes above this come from a broken or hostile file: each copies the path.
constexpr int kMaxPasses = 100;

// QPointF equality: relative 1e-12, or absolute 1e-12 when a coordinate is 0.
bool samePoint(const QPointF &a, const QPointF &b)
{
    return a == b;
}

// A zero-length line carrying PointMark. Having no length, it leaves sums of segment lengths, and
// so all fractional positions, unchanged.
KPathSegment marker(const QPointF &p)
{
    KPathSegment m = KPathSegment::line(p, p, KPathSegment::PointMark);
    return m;
}

void dropTrailingLaserOff(std::vector<KPathSegment> &v)
{
    while (!v.empty() && (v.back().flags & KPathSegment::LaserOff))
        v.pop_back();
}

// The parallel offset by d (positive to the left of travel) as the offset
// library builds it: raw offset, slices at distance d, stitched.
std::vector<BulgePolyline> offsetForKerf(const BulgePolyline &input, double d)
{
    const BulgePolyline raw = rawOffsetPolyline(input, d);
    if (input.closed)
        return stitchOffsetSlices(sliceOffset(input, raw, d), true, 1e-4);
    // An open path needs the raw offset of the other side as well, because the dual slicing takes
    // both.
    const BulgePolyline opposite = rawOffsetPolyline(input, -d);
    return stitchOffsetSlices(sliceOffsetDual(input, raw, opposite, d), false, 1e-4);
}

double lengthOf(const std::vector<KPathSegment> &v)
{
    double sum = 0;
    for (const KPathSegment &s : v)
        sum += s.segmentLength();
    return sum;
}

// A value that cannot be read as a list gives an empty list, on which markInvalidLeads returns at
// once.
QList<int> toIntList(const QVariant &v)
{
    QList<int> out;
    const QVariantList list = v.toList();
    for (const QVariant &e : list)
        out.append(e.toInt());
    return out;
}
} // namespace

// Counts everything in the list, laser-off pieces and leads included, unlike the total in
// rotateToStart, which leaves leads out.
double KCutPath::length() const
{
    double sum = 0;
    for (const KPathSegment &s : segments)
        sum += s.segmentLength();
    return sum;
}

// Replaces the contour by its parallel at distance v, positive v growing a closed one. On failure
// it returns false before touching segments, so the caller can go on with the drawn shape.
bool KCutPath::compensateKerf(double v)
{
    // A full circle needs no offset library: v[2] is its radius, so adding v is enough. Radius 5
    // with v = -5 or less would leave nothing and fails; the negated test also rejects NaN.
    if (closed && segments.size() == 1 && segments.front().isArc()) {
        KPathSegment &c = segments.front();
        if (!(c.v[2] + v > 0)) {
            qWarning().noquote() << QCoreApplication::translate("KCutPath", "补偿失败");
            return false;
        }
        c.v[2] += v;
        c.flags |= KPathSegment::Compensated;
        return true;
    }
    BulgePolyline input;
    input.closed = closed;
    for (const KPathSegment &s : segments) {
        const QPointF p = s.startPoint();
        input.vertices.push_back({p.x(), p.y(), s.isArc() ? std::tan(s.sweep() / 4) : 0.0});
    }
    // A vertex holds only a segment's start, so an open path needs its last end point added. A
    // closed one wraps round to its first vertex instead.
    if (!closed && !segments.empty()) {
        const QPointF e = segments.back().endPoint();
        input.vertices.push_back({e.x(), e.y(), 0.0});
    }
    std::vector<BulgePolyline> result;
    // Positive distances lie to the left of travel. Outside is on the left of a clockwise contour
    // and on the right of the other kind, so the sign is switched to keep positive v outward in
    // both.
    if (input.vertices.size() >= 2 && std::isfinite(v))
        result = offsetForKerf(input, clockwise ? v : -v);
    if (result.size() != 1 || result.front().vertices.size() < 2) {
        // The contour vanished or fell apart; it is cut as drawn.
        qWarning().noquote() << QCoreApplication::translate("KCutPath", "补偿失败");
        return false;
    }
    const BulgePolyline &out = result.front();
    std::list<KPathSegment> fresh;
    const size_t n = out.vertices.size();
    // A closed polyline of n vertices has n edges, the last one returning to vertex 0; an open one
    // has n - 1.
    const size_t count = out.closed ? n : n - 1;
    for (size_t i = 0; i < count; ++i) {
        const BulgeVertex &a = out.vertices[i];
        const BulgeVertex &b = out.vertices[(i + 1) % n];
        if (a.bulge != 0) {
            const KArcGeometry arc = bulgeToArc(a.x, a.y, b.x, b.y, a.bulge);
            fresh.push_back(KPathSegment::arc(arc.cx, arc.cy, arc.radius, arc.startAngle,
                                              arc.endAngle - arc.startAngle, KPathSegment::Compensated));
        } else {
            fresh.push_back(KPathSegment::line(a.x, a.y, b.x, b.y, KPathSegment::Compensated));
        }
    }
    segments.swap(fresh);
    return true;
}

// Flags the stretch covered by each joint as LaserOff, splitting segments at its ends. The
// segments stay in the list, so the length is unchanged and fractions of T remain valid until
// applyMicroJoints replaces the gaps by jumps. On return the map holds the merged joints, not the
// wrapped ones.
void KCutPath::cutMicroJointGaps(ManualMicroJointMap &map, double A, double Lavoid)
{
    const double T = length();
    if (segments.empty() || map.isEmpty() || !(T > 0))
        return;
    const std::list<KPathSegment> original = segments;
    mergeMicroJoints(map, T);
    const ManualMicroJointMap merged = map;
    // Only a closed outline continues past its end into its start.
    if (closed)
        wrapMicroJoints(map, T);

    std::vector<KPathSegment> v(segments.begin(), segments.end());
    struct Start
    {
        size_t index;
        ManualMicroJoint joint;
    };
    // First pass: find the segment index at which each joint starts. Indices recorded earlier stay
    // right because later splits insert only behind them.
    std::vector<Start> starts;
    auto joint = map.constBegin();
    double c = 0;
    for (size_t i = 0; i < v.size() && joint != map.constEnd(); ++i) {
        c += v[i].segmentLength();
        while (joint != map.constEnd() && joint.key() < c / T) {
            const double len = v[i].segmentLength();
            // Distance from the start of this segment to the joint. With sides of 10, T = 40 and
            // key 0.3 the joint starts at 12; on the second side c = 20, so o = 10 - (20 - 12) =
            // 2. Starts within 0.001 of an end are not split, which avoids sliver segments.
            const double o = len - (c - joint.key() * T);
            if (o > 0.001 && o < len - 0.001) {
                const KPathSegment first = splitSegmentAt(v[i], o);
                v.insert(v.begin() + long(i), first);
                ++i; // the joint starts at the rest, examined again for the next joint
                starts.push_back({i, joint.value()});
            } else if (o <= 0.01) {
                starts.push_back({i, joint.value()});
            } else if (i + 1 < v.size()) {
                starts.push_back({i + 1, joint.value()});
            }
            ++joint;
        }
    }
    // Second pass, from the last joint to the first: splitting for one joint inserts segments
    // behind its start, which would shift the indices of later joints had they not been handled
    // already.
    for (auto st = starts.rbegin(); st != starts.rend(); ++st) {
        const size_t i0 = st->index;
        const double mjLen = st->joint.mjLen;
        size_t ik = i0;
        bool any = false;
        double sum = 0;
        for (size_t j = i0; j < v.size(); ++j) {
            const double len = v[j].segmentLength();
            sum += len;
            if (sum < mjLen) {
                ik = j;
                any = true;
                continue;
            }
            // How much of this segment the gap still takes. A gap of 5 over segments of 3 and 4
            // covers the first, then sum = 7 and q = 4 - (7 - 5) = 2, so the second is split at 2.
            // If the list ends first, the gap ends there too.
            const double q = len - (sum - mjLen);
            if (q > 0.001 && q < len - 0.001) {
                const KPathSegment first = splitSegmentAt(v[j], q);
                v.insert(v.begin() + long(j), first);
                ik = j;
                any = true;
            } else if (q >= len - 0.001) {
                ik = j;
                any = true;
            }
            break;
        }
        // Nothing was covered, as when mjLen is at most 0.001 on a longer segment; the joint then
        // leaves no gap.
        if (!any)
            continue;
        // Gives up the gap when it lies too near a sharp corner, meaning one with an angle below
        // A. Corners inside the gap count if a segment beside them is shorter than Lavoid, corners
        // at its two ends count by angle alone, and corners one segment further away count if that
        // segment is shorter than Lavoid. The splits already made stay in the list.
        if (st->joint.hasAvoid) {
            auto corner = [&](long x, long y) {
                return cornerAngle(negative, clockwise, v[size_t(x)], v[size_t(y)]);
            };
            auto exists = [&](long x) { return x >= 0 && size_t(x) < v.size(); };
            bool drop = false;
            for (size_t f = i0; f < ik && !drop; ++f)
                drop = A > corner(long(f), long(f + 1))
                    && (Lavoid > v[f].segmentLength() || Lavoid > v[f + 1].segmentLength());
            const long b0 = long(i0);
            if (!drop && exists(b0 - 1))
                drop = A > corner(b0 - 1, b0);
            if (!drop && exists(b0 - 2))
                drop = A > corner(b0 - 2, b0 - 1) && Lavoid > v[size_t(b0 - 1)].segmentLength();
            const long e0 = long(ik);
            if (!drop && exists(e0 + 1))
                drop = A > corner(e0, e0 + 1);
            if (!drop && exists(e0 + 2))
                drop = A > corner(e0 + 1, e0 + 2) && Lavoid > v[size_t(e0 + 1)].segmentLength();
            if (drop)
                continue;
        }
        for (size_t j = i0; j <= ik; ++j)
            v[j].flags |= KPathSegment::LaserOff;
    }
    segments.assign(v.begin(), v.end());
    map = merged;
    bool allOff = true;
    for (const KPathSegment &seg : segments)
        allOff = allOff && (seg.flags & KPathSegment::LaserOff);
    // If the gaps would cover the entire path there would be nothing left to cut, so the uncut
    // outline is restored.
    if (allOff)
        segments = original;
}

// Joints without settings are left in the map uncut, and settings without joints are removed. With
// both present the gaps are cut and the merged joints are written back, or both keys dropped if
// none remain.
void KCutPath::prepareMicroJoints(QVariantMap &data)
{
    if (!data.contains(kMmj)) {
        data.remove(kMj);
        return;
    }
    if (!data.contains(kMj))
        return;
    ManualMicroJointMap joints = data.value(kMmj).value<ManualMicroJointMap>();
    const QVariantMap mj = data.value(kMj).toMap();
    cutMicroJointGaps(joints, mj.value(QStringLiteral("avoidAngle")).toDouble(),
                      mj.value(QStringLiteral("avoidLen")).toDouble());
    if (joints.isEmpty()) {
        data.remove(kMj);
        data.remove(kMmj);
    } else {
        data.insert(kMmj, QVariant::fromValue(joints));
    }
}

// Replaces each run of LaserOff segments by a straight jump, with a restart lead before the next
// cut if the joint asks for one. Gaps are paired with joints purely by order, so the map must
// already be shifted to the rotated start. A gap at the very end is dropped without a jump.
void KCutPath::applyMicroJoints(const ManualMicroJointMap &map)
{
    if (map.isEmpty() || segments.empty())
        return;
    std::vector<KPathSegment> out;
    auto joint = map.constBegin();
    bool gapBefore = false;
    for (const KPathSegment &s : segments) {
        if (s.flags & KPathSegment::RingCut) {
            out.push_back(s);
            continue;
        }
        if (s.flags & KPathSegment::Lead) {
            // A lead-in run with the laser off is a lead, not a joint gap.
            out.push_back(s);
            gapBefore = false;
            continue;
        }
        if (s.flags & KPathSegment::LaserOff) {
            gapBefore = true;
            continue;
        }
        if (gapBefore) {
            // Laser-off ring cuts were copied through while the gap was skipped; removing them
            // makes the jump start where cutting really stopped.
            while (!out.empty() && (out.back().flags & KPathSegment::LaserOff) && !(out.back().flags & KPathSegment::Lead))
                out.pop_back();
            // When the path begins with a gap there is no point to jump from, so only the restart
            // lead, if there is one, is added.
            const bool hasG = !out.empty();
            const QPointF G = hasG ? out.back().endPoint() : QPointF();
            const ManualMicroJoint &j = joint.value();
            if (j.leadType != 0) {
                bool ok = false;
                KPathSegment lead = makeLeadInSegment(s, clockwise, negative, int(j.leadType), j.leadAng, j.leadLen, &ok);
                if (ok) {
                    lead.flags |= KPathSegment::Lead;
                    if (hasG)
                        out.push_back(KPathSegment::line(G, lead.startPoint(), KPathSegment::LaserOff));
                    out.push_back(lead);
                } else if (hasG) {
                    out.push_back(KPathSegment::line(G, s.startPoint(), KPathSegment::LaserOff));
                }
            } else if (hasG) {
                out.push_back(KPathSegment::line(G, s.startPoint(), KPathSegment::LaserOff));
            }
            // Starts over with the first joint when the gaps outnumber the joints, as can happen
            // when appendOvercut has copied the beginning of the path, gaps included, to its end.
            if (++joint == map.constEnd())
                joint = map.constBegin();
        }
        gapBefore = false;
        out.push_back(s);
    }
    segments.assign(out.begin(), out.end());
}

// Makes the point at fraction b of the length the new start by moving everything before it to the
// end. A b of 1 or more puts every segment in tail and so keeps the order.
void KCutPath::rotateToStart(double b)
{
    if (segments.empty())
        return;
    // After rotation the old end and old start become neighbours inside the path, so a distance
    // between them has to be bridged with the laser off.
    if (std::fabs(b) >= 1e-6 && !samePoint(segments.back().endPoint(), segments.front().startPoint()))
        segments.push_back(KPathSegment::line(segments.back().endPoint(), segments.front().startPoint(),
                                              KPathSegment::LaserOff));
    double T = 0;
    for (const KPathSegment &s : segments)
        if (!(s.flags & KPathSegment::Lead))
            T += s.segmentLength();
    if (!(T > 0))
        return;
    std::list<KPathSegment> head, tail;
    bool found = false, skippingGap = false;
    double c = 0;
    for (KPathSegment s : segments) {
        if (found) {
            head.push_back(s);
            continue;
        }
        if (skippingGap) {
            if (s.flags & KPathSegment::LaserOff) {
                tail.push_back(s);
            } else {
                head.push_back(s);
                found = true;
            }
            continue;
        }
        if (!(s.flags & KPathSegment::Lead))
            c += s.segmentLength();
        if (b >= c / T) {
            tail.push_back(s);
        } else if (s.flags & KPathSegment::LaserOff) {
            tail.push_back(s); // a start inside a gap moves to its end
            skippingGap = true;
        } else {
            // Offset of the new start in this segment. For a square of side 10 and b = 0.375, the
            // second side has c / T = 0.5, so o = 10 - 0.125 * 40 = 5. splitSegmentAt returns the
            // first part, which goes to tail, and leaves the rest in s for head.
            const double o = s.segmentLength() - (c / T - b) * T;
            if (std::fabs(o) >= 0.01) {
                tail.push_back(splitSegmentAt(s, o));
                head.push_back(s);
            } else {
                head.push_back(s);
            }
            found = true;
        }
    }
    head.splice(head.end(), tail);
    segments.swap(head);
}

// Cuts the first x of the path a second time after its end. With sides of 10 and x = 12, the first
// side and 2 of the second are repeated. An x below 1e-6 or above the path length adds nothing,
// though trailing laser-off segments are removed even then.
void KCutPath::appendOvercut(double x)
{
    while (!segments.empty() && (segments.back().flags & KPathSegment::LaserOff))
        segments.pop_back();
    // The copy is taken before the closing jump is added, so the loop reads the original pieces
    // and not the list it is extending.
    const std::vector<KPathSegment> copy(segments.begin(), segments.end());
    if (copy.empty() || !(x >= 1e-6) || x > lengthOf(copy))
        return;
    const QPointF end = segments.back().endPoint(), start = segments.front().startPoint();
    if (QLineF(end, start).length() > 0.01)
        segments.push_back(KPathSegment::line(end, start, KPathSegment::LaserOff));
    for (KPathSegment s : copy) {
        const double len = s.segmentLength();
        if (x >= len) {
            segments.push_back(s);
            x -= len;
            continue;
        }
        if (x > 1e-4)
            segments.push_back(splitSegmentAt(s, x));
        break;
    }
}

// Shortens the path by x from its end. With sides of 10 and x = 12, the last side goes and the one
// before it keeps 8. An x above the length changes nothing, and one equal to it leaves the path
// empty.
void KCutPath::cutGap(double x)
{
    std::vector<KPathSegment> v(segments.begin(), segments.end());
    dropTrailingLaserOff(v);
    const double T = lengthOf(v);
    if (!(x >= 1e-6) || x > T)
        return;
    while (!v.empty() && x >= v.back().segmentLength()) {
        x -= v.back().segmentLength();
        v.pop_back();
    }
    if (!v.empty()) {
        if (x > 1e-4)
            v.back() = splitSegmentAt(v.back(), v.back().segmentLength() - x);
        // Pieces that are not contour would now end the path without a cut behind them, so they go
        // too, but at least one segment is kept.
        while (v.size() > 1
               && (v.back().flags & (KPathSegment::LaserOff | KPathSegment::Lead | KPathSegment::RingCut)))
            v.pop_back();
    }
    segments.assign(v.begin(), v.end());
}

// At each corner sharper than A degrees, adds a line between the extension of the incoming segment
// and the backward extension of the outgoing one, both l long, then a point back at the corner.
// The joint between the last and first segment is not examined.
void KCutPath::addRingCuts(bool laserOff, double l, double A)
{
    if (segments.empty())
        return;
    std::vector<KPathSegment> out;
    for (auto it = segments.begin(); it != segments.end(); ++it) {
        const KPathSegment &q = *it;
        out.push_back(q);
        auto next = std::next(it);
        if (next == segments.end())
            break;
        const KPathSegment &r = *next;
        // Corner marks are already in the list at this stage, and a corner holding one is skipped
        // on both sides: as r by its flag, as q by its zero length.
        if ((q.flags & KPathSegment::LaserOff)
            || (r.flags & (KPathSegment::LaserOff | KPathSegment::PointMark | KPathSegment::Lead))
            || q.segmentLength() < 0.001 || r.segmentLength() < 0.001)
            continue;
        const double tq = q.endTangentAngle(), tr = r.startTangentAngle();
        // Comparing with the reversed outgoing direction gives the angle between the two sides: π
        // for a straight run, near 0 for a sharp spike.
        const double g = angleBetween(tq, tr + M_PI);
        if (!(g > 0 && g < A * M_PI / 180))
            continue;
        const QPointF P = q.endPoint();
        quint8 flags = KPathSegment::RingCut | (laserOff ? KPathSegment::LaserOff : 0);
        if (closed) {
            const QPointF S = q.startPoint(), E = r.endPoint();
            // Sign of a cross product. For S (0,0), P (10,0), E (10,10) it compares 100 > 0, a
            // left turn, so a contour that is not clockwise keeps the laser setting asked for.
            const bool left = (S.x() - P.x()) * (S.y() - E.y()) > (S.x() - E.x()) * (S.y() - P.y());
            if (left == bool(clockwise))
                flags |= KPathSegment::LaserOff; // turns against the contour's rotation
        }
        const QPointF a = P + l * QPointF(std::cos(tq), std::sin(tq));
        const QPointF b = P + l * QPointF(std::cos(tr + M_PI), std::sin(tr + M_PI));
        out.push_back(KPathSegment::line(a, b, flags));
        out.push_back(KPathSegment::line(P, P, flags));
    }
    segments.assign(out.begin(), out.end());
}

void KCutPath::repeatPasses(int count)
{
    if (segments.empty() || count <= 1)
        return;
    if (!samePoint(segments.back().endPoint(), segments.front().startPoint()))
        segments.push_back(KPathSegment::line(segments.back().endPoint(), segments.front().startPoint(),
                                              KPathSegment::LaserOff));
    // A separate copy is needed because the list grows in the loop: inserting it into itself would
    // double it each time and give four passes for a count of 3.
    const std::list<KPathSegment> once = segments;
    for (int i = 1; i < count; ++i)
        segments.insert(segments.end(), once.begin(), once.end());
}

// Walks the path and the sorted points together, a being the distance at which the current segment
// starts. T is passed in because keys refer to the outline's length before any overcut or gap;
// points beyond the present end are dropped.
void KCutPath::insertCornerMarkers(const KCornerMap &map, double T)
{
    auto point = map.constBegin();
    double a = 0;
    for (auto it = segments.begin(); it != segments.end() && point != map.constEnd();) {
        const double c = a + it->segmentLength();
        const double d = T * point.key();
        if (c <= d) {
            a = c;
            ++it;
            continue;
        }
        if (it->flags & KPathSegment::LaserOff) {
            // a point inside a gap or jump is dropped
        } else if (std::fabs(a - d) < 1e-4) {
            segments.insert(it, marker(it->startPoint()));
        } else if (std::fabs(c - d) < 1e-4) {
            const QPointF end = it->endPoint();
            ++it;
            it = segments.insert(it, marker(end));
            ++it;
            a = c;
        } else {
            // The first part and then the mark go in before the iterator, which stays on the rest,
            // so a further point on the same segment is still found.
            const KPathSegment first = splitSegmentAt(*it, d - a);
            segments.insert(it, first);
            segments.insert(it, marker(first.endPoint()));
            a += first.segmentLength();
        }
        ++point;
    }
}

// Numbers the leads in path order: -1 for one that opens the path, 0, 1 and so on for those
// between, -2 for one that closes it. A lead-in, two restart leads and a lead-out give -1, 0, 1,
// -2. markInvalidLeads counts the same way, so the two must change together.
QList<KLeadLine> KCutPath::leadSegments() const
{
    QList<KLeadLine> out;
    if (segments.empty())
        return out;
    int counter = (segments.front().flags & KPathSegment::Lead) ? -1 : 0;
    for (const KPathSegment &s : segments) {
        if (s.flags & KPathSegment::Lead)
            out.append({s, counter++});
    }
    if ((segments.back().flags & KPathSegment::Lead) && !out.isEmpty())
        out.last().number = -2;
    return out;
}

// Type 1 is a straight line at alpha radians to the end tangent, type 2 an arc of radius l and
// sweep alpha that leaves along the tangent, type 3 a second cut over the beginning of a closed
// contour. Other types add nothing.
void KCutPath::appendLeadOut(int type, double alpha, double l, bool laserOff)
{
    if (segments.empty())
        return;
    const quint8 extra = KPathSegment::Lead | (laserOff ? KPathSegment::LaserOff : 0);
    const bool matched = leadSideMatched(clockwise, negative);
    const KPathSegment &last = segments.back();
    const QPointF E = last.endPoint();
    const double theta = last.endTangentAngle();
    if (type == 1) {
        const double phi = matched ? theta - alpha : theta + alpha;
        segments.push_back(KPathSegment::line(E, E + l * QPointF(std::cos(phi), std::sin(phi)), extra));
    } else if (type == 2) {
        // The centre lies l to the side of the end point, so the arc's start angle is the opposite
        // direction. With theta = 0 and matched sides the centre is below E and the arc starts at
        // 90°, exactly on E.
        const double nu = matched ? theta - M_PI / 2 : theta + M_PI / 2;
        const QPointF C = E + l * QPointF(std::cos(nu), std::sin(nu));
        segments.push_back(KPathSegment::arc(C.x(), C.y(), l, nu + M_PI, matched ? -alpha : alpha, extra));
    } else if (type == 3 && closed) {
        for (const KPathSegment &s : segments) {
            if (s.flags & KPathSegment::Lead)
                continue;
            KPathSegment copy = s;
            // An l that is not positive or reaches past the segment repeats the whole segment.
            KPathSegment piece = (l > 0 && l < copy.segmentLength()) ? splitSegmentAt(copy, l) : copy;
            piece.flags |= extra;
            segments.push_back(piece);
            break;
        }
    }
}

// Expects the numbers as leadSegments gives them: -1 first, -2 last, the others ascending between
// them.
void KCutPath::markInvalidLeads(const QList<int> &numbers)
{
    if (segments.empty() || numbers.isEmpty())
        return;
    int next = 0;
    if (numbers.first() == -1) {
        segments.front().flags |= KPathSegment::InvalidLead;
        ++next;
    }
    if (numbers.last() == -2)
        segments.back().flags |= KPathSegment::InvalidLead;
    // The loop begins at the second segment, so the first lead found there counts as 0 whether or
    // not the path opens with one.
    int counter = -1;
    for (auto it = std::next(segments.begin()); it != segments.end() && next < numbers.size(); ++it) {
        if (it->flags & KPathSegment::Lead)
            ++counter;
        else
            continue;
        while (next < numbers.size() && numbers[next] < counter)
            ++next; // numbers that name no lead here
        if (next < numbers.size() && counter == numbers[next]) {
            it->flags |= KPathSegment::InvalidLead;
            ++next;
        }
    }
}

// Runs the steps in order and writes the resolved start, the merged joints and the deduplicated
// corner points back into map. Joints, overcut and corner points are all skipped when "mc" is
// present, even with a count of 1.
KTechnologyResult KCutPath::applyTechnology(QVariantMap &map)
{
    KTechnologyResult result;
    // 1: kerf compensation. A failure keeps the operator's "cs" and is reported instead.
    if (closed && map.contains(kCs)) {
        if (!compensateKerf(map.value(kCs).toMap().value(QStringLiteral("v")).toDouble()))
            result.compensationFailed = true;
    }
    // 2
    const double T = length();
    const bool hasMc = map.contains(kMc);
    // 3: joint gaps, before the rotation.
    if (!hasMc)
        prepareMicroJoints(map);
    // 4: start position.
    double b = 0;
    bool startOnLine = false;
    if (closed && map.contains(kSp) && !segments.empty()) {
        const QVariantMap sp = map.value(kSp).toMap();
        const int t = sp.value(QStringLiteral("t")).toInt();
        const double total = length();
        // Type 0 starts at the first straight segment that is cut. An outline of arcs alone gives
        // b = 1, which leaves the order as it was.
        if (t == 0) {
            double sum = 0;
            bool found = false;
            for (const KPathSegment &s : segments) {
                if (s.flags & (KPathSegment::Arc | KPathSegment::LaserOff)) {
                    sum += s.segmentLength();
                    continue;
                }
                found = true;
                break;
            }
            startOnLine = found;
            b = total > 0 ? sum / total : 0;
        } else if (t == 1) {
            b = longestSegmentMiddle(*this);
        } else if (t == 2) {
            b = sp.value(QStringLiteral("r")).toDouble();
        }
        if (!std::isfinite(b))
            b = 0;
        // The start is stored as a plain ratio of type 2, so the next run need not search again.
        // It is stored before the check below, which may reset b to 0 for this run only.
        map.insert(kSp, QVariantMap{{QStringLiteral("r"), b}, {QStringLiteral("t"), 2}});
        if (map.contains(kMmj)) {
            const ManualMicroJointMap joints = map.value(kMmj).value<ManualMicroJointMap>();
            if (!joints.isEmpty() && b > joints.lastKey())
                b = 0;
        }
        rotateToStart(b);
    } else {
        map.insert(kSp, QVariantMap{{QStringLiteral("r"), 0.0}, {QStringLiteral("t"), 2}});
    }
    // 5: repeated passes.
    if (closed && hasMc) {
        // A count above the limit is ignored rather than clamped, leaving a single pass. Leads are
        // added later, so they are not repeated with the passes.
        const int c = map.value(kMc).toMap().value(QStringLiteral("c")).toInt();
        if (c > kMaxPasses)
            qWarning("repeat count %d ignored (at most %d passes)", c, kMaxPasses);
        else
            repeatPasses(c);
    }
    // 6: overcut or gap.
    if (!hasMc && map.contains(kOc)) {
        const double oc = map.value(kOc).toDouble();
        if (oc < 0)
            cutGap(-oc);
        else if (closed)
            appendOvercut(oc);
    }
    // 7: corner points.
    if (!hasMc && (map.contains(kCo) || map.contains(kAutoLiCo))) {
        KCornerMap corners = map.value(kCo).value<KCornerMap>();
        dedupeCornerPoints(corners, T);
        // Stored before the shift, so the map keeps positions relative to the unrotated outline.
        map.insert(kCo, QVariant::fromValue(corners));
        // rotateToStart moves a start inside a gap to the end of that gap, and the corner points
        // must follow. With T = 40, a joint at 0.25 of length 4 ends at 0.35, so b = 0.3 gives w =
        // 0.35.
        double w = b;
        if (map.contains(kMmj) && T > 0) {
            ManualMicroJointMap joints = map.value(kMmj).value<ManualMicroJointMap>();
            if (closed)
                wrapMicroJoints(joints, T);
            for (auto j = joints.constBegin(); j != joints.constEnd(); ++j) {
                const double end = j.key() + j.value().mjLen / T;
                if (j.key() <= b && b <= end) {
                    w = end;
                    break;
                }
            }
        }
        if (w != 0)
            shiftCornerPoints(corners, w);
        // Added after the shift because 0 here means the rotated start.
        if (map.contains(kAutoLiCo) && !corners.contains(0.0))
            corners.insert(0.0, 0.0);
        insertCornerMarkers(corners, T);
    }
    // 8: ring cut.
    if (map.contains(kRc)) {
        const QVariantMap rc = map.value(kRc).toMap();
        addRingCuts(rc.value(QStringLiteral("n")).toBool(), rc.value(QStringLiteral("l")).toDouble(),
                    rc.value(QStringLiteral("a")).toDouble());
    }
    // 9: lead-in, before the contour's first segment of non-zero length.
    if (map.contains(kLi) && !segments.empty()) {
        const QVariantMap li = map.value(kLi).toMap();
        const int t = li.value(QStringLiteral("t")).toInt();
        const double angle = (startOnLine && t == 1) ? 0.0 : li.value(QStringLiteral("a")).toDouble();
        auto first = segments.begin();
        // A corner mark may sit at the start; having no length, it cannot give the lead its
        // direction.
        if (first->segmentLength() == 0 && std::next(first) != segments.end())
            ++first;
        bool ok = false;
        KPathSegment lead = makeLeadInSegment(*first, clockwise, negative, t, angle,
                                              li.value(QStringLiteral("l")).toDouble(), &ok);
        if (ok) {
            lead.flags |= KPathSegment::Lead;
            if (li.value(QStringLiteral("n")).toBool())
                lead.flags |= KPathSegment::LaserOff; // pierce and run in without cutting
            segments.push_front(lead);
        }
    }
    // 10: joints become jumps with restart leads, in the rotated positions.
    if (!hasMc && map.contains(kMmj)) {
        ManualMicroJointMap joints = map.value(kMmj).value<ManualMicroJointMap>();
        if (b != 0)
            shiftMicroJoints(joints, b);
        applyMicroJoints(joints);
    }
    // 11: lead-out.
    if (map.contains(kLo)) {
        const QVariantMap lo = map.value(kLo).toMap();
        appendLeadOut(lo.value(QStringLiteral("t")).toInt(), lo.value(QStringLiteral("a")).toDouble(),
                      lo.value(QStringLiteral("l")).toDouble(), lo.value(QStringLiteral("n")).toBool());
    }
    // 12: invalid-lead marks, once every lead exists.
    if (map.contains(kInvLead))
        markInvalidLeads(toIntList(map.value(kInvLead)));
    return result;
}

// Returns the middle of the longest segment as a fraction of the length, or 0 for an empty or
// zero-length path. Lengths 10, 30, 20 give (10 + 15) / 60, about 0.417. Among equal lengths the
// first wins, as the comparison is strict.
double longestSegmentMiddle(const KCutPath &path)
{
    const double total = path.length();
    if (path.isEmpty() || !(total > 0))
        return 0;
    double before = 0, run = 0, longest = -1, at = 0;
    for (const KPathSegment &s : path.segments) {
        const double l = s.segmentLength();
        if (l > longest) {
            longest = l;
            at = run;
        }
        run += l;
    }
    before = at;
    return (before + longest / 2) / total;
}
