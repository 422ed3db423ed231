/*
 * Runs platform 1's share of the process with this worker's flags.
 */
#include "automation/CPlat1ProcessCallback.h"

#include "automation/DualPlatAutoProcess.h"

void CPlat1ProcessCallback::run()
{
    m_process.runPlatform(1, cycleState, stopFlag);
}
