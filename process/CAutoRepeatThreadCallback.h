#pragma once

#include <QThread>

#include <atomic>

// The repeat worker of process control: one run of the job on its own
// thread. It checks and prepares the job data, locates the marks when that is
// due, starts the cutter, waits for the cutter's end and puts the machine back
// to idle. Its stop flag is the process stop flag.
class CAutoRepeatThreadCallback : public QThread
{
    Q_OBJECT

public:
    // What repeatFinished reports.
    enum Result { RunFinished = 0, RunFailed = 1, RunStopped = 2 };
    // Step of every wait of the worker and of the waits for it.
    static constexpr int pollMs = 20;

    explicit CAutoRepeatThreadCallback(QObject *parent = nullptr);
    // Asks a run still going to stop and waits for it.
    ~CAutoRepeatThreadCallback() override;

    // The process stop flag: the run ends at its next check.
    std::atomic<bool> stopRequested{false};
    // Result of the last run that reached its end, -1 before the first.
    int lastResult() const { return m_lastResult; }

    // Waits, handling the calling thread's events (the run hands its result
    // over through them), until the run has ended or timeoutMs passed (wall
    // time, not scaled). True when no run is going.
    bool waitHandlingEvents(int timeoutMs);

signals:
    // The run ended (Result). Connected blocking, so the run goes on only
    // once the receiver has taken it.
    void repeatFinished(int nResult);

protected:
    void run() override;

private:
    // Steps up to the cutter's end; the run's result.
    int prepareAndCut();
    // Whether this run locates the marks before it cuts.
    bool locatingDue();
    // What locate() answers when the run goes on to the cut.
    static constexpr int Located = -1;
    // Step of the waits for the locating run.
    static constexpr int locatingPollMs = 50;
    // The locating step: Located, or the run's result when it must end
    // (failed or stopped).
    int locate();
    // A locating run of all marks from the first, waited for; false when the
    // stop flag ended it or came before it.
    bool recognize();
    // Waits while the locating run the worker requested executes; false when
    // the stop flag ended the wait.
    bool waitForLocating();
    // A stop during locating: the cutter's end reported as stopped, result 2.
    int stoppedWhileLocating();
    // The pull-out of a failed recognition: only the platform's Y on a
    // one-axis machine, else the process pull-out.
    void pullOutAfterFailure();
    // The cutter's run until it ends or the stop flag is set.
    int cut();
    // The end: the result handed over, the motor speeds and outputs back, and
    // the idle state unless a caller goes on with the machine.
    void finish(int result);

    std::atomic<int> m_lastResult{-1};
};
