#pragma once

#include "entities/KEntity.h"
#include "jobedit/KBlockGrid.h"

#include <QObject>

#include <array>
#include <atomic>

// Model of a job's blocks and of its processing state (QML "dataModelManger").
// It holds the block model decoded from the job's block keys, the run lists
// and whether the prepared process data is still valid.
class CDataModelManger : public QObject
{
    Q_OBJECT

public:
    explicit CDataModelManger(QObject *parent = nullptr);
    static CDataModelManger *instance();

    // Point-sized for cutting: the larger of the bounding box's width and
    // height is at most 0.5 mm. A missing entity is not.
    static bool isSmallEntity(const KEntity *entity);
    static bool isSmallEntity(const KEntityHandle &entity) { return isSmallEntity(entity.data()); }

    // The block model, slot k for block group k + 1, rebuilt from the block
    // keys of the job's entities by decodeBlockList.
    std::array<KBlockGrid, 12> blockGrids;
    // Run lists, slot k for block group k + 1: process control fills their
    // block lists before a run (a galvo block run reads slot 0), the cutter
    // reads them while it runs.
    std::array<KBlockGrid, 12> runBlockGrids;
    // Contour lists: slot k holds the entities of layer k + 1 in their cutting
    // order (the buffered galvo-and-axis run copies its layer's slot).
    std::array<QList<KEntityHandle>, 12> contourLayerLists;
    // Two-axis flying lists: slot k holds the entities of layer k + 1.
    std::array<QList<KEntityHandle>, 12> fly2DLayerLists;
    // The opened job carries block frames (or was split while opening); the
    // split back-ends refuse to work while it is set.
    bool splitJobLoaded = false;
    // Empties the block lists of the block model and of the run lists; sizes,
    // rows and columns stay.
    void clearBlockLists();
    // Orders the entities of every block of group 1 by layer and, within a
    // layer, in the user's hole order; layer-0 entities leave the blocks.
    void orderHolesInBlocks();

signals:
    // Blocks were decoded for a newly loaded job: the mark points are rebuilt.
    void loadMarkData();

public slots:
    // Rebuilds blockGrids from the block keys of the current document. Frames
    // and cut entities with damaged keys are left out, with one warning.
    void decodeBlockList(bool bNewLoad);
    void decodeBlockList() { decodeBlockList(true); }
    // Clears the done flag of the selected entities, with no undo entry.
    void clearCutted();
    // Whether the last data preparation succeeded and is still valid.
    bool dataReady() const;
    // Records the outcome; false marks the prepared data invalid (a new job, a
    // switch that changes the prepared data, "撤销数据").
    void setDataReadySucceed(bool bRet);
    // Block mode: some entity of the current document lies on the block
    // frames' layer. Geometry editing is refused then.
    bool splitBlockModel();

private:
    std::atomic<bool> m_dataReadySucceed{false};
};
