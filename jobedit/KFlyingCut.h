#pragma once

#include "common/KSeam.h"
#include "entities/KEntity.h"
#include "jobedit/KBlockRecord.h"

#include <QList>
#include <QString>
#include <atomic>

// The flying cut as job editing and the run use it: the saved one- and
// two-axis flying settings (the values the flying-cut back-ends hold after a
// load or a save, read at the moment they are asked for; an edit not yet
// saved does not count), whether the two-axis data were prepared, the
// two-axis check of an entity and the repaint of the flying-path preview.
// The flying cut plugs itself in at start-up. While nothing is plugged in
// nothing flies: no platform flying, flying type 0, no planning running,
// no data prepared and every entity refused, no preview, no one-axis job
// flown, no layer planned; the one-axis values are a fresh back-end's
// (blocks move along X first, flying distance 10 mm).
class KFlyingCut : public KSeam<KFlyingCut>
{
public:
    virtual ~KFlyingCut();

    // Two-axis settings.
    virtual bool usePlatFly() const = 0;
    virtual int flyCutType() const = 0;
    // No two-axis planning runs.
    virtual bool readyDataBtnCtrl() const = 0;
    // Whether the last two-axis data preparation succeeded.
    virtual bool dataReady() const = 0;
    virtual void setDataReadySucceed(bool bRet) = 0;
    // Whether two-axis flying takes the entity; when not, message says why.
    virtual bool checkFlyData(const KEntityHandle &entity, QString &message) const = 0;
    // One-axis settings: blocks move along X first, and the flying distance.
    virtual bool blockMoveOrderXOrYPrior() const = 0;
    virtual double flyDist() const = 0;
    // Repaints the flying-path preview (it follows the relative zero).
    virtual void updatePreview() = 0;
    // Shows these entities as the two-axis flying-path preview, or clears it.
    virtual void drawPreviewPath(const QList<KEntityHandle> &entities) = 0;
    virtual void resetPreviewPath() = 0;
    // Takes layer n's entities (collectLayerEntities) into its two-axis list
    // and plans them; true once the layer was handed to the planning, whose
    // outcome the planning writes into the data model's prepareOk. False when
    // the layer cannot be planned (the reason was shown).
    virtual bool readDataLayer(int n) = 0;
    // The one-axis flying job of the run: the blocks (rows x columns, in the
    // grid's order) flown with the stop flag; true when every unit ran to its
    // end. The engine tells the operator of its own failures.
    virtual bool flyCut(std::atomic<bool> *stop, const QList<KBlockRecordPtr> &blocks, int rows, int columns) = 0;
    // The entity passes the last flyCut handed to the scanner.
    virtual qint64 markedPasses() const = 0;

    // What serves while nothing is plugged in (see above).
    static KFlyingCut &safeAnswer();
};
