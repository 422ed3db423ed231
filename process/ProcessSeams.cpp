/*
 * Connects the seams of job editing, process control, marking, array processing and cutting in one
 * call, job editing first.
 */
#include "process/ProcessSeams.h"

#include "jobedit/JobEditSeams.h"
#include "process/KArrayProcessControlImp.h"
#include "process/KCutter.h"
#include "process/KMarkAction.h"
#include "process/KProcessControlImp.h"

void ProcessSeams::connect()
{
    JobEditSeams::connect();
    KProcessControlImp::connectSeams();
    KMarkAction::connectSeams();
    KArrayProcessControlImp::connectSeams();
    KCutter::connectSeams();
}
