#pragma once

#include "documents/KDocumentManager.h"
#include "entities/KEntity.h"
#include "settings/KLayerDefaults.h"

#include <QList>

// What a summary of the current document was computed from: the document,
// the entities' edit count (every change of flags, order numbers, boxes and
// of a document's set of entities) and the frozen layers (which decide what
// counts as selected). A summary whose stamp equals now() is still true, so
// a view change or a repaint needs no walk of the drawing.
class KDocumentStamp
{
public:
    static KDocumentStamp now()
    {
        KDocumentStamp stamp;
        stamp.m_document = KDocumentManager::instance()->currentDocument();
        stamp.m_edits = KEntity::editCount();
        stamp.m_frozen = layerFrozenFlags;
        stamp.m_valid = true;
        return stamp;
    }
    bool operator==(const KDocumentStamp &o) const
    {
        return m_valid && o.m_valid && m_document == o.m_document && m_edits == o.m_edits && m_frozen == o.m_frozen;
    }
    bool operator!=(const KDocumentStamp &o) const { return !(*this == o); }

private:
    const KDocument *m_document = nullptr;
    quint64 m_edits = 0;
    QList<bool> m_frozen;
    bool m_valid = false;
};
