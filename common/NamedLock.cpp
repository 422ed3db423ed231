#include "common/NamedLock.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

std::mutex &folderMutex()
{
    static std::mutex *mutex = new std::mutex; // leaked: used while statics die
    return *mutex;
}

std::string &fallbackFolder()
{
    static std::string *folder = new std::string;
    return *folder;
}

// Creates the folder if needed; true when it is a folder of this user (not a
// link) that only this user can enter, tightening its mode if it is ours.
bool privateFolder(const std::string &path)
{
    if (path.empty())
        return false;
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    if ((st.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0)
        return false;
    return true;
}

std::string withSlash(std::string path)
{
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

} // namespace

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

void NamedLock::setFallbackFolder(const std::string &folder)
{
    std::lock_guard<std::mutex> guard(folderMutex());
    fallbackFolder() = folder;
}

std::string NamedLock::lockFolder()
{
    const char *dir = std::getenv("VARNOK_LOCK_DIR");
    if (dir && *dir)
        return dir;
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime && privateFolder(withSlash(runtime) + "varnok"))
        return withSlash(runtime) + "varnok";
    std::string fallback;
    {
        std::lock_guard<std::mutex> guard(folderMutex());
        fallback = fallbackFolder();
    }
    if (privateFolder(fallback))
        return fallback;
    const std::string tmp = "/tmp/varnok-" + std::to_string(::geteuid());
    if (privateFolder(tmp))
        return tmp;
    // /tmp/varnok-<uid> taken by someone else: a folder only this process knows.
    static std::string *own = [] {
        char name[] = "/tmp/varnok-XXXXXX";
        return new std::string(::mkdtemp(name) ? name : "/nonexistent");
    }();
    return *own;
}

std::string NamedLock::lockFilePath(const std::string &name)
{
    const std::string path = withSlash(lockFolder());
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

int NamedLock::openFile() const
{
    return ::open(lockFilePath(m_name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

int NamedLock::create()
{
    const int fd = openFile();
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
    m_fd = openFile();
    if (m_fd >= 0) {
        while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
}

bool NamedLock::acquireFor(int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0);
    if (!m_mutex.try_lock_until(deadline))
        return false;
    if (m_depth++ > 0)
        return true;
    m_fd = openFile();
    if (m_fd < 0)
        return true;
    // flock has no timed form: poll, at first often, then every 5 ms.
    auto pause = std::chrono::microseconds(200);
    for (;;) {
        if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return true; // a folder without flock: the in-process mutex still holds
        const auto now = Clock::now();
        if (now >= deadline)
            break;
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
        pause = std::min<std::chrono::microseconds>(pause * 2, std::chrono::milliseconds(5));
    }
    ::close(m_fd);
    m_fd = -1;
    --m_depth;
    m_mutex.unlock();
    return false;
}

bool NamedLock::tryAcquire()
{
    return acquireFor(0);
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
