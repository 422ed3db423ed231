#pragma once

#include "common/KThreadStop.h"

#include <QList>
#include <QMutex>
#include <QString>
#include <QThread>
#include <QWaitCondition>

// Base of the threads that watch the card for the program's lifetime: a stop
// request that ends their loop at its next pause, and the wait for a card that
// answers late at start.
class CCardWatcherThread : public QThread
{
    Q_OBJECT

public:
    explicit CCardWatcherThread(QObject *parent = nullptr);
    // Derived destructors call stopWatching() first: the loop uses their members.
    ~CCardWatcherThread() override;

    // Asks the loop to end; returns at once.
    void requestStop();
    // Asks the loop to end and waits for it up to the shutdown deadline;
    // false (and the timeout warning logged) when it did not end in time.
    bool stopWatching(int waitMs = KThreadStop::deadlineMs);
    // Asks every watcher to end, then waits for each, so their deadlines run
    // at once; false when any missed its deadline.
    static bool stopWatchers(const QList<CCardWatcherThread *> &watchers, int waitMs = KThreadStop::deadlineMs);

    static constexpr int retryMs = 1000; // while the card does not answer at start

protected:
    // Clears the stop request and starts the thread.
    void startWatching();
    // Waits ms (scaled) unless a stop is asked for; true when it was.
    bool pauseOrStop(int ms);
    bool stopRequested();
    // Asks "ver" every second until the card answers, with one warning in the
    // log; false when a stop was asked for meanwhile.
    bool waitForCard(const QString &warning);

private:
    QMutex m_stopMutex;
    QWaitCondition m_stopCondition;
    bool m_stopRequest = false;
};
