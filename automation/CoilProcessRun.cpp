/*
 * Runs one cutting process and blocks until it ends or the caller's stop flag is set, using the
 * shared CProcessAction unless hooks replace its start and running checks.
 */
#include "automation/CoilProcessRun.h"

#include "common/KWait.h"
#include "process/CAutoRepeatThreadCallback.h"
#include "process/CProcessAction.h"

namespace {

constexpr int kRunStartMs = 200;

} // namespace

void CoilProcessRun::setHook(std::function<bool()> start, std::function<bool()> going)
{
    QMutexLocker lock(&m_lock);
    m_start = std::move(start);
    m_going = std::move(going);
}

bool CoilProcessRun::runOnce(const std::atomic<bool> &stop)
{
    CProcessAction *process = CProcessAction::instance();
    std::function<bool()> start, going;
    {
        // Copying under the lock lets the hooks run unlocked, so a slow hook never blocks setHook.
        QMutexLocker lock(&m_lock);
        start = m_start;
        going = m_going;
    }
    if (!(start ? start() : process->runProcess()))
        return false;
    // The loop below exits on the first "not running" answer, so a fresh run gets 200 ms to show
    // up.
    KWait::sleep(kRunStartMs);
    const auto runGoing = [&] { return going ? going() : process->repeatWorker->isRunning(); };
    // Setting stop only ends this wait; nothing here halts the process.
    while (runGoing() && !stop)
        KWait::sleep(CAutoRepeatThreadCallback::pollMs);
    return process->cutSucceeded();
}

void CoilProcessRun::setButtons(bool start, bool stop, bool pause, bool resume)
{
    CProcessAction *process = CProcessAction::instance();
    process->setPauseBtn(pause);
    process->setContinueBtn(resume);
    process->setStartBtn(start);
    process->setStopBtn(stop);
}
