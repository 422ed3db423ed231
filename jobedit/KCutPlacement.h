#pragma once

#include "common/KSeam.h"

// Where the job will be cut, as the cut preview shows it: the cut head and
// the platform the cutter works with (which camera offset applies), and a
// job point of a mark module moved to where the located marks put it. The
// vision side plugs it in at start-up (KVisionView::connectSeams). While
// nothing is plugged in the cutter works with head 1 on platform 1 and
// nothing is located: points stay where they are.
class KCutPlacement : public KSeam<KCutPlacement>
{
public:
    virtual ~KCutPlacement();

    // 1 or 2.
    virtual int cutHeadNo() const = 0;
    virtual int platformNo() const = 0;
    // Each writes the mapped point and returns true, or writes the point
    // unchanged and returns false when nothing located maps it. moduleNo is
    // the module number the entity carries.
    virtual bool applyModuleTransform(double x, double y, double &outX, double &outY, int moduleNo) const = 0;
    // Single-mark correction of the module with that number.
    virtual bool applyModuleOffset(double x, double y, double &outX, double &outY, int moduleNo,
                                   bool useDualRule) const = 0;

    // What serves while nothing is plugged in (see above).
    static KCutPlacement &safeAnswer();
};
