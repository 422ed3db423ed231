#pragma once

#include "entities/KEntity.h"

#include <QString>
#include <QVariantMap>

class KBlockRecord;

// How a split job is stored: every block is a frame entity and every entity
// cut in a block names it, both through keys in the entity's "usrExt" map.
// Every split and ordering writes the keys through these members.
class KBlockKeys
{
public:
    // Key names.
    static const QString EntType;            // BlockEnt or CutEnt
    static const QString BlockWidth;         // frame: block width (double)
    static const QString BlockHeight;        // frame: block height (double)
    static const QString RefPointX;          // frame: x of the block centre (double)
    static const QString RefPointY;          // frame: y of the block centre (double)
    static const QString RowIndex;           // frame: 1-based row, row 1 at the bottom
    static const QString ColIndex;           // frame: 1-based column, column 1 at the left
    static const QString BlockIndex;         // frame: 0-based place in the group's cutting order
    static const QString BlockGroup;         // frame: 1 for a whole-job split, else the layer split
    static const QString EntInblockPosIndex; // cut entity: blockIndex of its block
    static const QString BlockGroupIndex;    // cut entity: blockGroup of its block

    // Values of EntType.
    static const QString BlockEnt;
    static const QString CutEnt;

    // Makes the block's frame a block frame: moves it to the block layer,
    // freezes that layer, clears its "usrExt" map and writes the nine frame keys.
    static void writeFrameKeys(const KBlockRecord &block, int blockIndex, int blockGroup);
    // Makes an entity a cut entity of the block blockIndex of group blockGroup:
    // clears its "usrExt" map and writes the three cut keys.
    static void writeCutKeys(const KEntityHandle &entity, int blockIndex, int blockGroup);
    // The frame keys on the block's frame and the cut keys on all its entities.
    static void writeBlockKeys(const KBlockRecord &block, int blockIndex, int blockGroup);
    // Changes one key of the entity's "usrExt" map in place, nothing else.
    static void renumber(const KEntityHandle &entity, const QString &key, int value);

    // An integer key of a job file; a missing key reads as 0. Whatever is not
    // a finite number in the range of int (text, NaN, 1e300) gives `fallback`,
    // so a damaged key can never become an index.
    static int intKey(const QVariantMap &keys, const QString &name, int fallback);

    static bool isBlockFrame(const KEntity &entity);
    static bool isCutEntity(const KEntity &entity);
};
