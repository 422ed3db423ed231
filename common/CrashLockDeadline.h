#pragma once

class QMutex;

// While a thread runs the crash handler's machine safe-off, the locks of the
// scanner queue and of the card object are taken with a deadline: the
// faulting thread may hold one of them itself, and waiting on it would hang
// the dying process. Everywhere else the locks are taken as usual.
class CrashLockDeadline
{
public:
    static constexpr int deadlineMs = 500;

    // Marks the calling thread as running the safe-off for its lifetime.
    class Scope
    {
    public:
        Scope();
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;
    };

    static bool active();
    // Locks the mutex; false (not locked) when the deadline passed first.
    static bool take(QMutex &mutex);
    // Whether the mutex can be had within the deadline; leaves it unlocked.
    static bool available(QMutex &mutex);
};
