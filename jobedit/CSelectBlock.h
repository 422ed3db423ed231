#pragma once

#include <QList>
#include <QObject>
#include <QPointF>

// Marks whole blocks of a split job as selected or not (QML "selectBlock"):
// from the cells of the dialog "选择块", or from a point inside a block frame
// away from every hole.
class CSelectBlock : public QObject
{
    Q_OBJECT

public:
    explicit CSelectBlock(QObject *parent = nullptr);
    static CSelectBlock *instance();

    // One entry per dialog cell, row by row from the top row, each row from
    // the left. Empty until the first cell is toggled after a split.
    QList<bool> blockFlags;

signals:
    // The dialog sets its cells back to the first state.
    void reset();

public slots:
    void selectBlock(int index, bool selected);
    // Writes the cell states onto the selection bits of the blocks' holes.
    void selectBlockApply();
    void selectBlockReset();
    void selectBlockInit();
    // Sets or clears every entity of each block whose frame holds pt (drawing
    // coordinates), unless pt hits a hole.
    void selectBlock(bool selected, QPointF pt);
    // Some entity's outline lies within five screen pixels of pt.
    bool isInDrill(QPointF pt);
};
