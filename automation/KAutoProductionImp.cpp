#include "automation/KAutoProductionImp.h"

#include "automation/CCapTaskMgr.h"
#include "automation/CapAutoProcess.h"
#include "automation/DualPlatAutoProcess.h"

void KAutoProductionImp::connectSeams()
{
    plug<KAutoProductionImp>();
}

void KAutoProductionImp::start(Production production)
{
    switch (production) {
    case TwoPlatform:
        DualPlatAutoProcess::instance()->startAutoProcess();
        break;
    case CoilTaskManager:
        CCapTaskMgr::instance()->startTask();
        break;
    case CoilAutoCut:
        CapAutoProcess::instance()->startAutoCut();
        break;
    }
}

void KAutoProductionImp::stop(Production production)
{
    switch (production) {
    case TwoPlatform:
        DualPlatAutoProcess::instance()->stopAutoProcess();
        break;
    case CoilTaskManager:
        CCapTaskMgr::instance()->stopTask();
        break;
    case CoilAutoCut:
        CapAutoProcess::instance()->stopAutoCut();
        break;
    }
}

void KAutoProductionImp::pause(Production production)
{
    switch (production) {
    case TwoPlatform:
        DualPlatAutoProcess::instance()->pauseAutoProcess();
        break;
    case CoilTaskManager:
        CCapTaskMgr::instance()->pauseTask();
        break;
    case CoilAutoCut:
        CapAutoProcess::instance()->pauseAutoCut();
        break;
    }
}

void KAutoProductionImp::resume(Production production)
{
    switch (production) {
    case TwoPlatform:
        DualPlatAutoProcess::instance()->resumeAutoProcess();
        break;
    case CoilTaskManager:
        CCapTaskMgr::instance()->resumeTask();
        break;
    case CoilAutoCut:
        CapAutoProcess::instance()->resumeAutoCut();
        break;
    }
}
