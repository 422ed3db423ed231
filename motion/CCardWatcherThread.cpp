/*
 * Lets a watching thread be stopped promptly even while it sleeps: a flag and a wait condition
 * under one mutex carry the request to its loop. startWatching clears the flag before the thread
 * starts, the loop pauses through pauseOrStop, and stopping sets the flag, wakes the sleeper and
 * joins.
 */
#include "motion/CCardWatcherThread.h"

#include "common/KWait.h"
#include "motion/CMotionControlManager.h"
#include "motion/HIMCCBase.h"

#include <QDebug>
#include <QMutexLocker>

CCardWatcherThread::CCardWatcherThread(QObject *parent)
    : QThread(parent)
{
}

CCardWatcherThread::~CCardWatcherThread()
{
    stopWatching();
}

void CCardWatcherThread::startWatching()
{
    {
        QMutexLocker lock(&m_stopMutex);
        m_stopRequest = false;
    }
    start(QThread::InheritPriority);
}

void CCardWatcherThread::requestStop()
{
    QMutexLocker lock(&m_stopMutex);
    m_stopRequest = true;
    m_stopCondition.wakeAll();
}

bool CCardWatcherThread::stopWatching(int waitMs)
{
    requestStop();
    return KThreadStop::join(this, QString::fromLatin1(metaObject()->className()), waitMs);
}

bool CCardWatcherThread::stopWatchers(const QList<CCardWatcherThread *> &watchers, int waitMs)
{
    for (CCardWatcherThread *watcher : watchers)
        watcher->requestStop();
    bool all = true;
    // join stands left of && so that it still runs for the remaining watchers after one has missed
    // its deadline.
    for (CCardWatcherThread *watcher : watchers)
        all = KThreadStop::join(watcher, QString::fromLatin1(watcher->metaObject()->className()), waitMs) && all;
    return all;
}

bool CCardWatcherThread::pauseOrStop(int ms)
{
    QMutexLocker lock(&m_stopMutex);
    // Checked under the mutex before waiting: a stop requested earlier has already sent its
    // wake-up, and the wait would otherwise run its full time.
    if (!m_stopRequest)
        m_stopCondition.wait(&m_stopMutex, qMax(1, KWait::scaled(ms)));
    return m_stopRequest;
}

bool CCardWatcherThread::stopRequested()
{
    QMutexLocker lock(&m_stopMutex);
    return m_stopRequest;
}

bool CCardWatcherThread::waitForCard(const QString &warning)
{
    HIMCCBase *card = CMotionControlManager::instance()->card();
    bool warned = false;
    while (!card->SendCommand(QStringLiteral("ver"))) {
        if (!warned) {
            qWarning().noquote() << warning;
            warned = true;
        }
        if (pauseOrStop(retryMs))
            return false;
    }
    return true;
}
