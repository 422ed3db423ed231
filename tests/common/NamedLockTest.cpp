#include "common/NamedLock.h"

#include <QByteArray>
#include <QFile>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

TEST(NamedLock, OnePerNameWithItsFileInTheLockFolder)
{
    const std::string dir = qgetenv("VARNOK_LOCK_DIR").toStdString();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(NamedLock::get("LASER_BELLIN"), NamedLock::get("LASER_BELLIN"));
    EXPECT_NE(NamedLock::get("LASER_BELLIN"), NamedLock::get("MCC_PIPE"));
    EXPECT_EQ(NamedLock::lockFilePath("MCC_PIPE"), dir + "/MCC_PIPE.lock");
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
    lock->acquire(); // the holder may take it again
    std::thread other([&] {
        NamedLock::Guard guard(lock);
        taken = true;
    });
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
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    std::atomic<bool> taken{false};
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
    std::thread([&] { otherTook = lock->tryAcquire(); }).join();
    EXPECT_FALSE(otherTook);
    const int probe = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(probe, 0);
    EXPECT_NE(::flock(probe, LOCK_EX | LOCK_NB), 0);

    lock->release();
    lock->release();
    EXPECT_EQ(::flock(probe, LOCK_EX | LOCK_NB), 0) << "free once released as often as taken";
    ::close(probe);
}
