/*
 * Gives the platform's cycle its own thread, which ends when runPlatform() returns.
 */
#include "automation/KPlatformWorker.h"

#include "automation/DualPlatAutoProcess.h"

void KPlatformWorker::run()
{
    m_process.runPlatform(m_platform, cycleState, stopFlag);
}
