/*
 * Passes the steps of step-and-repeat processing on to process control, the cutter and the mark
 * locator, keeping no state of its own. connectSeams plugs it in; after that a start goes through
 * checkBeforeStart, prepareStart and runProcess, and the caller follows it with runActive and
 * cutSucceeded.
 */
#include "process/KArrayProcessControlImp.h"

#include "jobedit/CDataModelManger.h"
#include "layers/CArrayProcess.h"
#include "process/CProcessAction.h"
#include "process/KCutter.h"
#include "process/KMarkLocating.h"

void KArrayProcessControlImp::connectSeams()
{
    plug<KArrayProcessControlImp>();
}

bool KArrayProcessControlImp::checkBeforeStart()
{
    return CProcessAction::instance()->checkBeforeStart();
}

void KArrayProcessControlImp::prepareStart()
{
    CDataModelManger::instance()->decodeBlockList(false);
    // A pause left over from an earlier run would hold the new one before its first block.
    setRunPaused(false);
}

void KArrayProcessControlImp::setRunPaused(bool paused)
{
    // Cutter and locator each keep their own pause, so both are told.
    KCutter::instance()->setPause(paused);
    KMarkLocating::current()->setPause(paused);
}

void KArrayProcessControlImp::setLamps(bool red, bool green, bool yellow)
{
    CProcessAction::setLamps(red, green, yellow);
}

void KArrayProcessControlImp::switchOutput(int function, bool on)
{
    CProcessAction::switchOutput(function, on);
}

void KArrayProcessControlImp::setNeedLocate(bool value)
{
    CProcessAction::instance()->setNeedLocate(value);
}

void KArrayProcessControlImp::startTotalTime()
{
    emit CProcessAction::instance()->startTotalTime();
}

void KArrayProcessControlImp::stopTotalTime()
{
    emit CProcessAction::instance()->stopTotalTime();
}

bool KArrayProcessControlImp::runProcess()
{
    return CProcessAction::instance()->runProcess();
}

bool KArrayProcessControlImp::runActive() const
{
    const CProcessAction *process = CProcessAction::instance();
    // The repeat worker counts too, so the process stays active between two of its cuts.
    return process->repeatWorker->isRunning() || process->cutRunning();
}

bool KArrayProcessControlImp::cutSucceeded() const
{
    return CProcessAction::instance()->cutSucceeded();
}

void KArrayProcessControlImp::releaseControls()
{
    CProcessAction *process = CProcessAction::instance();
    process->setEnableProcessBtnCtrl(true);
    process->setEnableMarkLocateBtnCtrl(true);
}

void KArrayProcessControlImp::pullOut()
{
    CProcessAction::instance()->pullOut();
}

void KArrayProcessControlImp::stopRunners()
{
    CProcessAction::instance()->stopRunners();
}

void KArrayProcessControlImp::connectFlyDataNotReady(CArrayProcess *array)
{
    // The unique connection lets this be called before every run without the slot being called
    // twice for one signal.
    QObject::connect(KCutter::instance(), &KCutter::notReadyFlyData, array, &CArrayProcess::onNotReadyFlyData,
                     Qt::UniqueConnection);
}
