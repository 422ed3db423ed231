/*
 * Each factory sorts a selection into the entities an undo step takes out and those it puts in,
 * and leaves applying them to the caller. An entity in neither list is left alone. One in both,
 * such as a survivor in tinyDropped, is the same handle taken and put back.
 */
#include "editor/KCleanupStep.h"

#include "editor/DrawingCleanup.h"

namespace {

// The pass on the whole list, or layer by layer.
template <typename Pass>
QList<KEntityHandle> passPerLayer(const QList<KEntityHandle> &entities, bool acrossLayers, Pass pass)
{
    if (acrossLayers)
        return pass(entities);
    QList<KEntityHandle> out;
    // The result follows the groups, so layers interleaved in the selection come out one after
    // another.
    for (const QList<KEntityHandle> &group : groupedByLayer(entities))
        out += pass(group);
    return out;
}

} // namespace

KCleanupStep KCleanupStep::splinesToPolylines(const QList<KEntityHandle> &selection, double tol)
{
    KCleanupStep step;
    for (const KEntityHandle &e : selection) {
        if (e->type() != KEntity::Spline)
            continue;
        // A null result keeps the spline out of both lists, so none is removed without a
        // replacement.
        if (const KEntityHandle poly = splineAsPolyline(e, tol)) {
            step.taken.append(e);
            step.made.append(poly);
        }
    }
    return step;
}

KCleanupStep KCleanupStep::overlapsDropped(const QList<KEntityHandle> &selection, double tol, bool acrossLayers)
{
    KCleanupStep step;
    step.taken = selection;
    step.made = passPerLayer(selection, acrossLayers, [tol, &step](const QList<KEntityHandle> &group) {
        int n = 0;
        QList<KEntityHandle> out = overlapPass(group, tol, &n);
        // Without acrossLayers this runs once per layer group, so the merges are summed.
        step.count += n;
        return out;
    });
    return step;
}

KCleanupStep KCleanupStep::polylinesJoined(const QList<KEntityHandle> &selection, double tol, bool acrossLayers)
{
    KCleanupStep step;
    for (const KEntityHandle &e : selection) {
        const int type = e->type();
        // A closed arc has no free end to join.
        if (type == KEntity::Line || type == KEntity::Polyline || (type == KEntity::Arc && !e->isClosed()))
            step.taken.append(e);
    }
    step.made = passPerLayer(step.taken, acrossLayers,
                             [tol](const QList<KEntityHandle> &group) { return joinPass(group, tol); });
    return step;
}

KCleanupStep KCleanupStep::tinyDropped(const QList<KEntityHandle> &selection, double tol)
{
    KCleanupStep step;
    step.taken = selection;
    for (const KEntityHandle &e : selection) {
        if (!isTinyEntity(*e, tol))
            step.made.append(e);
    }
    // Ten selected with three tiny leave seven in made and a count of 3.
    step.count = selection.size() - step.made.size();
    return step;
}
