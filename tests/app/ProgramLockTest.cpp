// The single-instance lock as the program takes it without a lock folder set:
// in the user's private runtime folder, else in the data folder. Lock files
// that others hold or that a program left behind elsewhere do not keep it
// from starting; the lock it holds still refuses a second start.

#include "ProgramRun.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A lock file held by this process (the program's parent, so another
// process to it) until the holder goes.
struct Holder
{
    int fd = -1;
    bool created = false;
    std::string path;

    // shared: as an account holds a file it may only read.
    Holder(const QString &file, bool shared)
        : path(QFile::encodeName(file).toStdString())
    {
        created = !QFile::exists(file);
        fd = ::open(path.c_str(), (shared ? O_RDONLY : O_RDWR) | O_CREAT | O_CLOEXEC, 0644);
        // Held already by someone else on the machine: held all the same.
        if (fd >= 0 && ::flock(fd, (shared ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0 && errno != EWOULDBLOCK) {
            ::close(fd);
            fd = -1;
        }
    }
    ~Holder()
    {
        if (fd >= 0)
            ::close(fd);
        if (created)
            ::unlink(path.c_str());
    }
};

int modeOf(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

} // namespace

TEST(ProgramLock, LocksHeldOrLeftElsewhereDoNotKeepTheProgramFromStarting)
{
    ProgramRun program;
    const QString runtime = VarnokTest::rootDir() + QStringLiteral("/user-runtime");
    ASSERT_TRUE(QDir().mkpath(runtime));
    const QString otherRuntime = VarnokTest::rootDir() + QStringLiteral("/other-runtime/varnok");
    ASSERT_TRUE(QDir().mkpath(otherRuntime));

    struct Case
    {
        const char *name;
        bool runtimeFolder; // XDG_RUNTIME_DIR set
        std::function<std::unique_ptr<Holder>()> prepare;
    };
    const Case cases[] = {
        // Where every program of the machine once took it, held read-only.
        {"/tmp/Varnok.lock held", true,
         [] { return std::make_unique<Holder>(QStringLiteral("/tmp/Varnok.lock"), true); }},
        // Another account's folder, its program running.
        {"another runtime folder's lock held", true,
         [otherRuntime] { return std::make_unique<Holder>(otherRuntime + QStringLiteral("/Varnok.lock"), false); }},
        // A program killed earlier: its file stays, nobody holds it.
        {"own lock file left behind", true,
         [runtime] {
             QDir().mkpath(runtime + QStringLiteral("/varnok"));
             QFile left(runtime + QStringLiteral("/varnok/Varnok.lock"));
             left.open(QIODevice::WriteOnly);
             left.write("left by a killed program");
             return std::unique_ptr<Holder>();
         }},
        {"no runtime folder, /tmp/Varnok.lock held", false,
         [] { return std::make_unique<Holder>(QStringLiteral("/tmp/Varnok.lock"), true); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<Holder> holder = c.prepare();
        // A /tmp file of another account that this one may not even read
        // holds nothing of ours: the start below shows the same.
        if (holder && holder->fd < 0)
            EXPECT_FALSE(holder->created) << holder->path;
        const auto environment = [&c, runtime](QProcessEnvironment &env) {
            env.remove(QStringLiteral("VARNOK_LOCK_DIR"));
            if (c.runtimeFolder)
                env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
            else
                env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        };
        const QString folder = c.runtimeFolder ? runtime + QStringLiteral("/varnok") : program.path(QStringLiteral("data/locks"));

        auto first = program.start(-1, QStringLiteral("1"), environment);
        QString out;
        ASSERT_TRUE(ProgramRun::waitForWindow(*first, out)) << first->readAllStandardError().toStdString();
        // Its lock lies in the private folder, and still refuses a second start.
        EXPECT_EQ(modeOf(folder), 0700);
        EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/Varnok.lock")));
        const ProgramRun::Result second = program.run(200, QStringLiteral("1"), environment);
        ASSERT_TRUE(second.finished);
        EXPECT_EQ(second.exitCode, 255) << second.err.toStdString();
        EXPECT_TRUE(second.err.contains(QStringLiteral("BOX: 应用程序已经启动！"))) << second.err.toStdString();
        first->kill();
        ASSERT_TRUE(first->waitForFinished(ProgramRun::kStartBoundMs));

        const ProgramRun::Result r = program.run(200, QStringLiteral("1"), environment);
        ASSERT_TRUE(r.finished) << r.err.toStdString();
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(QLatin1String(ProgramRun::kWindowLine))) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QStringLiteral("应用程序已经启动"))) << r.err.toStdString();
    }
}
