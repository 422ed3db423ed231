#pragma once

// The drawing helpers of the cut attribute tests: the current document of the
// test process, its undo stack, and squares as closed polylines.

#include "documents/KDocument.h"
#include "documents/KDocumentManager.h"
#include "entities/KEntityPolyline.h"

#include <QUndoStack>

namespace CutAttributeDrawing {

inline KDocumentManager *manager()
{
    return KDocumentManager::instance();
}

inline QUndoStack *stack()
{
    return manager()->currentDocument()->undoStack();
}

// Adds the entity to the current document, selected or not.
inline KEntityHandle add(KEntity *raw, bool selected = false)
{
    const KEntityHandle e(raw);
    e->setFlag(KEntity::Selected, selected);
    manager()->addEntity(e);
    return e;
}

// A square with its lower left corner at (x, y): counter-clockwise along +x
// first, or clockwise along +y first.
inline KEntity *square(double x, double y, double side, bool clockwise = false)
{
    using V = QList<KPolylineVertex>;
    if (clockwise)
        return new KEntityPolyline(
            V{{x, y, 0}, {x, y + side, 0}, {x + side, y + side, 0}, {x + side, y, 0}, {x, y, 0}});
    return new KEntityPolyline(V{{x, y, 0}, {x + side, y, 0}, {x + side, y + side, 0}, {x, y + side, 0}, {x, y, 0}});
}

} // namespace CutAttributeDrawing
