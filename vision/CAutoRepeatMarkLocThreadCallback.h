#pragma once

#include <QThread>

#include <atomic>

class CMarkLocatorAction;

// The automatic locating of one platform for the two-platform production:
// one locating run of the mark locator, waited for, with the expansion check
// that may run it again. The production sets its locating platform and that
// platform's success flag first and starts it with startLocating; the flag
// is cleared again unless the run located and its result was accepted (a
// failed run or rerun, a stop, "取消" on the expansion). The production's
// stop sets stopRequested and the locator's stop.
class CAutoRepeatMarkLocThreadCallback : public QThread
{
    Q_OBJECT

public:
    explicit CAutoRepeatMarkLocThreadCallback(CMarkLocatorAction &locator, QObject *parent = nullptr);
    ~CAutoRepeatMarkLocThreadCallback() override;

    // Clears the stop flag and starts the thread; a stop asked for before the
    // thread runs is kept. Nothing when it already runs.
    void startLocating();

    // The thread's own stop: its waits end at their next poll.
    std::atomic<bool> stopRequested {false};

protected:
    void run() override;

private:
    // Starts a run of the locator (after the first pause when settle is set)
    // and waits until it ends; false when the own stop ended the wait.
    bool runAndWait(bool settle);

    CMarkLocatorAction &m_locator;
};
