#pragma once

// A system-wide named lock, the Linux form of a named Windows mutex: one per
// name in the process, re-entrant for the thread that holds it (a recursive
// mutex), and exclusive across processes through an flock on
// $VARNOK_LOCK_DIR/<name>.lock (default /tmp). Waits without a time-out.
// Qt-free, so the card client library uses it too.

#include <mutex>
#include <string>

class NamedLock
{
public:
    // The process's lock of that name, created on first use and never destroyed.
    static NamedLock *get(const std::string &name);

    const std::string &name() const { return m_name; }

    // Checks that the lock file can be created; on failure returns the errno.
    int create();

    void acquire();
    // acquire() without waiting: false, holding nothing, when another process
    // (or another thread of this one) holds the lock.
    bool tryAcquire();
    void release();

    // Path of the lock file under the current environment. Characters that
    // cannot stand in a file name become '_'.
    static std::string lockFilePath(const std::string &name);

    class Guard
    {
    public:
        explicit Guard(NamedLock *lock) : m_lock(lock)
        {
            if (m_lock)
                m_lock->acquire();
        }
        ~Guard()
        {
            if (m_lock)
                m_lock->release();
        }
        Guard(const Guard &) = delete;
        Guard &operator=(const Guard &) = delete;

    private:
        NamedLock *m_lock;
    };

    NamedLock(const NamedLock &) = delete;
    NamedLock &operator=(const NamedLock &) = delete;

private:
    explicit NamedLock(const std::string &name) : m_name(name) {}

    const std::string m_name;
    std::recursive_mutex m_mutex;
    int m_depth = 0; // guarded by m_mutex
    int m_fd = -1;   // lock file held while m_depth > 0
};
