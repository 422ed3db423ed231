#pragma once

#include "entities/KEntity.h"

#include <QList>
#include <QPointF>

// The nine processing orders over a list of entities, without a document.
// Each call builds its indexes (Boost R-trees) and discards them; the only
// write onto shared entities is the nesting step's order numbers.
//
// Boxes are read through the document index's keys (entityTreeBox): the same
// numbers for every finite coordinate up to 1e150, and finite ones for the
// rest, so no step can be poisoned by a bad entity.
class KEntitySorter
{
public:
    // The values are the per-layer sort codes.
    enum Order {
        Nearest = 1,
        LeftToRight = 2,
        RightToLeft = 3,
        TopToBottom = 4,
        BottomToTop = 5,
        InToOut = 6,
        OutToIn = 7,
        SmallToBig = 8,
        BigToSmall = 9,
    };

    struct Options
    {
        bool byLayer = false;   // group the result by layer, stably
        bool noReverse = false; // never reverse an open entity
    };

    // sortByLayer and sortNoReverse of the user settings.
    static Options userOptions();
    static bool isOrder(int code) { return code >= Nearest && code <= BigToSmall; }

    // Group preparation, the order's rule, the layer grouping when asked,
    // and the nesting step. Null handles are left out.
    static QList<KEntityHandle> sorted(const QList<KEntityHandle> &entities, Order order, const Options &options);
    static QList<KEntityHandle> sorted(const QList<KEntityHandle> &entities, Order order);

    // --- the steps ---
    // Every group replaced, in its place, by a new group with the old one's
    // attributes and its members in nesting order.
    static QList<KEntityHandle> preparedGroups(const QList<KEntityHandle> &entities);
    // The order's rule alone.
    static QList<KEntityHandle> ordered(const QList<KEntityHandle> &entities, Order order, bool noReverse);
    // Puts run into nearest-chain order from p, reversing open entities whose
    // end is found first (unless noReverse); returns the point it ends at.
    static QPointF chain(QList<KEntityHandle> &run, const QPointF &p, bool noReverse);
    // Stable sort by layer number.
    static void groupByLayer(QList<KEntityHandle> &entities);
    // Every entity after all those whose boxes lie within its box; of equal
    // boxes the later one first. Writes each entity's position in the list
    // as its order number when there is more than one.
    static QList<KEntityHandle> nested(const QList<KEntityHandle> &entities);
};
