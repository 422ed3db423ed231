#pragma once

#include "entities/KEntity.h"

#include <QList>
#include <QMutex>
#include <QString>
#include <QThread>
#include <atomic>

// The test cut (QML "cutTest"): runs the whole job a given number of times
// with a pause between runs. While it is active process control leaves the
// stop button off and the end of each run's lamps and buttons to it.
class CutTest : public QThread
{
    Q_OBJECT
    Q_PROPERTY(QString cutCount READ cutCount WRITE setCutCount NOTIFY cutCountChanged)
    Q_PROPERTY(int delayTime READ delayTime WRITE setDelayTime NOTIFY delayTimeChanged)
    Q_PROPERTY(bool testCut READ testCut WRITE setTestCut NOTIFY testCutChanged)
    Q_PROPERTY(bool pulloutFinsh READ pulloutFinsh WRITE setPulloutFinsh NOTIFY pulloutFinshChanged)

public:
    // Waits of the run loop: after starting a run, each poll of the worker,
    // after its end, and each turn of the loop.
    static constexpr int runStartMs = 200;
    static constexpr int workerPollMs = 20;
    static constexpr int runSettleMs = 50;
    static constexpr int loopMs = 150;
    // How long release waits for a test cut still going.
    static constexpr int releaseWaitMs = 10000;

    explicit CutTest(QObject *parent = nullptr);
    // Waits for a test cut still going (see release).
    ~CutTest() override;
    static CutTest *instance();

    // Start-up on the GUI thread: builds the instance and lets the cutter's
    // missing flying data end a test cut.
    static void init();
    // Shutdown: a test cut still going is stopped and waited for (10 s at
    // most).
    static void release();

    // Number of runs; "i/n" while running.
    QString cutCount() const;
    void setCutCount(const QString &value);
    // Pause between runs in milliseconds (its absolute value is used).
    int delayTime() const { return m_delayTime; }
    void setDelayTime(int value);
    // A test cut is active.
    bool testCut() const { return m_testCut; }
    void setTestCut(bool value);
    // The pull-out after a run has finished (set by process control).
    bool pulloutFinsh() const { return m_pulloutFinsh; }
    void setPulloutFinsh(bool value);

    bool stopRequested() const { return m_stopRequested; }

public slots:
    // Starts the test cut after the checks of a job start and of the run
    // count; a refusal is shown and changes nothing.
    void startCut();
    // Ends the test cut: the cutter stops, the buttons return to idle.
    void stopCut();
    // The cutter has no flying data: the test cut ends.
    void onNotReadyFlyData();
    bool isActive() const { return isRunning(); }

signals:
    void cutCountChanged();
    void delayTimeChanged();
    void testCutChanged();
    void pulloutFinshChanged();

protected:
    void run() override;

private:
    // One run of the job, waited for; whether it succeeded.
    bool runOnce(int run);
    // The pause between runs, ended early by a stop.
    void pause(qint64 ms);
    // Selects again what the first run was given: a run's data check
    // deselects the job, and a later run would find nothing to cut.
    void reselect();
    // The end of the test cut: machine and controls back to idle.
    void finish(bool lastSucceeded);

    mutable QMutex m_cutCountMutex;
    QString m_cutCount;
    std::atomic<int> m_delayTime{1000};
    std::atomic<bool> m_testCut{false};
    std::atomic<bool> m_pulloutFinsh{false};
    std::atomic<bool> m_stopRequested{false};
    // Number of runs of the test cut in progress.
    std::atomic<int> m_runs{0};
    // The selection at the start (GUI thread only).
    QList<KEntityHandle> m_selection;
};
