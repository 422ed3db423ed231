#include "cardclient/MccPipeLock.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

MccPipeLock *MccPipeLock::instance()
{
    static MccPipeLock lock;
    return &lock;
}

std::string MccPipeLock::lockFilePath()
{
    const char *dir = std::getenv("VARNOK_LOCK_DIR");
    std::string path = dir && *dir ? dir : "/tmp";
    if (path.back() != '/')
        path += '/';
    return path + "MCC_PIPE.lock";
}

int MccPipeLock::create()
{
    const int fd = ::open(lockFilePath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno ? errno : EIO;
    ::close(fd);
    return 0;
}

void MccPipeLock::acquire()
{
    m_mutex.lock();
    if (m_depth++ > 0)
        return;
    // Outermost hold of this process: take the file lock too. Without a lock
    // file the lock still serialises the threads of this process.
    m_fd = ::open(lockFilePath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (m_fd >= 0) {
        while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
}

void MccPipeLock::release()
{
    if (--m_depth == 0 && m_fd >= 0) {
        ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
        m_fd = -1;
    }
    m_mutex.unlock();
}
