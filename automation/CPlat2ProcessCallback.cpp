/*
 * Runs platform 2's share of the process with this worker's flags.
 */
#include "automation/CPlat2ProcessCallback.h"

#include "automation/DualPlatAutoProcess.h"

void CPlat2ProcessCallback::run()
{
    m_process.runPlatform(2, cycleState, stopFlag);
}
