#pragma once

#include "entities/KEntity.h"

#include <QList>

// One drawing clean-up on a selection, without a document: the entities it
// takes (the old list of its undo step), what replaces them (the new list)
// and its count. The editor's slots push it for the current document; an
// opened drawing gets the same steps on its worker before it shows.
// Thread-free: the passes read only the entities given.
struct KCleanupStep
{
    QList<KEntityHandle> taken;
    QList<KEntityHandle> made;
    // Merges of dropOverlap, removed entities of dropTiny; 0 for the others.
    int count = 0;

    // splineToPolyline: the splines sampled at tol (at least 0.001); a spline
    // too short for two points stays.
    static KCleanupStep splinesToPolylines(const QList<KEntityHandle> &selection, double tol);
    // dropOverlap: the whole selection through the overlap pass, layer by
    // layer unless acrossLayers.
    static KCleanupStep overlapsDropped(const QList<KEntityHandle> &selection, double tol, bool acrossLayers);
    // mergePolyline: the lines, open arcs and polylines through the join pass.
    static KCleanupStep polylinesJoined(const QList<KEntityHandle> &selection, double tol, bool acrossLayers);
    // dropTiny: the selection less its tiny entities.
    static KCleanupStep tinyDropped(const QList<KEntityHandle> &selection, double tol);
};
