#pragma once

// Small helpers of the editor command tests: entities added to the current
// document, the last command of its undo stack and readings of line ends.

#include "documents/KDocument.h"
#include "documents/KDocumentManager.h"
#include "editor/KModifyEntityCommand.h"
#include "entities/KEntity.h"

#include <QList>
#include <QUndoStack>

namespace EditorFixture {

inline KDocumentManager *manager()
{
    return KDocumentManager::instance();
}

inline QUndoStack *stack()
{
    return manager()->currentDocument()->undoStack();
}

// Takes ownership of raw, puts it on the layer and into the current document.
inline KEntityHandle add(KEntity *raw, bool selected = true, int layer = 1)
{
    const KEntityHandle e(raw);
    e->setLayer(layer);
    e->setFlag(KEntity::Selected, selected);
    manager()->addEntity(e);
    return e;
}

inline const KModifyEntityCommand *lastCommand()
{
    const int n = stack()->count();
    return n ? static_cast<const KModifyEntityCommand *>(stack()->command(n - 1)) : nullptr;
}

inline QList<KEntityHandle> ofType(const QList<KEntityHandle> &entities, int type)
{
    QList<KEntityHandle> out;
    for (const KEntityHandle &e : entities) {
        if (e->type() == type)
            out.append(e);
    }
    return out;
}

} // namespace EditorFixture
