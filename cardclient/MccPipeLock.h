#pragma once

// The system-wide named lock "MCC_PIPE": re-entrant for the thread that holds
// it, exclusive across threads (a recursive mutex) and across processes (an
// flock on a lock file in $VARNOK_LOCK_DIR, default /tmp). Waits without a
// time-out.

#include <mutex>
#include <string>

class MccPipeLock
{
public:
    static MccPipeLock *instance();

    // Checks that the lock file can be created; on failure returns the errno.
    int create();

    void acquire();
    void release();

    // Path of the lock file under the current environment.
    static std::string lockFilePath();

    class Guard
    {
    public:
        explicit Guard(MccPipeLock *lock) : m_lock(lock) { m_lock->acquire(); }
        ~Guard() { m_lock->release(); }
        Guard(const Guard &) = delete;
        Guard &operator=(const Guard &) = delete;

    private:
        MccPipeLock *m_lock;
    };

private:
    std::recursive_mutex m_mutex;
    int m_depth = 0; // guarded by m_mutex
    int m_fd = -1;   // lock file held while m_depth > 0
};
