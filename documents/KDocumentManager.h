#pragma once

#include "entities/KEntity.h"
#include "entities/KTreeValue.h"

#include <QList>
#include <QMap>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class KDocument;

// The process-wide owner of the open drawings and of the current one. Almost
// every operation forwards to the current document and does nothing (or gives
// an empty list, 0 or false) when there is none. Picking, selection and
// snapping take canvas (screen) points and map them through the canvas's
// factor and offset. GUI thread only.
class KDocumentManager
{
public:
    // Builds the "untitled" document and makes it current.
    KDocumentManager();
    ~KDocumentManager();
    KDocumentManager(const KDocumentManager &) = delete;
    KDocumentManager &operator=(const KDocumentManager &) = delete;

    static KDocumentManager *instance();

    // File name extensions, lower case, without the dot.
    const QStringList &jobSuffixes() const { return m_jobSuffixes; }
    const QStringList &gerberSuffixes() const { return m_gerberSuffixes; }
    const QStringList &drillSuffixes() const { return m_drillSuffixes; }

    // Layer names of importers that have no target document.
    const QMap<QString, int> &fixedLayerNames() const { return m_fixedLayerNames; }
    void setFixedLayerNames(const QMap<QString, int> &names) { m_fixedLayerNames = names; }
    const QMap<QString, int> &autoLayerNames() const { return m_autoLayerNames; }
    int layerIndexOfName(const QString &name);

    // Appends a document; it becomes current when asked to or when there is
    // no valid current one, and the canvas then repaints whole.
    void newDocument(const QString &name, bool makeCurrent);
    KDocument *currentDocument() const;
    KDocument *documentAt(int index) const;
    int documentCount() const { return m_documents.size(); }

    // KDocument::openFile and saveFile on the current document, without a
    // message; false when there is no current document.
    bool openFile(const QString &path);
    bool saveFile(const QString &path);

    // Creates an unnamed current document when there is none.
    void addEntity(const KEntityHandle &entity);
    void eraseEntity(const KEntityHandle &entity);
    // KDocument::replaceEntities on the current document (made as addEntity makes it).
    void replaceEntities(const QList<KEntityHandle> &out, const QList<KEntityHandle> &in);
    void clearEntities();

    QList<KEntityHandle> allEntities() const;
    QList<KEntityHandle> selectedEntities() const;
    QList<KEntityHandle> sortedEntities();
    // sortedEntities (renumbering every entity) filtered to the selected ones.
    QList<KEntityHandle> sortedSelectedEntities();
    QList<KEntityHandle> sortedMarkerEntities() const;
    int entitiesCount() const;
    int selectedCount() const;
    int topLevelCount() const;

    // --- picking, selection and snapping (screen coordinates) ---
    // p1 where the button went down, p2 where it came up; equal points are a click.
    void select(const QPointF &p1, const QPointF &p2);
    // The nearest outline point within 5 pixels as a screen point, else p.
    QPointF getNearestPoint(const QPointF &p) const;
    QPointF getNearestPointSelected(const QPointF &p) const;
    // Start, open end, box centre, inner vertices and the work zero within 5
    // pixels, else what the nearest-point operation of the same kind gives.
    QPointF getSnapPoint(const QPointF &p) const;
    QPointF getSnapPointSelected(const QPointF &p) const;

    // --- index queries (world coordinates) ---
    std::vector<KTreeValue> entitiesInRect(const KTreeBox &box) const;
    std::vector<KTreeValue> queryTree(const KEntityTree &tree, const KTreeBox &box) const;
    // Per vision group 0 .. maxVisionGroup - 1: the united box of the group's
    // entities (group 0 stays empty) and the box centres of its marker
    // entities in processing order. Entities of higher groups are ignored.
    void markerRects(QList<QRectF> &rects, QList<QList<QPointF>> &centres);
    // The same, calling visit for every entity of the document on the way:
    // the canvas takes its counts from this walk rather than walk twice.
    void markerRects(QList<QRectF> &rects, QList<QList<QPointF>> &centres,
                     const std::function<void(const KEntityHandle &)> &visit);

    // The caller's tree, filled with the compensated outline boxes of the
    // current document's flattened entities.
    KEntityTree &compensateCutPathTree(KEntityTree &tree) const;
    KEntityTree compensateCutPathTree() const;
    // Rebuilds the manager's own outline index from the top-level entities.
    void buildCompensateCutPathTree();
    const KEntityTree &cutPathTree() const { return *m_cutPathTree; }

private:
    QPointF nearestPoint(const QPointF &p, bool onlySelected) const;
    QPointF snapPoint(const QPointF &p, bool onlySelected) const;

    QStringList m_jobSuffixes;
    QStringList m_gerberSuffixes;
    QStringList m_drillSuffixes;
    QMap<QString, int> m_fixedLayerNames;
    QMap<QString, int> m_autoLayerNames;
    std::unique_ptr<KEntityTree> m_cutPathTree;
    QList<KDocument *> m_documents;
    int m_currentIndex = -1;
};
