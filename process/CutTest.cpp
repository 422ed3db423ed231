#include "process/CutTest.h"

#include "common/KNotice.h"
#include "common/KThreadStop.h"
#include "common/KWait.h"
#include "documents/KDocumentManager.h"
#include "editor/KActionDispatch.h"
#include "editor/KDrawingView.h"
#include "machineparams/CGlobalParameter.h"
#include "process/CProcessAction.h"
#include "process/KCutter.h"
#include "process/KMarkLocating.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <QMutexLocker>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int cutFinishedOutput = 19; // "切割完成"

} // namespace

CutTest::CutTest(QObject *parent)
    : QThread(parent),
      m_cutCount(QStringLiteral("1000"))
{
}

CutTest::~CutTest()
{
    // Destroying a running thread aborts the program.
    m_stopRequested = true;
    if (isRunning())
        wait(QDeadlineTimer(releaseWaitMs));
}

CutTest *CutTest::instance()
{
    static CutTest test;
    return &test;
}

void CutTest::init()
{
    CutTest *test = instance();
    connect(KCutter::instance(), &KCutter::notReadyFlyData, test, &CutTest::onNotReadyFlyData, Qt::UniqueConnection);
}

void CutTest::release()
{
    CutTest *test = instance();
    if (!test->isRunning())
        return;
    test->m_stopRequested = true;
    CProcessAction::instance()->setProcessStopRequested(true);
    KCutter::instance()->stop();
    // The run hands its results and its end to this (GUI) thread: keep its
    // events flowing while waiting.
    if (!KThreadStop::waitHandlingEvents(test, releaseWaitMs))
        qWarning().noquote() << tr("测试切割线程未能在10秒内结束");
}

QString CutTest::cutCount() const
{
    QMutexLocker lock(&m_cutCountMutex);
    return m_cutCount;
}

void CutTest::setCutCount(const QString &value)
{
    {
        QMutexLocker lock(&m_cutCountMutex);
        if (m_cutCount == value)
            return;
        m_cutCount = value;
    }
    emit cutCountChanged();
}

void CutTest::setDelayTime(int value)
{
    if (m_delayTime.exchange(value) != value)
        emit delayTimeChanged();
}

void CutTest::setTestCut(bool value)
{
    if (m_testCut.exchange(value) != value)
        emit testCutChanged();
}

void CutTest::setPulloutFinsh(bool value)
{
    if (m_pulloutFinsh.exchange(value) != value)
        emit pulloutFinshChanged();
}

void CutTest::startCut()
{
    if (isRunning())
        return;
    CProcessAction *process = CProcessAction::instance();
    // A test cut moves the machine like a job: the same checks first.
    if (!process->checkBeforeStart())
        return;
    // A count that is no number would run until a run fails.
    bool ok = false;
    const int runs = cutCount().toInt(&ok, 10);
    if (!ok || runs < 1) {
        KNotice::modalWarning(tr("测试切割次数无效，不能加工"));
        return;
    }
    m_runs = runs;
    m_selection = KDocumentManager::instance()->selectedEntities();
    setTestCut(true);
    m_stopRequested = false;
    // A pull-out of an earlier test cut does not count for this one.
    setPulloutFinsh(false);
    KCutter::instance()->setPause(false);
    KMarkLocating::current()->setPause(false);
    process->setPauseBtn(true);
    process->setContinueBtn(false);
    process->setStartBtn(false);
    process->setStopBtn(false);
    start();
}

void CutTest::stopCut()
{
    setTestCut(false);
    m_stopRequested = true;
    CProcessAction *process = CProcessAction::instance();
    process->stopRunners();
    process->setPauseBtn(false);
    process->setContinueBtn(false);
    process->setStopBtn(false);
    process->setStartBtn(true);
}

void CutTest::onNotReadyFlyData()
{
    m_stopRequested = true;
    if (testCut())
        setTestCut(false);
}

void CutTest::run()
{
    const int runs = m_runs;
    int run = 1;
    bool started = false;
    bool succeeded = false;
    for (;;) {
        if (!started) {
            succeeded = runOnce(run);
            started = true;
        }
        if (!succeeded)
            break;
        // Without a pull-out there is nothing to wait for.
        if (!CGlobalParameter::instance()->autoPullout())
            setPulloutFinsh(true);
        if (m_stopRequested || run == runs)
            break;
        if (pulloutFinsh()) {
            setPulloutFinsh(false);
            pause(std::abs(qint64(delayTime())));
            started = false;
            ++run;
        }
        KWait::sleep(loopMs);
    }
    finish(succeeded);
}

bool CutTest::runOnce(int run)
{
    // A stop that came before the run began (missing flying data) starts none.
    if (m_stopRequested)
        return false;
    if (run > 1)
        reselect();
    setCutCount(QStringLiteral("%1/%2").arg(run).arg(m_runs.load()));
    CProcessAction *process = CProcessAction::instance();
    if (!process->runProcess())
        return false;
    KWait::sleep(runStartMs);
    while (process->repeatWorker->isRunning() && !m_stopRequested)
        KWait::sleep(workerPollMs);
    KWait::sleep(runSettleMs);
    return process->cutSucceeded();
}

void CutTest::reselect()
{
    // The flags are written on the GUI thread, where the canvas and the editor read them.
    QCoreApplication *app = QCoreApplication::instance();
    const auto select = [this] {
        for (const KEntityHandle &entity : qAsConst(m_selection))
            entity->setFlag(KEntity::Selected, true);
        emit KDrawingView::instance()->notifyUpdate();
    };
    if (!app || QThread::currentThread() == app->thread())
        select();
    else
        QMetaObject::invokeMethod(app, select, Qt::BlockingQueuedConnection);
}

void CutTest::pause(qint64 ms)
{
    // In steps, so that a stop does not wait for a long pause.
    for (qint64 left = ms; left > 0 && !m_stopRequested; left -= workerPollMs)
        KWait::sleep(int(std::min<qint64>(left, workerPollMs)));
}

void CutTest::finish(bool lastSucceeded)
{
    CProcessAction *process = CProcessAction::instance();
    CProcessAction::setLamps(false, false, true);
    KActionDispatch *dispatch = KActionDispatch::instance();
    QMetaObject::invokeMethod(dispatch, [dispatch] { dispatch->reset(); });
    emit process->stopTotalTime();
    process->setStartBtn(true);
    process->setStopBtn(false);
    process->setPauseBtn(false);
    process->setContinueBtn(false);
    process->setRunControlsEnabled(true);
    setCutCount(QString::number(m_runs.load()));
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [this] { m_selection.clear(); });
    setTestCut(false);
    // Only a test cut whose every run cut what it was given is finished.
    if (!m_stopRequested && lastSucceeded) {
        emit process->processFinished();
        CProcessAction::switchOutput(cutFinishedOutput, true);
    }
}
