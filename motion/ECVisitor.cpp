#include "motion/ECVisitor.h"

#include "motion/CMotionCtrl.h"
#include "motion/CMotionControlManager.h"
#include "motion/HIMCCBase.h"
#include "process/CProcessAction.h"

#include <QDebug>

ECVisitor::ECVisitor(QObject *parent)
    : CCardWatcherThread(parent)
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
    thread->startWatching();
}

void ECVisitor::run()
{
    // A card that answers late still gets its limits watched.
    if (!waitForCard(tr("限位监控：板卡未响应，等待连接")))
        return;
    CMotionControlManager *manager = CMotionControlManager::instance();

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
