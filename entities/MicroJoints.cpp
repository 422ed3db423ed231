/*
 * Works on maps keyed by a fraction of the path, where a joint covers the stretch from its key
 * forward by mjLen, a real length. Joints may therefore overlap, or the last one may run past 1.
 * Wrapping carries that excess over to 0 and then merges. Shifting only changes keys, so a joint
 * straddling the new start ends past 1 until it is wrapped.
 */
#include "entities/MicroJoints.h"

#include <QLineF>
#include <cmath>

bool distributeMicroJoints(ManualMicroJointMap &map, bool byCount, int count, double interval, double m, double L,
                           double leadLength, double leadAngle, int leadType, bool avoid)
{
    double p = 0;
    if (byCount) {
        if (count < 1)
            return false;
        // Pitch that leaves count + 1 equal cuts: with L 100, 4 joints of 5 give 16 + 5 = 21, so
        // joints start at 16, 37, 58 and 79.
        p = (L - count * m) / (count + 1) + m;
    } else {
        if (!(interval > 0))
            return false;
        p = interval;
    }
    // A joint longer than the pitch would give the first one a negative key; the negated tests
    // also reject NaN.
    if (!(L > 0) || !(p > 0) || m > p || !std::isfinite(p / L))
        return false;
    const double g = p / L;
    if (g < 1e-9)
        return false; // millions of joints: nothing a machine could cut
    bool placed = false;
    // h is where a joint ends, hence the key h - m / L. A joint ending at the path's end is left
    // out.
    for (double h = g; h < 1; h += g) {
        ManualMicroJoint j;
        j.mjLen = m;
        j.leadLen = leadLength;
        j.leadAng = leadAngle;
        j.leadType = unsigned(leadType) & 3u;
        j.hasAvoid = avoid ? 1 : 0;
        map.insert(h - m / L, j);
        placed = true;
    }
    return placed;
}

void mergeMicroJoints(ManualMicroJointMap &map, double L)
{
    if (map.size() < 2 || !(L > 0))
        return;
    ManualMicroJointMap out;
    auto it = map.constBegin();
    double firstKey = it.key();
    ManualMicroJoint group = it.value();
    double end = it.key() + it.value().mjLen / L;
    int members = 1;
    auto flush = [&]() {
        if (members > 1)
            group.mjLen = (end - firstKey) * L;
        out.insert(firstKey, group);
    };
    for (++it; it != map.constEnd(); ++it) {
        // Joints that just touch are merged too.
        if (it.key() > end) {
            flush();
            firstKey = it.key();
            group = it.value();
            end = it.key() + it.value().mjLen / L;
            members = 1;
        } else {
            const double mjLen = group.mjLen;
            group = it.value(); // lead and avoid of the last member
            group.mjLen = mjLen;
            // An earlier long joint may reach beyond this one.
            end = std::max(end, it.key() + it.value().mjLen / L);
            ++members;
        }
    }
    flush();
    map = out;
}

void wrapMicroJoints(ManualMicroJointMap &map, double L)
{
    if (map.isEmpty() || !(L > 0))
        return;
    const double k = map.lastKey();
    ManualMicroJoint last = map.last();
    const double e = L * k + last.mjLen;
    if (e > L) {
        const double d = e - L;
        auto zero = map.find(0.0);
        // A joint already at 0 that covers the excess stays; a shorter one is replaced. With L
        // 100, a joint of 5 at 0.98 becomes 2 there and 3 at 0.
        if (zero != map.end() && zero.value().mjLen >= d) {
            last.mjLen -= d;
            map.insert(k, last);
        } else {
            ManualMicroJoint head = last;
            head.mjLen = d;
            last.mjLen -= d;
            map.insert(k, last);
            map.insert(0.0, head);
        }
    }
    mergeMicroJoints(map, L);
}

void shiftMicroJoints(ManualMicroJointMap &map, double b)
{
    ManualMicroJointMap out;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        const double k = it.key();
        // With b 0.3, key 0.1 becomes 0.8 and 0.3 becomes 0.
        out.insert(k >= b ? k - b : 1 - (b - k), it.value());
    }
    map = out;
}

double cornerAngle(quint8 negative, quint8 clockwise, const KPathSegment &s1, const KPathSegment &s2)
{
    if (s1.segmentLength() < 0.001 || s2.segmentLength() < 0.001)
        return 180;
    // QLineF measures with y down, so in drawing coordinates this is the clockwise turn.
    const double r = QLineF(s1.startPoint(), s1.endPoint()).angleTo(QLineF(s2.startPoint(), s2.endPoint()));
    // Straight on gives 180 either way; for r = 270 the two cases give 90 and 270.
    double a = bool(negative) == bool(clockwise) ? r + 180 : 180 - r;
    while (a < 0)
        a += 360;
    while (a > 360)
        a -= 360;
    return a;
}

void dedupeCornerPoints(KCornerMap &map, double T)
{
    KCornerMap out;
    bool first = true;
    double kept = 0;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        // Compared with the last point kept, so a run of close points cannot vanish entirely.
        if (!first && T * std::fabs(it.key() - kept) < 0.001)
            continue;
        out.insert(it.key(), it.key());
        kept = it.key();
        first = false;
    }
    map = out;
}

void shiftCornerPoints(KCornerMap &map, double w)
{
    KCornerMap out;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        const double k = it.key();
        const double nk = k >= w ? k - w : 1 - (w - k);
        out.insert(nk, nk);
    }
    map = out;
}
