/*
 * Finds the polyline vertex nearest to a point: the document's tree query narrows the candidates,
 * then each vertex's distance is measured.
 */
#include "editor/KVertexPick.h"

#include "documents/KDocumentManager.h"
#include "entities/KEntityPolyline.h"
#include "entities/KEntityTree.h"

#include <cmath>
#include <limits>

namespace {
// Half the side of the query square, so it reaches 100 each way from the point.
constexpr double kSearchBox = 100;
constexpr double kPickDistance = 10;
} // namespace

KVertexPick KVertexPick::at(const QPointF &p)
{
    KVertexPick pick;
    KDocumentManager *manager = KDocumentManager::instance();
    if (!manager->currentDocument() || !std::isfinite(p.x()) || !std::isfinite(p.y()))
        return pick;
    const KTreeBox box = treeBox(p.x() - kSearchBox, p.y() - kSearchBox, p.x() + kSearchBox, p.y() + kSearchBox);
    double best = std::numeric_limits<double>::max();
    for (const KTreeValue &hit : manager->entitiesInRect(box)) {
        const auto *polyline = dynamic_cast<const KEntityPolyline *>(hit.second.data());
        if (!polyline || hit.second->type() != KEntity::Polyline)
            continue;
        const QList<KPolylineVertex> &vertices = polyline->vertexList();
        for (int i = 0; i < vertices.size(); ++i) {
            const double d = std::hypot(vertices[i].x - p.x(), vertices[i].y - p.y());
            // Strictly less, so of equally distant vertices the first one met stays.
            if (d < best) {
                best = d;
                pick.polyline = hit.second;
                pick.index = i;
            }
        }
    }
    // The limit is applied once, to the winner: a nearest vertex 12 away yields an empty pick, one
    // exactly 10 away is kept.
    if (pick.isValid() && !(best <= kPickDistance))
        return KVertexPick();
    return pick;
}
