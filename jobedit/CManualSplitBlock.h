#pragma once

#include "entities/KEntity.h"

#include <QList>
#include <QObject>
#include <QRectF>
#include <QWeakPointer>

class QUndoStack;

// Blocks put on a job by hand (QML "manualSplitBlock", dialog "手动分块"):
// one frame around the selected holes at a time, or one base frame repeated
// rows x columns at a measured pitch. Every addition is one split step on the
// undo stack and appends its records to group 1's block list.
class CManualSplitBlock : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double offsetX READ offsetX WRITE setOffsetX NOTIFY offsetXChanged)
    Q_PROPERTY(double offsetY READ offsetY WRITE setOffsetY NOTIFY offsetYChanged)
    Q_PROPERTY(int row READ row WRITE setRow NOTIFY rowChanged)
    Q_PROPERTY(int col READ col WRITE setCol NOTIFY colChanged)
    Q_PROPERTY(double baseX READ baseX WRITE setBaseX NOTIFY baseXChanged)
    Q_PROPERTY(double baseY READ baseY WRITE setBaseY NOTIFY baseYChanged)
    Q_PROPERTY(double blockSizeOffset READ blockSizeOffset WRITE setBlockSizeOffset NOTIFY blockSizeOffsetChanged)
    Q_PROPERTY(double maxBlockWidth READ maxBlockWidth WRITE setMaxBlockWidth NOTIFY maxBlockWidthChanged)
    Q_PROPERTY(double maxBlockHeight READ maxBlockHeight WRITE setMaxBlockHeight NOTIFY maxBlockHeightChanged)

public:
    explicit CManualSplitBlock(QObject *parent = nullptr);
    static CManualSplitBlock *instance();

    double offsetX() const { return m_offsetX; }
    void setOffsetX(double value);
    double offsetY() const { return m_offsetY; }
    void setOffsetY(double value);
    int row() const { return m_row; }
    void setRow(int value);
    int col() const { return m_col; }
    void setCol(int value);
    double baseX() const { return m_baseX; }
    void setBaseX(double value);
    double baseY() const { return m_baseY; }
    void setBaseY(double value);
    double blockSizeOffset() const { return m_blockSizeOffset; }
    void setBlockSizeOffset(double value);
    double maxBlockWidth() const { return m_maxBlockWidth; }
    void setMaxBlockWidth(double value);
    double maxBlockHeight() const { return m_maxBlockHeight; }
    void setMaxBlockHeight(double value);

    // Size of the base block's selection box, unrounded.
    double baseWidth = 0;
    double baseHeight = 0;

    // A block frame around rect on the block layer, carrying the frame keys
    // of block blockIndex of group 1.
    static KEntityHandle makeFrame(const QRectF &rect, int blockIndex);
    // Entity box inside a one-key frame: up to 1e-6 beyond it horizontally,
    // at least 1e-6 inside it vertically.
    static bool insideFrame(const KEntity &entity, const QRectF &frame);

signals:
    void offsetXChanged();
    void offsetYChanged();
    void rowChanged();
    void colChanged();
    void baseXChanged();
    void baseYChanged();
    void blockSizeOffsetChanged();
    void maxBlockWidthChanged();
    void maxBlockHeightChanged();

public slots:
    void addDataBlock();
    // Takes back the latest addition: its split step when that is on top of
    // the undo stack, else its frames in a new step that keeps later edits.
    void undoLatestBlock();
    // Takes back every addition the same way until no frame is left.
    void undoAllBlock();
    void getBaseData();
    void getDistance();
    void oneKeySplitBlock();

private:
    using Addition = QList<QWeakPointer<KEntity>>;

    // Pushes one split step from old to old + frames and refreshes the views.
    void finishAddition(const QList<KEntityHandle> &old, const QList<KEntityHandle> &frames);
    // Removes the given frames from the document in one "编辑" step.
    static void removeFrames(const QList<KEntityHandle> &frames);
    // The frames of the latest addition that are still in the document.
    QList<KEntityHandle> latestAdditionFrames() const;
    // Drops the records of group 1 whose frame left the document.
    static void dropRecordsWithoutFrames();
    static void appendRecord(const KEntityHandle &frame, const QList<KEntityHandle> &entities);
    static QList<KEntityHandle> framesInDocument();
    static void refreshBlockView();
    static void warn(const QString &text);
    static QUndoStack *documentStack();

    double m_offsetX = 0;
    double m_offsetY = 0;
    int m_row = 0;
    int m_col = 0;
    double m_baseX = 0;
    double m_baseY = 0;
    double m_blockSizeOffset = 0;
    double m_maxBlockWidth = 0;
    double m_maxBlockHeight = 0;
    // The frames of every addition made here, oldest first: a one-key split
    // is taken back as a whole.
    QList<Addition> m_additions;
};
