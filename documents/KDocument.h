#pragma once

#include "entities/KEntity.h"
#include "entities/KTreeValue.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QUndoStack>

#include <functional>
#include <memory>
#include <vector>

class KReadMonitor;

// One open drawing: its entities in a spatial index keyed by their boxes, the
// maps that turn imported layer names into layer numbers, and its own undo
// stack. The selection is the selected bit of each entity; the per-layer
// visible and frozen flags are process-wide and shared by all documents.
// GUI thread only.
class KDocument
{
public:
    KDocument();
    ~KDocument();
    KDocument(const KDocument &) = delete;
    KDocument &operator=(const KDocument &) = delete;

    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }

    // When not empty, the only source of layer numbers for imported names.
    const QMap<QString, int> &fixedLayerNames() const { return m_fixedLayerNames; }
    void setFixedLayerNames(const QMap<QString, int> &names) { m_fixedLayerNames = names; }
    // Numbers handed out by layerIndexOfName; emptied before every file is read.
    const QMap<QString, int> &autoLayerNames() const { return m_autoLayerNames; }
    void clearAutoLayerNames() { m_autoLayerNames.clear(); }
    int layerIndexOfName(const QString &name);

    const KEntityTree &entityTree() const { return *m_tree; }
    QUndoStack *undoStack() { return &m_undoStack; }

    // Whether the drawing changed since it was read, saved or emptied: the
    // undo stack stands elsewhere than it did then, or an edit that bypasses
    // the stack was noted.
    bool isModified() const { return !m_undoStack.isClean() || m_changedBesideUndo; }
    // For edits made in place, without an undo command.
    void noteChangedBesideUndo() { m_changedBesideUndo = true; }
    // The drawing as it stands is the one read or written (or the empty start).
    void setUnmodified();

    // Indexes the entity and emits MsgEmitter::notifyAddEntity; a null handle is ignored.
    void addEntity(const KEntityHandle &entity);
    // Indexes them all (null handles ignored), then emits notifyAddEntity once
    // per entity. Into an empty index they are packed in bulk, which builds
    // the tree far faster than one insertion at a time.
    void addEntities(const QList<KEntityHandle> &entities);
    // The same, taking the handles over: the list is left empty.
    void addEntities(QList<KEntityHandle> &&entities);
    // Removes at most one value of this entity, then emits notifyEraseEntity in any case.
    void eraseEntity(const KEntityHandle &entity);
    // eraseEntity of each of out, then addEntity of each of in, with their
    // signals. When they are many beside the index, the index is packed
    // afresh from what stays and what comes instead of one change at a time.
    void replaceEntities(const QList<KEntityHandle> &out, const QList<KEntityHandle> &in);
    // Drops the whole index, without a signal.
    void clearEntities();

    // Index order (a depth-first walk of the tree, not insertion order).
    QList<KEntityHandle> allEntities() const;
    QList<KEntityHandle> selectedEntities() const;
    // Processing order; the order numbers become 1..n in that order.
    QList<KEntityHandle> sortedEntities();
    // sortedEntities without the list: visit sees the index's own handles in
    // processing order, renumbered the same way.
    void visitSorted(const std::function<void(const KEntityHandle &)> &visit);
    // The renumbering of sortedEntities without the list. visit, when given,
    // sees every entity once, on the walk that reads the numbers.
    void renumber(const std::function<void(const KEntityHandle &)> &visit = {});
    // Marker entities (0x80) by order number, without renumbering.
    QList<KEntityHandle> sortedMarkerEntities() const;

    // Leaf count shown by the canvas: layer 0 adds nothing, a group its direct members.
    int entitiesCount() const;
    int selectedCount() const;
    // What one top-level entity adds to entitiesCount.
    static int leafCount(const KEntity &entity);
    // Number of values in the index; new entities take this + 1 as their order number.
    int topLevelCount() const;

    // Reads the file (reader chosen by its name) into a scratch document that
    // starts with this one's fixed layer map. Only when the reader succeeds
    // does this document take the path as its name and the scratch's entities
    // and automatic layer map; otherwise it stays as it was. The fixed map and
    // the undo stack never change. message, when given, gets one line appended:
    // "打开文件<path>成功" or "打开文件<path>失败"; after a success a second
    // line says what the drawing held that nothing draws ("已忽略：3个尺寸标注"),
    // also sent once as a warning without a dialog (KNotifyChannel).
    // A drawing of any kind opened on the GUI thread is read on a worker
    // thread while this thread's events go on, with the canvas's progress bar
    // (KLongReadProgress); closing the bar cancels the read, which then fails
    // and leaves the document as it was (readers without progress read to
    // their end first). A job file's settings and the readers' messages follow
    // on this thread, with the drawing only. Another open meanwhile fails at once.
    bool openFile(const QString &path, QString *message = nullptr);
    // What an open does with the drawing it read before the drawing shows:
    // prepare runs where the read ran (on the worker, for an open from the GUI
    // thread) on the scratch document, which nothing else sees yet. It may
    // begin steps on the monitor (each title shows in the bar, in order) and
    // set their ratio; the operator's cancel reaches it through the monitor.
    // False from it, or a cancel before the drawing is taken, fails the open,
    // which then leaves this document as it was.
    using Preparation = std::function<bool(KDocument &scratch, KReadMonitor &monitor)>;
    struct OpenSteps
    {
        QString readTitle; // the bar's title while the file is read
        Preparation prepare;
    };
    bool openFile(const QString &path, QString *message, const OpenSteps &steps);
    // Writes a job file or DXF by the name's suffix; "保存文件<path>成功/失败"
    // is appended to message. The document does not change.
    bool saveFile(const QString &path, QString *message = nullptr);

    // The entities in processing order as a DXF drawing (writeDxfFile);
    // false for an empty path, no document or a file that was not written.
    static bool exportDxf(const QString &path, KDocument *document);

private:
    void addValues(std::vector<KTreeValue> &values);
    // Whether the order numbers are exactly 1..n, each once.
    bool isNumbered(const std::function<void(const KEntityHandle &)> &visit) const;
    // Sorts by order number (ties in no particular order), writes 1..n and
    // gives the handles of the index in that order.
    std::vector<const KEntityHandle *> sortByNumber();

    // The index packed from its values less one value of each of out, and in.
    void repack(const QList<KEntityHandle> &out, const QList<KEntityHandle> &in);

    // Whether adding entities emits notifyAddEntity (not while a scratch
    // document is read on another thread).
    bool m_announces = true;
    bool m_changedBesideUndo = false;
    QString m_name;
    QMap<QString, int> m_fixedLayerNames;
    QMap<QString, int> m_autoLayerNames;
    std::unique_ptr<KEntityTree> m_tree;
    // Declared last so it goes first: its commands may still hold entities.
    QUndoStack m_undoStack;
};
