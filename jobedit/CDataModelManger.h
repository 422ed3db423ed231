#pragma once

#include "entities/KEntity.h"
#include "entities/KPolylineVertex.h"
#include "documents/KDocumentStamp.h"
#include "jobedit/KBlockGrid.h"

#include <QMutex>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QRecursiveMutex>
#include <QString>

#include <array>
#include <atomic>

class KEntityPolyline;
class QUndoStack;

// Model of a job's blocks and of its processing state (QML "dataModelManger").
// It holds the block model decoded from the job's block keys, the run lists,
// the state of data preparation, and the job-wide commands of the editing
// screen: zero point, selection by size or done state, total cut length.
//
// Slot k of every per-group or per-layer array is group or layer k + 1.
//
// Threads: everything runs on the GUI thread except clearCutted (also called
// from the repeat worker, which hands it to the GUI thread) and isSmallEntity
// (the cutting threads). Every rewrite of a block list or of a record's
// entity list holds blockListMutex(); the cutting process copies records into
// runBlockGrids under it.
class CDataModelManger : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString rangeWidth READ rangeWidth WRITE setRangeWidth NOTIFY rangeWidthChanged)
    Q_PROPERTY(QString rangeHeight READ rangeHeight WRITE setRangeHeight NOTIFY rangeHeightChanged)
    Q_PROPERTY(bool dataReadyed READ dataReadyed WRITE setDataReadyed NOTIFY dataReadyedChanged)

public:
    explicit CDataModelManger(QObject *parent = nullptr);
    static CDataModelManger *instance();

    QString rangeWidth() const;
    void setRangeWidth(const QString &value);
    QString rangeHeight() const;
    void setRangeHeight(const QString &value);
    // False while data preparation runs, which disables "生成数据".
    bool dataReadyed() const { return m_dataReadyed; }
    void setDataReadyed(bool value);

    // The block model, slot k for block group k + 1, rebuilt from the block
    // keys of the job's entities by decodeBlockList.
    std::array<KBlockGrid, 12> blockGrids;
    // Run lists: process control fills their block lists before a run (a
    // galvo block run reads slot 0), the cutter reads them while it runs.
    std::array<KBlockGrid, 12> runBlockGrids;
    // Two-axis flying lists: slot k holds the entities of layer k + 1.
    std::array<QList<KEntityHandle>, 12> fly2DLayerLists;
    // Contour lists: slot k holds the entities of layer k + 1 in their cutting
    // order (the buffered galvo-and-axis run copies its layer's slot).
    std::array<QList<KEntityHandle>, 12> contourLayerLists;
    // Data preparation is running.
    bool busy = false;
    // The layer being prepared for two-axis flying.
    int fly2DLayerIndex = 0;
    // The opened job carries block frames (or was split while opening); the
    // split back-ends refuse to work while it is set.
    bool splitJobLoaded = false;
    // Running result of the current preparation; its planning thread writes it.
    std::atomic<bool> prepareOk{true};
    // The entities selected for processing when preparation started, and the others.
    QList<KEntityHandle> sourceEntities;
    QList<KEntityHandle> otherEntities;
    // Block-cut entities queued for one common split.
    QList<KEntityHandle> commonSplitEntities;

    // Held by every rewrite of a block list or of a block's entity list.
    QRecursiveMutex &blockListMutex() { return m_blockListMutex; }

    // Connects loadMarkData to the mark locator's loadMarkPoint and the
    // document's entity signals to the invalidation of prepared data. Called
    // once at start-up.
    void connectSignals();
    // Plugs the block model into the user configuration: the contours its
    // reduce/expand offset makes of a cut entity join the entity's block.
    static void connectSeams();
    // Empties the block lists of the block model and of the run lists; sizes,
    // rows and columns stay.
    void clearBlockLists();
    // Moves the whole job so that (x, y) lands on the current relative zero,
    // as setZero does but without a log text and without moving the marks.
    void offsetAllEntities(double x, double y);
    // Area of the bounding box and cut length of one entity (0, 0 for points,
    // groups, images, texts, barcodes and custom entities).
    static void measureEntity(const KEntityHandle &entity, double &area, double &length);
    // Length of the polyline, arcs by their bulges.
    static double polylineLength(const QList<KPolylineVertex> &vertices);
    static double polylineLength(const KEntityPolyline &polyline);
    // Point-sized for cutting: the larger of the bounding box's width and
    // height is at most 0.5 mm. A missing entity is not.
    static bool isSmallEntity(const KEntity *entity);
    static bool isSmallEntity(const KEntityHandle &entity) { return isSmallEntity(entity.data()); }
    // Every entity of the document not on layer n, in document order.
    QList<KEntityHandle> entitiesOffLayer(int n) const;
    // The entities of otherEntities on layer n, in list order.
    QList<KEntityHandle> unselectedEntitiesOfLayer(int n) const;
    // Orders the entities of every block of group 1 by layer and, within a
    // layer, in the user's hole order; layer-0 entities leave the blocks.
    void orderHolesInBlocks();
    // The entities of sourceEntities on layer n, groups opened. The first
    // entity the layer's process mode cannot cut empties the result, clears
    // prepareOk and is shown in a blocking warning.
    QList<KEntityHandle> collectLayerEntities(int n);
    // False, with the refusal text in message, for an entity on layer n that
    // the layer's process mode cannot cut.
    static bool checkEntitySupport(const KEntity &entity, int n, QString &message);

    // Data preparation, the steps of dataReadyProcessMode.
    // Fills sourceEntities and otherEntities (a ".vks" job: every entity) and
    // empties the per-layer lists; false, after the box, when nothing is to
    // be processed.
    bool prepareSourceLists();
    // False when an entity of layer n belongs to a mark module other than n.
    bool checkFly2DGroups(int n) const;
    // A block-cut layer: split by itself (block cut by layer) or queued for
    // the common split; false when its group is split already.
    bool prepareBlockSplitForLayer(int n);
    // The entities in the hole order of layer n's sortIndex (1 to 9); any
    // other index keeps them as they are.
    static QList<KEntityHandle> orderContourLayer(const QList<KEntityHandle> &entities, int n);
    // Rewrites the document so that the ordered contour layers follow their
    // hole order, as one "编辑" step; every other entity stays.
    void applyContourOrder();
    // Marks the prepared data invalid when a two-axis or contour layer of the
    // last preparation holds entities. Shows nothing.
    void invalidatePreparedData();

signals:
    void rangeWidthChanged();
    void rangeHeightChanged();
    void dataReadyedChanged();
    // Blocks were decoded for a newly loaded job: the mark points are rebuilt.
    void loadMarkData();

public slots:
    // Rebuilds blockGrids from the block keys of the current document. Frames
    // and cut entities with damaged keys are left out, with one warning.
    void decodeBlockList(bool bNewLoad);
    void decodeBlockList() { decodeBlockList(true); }
    // Moves the whole job so that a reference point of the selection (all of
    // the job with bSelectAll) lands on the current relative zero; one undo
    // step. Always false.
    bool setZero(int nDataZeroType, bool bSelectAll);
    bool setZero(int nDataZeroType) { return setZero(nDataZeroType, false); }
    // The rest of setZero for a job moved by offset before it came into the
    // document (an opened drawing, on its worker): the type's text logged,
    // the blocks, the views and the marks, and no undo step.
    void zeroMovedBefore(int nDataZeroType, const QPointF &offset);
    // Block mode: some entity of the current document lies on the block
    // frames' layer. Geometry editing is refused then.
    bool splitBlockModel();
    // setZero's reference point of the type on the box (left and top its least
    // x and y) and the text it logs for it.
    static QPointF zeroReference(int nDataZeroType, const QRectF &box, const char **text);
    // Adds to the selection every entity of the same size as a selected one.
    void selectSize();
    // Total cut length of the job, rounded to two decimals.
    double getCurdrillLenght();
    // Selects the done entities (flag 0x200) outside layer 0 and the block layer.
    void slectCutted();
    // Selects the entities still to cut outside layer 0 and the block layer.
    void slectNoCutted();
    // Clears the done flag of the selected entities, with no undo entry. From
    // another thread it runs on the GUI thread and returns when done.
    void clearCutted();
    // Re-attaches frames and cut entities to the blocks of group 1 after an edit.
    void updateBlockModel();
    // Whether the last data preparation succeeded and is still valid.
    bool dataReady() const;
    // Records the outcome; false marks the prepared data invalid (a new job, a
    // switch that changes the prepared data, "撤销数据") and clears the
    // two-axis flying preview.
    void setDataReadySucceed(bool bRet);
    // Prepares the job's layers 1 to 12 by their process modes for a mixed
    // run, as one split step on the undo stack; a failed preparation takes
    // its own edits back.
    void dataReadyProcessMode();
    // An entity was added or erased: outside a preparation, the prepared data
    // are checked once, on the next turn of the event loop.
    void onNotifyAddEntity();
    void onNotifyEraseEntity();

private slots:
    // The mark locator takes the marks of the newly loaded job.
    void loadJobMarks();

private:
    // Translates every entity by (dx, dy) as one "编辑" step, re-attaches the
    // blocks and refreshes the canvas and the block view.
    void translateJob(double dx, double dy);
    // After a job-wide move: the blocks re-attached, the canvas and the block view refreshed.
    void finishJobMove();
    void selectInPlace(const QList<KEntityHandle> &entities);
    // collectLayerEntities; quiet, a refusal only empties the result.
    QList<KEntityHandle> collectLayer(int n, bool quiet);
    // Some block of group n has a frame of group n.
    bool groupSplit(int n) const;
    // Runs the preparation's steps inside its open split step.
    void prepareLayers(bool &holesOrdered);
    // Ends the preparation's split step: kept when it holds edits and the
    // preparation succeeded, otherwise taken back and dropped from the stack.
    void closePreparationStep(QUndoStack *stack);
    void queueInvalidationCheck();

    mutable QMutex m_rangeWidthMutex;
    QString m_rangeWidth;
    mutable QMutex m_rangeHeightMutex;
    QString m_rangeHeight;
    bool m_dataReadyed = true;
    // An invalidation check waits for the next turn of the event loop.
    bool m_invalidationQueued = false;
    std::atomic<bool> m_dataReadySucceed{false};
    QRecursiveMutex m_blockListMutex;
    // splitBlockModel's answer and the drawing it was read from (GUI thread).
    KDocumentStamp m_blockModeStamp;
    bool m_blockMode = false;
};
