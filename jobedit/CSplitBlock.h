#pragma once

#include "entities/KEntity.h"

#include <QList>
#include <QObject>

class KBlockGrid;
class KBlockSplitter;
class QUndoStack;

// Automatic block splitting (QML "splitBlock"): splits the whole job, an
// entity list or one layer into a regular grid of scanner-field blocks, writes
// the block keys, replaces the entities in one undo step, hands the grid to
// the data model manager and orders it. Also takes a split back.
class CSplitBlock : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int blockRow READ blockRow WRITE setBlockRow NOTIFY blockRowChanged)
    Q_PROPERTY(int blockCol READ blockCol WRITE setBlockCol NOTIFY blockColChanged)

public:
    explicit CSplitBlock(QObject *parent = nullptr);
    static CSplitBlock *instance();

    int blockRow() const { return m_blockRow; }
    void setBlockRow(int value);
    int blockCol() const { return m_blockCol; }
    void setBlockCol(int value);

    // The galvo limits of the block size; a size beyond them is shown,
    // corrected in the user configuration and fails.
    bool checkBlockSize();
    // The order type a layer asks for when layers are cut by their own modes.
    static int blockOrderTypeOfLayer(int layer);

signals:
    void blockRowChanged();
    void blockColChanged();

public slots:
    bool onBnClickedOk();
    void OnBnClickedButtonGetbasicblock() {}
    void OnEnChangeEditBlockwidth() {}
    void OnEnChangeEditBlockheight() {}
    void OnEnChangeEditBlockoverlap() {}
    bool onBnClickedBtnUndoBlock();
    bool DrillBlockPathOptimization() { return false; }
    bool IsCutLayer() { return true; }
    bool undoSplitBlock(bool bMixCut = false);
    bool IsSmartSplitBlock() { return true; }
    bool splitBlock();
    bool modifyBlockOrderType(int nLayerIndex, bool bSplitBlockLaye = false);
    void splitBlockLayer(int nLayerIndex, bool bFlyMode);
    void splitBlockByEntityList(const QList<KEntityHandle> &entityList);

private:
    // Block size after platform flying; false when flying leaves a side that
    // is not above 0.
    static void blockSize(bool platformFlying, double &width, double &height);
    // The splitter with the user configuration's margins, bands and centring.
    static KBlockSplitter makeSplitter(bool platformFlying);
    // Whether the splitter takes a job with the work's bounding box: the
    // refusals depend on the sizes and the box only.
    static bool splitterAccepts(const QList<KEntityHandle> &work, bool platformFlying);
    // Splits the work list; false after the refusal box.
    static bool split(KBlockGrid &grid, const QList<KEntityHandle> &work, bool platformFlying);
    // The frame and cut keys of every block, and the new entity list.
    static QList<KEntityHandle> writeBlocks(const KBlockGrid &grid, int group, bool showBlockLayer);
    // Stores the grid, logs, orders, resets the selection and the counts.
    void finish(KBlockGrid &grid, int group, bool layerSplit);
    // Removes the frames of a split that is not the top step, as a new edit
    // (pushed into whatever step is open).
    static bool removeFrames();
    static void warn(const QString &text);
    static QUndoStack *documentStack();
    static bool anyOnBlockLayer();

    int m_blockRow = 1;
    int m_blockCol = 1;
};
