/*
 * Gives contour-edit tests their shared setup: access to the current document's undo stack through
 * the document manager, builders for polyline entities, and a fixture that resets what tests
 * share. A test can put entities in with add(), run an edit, then look at lastCommand() or compare
 * outlines through toBulge(). The document, the frozen flags and the global parameter outlive a
 * single test, so SetUp() puts them back before each one.
 */
#pragma once

// The current document and its undo stack for the contour edits of the user
// configuration, with a fresh configuration object per test.

#include "layers/CUserParaConfig.h"

#include "documents/KDocument.h"
#include "documents/KDocumentManager.h"
#include "editor/KModifyEntityCommand.h"
#include "entities/KEntityPolyline.h"
#include "geometry/BulgePolyline.h"
#include "machineparams/CGlobalParameter.h"
#include "settings/KLayerDefaults.h"

#include <gtest/gtest.h>

namespace ContourEditing {

inline KDocumentManager *documents()
{
    return KDocumentManager::instance();
}

inline QUndoStack *stack()
{
    return documents()->currentDocument()->undoStack();
}

inline const KModifyEntityCommand *lastCommand()
{
    const int n = stack()->count();
    // The cast is unchecked, so the newest command must be a KModifyEntityCommand; an empty stack
    // gives null.
    return n ? static_cast<const KModifyEntityCommand *>(stack()->command(n - 1)) : nullptr;
}

inline KEntityHandle add(KEntity *raw, int layer = 1, bool selected = true)
{
    const KEntityHandle e(raw);
    e->setLayer(layer);
    e->setFlag(KEntity::Selected, selected);
    documents()->addEntity(e);
    return e;
}

inline KEntity *polyline(const QList<KPolylineVertex> &vertices)
{
    return new KEntityPolyline(vertices);
}

// The 10 x 10 square at the origin, drawn clockwise.
inline KEntity *clockwiseSquare()
{
    return polyline({{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}, {0, 0, 0}});
}

// The last vertex is dropped because it repeats the first: the five of clockwiseSquare() become
// four, and closed stands for the final edge.
inline BulgePolyline toBulge(const KEntityHandle &e)
{
    BulgePolyline p;
    p.closed = true;
    const QList<KPolylineVertex> &v = static_cast<const KEntityPolyline &>(*e).vertexList();
    for (int i = 0; i + 1 < v.size(); ++i)
        p.vertices.push_back({v[i].x, v[i].y, v[i].bulge});
    return p;
}

class ContourEdit : public ::testing::Test
{
protected:
    void SetUp() override
    {
        documents()->clearEntities();
        stack()->clear();
        for (int i = 0; i < layerFrozenFlags.size(); ++i)
            layerFrozenFlags[i] = false;
        CGlobalParameter::instance()->setMixCut(false);
        CGlobalParameter::instance()->setUseBlockCutByLayer(true);
    }

    CUserParaConfig config;
};

} // namespace ContourEditing
