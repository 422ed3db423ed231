/*
 * Turns an order type into a path over the grid positions and applies that path to a block list.
 * visitSequence() only computes positions; orderBlockGrid() moves the blocks and writes their new
 * numbers into the frames and entities. Since it reads the present list as the base order, a
 * second call permutes the result of the first, so the base order must be restored before another
 * type is applied.
 */
#include "jobedit/KBlockOrder.h"

#include "jobedit/KBlockGrid.h"
#include "jobedit/KBlockKeys.h"

#include <QCoreApplication>

namespace {

// Indexed by type, so the sequence must match BlockOrderType. The macro only marks the texts for
// extraction; label() translates them.
const char *const kLabels[] = {
    QT_TRANSLATE_NOOP("KBlockOrder", "左下到右"), QT_TRANSLATE_NOOP("KBlockOrder", "左下到上"),
    QT_TRANSLATE_NOOP("KBlockOrder", "左上到下"), QT_TRANSLATE_NOOP("KBlockOrder", "左上到右"),
    QT_TRANSLATE_NOOP("KBlockOrder", "右下到左"), QT_TRANSLATE_NOOP("KBlockOrder", "右下到上"),
    QT_TRANSLATE_NOOP("KBlockOrder", "右上到下"), QT_TRANSLATE_NOOP("KBlockOrder", "右上到左"),
    QT_TRANSLATE_NOOP("KBlockOrder", "默认"),
};

// One type of the serpentine table: whether runs are rows, whether the first
// run is at the far end (top row or right column), and whether the first run
// goes backwards (right to left, or top to bottom).
struct Serpentine
{
    bool alongRows;
    bool fromFarEnd;
    bool firstBackwards;
};

// The row number is the type value, so rows must not be moved.
const Serpentine kTypes[] = {
    {true, false, false}, // 0
    {false, false, false}, // 1
    {false, false, true}, // 2
    {true, true, false}, // 3
    {true, false, true}, // 4
    {false, true, false}, // 5
    {false, true, true}, // 6
    {true, true, true}, // 7
};

} // namespace

QList<int> KBlockOrder::visitSequence(int rows, int cols, int type)
{
    QList<int> out;
    if (rows <= 0 || cols <= 0)
        return out;
    out.reserve(rows * cols);
    // Default (8) ends up here too and yields the plain positions 0, 1, 2 and so on.
    if (type < 0 || type > 7) {
        for (int p = 0; p < rows * cols; ++p)
            out << p;
        return out;
    }
    const Serpentine &s = kTypes[type];
    const int runs = s.alongRows ? rows : cols;
    const int length = s.alongRows ? cols : rows;
    for (int i = 0; i < runs; ++i) {
        const int run = s.fromFarEnd ? runs - 1 - i : i;
        // Every second run flips direction, which makes the path a serpentine. For 2 rows and 3
        // columns, type 0 gives 0 1 2 5 4 3 and type 2 gives 3 0 1 4 5 2.
        const bool backwards = s.firstBackwards != (i % 2 == 1);
        for (int j = 0; j < length; ++j) {
            const int along = backwards ? length - 1 - j : j;
            out << (s.alongRows ? run * cols + along : along * cols + run);
        }
    }
    return out;
}

void KBlockOrder::orderBlockGrid(KBlockGrid &grid, int rows, int cols, int type)
{
    if (type < 0 || type > 7 || grid.blocks.isEmpty())
        return;
    const QList<int> sequence = visitSequence(rows, cols, type);
    QList<KBlockRecordPtr> ordered;
    ordered.reserve(grid.blocks.size());
    QVector<bool> taken(grid.blocks.size(), false);
    for (int p : sequence) {
        // The list may be shorter than rows * cols. The taken flags also tell the loop below which
        // blocks the path left out: with 2 x 2 and five blocks, type 0 gives 0 1 3 2, then 4.
        if (p < 0 || p >= grid.blocks.size() || taken[p])
            continue;
        taken[p] = true;
        ordered << grid.blocks.at(p);
    }
    for (int p = 0; p < grid.blocks.size(); ++p)
        if (!taken[p])
            ordered << grid.blocks.at(p);
    // Frame and entities of a block get the same number, its new position counted from 0.
    for (int s = 0; s < ordered.size(); ++s) {
        const KBlockRecord &block = *ordered.at(s);
        if (block.frame)
            KBlockKeys::renumber(block.frame, KBlockKeys::BlockIndex, s);
        for (const KEntityHandle &entity : block.entities)
            KBlockKeys::renumber(entity, KBlockKeys::EntInblockPosIndex, s);
    }
    // Replaced only now, because the loops above still index the old order.
    grid.blocks = ordered;
}

QString KBlockOrder::label(int type)
{
    if (type < 0 || type > 8)
        return QString();
    // Translated at each call, so the text follows the translators installed at that moment.
    return QCoreApplication::translate("KBlockOrder", kLabels[type]);
}

QStringList KBlockOrder::labels()
{
    QStringList out;
    for (int type = 0; type <= 8; ++type)
        out << label(type);
    return out;
}
