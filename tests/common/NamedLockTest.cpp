/*
 * Checks a named lock that excludes both the threads of this process and other processes, the
 * latter through an flock on a file per name. The tests hold the lock from one side, through
 * NamedLock or a raw flock, and watch the other side wait, be refused or time out. Each test uses
 * lock names of its own for this, so that none blocks another. The last test changes the
 * environment to follow how the lock folder is chosen and protected.
 */
#include "common/NamedLock.h"

#include <QByteArray>
#include <QFile>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <csignal>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

TEST(NamedLock, OnePerNameWithItsFileInTheLockFolder)
{
    const std::string dir = qgetenv("VARNOK_LOCK_DIR").toStdString();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(NamedLock::get("LASER_BELLIN"), NamedLock::get("LASER_BELLIN"));
    EXPECT_NE(NamedLock::get("LASER_BELLIN"), NamedLock::get("MCC_PIPE"));
    EXPECT_EQ(NamedLock::lockFilePath("MCC_PIPE"), dir + "/MCC_PIPE.lock");
    // Slashes and the space become underscores while dots stay, which is harmless once no slash is
    // left. A bare ".." is replaced as a whole by "_".
    EXPECT_EQ(NamedLock::lockFilePath("../etc/x y"), dir + "/.._etc_x_y.lock") << "a name never leaves the folder";
    EXPECT_EQ(NamedLock::lockFilePath(".."), dir + "/_.lock");
    EXPECT_EQ(NamedLock::get("LASER_BELLIN")->create(), 0);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(dir + "/LASER_BELLIN.lock")));
}

TEST(NamedLock, ReentrantForItsThreadExclusiveForOthers)
{
    NamedLock *lock = NamedLock::get("LOCK_THREADS");
    std::atomic<bool> taken{false};
    lock->acquire();
    // The lock is now held twice, so the first release below leaves it held and only the second
    // lets the other thread in.
    lock->acquire(); // the holder may take it again
    std::thread other([&] {
        NamedLock::Guard guard(lock);
        taken = true;
    });
    // Gives the other thread time to reach its Guard.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(taken);
    lock->release();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(taken) << "still held once";
    lock->release();
    other.join();
    EXPECT_TRUE(taken);
}

TEST(NamedLock, WaitsForAHolderOutsideTheProcess)
{
    // An flock through a descriptor of its own stands for another process.
    const std::string path = NamedLock::lockFilePath("LOCK_PROCESS");
    // An flock belongs to the open file description, so this separate open conflicts with the
    // lock's own descriptor even within one process.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    std::atomic<bool> taken{false};
    // The wait needs a second thread, because the main one has to close fd and so drop the flock
    // before the Guard can get in.
    std::thread waiter([&] {
        NamedLock::Guard guard(NamedLock::get("LOCK_PROCESS"));
        taken = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(taken);
    ::close(fd);
    waiter.join();
    EXPECT_TRUE(taken);
}

TEST(NamedLock, TryAcquireRefusesWhileAnotherHoldsItAndNeverWaits)
{
    // Outside the process (an flock of a descriptor of its own).
    NamedLock *lock = NamedLock::get("LOCK_TRY");
    const std::string path = NamedLock::lockFilePath("LOCK_TRY");
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    EXPECT_FALSE(lock->tryAcquire());
    ::close(fd);
    ASSERT_TRUE(lock->tryAcquire());
    EXPECT_TRUE(lock->tryAcquire()) << "re-entrant for the holder";

    // Another thread of the process, and an outside holder, are refused.
    std::atomic<bool> otherTook{true};
    // Re-entry belongs to the thread and not to the process, so the same object refuses this
    // thread while the main one holds it. The flag starts as true so that false must come from the
    // call.
    std::thread([&] { otherTook = lock->tryAcquire(); }).join();
    EXPECT_FALSE(otherTook);
    const int probe = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(probe, 0);
    // LOCK_NB makes flock fail at once instead of blocking, which shows that the lock really holds
    // the file and not just a mutex in memory.
    EXPECT_NE(::flock(probe, LOCK_EX | LOCK_NB), 0);

    lock->release();
    lock->release();
    EXPECT_EQ(::flock(probe, LOCK_EX | LOCK_NB), 0) << "free once released as often as taken";
    ::close(probe);
}

TEST(NamedLock, BoundedWaitFailsWhileAnotherProcessHoldsIt)
{
    const std::string path = NamedLock::lockFilePath("LOCK_BOUNDED");
    // The child writes a byte here once it has the flock. Without that signal the parent could
    // take the lock first and the bounded wait would succeed.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit, so it neither runs on into the test code nor runs the exit
    // handlers it inherited.
    if (child == 0) { // another process holds the file for a while
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0)
            ::_exit(1);
        (void)!::write(ready[1], "x", 1);
        ::sleep(30);
        ::_exit(0);
    }
    char byte;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    NamedLock *lock = NamedLock::get("LOCK_BOUNDED");
    const auto start = std::chrono::steady_clock::now();
    {
        NamedLock::Guard guard(lock, 150);
        EXPECT_FALSE(guard.held());
    }
    const auto waited = std::chrono::steady_clock::now() - start;
    // The wait must use up its 150 ms, yet end far sooner than the 30 seconds for which the child
    // would hold the file.
    EXPECT_GE(waited, std::chrono::milliseconds(150));
    EXPECT_LT(waited, std::chrono::seconds(5));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // The child's death closes its descriptor and drops the flock, and waitpid makes sure that has
    // happened before this attempt.
    NamedLock::Guard guard(lock, 2000);
    EXPECT_TRUE(guard.held()) << "free once the holder is gone";
    ::close(ready[0]);
    ::close(ready[1]);
}

TEST(NamedLock, PrivateFolderOfTheUserWhenNoneIsSet)
{
    const QByteArray saved = qgetenv("VARNOK_LOCK_DIR");
    const std::string root = saved.toStdString();
    qunsetenv("VARNOK_LOCK_DIR");
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(root + "/runtime"));
    ::mkdir((root + "/runtime").c_str(), 0755);

    // The test made only "runtime", so the "varnok" folder inside it comes from lockFolder()
    // itself.
    EXPECT_EQ(NamedLock::lockFolder(), root + "/runtime/varnok");
    // lstat looks at the entry itself, so a link would not pass for the folder it points to.
    struct stat st;
    ASSERT_EQ(::lstat((root + "/runtime/varnok").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(NamedLock::get("LOCK_PRIVATE")->create(), 0);
    ASSERT_EQ(::lstat((root + "/runtime/varnok/LOCK_PRIVATE.lock").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A folder open to others is tightened; a link in its place is not taken.
    ::chmod((root + "/runtime/varnok").c_str(), 0777);
    EXPECT_EQ(NamedLock::lockFolder(), root + "/runtime/varnok");
    ASSERT_EQ(::lstat((root + "/runtime/varnok").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    ::mkdir((root + "/elsewhere").c_str(), 0700);
    ::mkdir((root + "/runtime2").c_str(), 0700);
    // The target is a 0700 folder of the same user, so the link is the only reason left to refuse
    // it.
    ASSERT_EQ(::symlink((root + "/elsewhere").c_str(), (root + "/runtime2/varnok").c_str()), 0);
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(root + "/runtime2"));
    NamedLock::setFallbackFolder(root + "/data/locks");
    ::mkdir((root + "/data").c_str(), 0755);
    EXPECT_EQ(NamedLock::lockFolder(), root + "/data/locks") << "the link is passed over for the fallback";

    // The fallback and the environment are shared by the whole process, so later tests need the
    // saved lock folder back.
    NamedLock::setFallbackFolder(std::string());
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("VARNOK_LOCK_DIR", saved);
}
