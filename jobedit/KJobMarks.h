#pragma once

#include "common/KSeam.h"

#include <QList>
#include <QPointF>

// The locating marks of the job as job editing and the run handle them: how
// many modules there are, loading them from the job, dropping them, following
// a move of the whole job, and the mark numbers the block overlay shows. The
// mark locator plugs itself in at start-up. While nothing is plugged in the
// job has no marks: there is nothing to load, drop, move or number.
class KJobMarks : public KSeam<KJobMarks>
{
public:
    virtual ~KJobMarks();

    virtual bool haveMark() const = 0;
    virtual int moduleCount() const = 0;
    // Takes the marks of the current job into their modules.
    virtual void loadMarkPoint() = 0;
    // Drops all mark data.
    virtual void resetData() = 0;
    // The whole job moved by the offset: the marks move with it, what was
    // located is dropped.
    virtual void updateMarkLocatorThoery(double fOffsetX, double fOffsetY) = 0;
    // Where the block overlay numbers the marks (1, 2, ... in module and mark
    // order): their drawn points, or none while the numbers are off.
    virtual QList<QPointF> numberedMarks() const = 0;

    // What serves while nothing is plugged in (see above).
    static KJobMarks &safeAnswer();
};
