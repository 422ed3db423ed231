/*
 * Rounds the corners of selected contours. selectReverseAngle hands each selected entity to
 * roundContourCorners, which turns it into path segments, asks contourCornerAngle whether the
 * corner between two neighbours lies in the range, and lets filletCorner cut both lines back and
 * supply the arc. Segments are trimmed in place, so a later corner sees what an earlier one left
 * of its side. The result is rebuilt as a bulge polyline and replaces the original through one
 * command. The radius and angle properties only hold values; the rounding works from the arguments
 * it is given.
 */
#include "jobedit/CReverseAngle.h"

#include "documents/KDocumentManager.h"
#include "editor/KActionDispatch.h"
#include "editor/KModifyEntityCommand.h"
#include "entities/KEntityPolyline.h"
#include "entities/SegmentSplit.h"

#include <QLineF>
#include <QtMath>

#include <cmath>
#include <vector>

namespace {

// Below this a line left by a fillet has no length and adds no vertex.
constexpr double kVanishingLength = 1e-9;

double directionDegrees(const QPointF &from, const QPointF &to)
{
    return qRadiansToDegrees(std::atan2(to.y() - from.y(), to.x() - from.x()));
}

// The end point of the first x of the segment.
QPointF pointAlong(const KPathSegment &segment, double x)
{
    // Works on a copy, because splitSegmentAt returns the first part and leaves its argument
    // holding the rest.
    KPathSegment rest = segment;
    return splitSegmentAt(rest, x).endPoint();
}

// The segment without its first x (all of it: an empty line at its end).
void dropStart(KPathSegment &s, double x)
{
    if (x < s.segmentLength() - kVanishingLength) {
        splitSegmentAt(s, x);
        return;
    }
    // The empty line keeps its place in the path, so its end point can still be read;
    // appendVertices leaves it out.
    const QPointF end = s.endPoint();
    s = KPathSegment::line(end, end, s.flags);
}

// The first x of the segment (an empty line at its start for nothing).
void keepStart(KPathSegment &s, double x)
{
    if (x > kVanishingLength) {
        s = splitSegmentAt(s, x);
        return;
    }
    const QPointF start = s.startPoint();
    s = KPathSegment::line(start, start, s.flags);
}

// Each segment contributes only its start point and the bulge of the edge leaving it, so the
// caller must add the last end point itself. The bulge tan(sweep / 4) has the sign of the sweep: a
// quarter turn gives about 0.414, a half turn 1. An arc of 270 degrees becomes two of 135, about
// 0.668 each.
void appendVertices(QList<KPolylineVertex> &vertices, const KPathSegment &s)
{
    const QPointF p = s.startPoint();
    if (!s.isArc()) {
        if (s.segmentLength() > kVanishingLength)
            vertices.append({p.x(), p.y(), 0});
        return;
    }
    // Beyond half a turn tan(sweep / 4) grows without bound: such an arc goes
    // in as two halves.
    if (std::abs(s.sweep()) > M_PI) {
        KPathSegment second = s;
        const KPathSegment first = splitSegmentAt(second, s.segmentLength() / 2);
        appendVertices(vertices, first);
        appendVertices(vertices, second);
        return;
    }
    vertices.append({p.x(), p.y(), std::tan(s.sweep() / 4)});
}

} // namespace

CReverseAngle::CReverseAngle(QObject *parent) : QObject(parent) {}

CReverseAngle *CReverseAngle::instance()
{
    static CReverseAngle object;
    return &object;
}

// An unchanged value returns before the signal, so a QML binding that writes back does not notify
// again; the other setters do the same.
void CReverseAngle::setRadius(double value)
{
    if (m_radius == value)
        return;
    m_radius = value;
    emit radiusChanged();
}

void CReverseAngle::setMaxAngle(double value)
{
    if (m_maxAngle == value)
        return;
    m_maxAngle = value;
    emit maxAngleChanged();
}

void CReverseAngle::setMinAngle(double value)
{
    if (m_minAngle == value)
        return;
    m_minAngle = value;
    emit minAngleChanged();
}

void CReverseAngle::setNotChangeStartPt(bool value)
{
    if (m_notChangeStartPt == value)
        return;
    m_notChangeStartPt = value;
    emit notChangeStartPtChanged();
}

double CReverseAngle::contourCornerAngle(bool negative, bool clockwise, const KPathSegment &s1,
                                         const KPathSegment &s2)
{
    const double l1 = s1.segmentLength();
    const double l2 = s2.segmentLength();
    // The negated comparisons also catch NaN lengths.
    if (!(l1 >= 0.001) || !(l2 >= 0.001))
        return 180;
    const double a1 = directionDegrees(s1.startPoint(), pointAlong(s1, 0.99 * l1));
    const double a2 = directionDegrees(s2.startPoint(), pointAlong(s2, 0.01 * l2));
    double turn = a1 - a2;
    if (turn < 0)
        turn += 360;
    // Counter-clockwise square with both flags clear: heading 0 then 90 gives a turn of -90,
    // wrapped to 270, and 270 + 180 = 450 comes down to 90. With just one flag set the same corner
    // gives 180 - 270 = -90, raised to 270.
    double angle = negative == clockwise ? turn + 180 : 180 - turn;
    while (angle < 0)
        angle += 360;
    while (angle > 360)
        angle -= 360;
    return angle;
}

// Example: (0,0) to (10,0) to (10,10) with radius 5 has alpha 90 degrees and t = 5, so the tangent
// points are (5,0) and (10,5). Then a = -5, the centre is (5,5), and the arc sweeps +90 degrees
// from -90.
bool CReverseAngle::filletCorner(double radius, KPathSegment &s1, KPathSegment &s2, KPathSegment &arc)
{
    if (s1.isArc() || s2.isArc() || !(radius > 0) || !std::isfinite(radius))
        return false;
    const QPointF corner = s1.endPoint();
    const QLineF back(corner, s1.startPoint());
    const QLineF ahead(s2.startPoint(), s2.endPoint());
    const double len1 = back.length();
    const double len2 = ahead.length();
    if (!(len1 > 0) || !(len2 > 0))
        return false;
    const QPointF u1 = (back.p2() - back.p1()) / len1;
    const QPointF u2 = (ahead.p2() - ahead.p1()) / len2;
    const double cosAlpha = qBound(-1.0, u1.x() * u2.x() + u1.y() * u2.y(), 1.0);
    const double alpha = std::acos(cosAlpha);
    if (alpha > qDegreesToRadians(179.0))
        return false;
    // Sharp corners need long tangents: 60 degrees with radius 5 takes 8.66. A path doubling
    // straight back gives infinity, which the finite test rejects.
    const double t = radius / std::tan(alpha / 2);
    // A tangent length equal to a side, up to rounding, still fits.
    if (!std::isfinite(t) || t > len1 + kVanishingLength || t > len2 + kVanishingLength)
        return false;
    const QPointF t1 = corner + u1 * t;
    const QPointF t2 = ahead.p1() + u2 * t;
    // Normals of the two lines through the tangent points: t1 + a n1 = t2 + b n2.
    const QPointF n1(-u1.y(), u1.x());
    const QPointF n2(-u2.y(), u2.x());
    const double det = n1.x() * -n2.y() - n1.y() * -n2.x();
    if (std::abs(det) < 1e-12)
        return false;
    const QPointF d = t2 - t1;
    const double a = (d.x() * -n2.y() - d.y() * -n2.x()) / det;
    const QPointF centre = t1 + n1 * a;
    // The path runs along -u1 then u2: a positive cross product turns left.
    const double cross = -u1.x() * u2.y() + u1.y() * u2.x();
    const double sweep = std::copysign(M_PI - alpha, cross);
    arc = KPathSegment::arc(centre.x(), centre.y(), radius,
                            std::atan2(t1.y() - centre.y(), t1.x() - centre.x()), sweep, s1.flags | KPathSegment::Arc);
    // The lines change only after every check has passed. Within the tolerance the remaining
    // length may come out slightly negative, which keepStart turns into an empty line.
    keepStart(s1, s1.segmentLength() - t);
    dropStart(s2, t);
    return true;
}

KEntityHandle CReverseAngle::roundContourCorners(const KEntityHandle &entity, double radius, double minAngle,
                                                 double maxAngle, bool notChangeStart)
{
    if (!entity)
        return {};
    const KCutPath path = entity->toCutPath(0.0001);
    std::vector<KPathSegment> s(path.segments.begin(), path.segments.end());
    if (s.empty())
        return {};
    const bool negative = entity->testFlag(KEntity::Negative);
    const bool clockwise = entity->testFlag(KEntity::Clockwise);
    const auto rounded = [&](KPathSegment &a, KPathSegment &b, KPathSegment &arc) {
        const double angle = contourCornerAngle(negative, clockwise, a, b);
        return minAngle < angle && angle < maxAngle && !a.isArc() && !b.isArc() && filletCorner(radius, a, b, arc);
    };

    const size_t n = s.size();
    std::vector<KPathSegment> out;
    out.reserve(2 * n);
    // The corner is rounded before s[i] is stored, since that trims its end. On a right-angled
    // side of length 8 with radius 5, the first corner takes 5 and leaves 3, so the second one
    // stays sharp.
    for (size_t i = 0; i + 1 < n; ++i) {
        KPathSegment arc;
        const bool done = rounded(s[i], s[i + 1], arc);
        out.push_back(s[i]);
        if (done)
            out.push_back(arc);
    }
    // Rounding the closing corner moves the start point onto the last segment, which
    // notChangeStart prevents. At least two segments are needed, or both arguments would be the
    // same object.
    if (!notChangeStart && entity->isClosed() && n >= 2) {
        KPathSegment arc;
        if (rounded(s[n - 1], s[0], arc)) {
            // The first segment was stored before this corner trimmed its start, so the stored
            // copy is replaced.
            out.front() = s[0];
            out.insert(out.begin(), arc);
        }
    }
    // Stored last, because the closing corner may have shortened it.
    out.push_back(s[n - 1]);

    QList<KPolylineVertex> vertices;
    for (const KPathSegment &segment : out)
        appendVertices(vertices, segment);
    const QPointF end = out.back().endPoint();
    vertices.append({end.x(), end.y(), 0});
    const KEntityHandle result(new KEntityPolyline(vertices));
    entity->copyAttributesTo(result);
    return result;
}

void CReverseAngle::selectReverseAngle(double radius, double minAngle, double maxAngle, bool notChangeStart)
{
    QList<KEntityHandle> oldList;
    QList<KEntityHandle> newList;
    for (const KEntityHandle &entity : KDocumentManager::instance()->selectedEntities()) {
        const KEntityHandle rounded = roundContourCorners(entity, radius, minAngle, maxAngle, notChangeStart);
        if (!rounded)
            continue;
        // Both lists grow together, so equal positions pair an entity with its replacement. An
        // entity without qualifying corners is replaced too.
        oldList << entity;
        newList << rounded;
    }
    KActionDispatch::instance()->push(new KModifyEntityCommand(oldList, newList, tr("编辑")));
}
