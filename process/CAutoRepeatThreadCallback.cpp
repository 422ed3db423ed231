/*
 * Runs one repeat of a job on a worker thread: prepare, locate the marks when that is due, cut,
 * then wind down. The worker starts the locator and the cutter and polls their state in short
 * steps, looking at stopRequested in between. Each stage hands back a result code, and anything
 * but Located ends the run early. run() passes that code to finish() on every path, so the result
 * signal, the motor parameters and the outputs are dealt with after a failure or a stop too.
 */
#include "process/CAutoRepeatThreadCallback.h"

#include "common/KThreadStop.h"
#include "common/KWait.h"
#include "common/TMessageBox.h"
#include "editor/KActionDispatch.h"
#include "jobedit/CutPreView.h"
#include "jobedit/KCoilProduction.h"
#include "jobedit/KJobMarks.h"
#include "layers/CArrayProcess.h"
#include "layers/CUserParaConfig.h"
#include "machineparams/CGlobalParameter.h"
#include "machineparams/CHardwareConfig.h"
#include "machineparams/CameraSettingParameter.h"
#include "machineparams/PlatformSettingParameter.h"
#include "motion/CMotionControlManager.h"
#include "motion/HIMCCBase.h"
#include "motion/TAxisType.h"
#include "process/CProcessAction.h"
#include "process/KCutter.h"
#include "process/KMarkLocating.h"
#include "process/KTwoPlatformProduction.h"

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
    // The flag must be set before the wait, which has no time limit: Qt does not allow a QThread
    // to be destroyed while it runs.
    stopRequested = true;
    wait();
}

bool CAutoRepeatThreadCallback::waitHandlingEvents(int timeoutMs)
{
    return KThreadStop::waitHandlingEvents(this, timeoutMs);
}

void CAutoRepeatThreadCallback::run()
{
    // Clears the stop left from the previous run, so a request counts only once run() has begun.
    stopRequested = false;
    finish(prepareAndCut());
}

int CAutoRepeatThreadCallback::prepareAndCut()
{
    CProcessAction *process = CProcessAction::instance();
    CGlobalParameter *global = CGlobalParameter::instance();
    CutPreView::instance()->deletePreView();
    process->setRunControlsEnabled(false);
    // Set 2 holds during the run; finish() applies set 3 on every path, including a failed data
    // check.
    CMotionControlManager::instance()->applyMotorPara(2);

    // A failure here returns before blowing or vacuum is switched on.
    if (!process->dataCheck()) {
        process->stopProcess();
        return RunFailed;
    }
    qInfo().noquote() << tr("数据准备完成");
    KActionDispatch *dispatch = KActionDispatch::instance();
    // The reset must run on the dispatch's own thread, and the worker blocks until it is done. On
    // that same thread a blocking queued call would deadlock, hence the direct one. A thread
    // waiting for this worker must keep handling events if the dispatch lives on it.
    QMetaObject::invokeMethod(dispatch, [dispatch] { dispatch->reset(); },
                              dispatch->thread() == QThread::currentThread() ? Qt::DirectConnection
                                                                              : Qt::BlockingQueuedConnection);
    const bool mixCut = global->mixCut();
    if (!mixCut)
        emit process->startTime();
    if (global->blow())
        CProcessAction::switchOutput(blowOutput, true);
    // In a mixed cut the vacuum is left alone here and in finish() alike, so it stays as it is
    // between layers.
    if (global->useVacuumAdsorb() && !mixCut)
        CProcessAction::switchOutput(vacuumOutput, true);

    if (locatingDue()) {
        const int located = locate();
        if (located != Located)
            return located;
    }
    return cut();
}

// Locating is due when the job has marks, the process asks for it, the coil allows it and it is
// not synchronised with the cut. A result already there is reused only with noAutoLocAsRepeatCut
// set. The query has a side effect: in automatic production with mode 2 it may clear the located
// results.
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
        // With multi-section cutting on, section 0 gives false, so nothing is cleared or located;
        // section 3 gives true.
        coilOk = cap->multSectionCut() == 0 || cap->currentSectionNo() != 0;
        if (coilOk)
            locator->clearLocatedResults();
    }
    // Treated as synchronised locating, so in this set-up the function returns false and the
    // worker goes straight to the cut.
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

// Recognizes the marks, with a pause for the operator after each failure, then checks expansion,
// angle and offset. Returns Located, RunFailed after stopProcess(), or RunStopped by way of
// stoppedWhileLocating().
int CAutoRepeatThreadCallback::locate()
{
    CGlobalParameter *global = CGlobalParameter::instance();
    CProcessAction *process = CProcessAction::instance();
    KMarkLocating *locator = KMarkLocating::current();
    CameraSettingParameter *camera = CameraSettingParameter::instance();
    camera->setPowerLight();
    camera->setPowerLight2();
    int previousType = locator->recognitionType();
    // previousType becomes 0 as well, so that after a pause spent on type 5 the run returns to 0
    // and not to the 3 or 5 it began with.
    if ((previousType == 3 || previousType == 5) && global->setMajorRcoType()) {
        locator->setRecognitionType(0);
        previousType = 0;
        qInfo().noquote() << QStringLiteral("SetMajorRcoType");
    }

    if (!recognize())
        return stoppedWhileLocating();
    if (!locator->repeatSucceeded()) {
        qWarning().noquote() << tr("定位失败");
        while (!locator->isLocated() || !locator->repeatSucceeded()) {
            // Cleared at the start of each round, so a leftover result is not taken for one the
            // operator made during the pause.
            locator->clearLocatedResults();
            KCutter::instance()->signalAlarm(true, true, tr("定位失败暂停加工，请处理！"));
            // A stop while the alarm was shown must not leave a pause behind.
            if (stopRequested)
                return stoppedWhileLocating();
            if (process->arrayProcessMode())
                CArrayProcess::instance()->pauseArrayCut();
            else
                process->pauseProcess();
            if (global->recogniseFailPullOut())
                pullOutAfterFailure();
            if (global->setMajorRcoType())
                locator->setRecognitionType(5);
            process->setEnableMarkLocateBtnCtrl(true);
            // What the operator did meanwhile (a mark located by hand) is
            // read once the pause ends.
            KCutter *cutter = KCutter::instance();
            // The cutter's pause state is what holds the worker here; resuming or stopping lets it
            // go on.
            while (cutter->isPaused() && !stopRequested)
                pollStep();
            if (stopRequested)
                return stoppedWhileLocating();
            // Only a type this run switched is put back: the operator's own
            // choice during the pause stays.
            if (global->setMajorRcoType())
                locator->setRecognitionType(previousType);
            if (locator->isLocated() && locator->repeatSucceeded())
                break;
            const int answer = TMessageBox::critical(
                QString(), tr("点击'是'从第一个定位点重新定位，点击'否'则从当前定位点开始定位"), TMessageBox::YesNo);
            // Nothing moves once a stop came while the question was open.
            if (stopRequested)
                return stoppedWhileLocating();
            locator->markRepeatRequest();
            locator->markLocatorStartauto(answer != 0);
            CProcessAction::setLamps(false, true, false);
            if (!waitForLocating())
                return stoppedWhileLocating();
        }
    }

    // Retry repeats the recognition and checks again, Abort and Cancel end the run, and other
    // answers go on to the limits. A recognition that fails during a retry ends the run at once,
    // without the pause used above.
    int answer = locator->checkExpansion();
    while (answer == QMessageBox::Retry) {
        if (!recognize())
            return stoppedWhileLocating();
        if (!locator->repeatSucceeded()) {
            process->stopProcess();
            return RunFailed;
        }
        answer = locator->checkExpansion();
    }
    if (answer == QMessageBox::Abort || answer == QMessageBox::Cancel) {
        process->stopProcess();
        return RunFailed;
    }
    if (answer == QMessageBox::Ignore)
        qWarning().noquote() << tr("忽略涨缩过大,继续加工");

    // The angle is checked first; when it is out of range the offset is not checked and only the
    // angle is reported.
    const QString limit = locator->checkAngleLimits() ? tr("角度超过设定偏差值，不能加工")
                          : locator->checkOffsetLimits() ? tr("定位偏移量超过设定偏差值，不能加工")
                                                          : QString();
    if (!limit.isEmpty()) {
        qWarning().noquote() << limit;
        TMessageBox::warning(QString(), limit);
        process->stopProcess();
        return RunFailed;
    }
    qInfo().noquote() << tr("定位成功，准备加工");
    process->setEnableMarkLocateBtnCtrl(false);
    // With this cleared, locatingDue() returns false on later repeats until the need is set again.
    process->setNeedLocate(false);
    return Located;
}

// False means that a stop came, not that the marks were missed; callers ask repeatSucceeded() for
// that.
bool CAutoRepeatThreadCallback::recognize()
{
    if (stopRequested)
        return false;
    KMarkLocating *locator = KMarkLocating::current();
    // Marked before the start, because waitForLocating() takes a cleared request as the end of the
    // recognition and would otherwise return at once.
    locator->markRepeatRequest();
    locator->startRecognition(false);
    return waitForLocating();
}

bool CAutoRepeatThreadCallback::waitForLocating()
{
    const KMarkLocating *locator = KMarkLocating::current();
    while (locator->repeatRequested()) {
        if (stopRequested)
            return false;
        KWait::sleep(locatingPollMs);
        // When waits are scaled to nothing the sleep above takes no time, so this short one keeps
        // the loop from spinning.
        if (KWait::scaled(locatingPollMs) == 0)
            QThread::usleep(200);
    }
    // A stop that arrives just as the request ends still counts as a stop.
    return !stopRequested;
}

int CAutoRepeatThreadCallback::stoppedWhileLocating()
{
    // The cutter has not been started in this run, so its end signal is emitted from here for
    // those who listen for it.
    emit KCutter::instance()->finishedCut(KCutter::RunStopped);
    return RunStopped;
}

// In mode 1 only the Y axis of the current platform is driven out, to its fetch position or, in
// automatic production, its unload position. Other modes use the common pull-out.
void CAutoRepeatThreadCallback::pullOutAfterFailure()
{
    CHardwareConfig *hw = CHardwareConfig::instance();
    if (hw->axisCtrlMode() != 1) {
        CProcessAction::instance()->pullOut();
        return;
    }
    CMotionControlManager *manager = CMotionControlManager::instance();
    const bool second = KCutter::instance()->getCurPlatNo() == 2;
    const PlatformSettingParameter *platform = PlatformSettingParameter::instance();
    double y = second ? platform->fetchPosAbsY2() : platform->fetchPosAbsY();
    if (CUserParaConfig::instance()->useAutoProcess())
        y = KTwoPlatformProduction::current()->unloadPosAbsY(second ? 2 : 1);
    // The relative zero of platform 1 serves both platforms here.
    double zeroX = 0.0;
    // Stays 0 when there is no card, which leaves the target unshifted.
    double zeroY = 0.0;
    if (HIMCCBase *card = manager->card())
        card->GetZero(&zeroX, &zeroY);
    // The position is absolute and the move counts from the relative zero: 500 with a zero at 120
    // moves to 380.
    manager->moveToAxis(second ? AxisY2 : AxisY, y - zeroY);
}

// Starts the cutter and blocks until the cut has ended or a stop came. A stop wins over the
// cutter's own result: a cut that ended well while stopRequested was set still returns RunStopped.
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
            // Bounded to 10 seconds, so RunStopped can be returned with the cutter still busy; the
            // wait at the top of the next cut() covers that case.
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
    // Stored before the signal, so a directly connected slot that reads it gets this run's result.
    m_lastResult = result;
    // Sent while this thread is still running and before the outputs are switched off. Calling
    // start() at this point would do nothing, since QThread ignores it on a running thread.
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
    // Not reached in array, mixed, automatic or test runs, which therefore get neither the
    // finished signal nor the finished output from here.
    process->returnToIdle();
    // Only a run that cut what it was given is announced as finished.
    if (!stopRequested && result == RunFinished) {
        // The stop flag is tested besides the result, because a stop may still arrive after cut()
        // has returned RunFinished.
        emit process->processFinished();
        CProcessAction::switchOutput(cutFinishedOutput, true);
    }
}
