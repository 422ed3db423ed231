#pragma once

#include "process/KAutoProduction.h"

// The automatic productions as process control drives them: the
// two-platform production (DualPlatAutoProcess), the coil task manager
// (CCapTaskMgr) and the coil automatic cut (CapAutoProcess), each reached
// through its instance when it is asked for.
class KAutoProductionImp : public KAutoProduction
{
public:
    // Plugs it in as the automatic production of process control. Idempotent.
    static void connectSeams();

    void start(Production production) override;
    void stop(Production production) override;
    void pause(Production production) override;
    void resume(Production production) override;
};
