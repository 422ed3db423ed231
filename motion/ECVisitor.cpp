/*
 * Polls the card's limit switches on a watcher thread and turns a newly reached limit into one
 * alarm. run() compares each check with the previous one and emits a signal according to whether
 * work is running. init() connects these signals to slots that act on process control in the GUI
 * thread, and starts the watcher last.
 */
#include "motion/ECVisitor.h"

#include "motion/CMotionCtrl.h"
#include "motion/CMotionControlManager.h"
#include "motion/HIMCCBase.h"
#include "motion/KProcessControl.h"

#include <QDebug>

ECVisitor::ECVisitor(QObject *parent)
    : CCardWatcherThread(parent)
{
}

ECVisitor::~ECVisitor()
{
    // Done here, while the object is still an ECVisitor, because the running loop uses its
    // members.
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
    KProcessControl::current()->build();
    instance();
    // Queued to the GUI thread, where the watcher object lives, as process
    // control's own slot would be.
    connect(thread, &ECVisitor::motionLimitAlarm, thread, &ECVisitor::onMotionLimitAlarm, Qt::UniqueConnection);
    connect(thread, &ECVisitor::workLimitAlarm, thread, &ECVisitor::onWorkLimitAlarm, Qt::UniqueConnection);
    thread->startWatching();
}

void ECVisitor::onMotionLimitAlarm(int nAxis)
{
    KProcessControl::current()->motionLimitAlarm(nAxis);
}

void ECVisitor::onWorkLimitAlarm(int nAxis)
{
    KProcessControl *process = KProcessControl::current();
    process->stopRunningWork();
    const QString text = tr("%1轴限位，停止加工").arg(nAxis);
    qWarning().noquote() << text;
    process->signalAlarm(text);
}

void ECVisitor::run()
{
    // A card that answers late still gets its limits watched.
    if (!waitForCard(tr("限位监控：板卡未响应，等待连接")))
        return;
    CMotionControlManager *manager = CMotionControlManager::instance();

    // Homing counts as idle only when strReturnHome() equals these texts exactly, spaces included.
    const QString manualIdle = CMotionCtrl::tr("单轴回零");
    const QString homingIdle = CMotionControlManager::tr("   回    零");
    bool previous = false;
    for (;;) {
        KProcessControl *process = KProcessControl::current();
        const bool idle = process->enableProcessBtnCtrl();
        const bool working = process->workRunning();
        if ((idle || working) && CMotionCtrl::instance()->strReturnHome() == manualIdle
            && manager->strReturnHome() == homingIdle) {
            int code = 0;
            const bool atLimit = manager->checkAxisLimit(code);
            // Checks of no, yes, yes, no, yes raise an alarm at the second and the fifth.
            if (atLimit && !previous) {
                if (working) {
                    // Called directly, so halting does not wait for the GUI thread to reach the
                    // queued alarm.
                    process->haltLasing(false);
                    emit workLimitAlarm(code);
                } else {
                    emit motionLimitAlarm(code);
                }
            }
            // Passes that skip the check keep the old value, so a limit standing before and after
            // a homing is not reported again.
            previous = atLimit;
        }
        if (pauseOrStop(passPauseMs))
            return;
    }
}
