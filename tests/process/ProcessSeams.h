#pragma once

// The seams that job editing and process answer, connected as the program
// connects them at start-up.

#include "jobedit/CDataModelManger.h"
#include "process/KArrayProcessControlImp.h"
#include "process/KMarkAction.h"

inline void connectProcessSeams()
{
    CDataModelManger::connectSeams();
    KMarkAction::connectSeams();
    KArrayProcessControlImp::connectSeams();
}
