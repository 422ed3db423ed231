/*
 * Connects the motion side's process control interface to the services that do the work.
 * connectSeams plugs in one lasting object, and its methods forward to the singletons for
 * processing, array cutting, test cuts and the cutter, keeping no state of their own. Most are a
 * single call; switching the controls and halting the lasers span several services, and the halt
 * depends on its order.
 */
#include "process/KProcessControlImp.h"

#include "lasers/CLaserHolder.h"
#include "layers/CArrayProcess.h"
#include "process/CProcessAction.h"
#include "process/CutTest.h"
#include "process/KCutter.h"
#include "process/KMarkLocating.h"

void KProcessControlImp::connectSeams()
{
    // The initialiser of a local static runs once, even with several threads calling, so repeated
    // calls plug nothing again. The control object is static too, because the plugged pointer must
    // outlive this call.
    static const bool connected = [] {
        static KProcessControlImp control;
        KProcessControl::plug(&control);
        return true;
    }();
    Q_UNUSED(connected);
}

void KProcessControlImp::build()
{
    // Only the side effect of instance() is wanted: whatever has not been built yet is created
    // now, in this order.
    CProcessAction::instance();
    CArrayProcess::instance();
    CutTest::instance();
    KCutter::instance();
}

bool KProcessControlImp::arrayProcessMode() const
{
    return CProcessAction::instance()->arrayProcessMode();
}

bool KProcessControlImp::startBtn() const
{
    return CProcessAction::instance()->startBtn();
}

bool KProcessControlImp::enableProcessBtnCtrl() const
{
    return CProcessAction::instance()->enableProcessBtnCtrl();
}

void KProcessControlImp::startProcess()
{
    CProcessAction::instance()->startProcess();
}

void KProcessControlImp::stopProcess()
{
    CProcessAction::instance()->stopProcess();
}

void KProcessControlImp::pauseProcess()
{
    CProcessAction::instance()->pauseProcess();
}

void KProcessControlImp::resumeProcess()
{
    CProcessAction::instance()->resumeProcess();
}

void KProcessControlImp::setControlsEnabled(bool enabled)
{
    // The array run and process control keep separate start buttons, so both must be switched. The
    // emergency stop control follows the same flag as the rest.
    CArrayProcess *array = CArrayProcess::instance();
    array->setEnableMainBtnCtrl(enabled);
    array->setStartBtn(enabled);
    CProcessAction *process = CProcessAction::instance();
    process->setEnableProcessBtnCtrl(enabled);
    process->setEnableMarkLocateBtnCtrl(enabled);
    process->setEmergencyStopCtrl(enabled);
    process->setStartBtn(enabled);
}

void KProcessControlImp::moveToPosLimitW()
{
    CProcessAction::instance()->moveToPosLimitW();
}

void KProcessControlImp::stopMove(int nAxis)
{
    CProcessAction::instance()->stopMove(nAxis);
}

void KProcessControlImp::moveToHeadHeight(bool isZero)
{
    CProcessAction::instance()->moveToHeadHeight(isZero);
}

void KProcessControlImp::motionLimitAlarm(int nAxis)
{
    CProcessAction::instance()->onProcMotionLimitAlarm(nAxis);
}

bool KProcessControlImp::arrayStartBtn() const
{
    return CArrayProcess::instance()->startBtn();
}

void KProcessControlImp::startArrayCut()
{
    CArrayProcess::instance()->startArrayCut();
}

void KProcessControlImp::stopArrayCut()
{
    CArrayProcess::instance()->stopArrayCut();
}

void KProcessControlImp::pauseArrayCut()
{
    CArrayProcess::instance()->pauseArrayCut();
}

void KProcessControlImp::resumeArrayCut()
{
    CArrayProcess::instance()->resumeArrayCut();
}

bool KProcessControlImp::testCut() const
{
    return CutTest::instance()->testCut();
}

void KProcessControlImp::stopTestCut()
{
    CutTest::instance()->stopCut();
}

int KProcessControlImp::processMode() const
{
    return KCutter::instance()->processMode();
}

int KProcessControlImp::curPlatNo() const
{
    return KCutter::instance()->getCurPlatNo();
}

void KProcessControlImp::signalAlarm(const QString &text)
{
    KCutter::instance()->signalAlarm(true, true, text);
}

void KProcessControlImp::alarmLamps(bool on)
{
    // The first and third lamp are opposites and the second stays off: true gives on, off, off and
    // false gives off, off, on.
    CProcessAction::setLamps(on, false, !on);
}

void KProcessControlImp::haltLasing(bool sourceOff)
{
    // The flags first: a runner between two blocks must not open the buffer
    // again after it is closed.
    CProcessAction::instance()->setProcessStopRequested(true);
    KCutter::instance()->stop();
    KMarkLocating::current()->requestStop();
    // The base class part must be named explicitly; an unqualified call would enter this override
    // again.
    KProcessControl::haltLasing(sourceOff);
    // Without sourceOff the halt ends here and the laser holder is not called.
    if (!sourceOff)
        return;
    CLaserHolder::instance()->haltLasers();
}
