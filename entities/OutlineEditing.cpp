#include "entities/OutlineEditing.h"

#include "entities/EntityGeometry.h"

#include <QLineF>
#include <QVector2D>
#include <cmath>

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

bool linesOverlap(QList<double> &a, const QList<double> &b, double t)
{
    if (t < 1e-6)
        t = 1e-6;
    if (a.size() == 4 && b.size() == 4) {
        if (std::fabs((a[0] - a[2]) * (b[1] - b[3]) - (a[1] - a[3]) * (b[0] - b[2])) >= 1e-6)
            return false;
        const QPointF as(a[0], a[1]), ae(a[2], a[3]), bs(b[0], b[1]), be(b[2], b[3]);
        const bool aStartOnB = dist(as, segmentNearestPoint(b[0], b[1], b[2], b[3], as)) < t;
        const bool aEndOnB = dist(ae, segmentNearestPoint(b[0], b[1], b[2], b[3], ae)) < t;
        const bool bStartOnA = dist(bs, segmentNearestPoint(a[0], a[1], a[2], a[3], bs)) < t;
        const bool bEndOnA = dist(be, segmentNearestPoint(a[0], a[1], a[2], a[3], be)) < t;
        if (bStartOnA && bEndOnA)
            return true;
        if (aStartOnB) {
            if (aEndOnB) {
                a = b;
                return true;
            }
            if (bStartOnA && dist(bs, as) > t) {
                a[0] = b[2];
                a[1] = b[3];
                return true;
            }
            if (bEndOnA && dist(be, as) > t) {
                a[0] = b[0];
                a[1] = b[1];
                return true;
            }
            return false;
        }
        if (!aEndOnB)
            return false;
        if (bStartOnA && dist(bs, ae) > t) {
            a[2] = b[2];
            a[3] = b[3];
            return true;
        }
        if (bEndOnA && dist(be, ae) > t) {
            a[2] = b[0];
            a[3] = b[1];
            return true;
        }
        return false;
    }
    if (a.size() != 5 || b.size() != 5)
        return false;
    const bool aFull = std::fabs(std::fabs(a[4] - a[3]) - 2 * M_PI) < 1e-8;
    const bool bFull = std::fabs(std::fabs(b[4] - b[3]) - 2 * M_PI) < 1e-8;
    const double centreDist = std::hypot(a[0] - b[0], a[1] - b[1]);
    if (aFull && bFull && centreDist < 1e-6 && std::fabs(a[2] - b[2]) < 1e-8)
        return true;
    if (centreDist >= t || std::fabs(a[2] - b[2]) >= t)
        return false;
    const bool sa = angleInRange(a[3], b[3], b[4]);
    const bool ea = angleInRange(a[4], b[3], b[4]);
    const bool sb = angleInRange(b[3], a[3], a[4]);
    const bool eb = angleInRange(b[4], a[3], a[4]);
    if (sa && ea) {
        if (!(sb && eb)) {
            a = b;
        } else if (!angleInRange((a[3] + a[4]) / 2, b[3], b[4]) || !angleInRange((b[3] + b[4]) / 2, a[3], a[4])) {
            a[4] = a[3] + 2 * M_PI; // together they cover the circle
        }
        return true;
    }
    if (sb && eb)
        return true;
    if (!sa && !ea)
        return false;
    const double o = sa ? a[3] : a[4];
    double k = sa ? a[4] : a[3];
    double c;
    if (sb)
        c = b[4];
    else if (eb)
        c = b[3];
    else
        return false;
    if (!std::isfinite(k) || !std::isfinite(c))
        return false;
    if (o > k) {
        // Largest of k + 2n*pi that is <= c.
        k += std::floor((c - k) / (2 * M_PI)) * 2 * M_PI;
    } else {
        // Smallest of k + 2n*pi that is >= c.
        k += std::ceil((c - k) / (2 * M_PI)) * 2 * M_PI;
    }
    a[3] = k;
    a[4] = c;
    return true;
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
