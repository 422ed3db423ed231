/*
 * Measures the distance from the point to each compensated outline near it, keeps the least and
 * applies the tolerance once at the end.
 */
#include "editor/KContourPick.h"

#include "documents/KDocumentManager.h"
#include "entities/CutPathConversions.h"
#include "entities/KEntityTree.h"

#include <cmath>
#include <limits>

namespace {
constexpr double kSearchBox = 100;
constexpr double kOutlineTolerance = 5e-4;
} // namespace

KContourPick KContourPick::at(const QPointF &q, double tolerance)
{
    KContourPick pick;
    KDocumentManager *manager = KDocumentManager::instance();
    if (!manager->currentDocument() || !std::isfinite(q.x()) || !std::isfinite(q.y()))
        return pick;
    const KEntityTree tree = manager->compensateCutPathTree();
    // The square reaches 100 units each way, so a larger tolerance still finds nothing whose tree
    // box lies outside it.
    const KTreeBox box = treeBox(q.x() - kSearchBox, q.y() - kSearchBox, q.x() + kSearchBox, q.y() + kSearchBox);
    double best = std::numeric_limits<double>::max();
    for (const KTreeValue &hit : manager->queryTree(tree, box)) {
        KEntityHandle outline(new KEntityPolyline(
            cutPathToPolyline(hit.second->buildCompensatedCutPath(kOutlineTolerance), kOutlineTolerance)));
        if (static_cast<const KEntityPolyline *>(outline.data())->vertexCount() == 0)
            continue;
        const QPointF n = outline->nearestPoint(q);
        const double d = std::hypot(n.x() - q.x(), n.y() - q.y());
        // On equal distances the first hit stays, and a NaN distance never wins.
        if (d < best) {
            best = d;
            pick.entity = hit.second;
            pick.outline = outline;
            pick.nearest = n;
        }
    }
    // Negated so that a NaN tolerance also gives an empty pick.
    if (pick.isValid() && !(best <= tolerance))
        return KContourPick();
    return pick;
}
