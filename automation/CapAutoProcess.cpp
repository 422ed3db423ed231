#include "automation/CapAutoProcess.h"

#include "automation/CapPara.h"
#include "automation/CoilProcessRun.h"
#include "automation/CoilPullAxis.h"
#include "common/KThreadStop.h"
#include "common/KWait.h"
#include "common/TMessageBox.h"
#include "editor/KActionDispatch.h"
#include "machineparams/CHardwareConfig.h"
#include "machineparams/CapParaManager.h"
#include "process/CProcessAction.h"
#include "process/KCutter.h"
#include "vision/CMarkLocatorAction.h"

#include <QDebug>

namespace {

// Functions of the IO map (hardware configuration).
constexpr int kPlcMotor = 10;
constexpr int kPressRoller = 12;
constexpr int kCutFinished = 19;
constexpr int kPlcPulled = 8;
constexpr int kMaterialPresent = 11;
constexpr int kPullAxis = 4;
constexpr int kInputPollMs = 100;
constexpr int kMaterialMissesPerBox = 36;
constexpr int kReleaseBoundMs = 10000;

CoilProcessRun &processRun()
{
    static CoilProcessRun run;
    return run;
}

// The call on the object's own thread: the editor and the settings manager
// are the GUI thread's. Not waited for, so an owner that is busy (or gone)
// never holds up the loop's end.
void onThreadOf(QObject *object, const std::function<void()> &call)
{
    QMetaObject::invokeMethod(object, call,
                              object->thread() == QThread::currentThread() ? Qt::DirectConnection
                                                                           : Qt::QueuedConnection);
}

} // namespace

CapAutoProcess::CapAutoProcess(QObject *parent)
    : QThread(parent)
{
}

CapAutoProcess::~CapAutoProcess()
{
    // Only reached at the program's end, after the shutdown asked the loop
    // to stop; a loop still going is not destroyed under its feet.
    stopRequested = true;
    wait();
}

CapAutoProcess *CapAutoProcess::instance()
{
    static CapAutoProcess loop;
    return &loop;
}

void CapAutoProcess::connectSignals()
{
    // Automatic: the cutter's thread emits, the loop's object takes it on its own.
    connect(KCutter::instance(), &KCutter::notReadyFlyData, instance(), &CapAutoProcess::onNotReadyFlyData,
            Qt::ConnectionType(Qt::AutoConnection | Qt::UniqueConnection));
}

void CapAutoProcess::release()
{
    if (!isRunning())
        return;
    stopAutoCut();
    if (!KThreadStop::waitHandlingEvents(this, kReleaseBoundMs))
        KThreadStop::join(this, QStringLiteral("CapAutoProcess"), 0);
}

void CapAutoProcess::setRunHook(std::function<bool()> start, std::function<bool()> going)
{
    processRun().setHook(std::move(start), std::move(going));
}

void CapAutoProcess::startAutoCut()
{
    if (isRunning())
        return;
    stopRequested = false;
    KCutter::instance()->setPause(false);
    CMarkLocatorAction::instance()->setPause(false);
    CoilProcessRun::setButtons(false, true, true, false);
    start(QThread::InheritPriority);
}

void CapAutoProcess::stopAutoCut()
{
    stopRequested = true;
    // The repeat worker's stop flag, both pauses cleared, the locator and the cutter stopped.
    CMarkLocatorAction *locator = CMarkLocatorAction::instance();
    locator->setPause(false);
    locator->requestStop();
    CProcessAction::instance()->stopRunners();
    CoilProcessRun::setButtons(true, false, false, false);
}

void CapAutoProcess::pauseAutoCut()
{
    CProcessAction *process = CProcessAction::instance();
    process->setPauseBtn(false);
    process->setContinueBtn(true);
    KCutter::instance()->setPause(true);
    CMarkLocatorAction::instance()->setPause(true);
}

void CapAutoProcess::resumeAutoCut()
{
    CProcessAction *process = CProcessAction::instance();
    process->setPauseBtn(true);
    process->setContinueBtn(false);
    KCutter::instance()->setPause(false);
    CMarkLocatorAction::instance()->setPause(false);
}

void CapAutoProcess::onNotReadyFlyData()
{
    stopRequested = true;
}

void CapAutoProcess::run()
{
    stopRequested = false;
    CapPara *para = CapPara::instance();
    // A negative residue (a damaged setting) counts as nothing remaining: it
    // would never reach 0, and the loop would cut without end.
    if (para->processCountResidue() <= 0) {
        TMessageBox::warning(QString(), tr("加工余量为0，不能加工！"));
        finish(Refused);
        return;
    }
    doneCount = 0;
    remainingCount = para->processCountResidue();
    CProcessAction::instance()->setRunControlsEnabled(false);
    const CHardwareConfig *hardware = CHardwareConfig::instance();
    bool completed = false;
    step = 2;
    for (;;) {
        if (step == 2) {
            if (!cutOnce())
                break;
            ++doneCount;
            --remainingCount;
            para->setProcessCountResidue(remainingCount);
            step = 0;
        } else if (step == 0) {
            double dx = 0.0;
            CMarkLocatorAction *locator = CMarkLocatorAction::instance();
            if (!hardware->plcPullMatrial() && locator->haveMark()) {
                double y = 0.0;
                locator->getMarkOffset(dx, y);
                if (!hardware->rightInLeftOut())
                    dx = -dx;
            }
            if (!pullPiece(para->coilWidth() - dx) || stopRequested)
                break;
            step = 1;
        } else {
            if (para->pullOutMatrial())
                waitForMaterial(stopRequested);
            if (stopRequested)
                break;
            step = 2;
        }
        if (stopRequested)
            break;
        if (para->processCountResidue() > 0 && doneCount != para->processCount()) {
            KWait::sleep(50);
            continue;
        }
        // The last piece is pulled out as it lies: no mark correction.
        completed = pullPiece(para->coilWidth()) && !stopRequested;
        break;
    }
    finish(completed ? Completed : Ended);
}

bool CapAutoProcess::cutOnce()
{
    CMarkLocatorAction::instance()->clearLocatedResults();
    return processRun().runOnce(stopRequested) && !stopRequested;
}

bool CapAutoProcess::pullPiece(double length)
{
    CProcessAction::switchOutput(kPressRoller, true);
    if (CHardwareConfig::instance()->plcPullMatrial()) {
        CProcessAction::switchOutput(kPlcMotor, true);
        pullByPlc(stopRequested);
        return true;
    }
    return pullByAxis(length, stopRequested);
}

bool CapAutoProcess::pullByAxis(double length, const std::atomic<bool> &stop)
{
    return CoilPullAxis::pull(kPullAxis, length, stop, "W", tr("拉料轴同步到位超时报警，请检查拉料轴刚性"))
           == CoilPullAxis::InPlace;
}

void CapAutoProcess::pullByPlc(const std::atomic<bool> &stop)
{
    for (;;) {
        if (CoilPullAxis::inputActive(kPlcPulled)) {
            CProcessAction::switchOutput(kPlcMotor, false);
            return;
        }
        KWait::sleep(kInputPollMs);
        if (stop)
            return; // the motor stays on: the finishing steps switch it off
    }
}

void CapAutoProcess::waitForMaterial(const std::atomic<bool> &stop)
{
    int misses = 0;
    while (!CoilPullAxis::inputActive(kMaterialPresent)) {
        KWait::sleep(kInputPollMs);
        if (++misses >= kMaterialMissesPerBox) {
            const QString text = tr("检测到没有料，将暂停加工，请处理");
            TMessageBox::information(QString(), text);
            qInfo().noquote() << text;
            misses = 0;
        }
        if (stop)
            return;
    }
}

void CapAutoProcess::finish(Outcome outcome)
{
    // A refused start cut nothing: the manager keeps its residue, which an
    // earlier stopped run would otherwise overwrite.
    if (outcome != Refused) {
        const int remaining = remainingCount;
        CapParaManager *manager = CapParaManager::instance();
        onThreadOf(manager, [manager, remaining] { manager->setProcessCountResidue(remaining); });
    }
    CProcessAction::setLamps(false, false, true);
    CProcessAction::switchOutput(kPressRoller, false);
    KActionDispatch *dispatch = KActionDispatch::instance();
    onThreadOf(dispatch, [dispatch] { dispatch->reset(); });
    CProcessAction *process = CProcessAction::instance();
    emit process->stopTotalTime();
    CoilProcessRun::setButtons(true, false, false, false);
    // Parameter editing back as the login allowed it before the run.
    process->setRunControlsEnabled(true);
    if (!stopRequested) {
        // Only a run that cut its pieces and pulled the last one out is a
        // finished production: not a refused start, a failed cut or a pull
        // that did not arrive.
        if (outcome == Completed) {
            emit process->processFinished();
            CProcessAction::switchOutput(kCutFinished, true);
        }
    } else if (CHardwareConfig::instance()->plcPullMatrial()) {
        CProcessAction::switchOutput(kPlcMotor, false);
    }
}
