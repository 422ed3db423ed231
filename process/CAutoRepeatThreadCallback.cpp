#include "process/CAutoRepeatThreadCallback.h"

#include "common/KThreadStop.h"
#include "common/KWait.h"
#include "editor/KActionDispatch.h"
#include "jobedit/CutPreView.h"
#include "jobedit/KCoilProduction.h"
#include "jobedit/KJobMarks.h"
#include "layers/CUserParaConfig.h"
#include "machineparams/CGlobalParameter.h"
#include "machineparams/CHardwareConfig.h"
#include "motion/CMotionControlManager.h"
#include "process/CProcessAction.h"
#include "process/KCutter.h"
#include "process/KMarkLocating.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <QElapsedTimer>

namespace {

constexpr int vacuumOutput = 4;      // "真空吸附"
constexpr int blowOutput = 5;        // "吹气"
constexpr int cutFinishedOutput = 19; // "切割完成"
// How long a stopped cutter may take to end its run.
constexpr int cutterEndBoundMs = 10000;

// One poll step of the worker. With waits scaled to nothing the step still
// yields, so a poll never spins a core.
void pollStep()
{
    if (KWait::scaled(CAutoRepeatThreadCallback::pollMs) > 0)
        KWait::sleep(CAutoRepeatThreadCallback::pollMs);
    else
        QThread::usleep(200);
}

} // namespace

CAutoRepeatThreadCallback::CAutoRepeatThreadCallback(QObject *parent)
    : QThread(parent)
{
}

CAutoRepeatThreadCallback::~CAutoRepeatThreadCallback()
{
    stopRequested = true;
    wait();
}

bool CAutoRepeatThreadCallback::waitHandlingEvents(int timeoutMs)
{
    return KThreadStop::waitHandlingEvents(this, timeoutMs);
}

void CAutoRepeatThreadCallback::run()
{
    stopRequested = false;
    finish(prepareAndCut());
}

int CAutoRepeatThreadCallback::prepareAndCut()
{
    CProcessAction *process = CProcessAction::instance();
    CGlobalParameter *global = CGlobalParameter::instance();
    CutPreView::instance()->deletePreView();
    process->setRunControlsEnabled(false);
    CMotionControlManager::instance()->applyMotorPara(2);

    if (!process->dataCheck()) {
        process->stopProcess();
        return RunFailed;
    }
    qInfo().noquote() << tr("数据准备完成");
    KActionDispatch *dispatch = KActionDispatch::instance();
    QMetaObject::invokeMethod(dispatch, [dispatch] { dispatch->reset(); },
                              dispatch->thread() == QThread::currentThread() ? Qt::DirectConnection
                                                                              : Qt::BlockingQueuedConnection);
    const bool mixCut = global->mixCut();
    if (!mixCut)
        emit process->startTime();
    if (global->blow())
        CProcessAction::switchOutput(blowOutput, true);
    if (global->useVacuumAdsorb() && !mixCut)
        CProcessAction::switchOutput(vacuumOutput, true);

    if (locatingDue() && !locate())
        return RunFailed;
    return cut();
}

bool CAutoRepeatThreadCallback::locatingDue()
{
    CGlobalParameter *global = CGlobalParameter::instance();
    CHardwareConfig *hw = CHardwareConfig::instance();
    KMarkLocating *locator = KMarkLocating::current();
    const bool autoProcess = CUserParaConfig::instance()->useAutoProcess();
    bool syncLocate = global->syncLocatorCut();
    bool coilOk = true;
    if (autoProcess && hw->axisCtrlMode() == 2) {
        // Coil production locates each new piece of material: the first
        // section of a multi-section coil keeps the result of the piece.
        const KCoilProduction *cap = KCoilProduction::current();
        coilOk = cap->multSectionCut() == 0 || cap->currentSectionNo() != 0;
        if (coilOk)
            locator->clearLocatedResults();
    }
    if (hw->axisCtrlMode() == 1 && hw->haveCCDAxis() && autoProcess)
        syncLocate = true;

    const bool marks = KJobMarks::current()->haveMark();
    if (marks && CProcessAction::instance()->needLocate() && coilOk && !syncLocate
        && (!locator->isLocated() || !global->noAutoLocAsRepeatCut()))
        return true;
    if (marks && global->noAutoLocAsRepeatCut())
        qInfo().noquote() << tr("进入不自动定位模式");
    return false;
}

bool CAutoRepeatThreadCallback::locate()
{
    // The camera's recognition is not part of the run: locating fails, and
    // the run takes the failure road of a recognition that found nothing.
    qWarning().noquote() << tr("定位失败");
    KMarkLocating::current()->clearLocatedResults();
    KCutter::instance()->signalAlarm(true, true, tr("定位失败暂停加工，请处理！"));
    CProcessAction::instance()->stopProcess();
    return false;
}

int CAutoRepeatThreadCallback::cut()
{
    CProcessAction *process = CProcessAction::instance();
    KCutter *cutter = KCutter::instance();
    // A cutter still ending a stopped run would not take the start.
    if (cutter->isRunning())
        cutter->wait(QDeadlineTimer(cutterEndBoundMs));
    cutter->startCut();
    for (;;) {
        pollStep();
        if (!process->cutRunning()) {
            // The cutter's own result, as onCutFinish took it.
            if (stopRequested)
                return RunStopped;
            return process->cutSucceeded() ? RunFinished : RunFailed;
        }
        if (stopRequested) {
            // The next run must find the cutter idle. A run that was just
            // starting clears its stop flag once: the request is repeated.
            QElapsedTimer clock;
            clock.start();
            while (cutter->isRunning() && clock.elapsed() < cutterEndBoundMs) {
                cutter->stop();
                cutter->wait(QDeadlineTimer(pollMs));
            }
            return RunStopped;
        }
    }
}

void CAutoRepeatThreadCallback::finish(int result)
{
    m_lastResult = result;
    emit repeatFinished(result);

    CProcessAction *process = CProcessAction::instance();
    CGlobalParameter *global = CGlobalParameter::instance();
    CMotionControlManager::instance()->applyMotorPara(3);
    if (global->blow())
        CProcessAction::switchOutput(blowOutput, false);
    const bool mixCut = global->mixCut();
    if (global->useVacuumAdsorb() && !mixCut)
        CProcessAction::switchOutput(vacuumOutput, false);
    // Whoever runs the machine on (array, mixed layers, automatic production,
    // the test cut) puts it back to idle itself.
    if (process->arrayProcessMode() || mixCut || CUserParaConfig::instance()->useAutoProcess()
        || process->testCutRun())
        return;
    process->returnToIdle();
    // Only a run that cut what it was given is announced as finished.
    if (!stopRequested && result == RunFinished) {
        emit process->processFinished();
        CProcessAction::switchOutput(cutFinishedOutput, true);
    }
}
