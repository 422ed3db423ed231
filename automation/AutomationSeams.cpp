/*
 * Hooks up the program's process layer first and then five automation classes through their static
 * connectSeams calls, so one call to connect covers them all in a fixed order.
 */
#include "automation/AutomationSeams.h"

#include "automation/CapPara.h"
#include "automation/DualPlatAutoProcess.h"
#include "automation/KAutoProductionImp.h"
#include "automation/KCoilProductionImp.h"
#include "automation/KTwoPlatformProductionImp.h"
#include "process/ProcessSeams.h"

void AutomationSeams::connect()
{
    ProcessSeams::connect();
    KCoilProductionImp::connectSeams();
    KTwoPlatformProductionImp::connectSeams();
    CapPara::connectSeams();
    DualPlatAutoProcess::connectSeams();
    KAutoProductionImp::connectSeams();
}
