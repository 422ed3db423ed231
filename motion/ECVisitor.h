#pragma once

#include <QMutex>
#include <QThread>
#include <QWaitCondition>

// The limit watcher: while the machine is idle (process controls enabled, no
// job) and neither homing runs, it asks the card whether an axis stands on a
// limit switch and raises motionLimitAlarm once when one newly does; process
// control stops the axis and says so.
class ECVisitor : public QThread
{
    Q_OBJECT

public:
    explicit ECVisitor(QObject *parent = nullptr);
    // Asks the loop to end and waits for it.
    ~ECVisitor() override;
    static ECVisitor *instance();
    // Connects the thread's alarm to process control and starts it.
    static void init(ECVisitor *thread);

    // The loop ends at its next check; false when it did not end in time.
    bool stopWatching(int waitMs = 5000);

    // Pause between two passes; the card is asked again every second while it
    // does not answer at start.
    static constexpr int passPauseMs = 20;
    static constexpr int retryMs = 1000;

signals:
    void motionLimitAlarm(int nAxis);

protected:
    void run() override;

private:
    // Waits ms (scaled) unless a stop is asked for; true when it was.
    bool pauseOrStop(int ms);

    QMutex m_stopMutex;
    QWaitCondition m_stopCondition;
    bool m_stopRequest = false;
};
