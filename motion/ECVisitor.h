#pragma once

#include "motion/CCardWatcherThread.h"

// The limit watcher: while neither homing runs, it asks the card whether an
// axis stands on a limit switch. When one newly does while the machine is
// idle (process controls enabled, no job) it raises motionLimitAlarm once;
// process control (KProcessControl::motionLimitAlarm) stops the axis and says
// so. When one does while work runs, lasing is halted on the watcher's thread
// and workLimitAlarm raised: the work is stopped and the operator told.
class ECVisitor : public CCardWatcherThread
{
    Q_OBJECT

public:
    explicit ECVisitor(QObject *parent = nullptr);
    // Asks the loop to end and waits for it.
    ~ECVisitor() override;
    static ECVisitor *instance();
    // Connects the thread's alarm to process control and starts it.
    static void init(ECVisitor *thread);

    // Pause between two passes.
    static constexpr int passPauseMs = 20;

public slots:
    // Hands the alarm to process control (GUI thread).
    void onMotionLimitAlarm(int nAxis);
    void onWorkLimitAlarm(int nAxis);

signals:
    void motionLimitAlarm(int nAxis);
    void workLimitAlarm(int nAxis);

protected:
    void run() override;
};
