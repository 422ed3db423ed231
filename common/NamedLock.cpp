#include "common/NamedLock.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <sys/file.h>
#include <unistd.h>

NamedLock *NamedLock::get(const std::string &name)
{
    // Leaked on purpose: locks may still be taken while static objects are
    // destroyed at exit.
    static std::mutex *registryMutex = new std::mutex;
    static auto *registry = new std::map<std::string, NamedLock *>;
    std::lock_guard<std::mutex> guard(*registryMutex);
    NamedLock *&lock = (*registry)[name];
    if (!lock)
        lock = new NamedLock(name);
    return lock;
}

std::string NamedLock::lockFilePath(const std::string &name)
{
    const char *dir = std::getenv("VARNOK_LOCK_DIR");
    std::string path = dir && *dir ? dir : "/tmp";
    if (path.back() != '/')
        path += '/';
    std::string file = name.empty() ? std::string("_") : name;
    for (char &c : file) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'
                           || c == '-' || c == '.';
        if (!plain)
            c = '_';
    }
    if (file == "." || file == "..")
        file = "_";
    return path + file + ".lock";
}

int NamedLock::create()
{
    const int fd = ::open(lockFilePath(m_name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno ? errno : EIO;
    ::close(fd);
    return 0;
}

void NamedLock::acquire()
{
    m_mutex.lock();
    if (m_depth++ > 0)
        return;
    // Outermost hold in this process: take the file lock too. Without a lock
    // file the lock still serialises the threads of this process.
    m_fd = ::open(lockFilePath(m_name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (m_fd >= 0) {
        while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
}

bool NamedLock::tryAcquire()
{
    if (!m_mutex.try_lock())
        return false;
    if (m_depth++ > 0)
        return true;
    m_fd = ::open(lockFilePath(m_name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (m_fd >= 0) {
        int rc;
        while ((rc = ::flock(m_fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
        }
        if (rc != 0) {
            ::close(m_fd);
            m_fd = -1;
            --m_depth;
            m_mutex.unlock();
            return false;
        }
    }
    return true;
}

void NamedLock::release()
{
    if (--m_depth == 0 && m_fd >= 0) {
        ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
        m_fd = -1;
    }
    m_mutex.unlock();
}
