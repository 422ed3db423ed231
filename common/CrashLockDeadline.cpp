/*
 * Counts open scopes per thread, so that locks taken inside a Scope give up at the deadline
 * instead of blocking for good.
 */
#include "common/CrashLockDeadline.h"

#include <QMutex>

namespace {
// A count, not a flag, so nested scopes end only with the outermost.
thread_local int scopeDepth = 0;
}

CrashLockDeadline::Scope::Scope()
{
    ++scopeDepth;
}

CrashLockDeadline::Scope::~Scope()
{
    --scopeDepth;
}

bool CrashLockDeadline::active()
{
    return scopeDepth > 0;
}

bool CrashLockDeadline::take(QMutex &mutex)
{
    if (!active()) {
        mutex.lock();
        return true;
    }
    return mutex.tryLock(deadlineMs);
}

bool CrashLockDeadline::available(QMutex &mutex)
{
    if (!active())
        return true;
    if (!mutex.tryLock(deadlineMs))
        return false;
    mutex.unlock();
    return true;
}
