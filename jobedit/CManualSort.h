#pragma once

#include "entities/KEntity.h"
#include "jobedit/KBlockRecord.h"

#include <QList>
#include <QObject>
#include <QPointF>

// Manual cut order of the blocks of group 1 (QML "manualSort"): in sort mode
// each click on the canvas gives the clicked block the next position and
// shifts the blocks in between. The clicks edit copies of the job's entities;
// leaving sort mode turns them into one undoable "编辑" step.
class CManualSort : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int count READ count WRITE setCount NOTIFY countChanged)
    Q_PROPERTY(bool manualSortMode READ manualSortMode WRITE setManualSortMode NOTIFY manualSortModeChanged)

public:
    explicit CManualSort(QObject *parent = nullptr);
    static CManualSort *instance();
    // Creates the instance and ends sort mode whenever the editor operation changes.
    static void connectSignals();

    int count() const { return m_count; }
    void setCount(int value);
    bool manualSortMode() const { return m_manualSortMode; }
    void setManualSortMode(bool value);

    // Centres of the frames' boxes when sort mode began, in group 1's list order.
    QList<QPointF> frameCentres;
    // The document's entities as they were when sort mode began.
    QList<KEntityHandle> savedEntities;
    // The copies the clicks edit and the document shows meanwhile.
    QList<KEntityHandle> workingEntities;

signals:
    void countChanged();
    void manualSortModeChanged();

public slots:
    void beforeSort();
    // pt: the mouse position in canvas pixels.
    void sort(const QPointF &pt);
    void endSort();
    void resetAll();

private:
    static void prepareBlockView();
    // blockIndex on the frame and EntInblockPosIndex on every entity of the block.
    static void givePosition(const KBlockRecord &block, int position);
    static int position(const KBlockRecord &block);
    // The records of group 1, copied under the block-list lock.
    static QList<KBlockRecordPtr> groupOneBlocks();
    static QPointF pixelOf(const QPointF &world);
    // Deselects every block of group 1 at the pixel of its frame's centre.
    static void deselectAll(const QList<KBlockRecordPtr> &blocks);

    int m_count = 0;
    bool m_manualSortMode = false;
    bool m_ending = false;
};
