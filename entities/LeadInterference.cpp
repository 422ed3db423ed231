/*
 * Checks whether a lead meets its own outline or a neighbour's, and looks for a start position or
 * a smaller lead that does not. Shapes are compared as chains of sampled points: the spatial index
 * supplies candidates by box, then the chains are intersected. repairLeads combines the two
 * remedies, first moving the start, which settles the leads together, then shrinking blocked leads
 * one by one and storing the new sizes in the entity. The searches return DBL_MAX when they find
 * nothing.
 */
#include "entities/LeadInterference.h"

#include "entities/CutPathConversions.h"
#include "entities/KEntityCircle.h"
#include "entities/KEntityTree.h"

#include <boost/geometry/algorithms/intersection.hpp>
#include <boost/geometry/algorithms/intersects.hpp>
#include <boost/geometry/geometries/linestring.hpp>
#include <boost/geometry/geometries/multi_point.hpp>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace bg = boost::geometry;

namespace {
using Chain = bg::model::linestring<KTreePoint>;

// Neighbouring outlines are sampled this finely; so is the lead against them.
constexpr double NeighbourTolerance = 0.005;
// A lead shorter than this is no lead: shortening gives up below it.
constexpr double MinLeadSize = 1e-4;

Chain toChain(const std::vector<QPointF> &points)
{
    Chain chain;
    chain.reserve(points.size());
    for (const QPointF &p : points) {
        // A skipped point leaves its two neighbours joined by a straight piece.
        if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
            continue;
        // Only consecutive repeats go, as they would make pieces of no length; a closed outline
        // keeps its last point equal to its first.
        if (!chain.empty() && chain.back().x() == p.x() && chain.back().y() == p.y())
            continue;
        chain.emplace_back(p.x(), p.y());
    }
    return chain;
}

QPointF jointPoint(const KPathSegment &lead, bool endsOnContour)
{
    return endsOnContour ? lead.endPoint() : lead.startPoint();
}

bool finiteSegment(const KPathSegment &s)
{
    return std::all_of(std::begin(s.v), std::end(s.v), [](double x) { return std::isfinite(x); });
}

// The crossings of the lead with its own outline that lie farther than the
// sampling distance from the joint point.
int ownOutlineCrossings(const KEntity &outline, const KPathSegment &lead, bool endsOnContour)
{
    const double area = (outline.maxX() - outline.minX()) * (outline.maxY() - outline.minY());
    // One value serves as sampling tolerance and as the radius around the joint where contact is
    // expected and ignored: 0.01 for a 10 by 10 outline, 0.0001 for one of 0.5 by 0.5.
    const double d = area > 1.0 ? 0.01 : 1e-4;
    const std::vector<QPointF> contour = cutPathToPoints(outline.toCutPath(0.05), d);
    const std::vector<QPointF> leadPoints = segmentToEntity(lead)->toPoints(d);
    const QPointF J = jointPoint(lead, endsOnContour);
    int count = 0;
    for (const QPointF &p : chainIntersections(contour, leadPoints))
        if (std::hypot(p.x() - J.x(), p.y() - J.y()) > d)
            ++count;
    return count;
}

// A re-cut is part of the contour: it is shortened along the contour, never
// scaled about its start.
KPathSegment halveRecut(const KPathSegment &lead)
{
    // Passing false keeps the start point, where the re-cut leaves the joint, and moves the far
    // end.
    if (!lead.isArc())
        return halveLeadSegment(false, lead);
    return KPathSegment::arc(lead.cx(), lead.cy(), lead.radius(), lead.startAngle(), lead.sweep() / 2,
                             KPathSegment::Arc);
}

// Lead numbers counted from the start position become indexes of the joints in
// ascending position: the first restart lead follows the first joint at or
// after the start.
int jointIndexOfLead(int number, int jointsBelowStart, int jointCount)
{
    // With 5 joints, 2 of them below the start, after is 3: leads 0, 1, 2 belong to joints 2, 3,
    // 4, and leads 3, 4 wrap round to joints 0, 1.
    const int after = jointCount - jointsBelowStart;
    return number < after ? jointsBelowStart + number : number - after;
}
} // namespace

std::vector<QPointF> chainIntersections(const std::vector<QPointF> &a, const std::vector<QPointF> &b)
{
    std::vector<QPointF> out;
    const Chain ca = toChain(a), cb = toChain(b);
    if (ca.empty() || cb.empty())
        return out;
    // A linestring needs two points, so a chain reduced to one is tested as a point instead.
    if (ca.size() == 1 || cb.size() == 1) {
        const Chain &single = ca.size() == 1 ? ca : cb;
        const Chain &other = ca.size() == 1 ? cb : ca;
        const bool meets = other.size() == 1 ? bg::equals(single.front(), other.front())
                                             : bg::intersects(single.front(), other);
        if (meets)
            out.emplace_back(single.front().x(), single.front().y());
        return out;
    }
    bg::model::multi_point<KTreePoint> points;
    bg::intersection(ca, cb, points);
    out.reserve(points.size());
    for (const KTreePoint &p : points)
        out.emplace_back(p.x(), p.y());
    return out;
}

bool isLeadFree(int order, const KPathSegment &lead, bool endsOnContour, const KEntityTree &tree, bool recut)
{
    // Numbers no sampling can trust: the lead cannot be shown free.
    if (!finiteSegment(lead))
        return false;
    const KEntityHandle leadEntity = segmentToEntity(lead);
    const QRectF box = leadEntity->boundingRect();
    const std::vector<QPointF> leadPoints = leadEntity->toPoints(NeighbourTolerance);
    // Overlapping boxes only nominate entities; the sampled chains decide.
    for (const KTreeValue &hit : queryTree(tree, treeBox(box.left(), box.top(), box.right(), box.bottom()))) {
        const KEntityHandle &entity = hit.second;
        if (!entity)
            continue;
        int crossings = 0;
        // The lead's own entity is recognised by its order number, not by handle, so a lead taken
        // from a clone still matches the entity in the tree if both have the same order.
        if (entity->order() == order) {
            // A re-cut runs along its own outline and would meet it all the way, so only the
            // neighbours are tested.
            if (!recut)
                crossings = ownOutlineCrossings(*entity, lead, endsOnContour);
        } else {
            // A neighbour is taken with its compensated path, and a single contact blocks the
            // lead; there is no exempt zone around the joint here.
            const KCutPath outline = entity->buildCompensatedCutPath(NeighbourTolerance);
            crossings = int(chainIntersections(cutPathToPoints(outline, NeighbourTolerance), leadPoints).size());
        }
        if (crossings > 0)
            return false;
    }
    return true;
}

bool isLeadFreeOfOwnOutline(const KEntityHandle &outline, const KPathSegment &lead, bool endsOnContour)
{
    // Without an outline nothing can be shown free, so the answer is false, as for numbers that
    // are not finite.
    if (!outline || !finiteSegment(lead))
        return false;
    return ownOutlineCrossings(*outline, lead, endsOnContour) == 0;
}

KPathSegment halveLeadSegment(bool endsOnContour, const KPathSegment &lead)
{
    const QPointF J = jointPoint(lead, endsOnContour);
    if (lead.isArc()) {
        // Scales by one half about the joint, keeping the angles so that the joint stays on the
        // arc: joint (0,0), centre (0,2) and radius 2 become centre (0,1) and radius 1. Flags
        // other than Arc are not carried over.
        return KPathSegment::arc((lead.cx() + J.x()) / 2, (lead.cy() + J.y()) / 2, lead.radius() / 2,
                                 lead.startAngle(), lead.sweep(), KPathSegment::Arc);
    }
    const QPointF mid((lead.x1() + lead.x2()) / 2, (lead.y1() + lead.y2()) / 2);
    return endsOnContour ? KPathSegment::line(mid, QPointF(lead.x2(), lead.y2()))
                         : KPathSegment::line(QPointF(lead.x1(), lead.y1()), mid);
}

double shortenLead(const KPathSegment &lead, bool endsOnContour, int order, const KEntityTree &tree, bool recut)
{
    // The size measured is the one being halved: arc length for a re-cut, otherwise the radius of
    // an arc or the length of a line.
    double m = recut ? lead.segmentLength() : (lead.isArc() ? lead.radius() : lead.length());
    // The loop below ends only when the size drops under the minimum or a lead is free; an
    // infinite or NaN size would never drop.
    if (!std::isfinite(m) || !finiteSegment(lead))
        return DBL_MAX;
    m = std::fabs(m);
    KPathSegment shorter = lead;
    while (true) {
        // Each round halves the previous result, so a lead of size 10 gets at most 17 rounds.
        shorter = recut ? halveRecut(shorter) : halveLeadSegment(endsOnContour, shorter);
        const bool free = isLeadFree(order, shorter, endsOnContour, tree, recut);
        m /= 2;
        if (m < MinLeadSize)
            return DBL_MAX;
        // The result is half the size just found free: a line of 8 that is free at 4 gives 2.
        if (free)
            return m / 2;
    }
}

QList<double> candidateStartPositions(const KEntity &entity)
{
    KCutPath path = entity.toCutPath(0.05);
    // A circle's single segment would offer one midpoint only; as quarters it offers 0.125, 0.375,
    // 0.625 and 0.875.
    if (entity.type() == KEntity::Circle && path.size() == 1) {
        const KPathSegment whole = path.segments.front();
        path.segments.clear();
        for (int k = 0; k < 4; ++k)
            path.segments.push_back(KPathSegment::arc(whole.cx(), whole.cy(), whole.radius(),
                                                      whole.startAngle() + k * M_PI / 2, M_PI / 2));
    }
    QList<double> positions;
    const double total = path.length();
    // Written as a negation so that NaN is rejected along with zero, before the divisions by
    // total.
    if (!(total > 0) || !std::isfinite(total))
        return positions;
    double run = 0;
    for (const KPathSegment &s : path.segments) {
        const double l = s.segmentLength();
        // Positions are segment midpoints as fractions of the path: lengths 10 and 30 give 0.125
        // and 0.625. Very short segments offer none but still add to run, or the later fractions
        // would shift.
        if (l > 0.001)
            positions.append((run + l / 2) / total);
        run += l;
    }
    return positions;
}

QList<double> candidateStartPositions(const KEntityHandle &entity)
{
    return entity ? candidateStartPositions(*entity) : QList<double>();
}

bool hasRecutLeadOut(const KEntity &entity)
{
    // A missing entry passes through the conversions as an empty map and then 0, so it counts as
    // no re-cut.
    return entity.userValue(QStringLiteral("lo")).toMap().value(QStringLiteral("t")).toInt() == 3;
}

double findLeadFreeStartPosition(const KEntity &entity, const KEntityTree &tree)
{
    // Positions are tried on a clone, leaving the caller's entity unchanged. The first one that
    // frees the leads is returned, in path order, without comparing the rest.
    const KEntityHandle copy = entity.clone();
    if (!copy)
        return DBL_MAX;
    const bool recut = hasRecutLeadOut(entity);
    for (double p : candidateStartPositions(entity)) {
        copy->setStartPosition(p);
        const QList<KLeadLine> leads = copy->cutPath().leadSegments();
        const bool allFree = std::all_of(leads.begin(), leads.end(), [&](const KLeadLine &l) {
            // The lead-out starts on the contour while the others end on it, which decides where
            // their joint lies. An entity without leads passes at once, so its first candidate is
            // returned.
            const bool leadOut = l.number == -2;
            return isLeadFree(copy->order(), l.segment, !leadOut, tree, recut && leadOut);
        });
        if (allFree)
            return p;
    }
    return DBL_MAX;
}

double findLeadFreeStartPosition(const KEntityHandle &entity, const KEntityTree &tree)
{
    return entity ? findLeadFreeStartPosition(*entity, tree) : DBL_MAX;
}

// Changes the entity in place and returns the leads still blocked. The blocked list must have the
// lead-in first and the lead-out last, because they are looked for only at those ends.
QList<KLeadLine> repairLeads(KEntity &entity, bool changePos, bool changeSize, const QList<KLeadLine> &blocked,
                             const KEntityTree &tree)
{
    if (changePos) {
        const double p = findLeadFreeStartPosition(entity, tree);
        if (p != DBL_MAX) {
            entity.setStartPosition(p);
            return {};
        }
    }
    if (!changeSize)
        return blocked;

    const int order = entity.order();
    QList<KLeadLine> rest = blocked;
    // Kept apart so the result lists the leads in path order, as the marks expect.
    QList<KLeadLine> failedIn, failedInside, failedOut;
    auto shortenStored = [&](const QString &key, const KLeadLine &lead, bool endsOnContour, bool recut,
                             QList<KLeadLine> &failed) {
        const double size = shortenLead(lead.segment, endsOnContour, order, tree, recut);
        if (size == DBL_MAX) {
            failed.append(lead);
            return;
        }
        // The map is a copy and must be written back; replacing only "l" keeps the lead's other
        // settings.
        QVariantMap map = entity.userValue(key).toMap();
        map.insert(QStringLiteral("l"), size);
        entity.setUserValue(key, map);
    };
    // Both ends are taken out of the list so that the joint matching below sees only what lies
    // between them.
    if (!rest.isEmpty() && rest.first().number == -1)
        shortenStored(QStringLiteral("li"), rest.takeFirst(), true, false, failedIn);
    if (!rest.isEmpty() && rest.last().number == -2)
        shortenStored(QStringLiteral("lo"), rest.takeLast(), false, hasRecutLeadOut(entity), failedOut);

    ManualMicroJointMap joints = entity.userValue(QStringLiteral("mmj")).value<ManualMicroJointMap>();
    if (!rest.isEmpty() && !joints.isEmpty()) {
        const int n = joints.size();
        int k = 0;
        const QVariantMap sp = entity.userValue(QStringLiteral("sp")).toMap();
        // Lead numbers count from the start position only in this case; otherwise the number is
        // already the joint index.
        const bool fromStart = entity.hasUserValue(QStringLiteral("sp")) && sp.value(QStringLiteral("t")).toInt() == 2;
        if (fromStart) {
            const double r = sp.value(QStringLiteral("r")).toDouble();
            // Stopping at the first key not below r relies on the joints being in ascending key
            // order.
            for (auto j = joints.constBegin(); j != joints.constEnd() && j.key() < r; ++j)
                ++k;
        }
        // (joint index, entry); the entry keeps its path-order number for the result.
        QList<QPair<int, KLeadLine>> byJoint;
        for (const KLeadLine &lead : rest) {
            if (lead.number < 0) {
                failedInside.append(lead); // not a restart lead: nothing to shorten
                continue;
            }
            byJoint.append({fromStart ? jointIndexOfLead(lead.number, k, n) : lead.number, lead});
        }
        // The walk below moves through joints and entries in step, so the entries must ascend by
        // joint index; after wrapping, leads 0 and 3 of the earlier example arrive as joints 2 and
        // 0.
        std::stable_sort(byJoint.begin(), byJoint.end(),
                         [](const QPair<int, KLeadLine> &a, const QPair<int, KLeadLine> &b) { return a.first < b.first; });
        auto entry = byJoint.cbegin();
        int i = 0;
        for (auto j = joints.begin(); j != joints.end() && entry != byJoint.cend(); ++j, ++i) {
            while (entry != byJoint.cend() && entry->first < i) {
                failedInside.append(entry->second); // a second entry for one joint
                ++entry;
            }
            // A joint without a blocked lead keeps its stored values.
            if (entry == byJoint.cend() || entry->first != i)
                continue;
            const double size = shortenLead(entry->second.segment, true, order, tree);
            if (size == DBL_MAX) {
                // The stored length stays as it was; only the failure mark changes.
                j.value().leadFailed = 1;
                failedInside.append(entry->second);
            } else {
                j.value().leadFailed = 0;
                j.value().leadLen = size;
            }
            ++entry;
        }
        // Leads that name no joint cannot be repaired.
        for (; entry != byJoint.cend(); ++entry)
            failedInside.append(entry->second);
        // joints is a local copy, so the new lengths and marks take effect only through this
        // write.
        entity.setUserValue(QStringLiteral("mmj"), QVariant::fromValue(joints));
    } else {
        failedInside = rest;
    }
    // Failures were collected by joint index, so 3 may stand before 0; sorting by number restores
    // the path order.
    std::stable_sort(failedInside.begin(), failedInside.end(),
                     [](const KLeadLine &a, const KLeadLine &b) { return a.number < b.number; });
    // Set even when no lead could be shortened, since failure marks on the joints may have changed
    // as well.
    entity.setFlag(KEntity::CutPathDirty);
    return failedIn + failedInside + failedOut;
}
