#include "motion/ECVisitor.h"

#include "common/KWait.h"
#include "motion/CMotionCtrl.h"
#include "motion/CMotionControlManager.h"
#include "motion/HIMCCBase.h"
#include "process/CProcessAction.h"

#include <QDebug>
#include <QMutexLocker>

ECVisitor::ECVisitor(QObject *parent)
    : QThread(parent)
{
}

ECVisitor::~ECVisitor()
{
    stopWatching();
}

ECVisitor *ECVisitor::instance()
{
    static ECVisitor visitor;
    return &visitor;
}

void ECVisitor::init(ECVisitor *thread)
{
    // What the loop reads is built first, so it outlives the watcher at exit.
    CMotionControlManager::instance();
    CMotionCtrl::instance();
    CProcessAction::instance();
    instance();
    connect(thread, &ECVisitor::motionLimitAlarm, CProcessAction::instance(),
            &CProcessAction::onProcMotionLimitAlarm, Qt::UniqueConnection);
    {
        QMutexLocker lock(&thread->m_stopMutex);
        thread->m_stopRequest = false;
    }
    thread->start(QThread::InheritPriority);
}

bool ECVisitor::stopWatching(int waitMs)
{
    {
        QMutexLocker lock(&m_stopMutex);
        m_stopRequest = true;
        m_stopCondition.wakeAll();
    }
    if (!isRunning())
        return true;
    if (wait(waitMs))
        return true;
    qWarning() << "limit watcher did not end";
    return false;
}

bool ECVisitor::pauseOrStop(int ms)
{
    QMutexLocker lock(&m_stopMutex);
    if (!m_stopRequest)
        m_stopCondition.wait(&m_stopMutex, qMax(1, KWait::scaled(ms)));
    return m_stopRequest;
}

void ECVisitor::run()
{
    CMotionControlManager *manager = CMotionControlManager::instance();
    // A card that answers late still gets its limits watched.
    bool warned = false;
    while (!manager->card()->SendCommand(QStringLiteral("ver"))) {
        if (!warned) {
            qWarning().noquote() << tr("限位监控：板卡未响应，等待连接");
            warned = true;
        }
        if (pauseOrStop(retryMs))
            return;
    }

    const QString manualIdle = CMotionCtrl::tr("单轴回零");
    const QString homingIdle = CMotionControlManager::tr("   回    零");
    bool previous = false;
    for (;;) {
        if (CProcessAction::instance()->enableProcessBtnCtrl()
            && CMotionCtrl::instance()->strReturnHome() == manualIdle
            && manager->strReturnHome() == homingIdle) {
            int code = 0;
            const bool atLimit = manager->checkAxisLimit(code);
            if (atLimit && !previous)
                emit motionLimitAlarm(code);
            previous = atLimit;
        }
        if (pauseOrStop(passPauseMs))
            return;
    }
}
