#pragma once

// The seams that job editing and process answer (the machine's watchers,
// homing and consoles ask the real process control too), connected as the
// program connects them at start-up.

#include "jobedit/CDataModelManger.h"
#include "process/KArrayProcessControlImp.h"
#include "process/KMarkAction.h"
#include "process/KProcessControlImp.h"

inline void connectProcessSeams()
{
    CDataModelManger::connectSeams();
    KMarkAction::connectSeams();
    KArrayProcessControlImp::connectSeams();
    KProcessControlImp::connectSeams();
}
