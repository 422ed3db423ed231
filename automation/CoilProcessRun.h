#pragma once

#include <QMutex>

#include <atomic>
#include <functional>

// One laser pass of the coil productions through process control's run, or
// through a test hook that stands in for it, waited for until it ends or a
// stop comes; and the process-control buttons the coil productions set.
class CoilProcessRun
{
public:
    // Each pass starts through start (false: declined) in place of process
    // control's run and is waited for while going answers true. Empty
    // functions restore the real run.
    void setHook(std::function<bool()> start, std::function<bool()> going);
    // Starts a pass, waits 200 ms, then polls every 20 ms while it runs and
    // stop is clear. True when it started and ended succeeded; a pass that
    // did not start never counts an earlier run's success.
    bool runOnce(const std::atomic<bool> &stop);

    // Each button signals only on a change.
    static void setButtons(bool start, bool stop, bool pause, bool resume);

private:
    QMutex m_lock;
    std::function<bool()> m_start;
    std::function<bool()> m_going;
};
