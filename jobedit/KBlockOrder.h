#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class KBlockGrid;

// The cutting orders of a block grid: a serpentine path from one of the four
// corners, first along rows or first along columns, or the base order (row by
// row from the bottom, each row from the left). The value is the row of the
// order combo boxes.
enum BlockOrderType {
    LeftBottomToRight = 0,
    LeftBottomToTop = 1,
    LeftTopToBottom = 2,
    LeftTopToRight = 3,
    RightBottomToLeft = 4,
    RightBottomToTop = 5,
    RightTopToBottom = 6,
    RightTopToLeft = 7,
    Default = 8,
};

class KBlockOrder
{
public:
    // The base positions (row r from the bottom, column k from the left at
    // r * cols + k) in the order the type visits them. Types other than 0 to 7
    // and empty grids give the base order.
    static QList<int> visitSequence(int rows, int cols, int type);

    // Reorders the grid's block list by the type, taking its present order as
    // the base order, and renumbers in place "blockIndex" on each frame and
    // "EntInblockPosIndex" on each of its entities. Positions beyond the list
    // are skipped; blocks beyond rows * cols keep their place after the
    // visited ones. Types other than 0 to 7 change nothing.
    static void orderBlockGrid(KBlockGrid &grid, int rows, int cols, int type);

    // The combo box label of a type ("左下到右" ...), translated; empty for
    // values outside 0 to 8.
    static QString label(int type);
    static QStringList labels();
};
