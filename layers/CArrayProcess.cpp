/*
 * Runs one job at the cells of a grid, along a snake path, on its own thread. startArrayCut checks
 * and prepares on the caller's thread, run walks the cells and waits for process control at each,
 * and finishLoop puts the platform zero, controls and buttons back. m_idle links the two sides: a
 * start clears it, and a stop, an alarm or the end of the loop sets it. Cell states are in
 * processing order while the loop runs, so buildListIndex must come before the loop and
 * toGridOrder after it.
 */
#include "layers/CArrayProcess.h"

#include "common/KNotice.h"
#include "common/KThreadStop.h"
#include "editor/KActionDispatch.h"
#include "layers/KArrayProcessControl.h"
#include "layers/LayerParameter.h"
#include "machineparams/CGlobalParameter.h"
#include "motion/CMotionControlManager.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEventLoop>
#include <QMutexLocker>
#include <QTimer>

const QString CArrayProcess::stateArray = QStringLiteral("array");
const QString CArrayProcess::stateNotArray = QStringLiteral("notArray");
const QString CArrayProcess::stateProcessArray = QStringLiteral("processArray");

namespace {

const QString kZeroTime = QStringLiteral("00:00:00");

bool store(std::atomic<bool> &flag, bool value)
{
    return flag.exchange(value) != value;
}

template <typename T>
bool storeValue(std::atomic<T> &field, T value)
{
    return field.exchange(value) != value;
}

void setParameterEditing(bool enabled)
{
    LayerParameter::instance()->setCtrlEnable(enabled);
    CGlobalParameter::instance()->setCtrlEnable(enabled);
}

// Runs fn on the thread of target and returns once it has run there.
template <typename Fn>
void runOnThreadOf(QObject *target, Fn fn)
{
    // A blocking queued call to the current thread would deadlock, and one to a stopped thread
    // would never return, so fn then runs right here. Otherwise the target's thread must be
    // handling events.
    if (target->thread() == QThread::currentThread() || !target->thread()->isRunning())
        fn();
    else
        QMetaObject::invokeMethod(target, fn, Qt::BlockingQueuedConnection);
}

} // namespace

// The timer ticks on the thread that created this object, so run, on another thread, must not
// touch it directly.
CArrayProcess::CArrayProcess(QObject *parent)
    : QThread(parent)
    , m_arrayState{stateArray}
    , m_processTimes(kZeroTime)
    , m_timer(new QTimer(this))
{
    m_timer->setInterval(1000);
}

CArrayProcess::~CArrayProcess()
{
    // The loop has to see the request to end before the wait begins, otherwise a long array would
    // use up the deadline.
    m_idle = true;
    // The end steps hand work to this thread: it keeps handling events.
    if (!KThreadStop::waitHandlingEvents(this, KThreadStop::deadlineMs))
        KThreadStop::join(this, QStringLiteral("arrayProcess"), 0);
}

CArrayProcess *CArrayProcess::instance()
{
    static CArrayProcess array;
    return &array;
}

void CArrayProcess::setOffsetX(double value)
{
    if (storeValue(m_offsetX, value))
        emit offsetXChanged();
}

void CArrayProcess::setOffsetY(double value)
{
    if (storeValue(m_offsetY, value))
        emit offsetYChanged();
}

void CArrayProcess::setNumberX(int value)
{
    if (storeValue(m_numberX, value))
        emit numberXChanged();
}

void CArrayProcess::setNumberY(int value)
{
    if (storeValue(m_numberY, value))
        emit numberYChanged();
}

QList<QString> CArrayProcess::arrayState() const
{
    QMutexLocker lock(&m_arrayStateMutex);
    return m_arrayState;
}

void CArrayProcess::setArrayState(const QList<QString> &value)
{
    {
        QMutexLocker lock(&m_arrayStateMutex);
        if (m_arrayState == value)
            return;
        m_arrayState = value;
    }
    // Emitted after the lock is gone: a directly connected slot that calls arrayState would
    // otherwise block on the mutex this thread still holds.
    emit arrayStateChanged();
}

void CArrayProcess::setStartBtn(bool value)
{
    if (store(m_startBtn, value))
        emit startBtnChanged();
}

void CArrayProcess::setStopBtn(bool value)
{
    if (store(m_stopBtn, value))
        emit stopBtnChanged();
}

void CArrayProcess::setPauseBtn(bool value)
{
    if (store(m_pauseBtn, value))
        emit pauseBtnChanged();
}

void CArrayProcess::setContinueBtn(bool value)
{
    if (store(m_continueBtn, value))
        emit continueBtnChanged();
}

void CArrayProcess::setEnableBtnCtrl(bool value)
{
    if (store(m_enableBtnCtrl, value))
        emit enableBtnCtrlChanged();
}

void CArrayProcess::setEnableMainBtnCtrl(bool value)
{
    if (store(m_enableMainBtnCtrl, value))
        emit enableMainBtnCtrlChanged();
}

QList<int> CArrayProcess::arryListIndex() const
{
    QMutexLocker lock(&m_indexMutex);
    return m_arryListIndex;
}

void CArrayProcess::setArryListIndex(const QList<int> &value)
{
    {
        QMutexLocker lock(&m_indexMutex);
        if (m_arryListIndex == value)
            return;
        m_arryListIndex = value;
    }
    emit arryListIndexChanged();
}

QString CArrayProcess::processTimes() const
{
    QMutexLocker lock(&m_timesMutex);
    return m_processTimes;
}

void CArrayProcess::setProcessTimes(const QString &value)
{
    {
        QMutexLocker lock(&m_timesMutex);
        if (m_processTimes == value)
            return;
        m_processTimes = value;
    }
    emit processTimesChanged();
}

void CArrayProcess::setButtons(bool start, bool stop, bool pause, bool resume)
{
    setStartBtn(start);
    setStopBtn(stop);
    setPauseBtn(pause);
    setContinueBtn(resume);
}

int CArrayProcess::gridIndex(int t, int numberX, int numberY, double offsetX, double offsetY)
{
    // k is the row in processing order and s the step within it; odd rows run backwards. A
    // negative X distance mirrors the column, and a Y distance that is not negative flips the row.
    // With 3 x 2 cells and both distances positive, t = 3 gives k = 1, s = 0, column 2, row 0 and
    // index 2; with a negative Y distance the row is 1 and the index 5. numberX must not be zero.
    const int k = t / numberX;
    const int s = t % numberX;
    const int column = k % 2 == 0 ? s : numberX - 1 - s;
    const int row = offsetY < negativeBound ? k : numberY - 1 - k;
    const int gridColumn = offsetX < negativeBound ? numberX - 1 - column : column;
    return row * numberX + gridColumn;
}

void CArrayProcess::buildListIndex()
{
    const int nx = numberX();
    const int ny = numberY();
    const double ox = offsetX();
    const double oy = offsetY();
    QList<int> index;
    if (nx > 0 && ny > 0) {
        index.reserve(nx * ny);
        for (int t = 0; t < nx * ny; ++t)
            index << gridIndex(t, nx, ny, ox, oy);
    }
    {
        QMutexLocker lock(&m_indexMutex);
        m_arryListIndex = index;
    }
    toProcessOrder();
}

void CArrayProcess::toProcessOrder()
{
    const QList<int> index = arryListIndex();
    QList<QString> old = arrayState();
    // Counts written without resetArrayList: the missing cells are still to do.
    while (old.size() < index.size())
        old << stateArray;
    QList<QString> states;
    states.reserve(index.size());
    // Element t takes the state of grid cell index[t]: for index 0, 1, 3, 2 and grid states a, b,
    // c, d the result is a, b, d, c.
    for (int g : index)
        states << old.at(g);
    setArrayState(states);
}

void CArrayProcess::toGridOrder()
{
    // Undoes toProcessOrder, so it needs the same index the run was built with. Done cells keep
    // their processed state, and a later run skips them unless the states are reset.
    const QList<int> index = arryListIndex();
    const QList<QString> old = arrayState();
    QList<QString> states;
    for (int i = 0; i < index.size(); ++i)
        states << stateArray;
    for (int t = 0; t < index.size() && t < old.size(); ++t)
        states[index.at(t)] = old.at(t);
    setArrayState(states);
}

void CArrayProcess::resetArrayList()
{
    const int n = qMax(0, numberX()) * qMax(0, numberY());
    QList<QString> states;
    states.reserve(n);
    for (int i = 0; i < n; ++i)
        states << stateArray;
    QMutexLocker lock(&m_arrayStateMutex);
    m_arrayState = states;
}

void CArrayProcess::connectSignals()
{
    // The signal that run emits arrives queued on this object's thread, so the timer is started
    // where it lives. UniqueConnection keeps a second call from doubling the ticks.
    if (m_timer)
        connect(m_timer, &QTimer::timeout, this, &CArrayProcess::updateTimes, Qt::UniqueConnection);
    connect(this, &CArrayProcess::startTimes, this, &CArrayProcess::onStartTimes, Qt::UniqueConnection);
    KArrayProcessControl::current()->connectFlyDataNotReady(this);
}

void CArrayProcess::deleteTimer()
{
    delete m_timer;
    m_timer = nullptr;
}

void CArrayProcess::onStartTimes()
{
    setProcessTimes(kZeroTime);
    m_elapsed = QTime(0, 0, 0, 0);
    if (m_timer)
        m_timer->start(1000);
}

void CArrayProcess::updateTimes()
{
    // Counts ticks rather than reading a clock, and a pause does not stop them. QTime wraps at
    // midnight, so the second after 23:59:59 shows as 00:00:00.
    m_elapsed = m_elapsed.addSecs(1);
    setProcessTimes(m_elapsed.toString(QStringLiteral("hh:mm:ss")));
}

void CArrayProcess::stopTimer()
{
    if (m_timer)
        m_timer->stop();
}

bool CArrayProcess::isClosed()
{
    if (m_idle)
        return true;
    KNotice::modalWarning(tr("正在加工，不能退出！"));
    return m_idle;
}

void CArrayProcess::onNotReadyFlyData()
{
    m_idle = true;
}

void CArrayProcess::startArrayCut()
{
    // A loop still in its end steps would swallow the start (QThread::start
    // does nothing then) while the screen already showed a run.
    if (!KThreadStop::waitHandlingEvents(this, restartWaitMs))
        return;
    KArrayProcessControl *process = KArrayProcessControl::current();
    if (!process->checkBeforeStart())
        return;
    process->prepareStart();
    setParameterEditing(false);
    process->setLamps(false, true, false);
    // A new sheet: the last one's "cut finished" no longer holds.
    process->switchOutput(cutFinishedFunction, false);
    process->setNeedLocate(true);
    qInfo().noquote() << tr("进入阵列加工");
    process->startTotalTime();
    // Cleared here rather than on the array thread, so that a stop coming
    // before the loop's first step still ends it.
    m_idle = false;
    start();
    setButtons(false, true, true, false);
    setEnableBtnCtrl(false);
}

void CArrayProcess::run()
{
    buildListIndex();
    emit startTimes();

    CMotionControlManager *manager = CMotionControlManager::instance();
    KArrayProcessControl *process = KArrayProcessControl::current();
    // Each cell is placed from this starting zero, not from the cell before, and finishLoop sets
    // it again.
    const QPointF zero = manager->getRelZero();
    const double x0 = zero.x();
    const double y0 = zero.y();
    const int nx = numberX();
    const int ny = numberY();
    const double ox = offsetX();
    const double oy = offsetY();
    const QList<int> index = arryListIndex();

    bool completed = true;
    for (int k = 0; completed && k < ny && nx > 0; ++k) {
        for (int s = 0; s < nx; ++s) {
            const int t = k * nx + s;
            if (m_idle) {
                completed = false;
                break;
            }
            // Skipped, already processed and missing states all fail this test; cellState returns
            // an empty string for an index out of range.
            if (cellState(t) != stateArray)
                continue;
            // Same snake as gridIndex, but in platform distances, whose signs already give the
            // direction. For nx = 3, ox = 10 and oy = 5, k = 1 and s = 0 give column 2, so the
            // cell's zero is x0 + 20, y0 + 5.
            const int column = k % 2 == 0 ? s : nx - 1 - s;
            const double x = x0 + column * ox;
            const double y = y0 + k * oy;
            manager->setRelZeroByCoord(x, y);
            qInfo().noquote() << tr("平台新零点：X=%1,Y=%2").arg(x, 0, 'f', 3).arg(y, 0, 'f', 3);

            const bool started = m_runHook ? m_runHook() : process->runProcess();
            if (!started) {
                completed = false;
                break;
            }
            while (process->runActive()) {
                if (m_idle)
                    break;
                pollWait();
            }
            // The wait ends either because the run is over or because a stop came, so both are
            // asked: a stopped or failed cell keeps its state and ends the whole array.
            if (m_idle || !process->cutSucceeded()) {
                completed = false;
                break;
            }
            emit processFinish(index.value(t));
            {
                // No signal; the lock only keeps a reader's copy from racing the write.
                QMutexLocker lock(&m_arrayStateMutex);
                if (t < m_arrayState.size())
                    m_arrayState[t] = stateProcessArray;
            }
            pollWait();
        }
    }
    finishLoop(x0, y0, completed);
}

void CArrayProcess::finishLoop(double x0, double y0, bool completed)
{
    KArrayProcessControl *process = KArrayProcessControl::current();
    qInfo().noquote() << tr("阵列加工完成");
    // Queued because a QTimer may only be stopped on its own thread, and finishLoop runs on the
    // array thread.
    QMetaObject::invokeMethod(this, "stopTimer", Qt::QueuedConnection);
    process->stopTotalTime();
    setButtons(true, false, false, false);
    CMotionControlManager::instance()->setRelZeroByCoord(x0, y0);
    KActionDispatch *dispatch = KActionDispatch::instance();
    // Blocks until the dispatcher's thread has done the reset, which is why startArrayCut and the
    // destructor handle events while they wait: a plain wait there could deadlock.
    runOnThreadOf(dispatch, [dispatch] { dispatch->reset(); });
    process->releaseControls();
    setParameterEditing(true);
    toGridOrder();
    process->setLamps(false, false, true);
    // Only a sheet whose every cell was cut is announced as finished.
    if (completed && !m_idle)
        process->switchOutput(cutFinishedFunction, true);
    // From here idle reads true although the thread is still busy with the steps below;
    // startArrayCut therefore waits for the thread itself and not for the flag.
    m_idle = true;
    if (CGlobalParameter::instance()->autoPullout())
        process->pullOut();
}

QString CArrayProcess::cellState(int t) const
{
    QMutexLocker lock(&m_arrayStateMutex);
    return m_arrayState.value(t);
}

void CArrayProcess::pollWait()
{
    QEventLoop loop;
    QTimer::singleShot(pollMs, &loop, &QEventLoop::quit);
    loop.exec();
}

void CArrayProcess::stopArrayCut()
{
    // Does not wait for the thread. The loop leaves at its next check of the flag and finishLoop
    // repeats much of this, so these steps must stand being done twice.
    m_idle = true;
    KArrayProcessControl *process = KArrayProcessControl::current();
    process->stopTotalTime();
    process->stopRunners();
    process->releaseControls();
    setParameterEditing(true);
    setButtons(true, false, false, false);
    process->setLamps(false, false, true);
}

void CArrayProcess::pauseArrayCut()
{
    KArrayProcessControl *process = KArrayProcessControl::current();
    process->setRunPaused(true);
    setButtons(false, true, false, true);
    process->setLamps(false, false, true);
}

void CArrayProcess::resumeArrayCut()
{
    KArrayProcessControl *process = KArrayProcessControl::current();
    process->setRunPaused(false);
    setButtons(false, true, true, false);
    process->setLamps(false, true, false);
}
