/*
 * Sorts leaf entities into groups of one outer contour and the leaves inside it, and compares two
 * such groupings. Leaves are flattened, sorted by size and taken largest first; each outer gathers
 * what it contains, the group is oriented, and the groups are finally ordered by their box
 * centres. The comparison goes group by group and looks at parameters only where the handles
 * differ.
 */
#pragma once

// The contour grouping as it was before its leaf index: every group scans all
// leaves left, in order. Tests and the contour benchmark compare the indexed
// orderContours with it.

#include "entities/CutPathConversions.h"
#include "entities/EntityContours.h"
#include "entities/EntityFlatten.h"
#include "geometry/ContourPreparation.h"

#include <boost/geometry.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace ContourOrderReference {

inline void orderContoursByScan(const QList<KEntityHandle> &entities, QList<QList<KEntityHandle>> &groups,
                                double tolerance)
{
    namespace bg = boost::geometry;
    auto extentKey = [](const KEntityHandle &e) {
        const QRectF r = e->boundingRect();
        return r.width() + r.height();
    };
    QList<KEntityHandle> leaves;
    for (const KEntityHandle &e : flattenEntities(entities))
        if (e)
            leaves.append(e);
    // Leaves groups as the caller passed it, since it is cleared only at the end.
    if (leaves.isEmpty())
        return;
    const QRectF total = entitiesBoundingRect(leaves);
    // A box inside another never has the larger width plus height, so outers come before their
    // contents. The stable sort keeps leaves of equal extent in flattened order, which makes the
    // result repeatable.
    std::stable_sort(leaves.begin(), leaves.end(),
                     [&](const KEntityHandle &a, const KEntityHandle &b) { return extentKey(a) > extentKey(b); });
    QList<QList<KEntityHandle>> found;
    // When the largest leaf's box spans the whole drawing, everything forms one group and no ring
    // is tested.
    if (leaves.first()->boundingRect() == total) {
        found.append(leaves);
        orientContourGroup(found.last());
    } else {
        auto ringOf = [tolerance](const KEntityHandle &e) {
            return pointsToRing(e->toPoints(tolerance), e->isClockwise());
        };
        while (!leaves.isEmpty()) {
            QList<KEntityHandle> group{leaves.takeFirst()};
            const QRectF outerBox = group.first()->boundingRect();
            const KRingPolygon outerRing = ringOf(group.first());
            QList<KEntityHandle> rest;
            for (const KEntityHandle &leaf : leaves) {
                bool inside = false;
                // The cheap box test comes first, so rings are built only for leaves that could be
                // inside.
                if (outerBox.contains(leaf->boundingRect())) {
                    const KRingPolygon ring = ringOf(leaf);
                    // A ring equal to the outer counts as inside, so duplicates share its group.
                    inside = bg::within(ring, outerRing) || bg::equals(ring, outerRing);
                }
                (inside ? group : rest).append(leaf);
            }
            // rest keeps the sorted order, so the next first leaf is again the largest one left.
            leaves.swap(rest);
            orientContourGroup(group);
            found.append(group);
        }
    }
    std::vector<QPointF> centres;
    for (const QList<KEntityHandle> &g : found)
        centres.push_back(entitiesBoundingRect(g).center());
    groups.clear();
    // centres runs parallel to found, so each index picks the matching group.
    for (int i : cornerOrder(centres))
        groups.append(found.at(i));
}

// The same numbers, NaN matching NaN.
inline bool sameParams(const QList<double> &a, const QList<double> &b)
{
    if (a.size() != b.size())
        return false;
    // NaN is unequal even to itself, hence the separate test.
    for (int i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i] || (std::isnan(a[i]) && std::isnan(b[i]))))
            return false;
    return true;
}

// Same groups in the same order with the same members, each member either the
// same entity or a reversal with the same numbers.
inline bool sameGroups(const QList<QList<KEntityHandle>> &a, const QList<QList<KEntityHandle>> &b)
{
    if (a.size() != b.size())
        return false;
    for (int g = 0; g < a.size(); ++g) {
        if (a[g].size() != b[g].size())
            return false;
        for (int i = 0; i < a[g].size(); ++i)
            if (a[g][i] != b[g][i] && !sameParams(a[g][i]->params(), b[g][i]->params()))
                return false;
    }
    return true;
}

} // namespace ContourOrderReference
