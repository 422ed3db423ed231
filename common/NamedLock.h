#pragma once

// A system-wide named lock, the Linux form of a named Windows mutex: one per
// name in the process, re-entrant for the thread that holds it (a recursive
// mutex), and exclusive across processes through an flock on
// <lock folder>/<name>.lock. The folder is private to the user (mode 0700),
// so another account can neither hold a lock nor plant a file in its place.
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

    // Waits without a bound; device exchanges use acquireFor().
    void acquire();
    // Waits at most timeoutMs (0: no wait at all); false, holding nothing,
    // when another process or another thread of this one still holds it.
    bool acquireFor(int timeoutMs);
    // acquireFor(0).
    bool tryAcquire();
    void release();

    // The folder of the lock files: $VARNOK_LOCK_DIR when set, else
    // $XDG_RUNTIME_DIR/varnok, else the fallback folder, else /tmp/varnok-<uid>.
    // Each but the first is created with mode 0700 and taken only when it is a
    // real folder of this user that nobody else can enter.
    static std::string lockFolder();
    // The program's own choice before /tmp (its data folder); set at start-up.
    static void setFallbackFolder(const std::string &folder);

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
        // Bounded: check held() before the exchange it guards.
        Guard(NamedLock *lock, int timeoutMs) : m_lock(lock)
        {
            if (m_lock && !m_lock->acquireFor(timeoutMs))
                m_lock = nullptr, m_failed = true;
        }
        ~Guard()
        {
            if (m_lock)
                m_lock->release();
        }
        // False only when a bounded wait ran out.
        bool held() const { return !m_failed; }
        Guard(const Guard &) = delete;
        Guard &operator=(const Guard &) = delete;

    private:
        NamedLock *m_lock;
        bool m_failed = false;
    };

    NamedLock(const NamedLock &) = delete;
    NamedLock &operator=(const NamedLock &) = delete;

private:
    explicit NamedLock(const std::string &name) : m_name(name) {}
    int openFile() const;

    const std::string m_name;
    std::recursive_timed_mutex m_mutex;
    int m_depth = 0; // guarded by m_mutex
    int m_fd = -1;   // lock file held while m_depth > 0
};
