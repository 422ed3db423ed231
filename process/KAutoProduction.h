#pragma once

#include "common/KSeam.h"

// The automatic productions process control hands a job to when automatic
// production is switched on: the two-platform production, the coil task
// manager and the coil automatic cut. Each operation acts on the one named
// production and returns at once; the production runs on its own threads and
// switches the process buttons itself. Called on the GUI thread, a stop also
// on a run's worker. While nothing is plugged in there is no production:
// every operation does nothing.
class KAutoProduction : public KSeam<KAutoProduction>
{
public:
    enum Production { TwoPlatform, CoilTaskManager, CoilAutoCut };

    virtual ~KAutoProduction();

    virtual void start(Production production) = 0;
    virtual void stop(Production production) = 0;
    virtual void pause(Production production) = 0;
    virtual void resume(Production production) = 0;

    // What serves while nothing is plugged in (see above).
    static KAutoProduction &safeAnswer();
};
