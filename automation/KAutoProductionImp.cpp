/*
 * Carries start, stop, pause and resume to three kinds of production through one path. Each
 * override passes its Operation to act(), which picks that production's table of member functions,
 * and call() runs the chosen entry on the production's instance. No state is kept here.
 */
#include "automation/KAutoProductionImp.h"

#include "automation/CCapTaskMgr.h"
#include "automation/CapAutoProcess.h"
#include "automation/DualPlatAutoProcess.h"

namespace {

// The values 0 to 3 are indexes into the ops tables in act(), so reordering them needs the same
// change in all three tables. Pause is 2, for example, and picks pauseTask from the coil task
// manager's table.
enum Operation { Start, Stop, Pause, Resume };

// Calls the production's own operation: start, stop, pause or continue.
template <class Production>
void call(Production *production, Operation operation, void (Production::*const (&operations)[4])())
{
    (production->*operations[operation])();
}

void act(KAutoProduction::Production production, Operation operation)
{
    // A production with no case here falls out of the switch and nothing is run.
    switch (production) {
    case KAutoProduction::TwoPlatform: {
        static void (DualPlatAutoProcess::*const ops[4])() = {
            &DualPlatAutoProcess::startAutoProcess, &DualPlatAutoProcess::stopAutoProcess,
            &DualPlatAutoProcess::pauseAutoProcess, &DualPlatAutoProcess::resumeAutoProcess};
        call(DualPlatAutoProcess::instance(), operation, ops);
        break;
    }
    case KAutoProduction::CoilTaskManager: {
        static void (CCapTaskMgr::*const ops[4])() = {&CCapTaskMgr::startTask, &CCapTaskMgr::stopTask,
                                                      &CCapTaskMgr::pauseTask, &CCapTaskMgr::resumeTask};
        call(CCapTaskMgr::instance(), operation, ops);
        break;
    }
    case KAutoProduction::CoilAutoCut: {
        static void (CapAutoProcess::*const ops[4])() = {&CapAutoProcess::startAutoCut, &CapAutoProcess::stopAutoCut,
                                                         &CapAutoProcess::pauseAutoCut, &CapAutoProcess::resumeAutoCut};
        call(CapAutoProcess::instance(), operation, ops);
        break;
    }
    }
}

} // namespace

void KAutoProductionImp::connectSeams()
{
    plug<KAutoProductionImp>();
}

void KAutoProductionImp::start(Production production)
{
    act(production, Start);
}

void KAutoProductionImp::stop(Production production)
{
    act(production, Stop);
}

void KAutoProductionImp::pause(Production production)
{
    act(production, Pause);
}

void KAutoProductionImp::resume(Production production)
{
    act(production, Resume);
}
