// The worker record of the two-axis flying cut: starts, a refused creation,
// the cooperative suspension and termination.

#include "VarnokTest.h"

#include "common/KWait.h"
#include "flyscan/CFlyThread.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

using VarnokTest::waitUntil;

// A body that runs what the test gives it and notes what it saw.
class Body : public NS_ORV_OFS2::IThreadCallback
{
public:
    // Runs on the worker thread. The seen values are stored before runs is raised, so a test that
    // has waited for runs can read them. Without work it returns at once.
    int Run(CFlyThread *thread) override
    {
        seenStopRequest = thread->stopRequest.load();
        seenHandle = thread->handle == uintptr_t(pthread_self());
        seenThreadId = thread->threadId == uint32_t(syscall(SYS_gettid));
        ++runs;
        if (work)
            work(thread);
        return 1;
    }
    // A plain function object without a lock: set it only while the worker is not running.
    std::function<void(CFlyThread *)> work;
    std::atomic<int> runs{0};
    // -1 means that no body has run yet; a started body is expected to see 0.
    std::atomic<int> seenStopRequest{-1};
    std::atomic<bool> seenHandle{false};
    std::atomic<bool> seenThreadId{false};
};

// The tests follow the state field: 0 after Init, 1 while running, 2 after a refused creation, 3
// once the body has returned, 4 after a successful Terminate and 5 when the body did not end in
// time.
class FlyThread : public ::testing::Test
{
protected:
    void SetUp() override
    {
        thread.Init();
        thread.callback = &body;
    }
    void TearDown() override
    {
        // Bodies held by holdBody wait for this flag. The worker uses body and thread, so it must
        // have ended before the fixture's members are destroyed.
        release = true;
        EXPECT_TRUE(waitUntil([this] { return !thread.IsRunning(); }));
        // The creation hook is static and the time scale is global; left changed, they would carry
        // over into later tests.
        CFlyThread::createThread = savedCreate;
        KWait::setTimeScale(1.0);
    }
    // The body waits until the test releases it.
    void holdBody()
    {
        body.work = [this](CFlyThread *) { waitUntil([this] { return release.load(); }); };
    }

    Body body;
    CFlyThread thread;
    std::atomic<bool> release{false};
    // Taken when the fixture is built, before a test can replace the hook.
    CFlyThread::CreateThread savedCreate = CFlyThread::createThread;
};

} // namespace

TEST_F(FlyThread, StartsRunsAndStartsAgain)
{
    CFlyThread none;
    none.Init();
    // A value no call is expected to store, so finding it unchanged shows that StartEx without a
    // callback (-2) does not touch the error.
    int error = -7;
    EXPECT_FALSE(none.Start());
    EXPECT_EQ(none.state, 0);
    EXPECT_EQ(none.StartEx(&error), -2);
    EXPECT_EQ(error, -7);

    holdBody();
    ASSERT_TRUE(thread.Start());
    EXPECT_EQ(thread.state, 1);
    EXPECT_TRUE(thread.IsRunning());
    EXPECT_FALSE(thread.Start());
    EXPECT_EQ(thread.StartEx(&error), -1);
    // state is already 1 when Start returns, but handle and threadId are checked only once the
    // body is known to run.
    ASSERT_TRUE(waitUntil([this] { return body.runs == 1; }));
    EXPECT_NE(thread.handle.load(), 0u);
    EXPECT_NE(thread.threadId.load(), 0u);
    release = true;
    ASSERT_TRUE(waitUntil([this] { return thread.state != 1; }));
    EXPECT_EQ(thread.state, 3);
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(thread.handle.load(), 0u);
    EXPECT_EQ(thread.threadId.load(), 0u);
    EXPECT_TRUE(body.seenHandle);
    EXPECT_TRUE(body.seenThreadId);
    EXPECT_EQ(body.seenStopRequest, 0);

    // A stop left from the last run is cleared by the next start; a body
    // that returns at once still ends in 3.
    body.work = nullptr;
    thread.stopRequest = 1;
    thread.stopNow = 1;
    EXPECT_EQ(thread.StartEx(&error), 1);
    EXPECT_EQ(error, 0);
    // Waiting for any state other than 1, and then checking for 3, shows a wrong end state
    // directly instead of as a time-out.
    ASSERT_TRUE(waitUntil([this] { return thread.state != 1; }));
    EXPECT_EQ(thread.state, 3);
    EXPECT_EQ(body.runs, 2);
    EXPECT_EQ(body.seenStopRequest, 0);
    EXPECT_EQ(thread.stopNow, 0);
}

TEST_F(FlyThread, RefusedCreationLeavesStateTwo)
{
    // Like pthread_create, the hook returns the error number itself. No thread is started, and
    // StartEx passes the number on through error.
    CFlyThread::createThread = [](void *, void *(*)(void *), void *) { return EAGAIN; };
    int error = 0;
    EXPECT_EQ(thread.StartEx(&error), 0);
    EXPECT_EQ(error, EAGAIN);
    EXPECT_EQ(thread.state, 2);
    EXPECT_FALSE(thread.Start());
    EXPECT_EQ(body.runs, 0);
    // Start is taken again after a refusal.
    CFlyThread::createThread = savedCreate;
    EXPECT_TRUE(thread.Start());
    ASSERT_TRUE(waitUntil([this] { return thread.state == 3; }));
    EXPECT_EQ(body.runs, 1);
}

TEST_F(FlyThread, SuspendPausesWhereTheBodyChecks)
{
    // Not running: Suspend only clears, Resume does nothing.
    thread.suspended = 1;
    thread.Resume();
    EXPECT_EQ(thread.suspended, 1);
    thread.Suspend();
    EXPECT_EQ(thread.suspended, 0);

    std::atomic<int> count{0};
    body.work = [&](CFlyThread *t) {
        // count rises only after waitWhileSuspended returns, so a standing count means a paused
        // body.
        while (!t->stopRequest) {
            t->waitWhileSuspended();
            ++count;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    ASSERT_TRUE(thread.Start());
    ASSERT_TRUE(waitUntil([&] { return count > 5; }));
    thread.Resume(); // without a suspension: nothing
    EXPECT_EQ(thread.suspended, 0);
    thread.Suspend();
    // Suspensions do not nest: the flag stays 1, and the single Resume below is enough to
    // continue.
    thread.Suspend();
    EXPECT_EQ(thread.suspended, 1);
    // The body stands at its next check.
    ASSERT_TRUE(waitUntil([&] {
        // Suspend does not wait for the body, which may still finish its current pass. At about 1
        // ms a pass, an unchanged count over 30 ms means that it has stopped at the check.
        const int before = count;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        return count == before;
    }));
    const int stood = count;
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(count, stood);
    thread.Resume();
    EXPECT_EQ(thread.suspended, 0);
    EXPECT_TRUE(waitUntil([&] { return count > stood + 5; }));
    // Set directly, without Terminate, so the body leaves its loop and the state becomes 3 and not
    // 4.
    thread.stopRequest = 1;
    ASSERT_TRUE(waitUntil([this] { return thread.state == 3; }));
}

TEST_F(FlyThread, TerminateAsksTheBodyToStop)
{
    VarnokTest::ScriptedDialogs dialogs;
    KWait::setTimeScale(1.0);
    body.work = [](CFlyThread *t) { waitUntil([t] { return t->stopRequest != 0; }); };
    thread.Terminate(); // not running: nothing
    EXPECT_EQ(thread.state, 0);
    ASSERT_TRUE(thread.Start());
    ASSERT_TRUE(waitUntil([this] { return body.runs == 1; }));
    thread.Suspend();
    // Terminate returns only when the body has ended or the deadline has passed, so state can be
    // checked without waiting. It also lifts the suspension.
    thread.Terminate();
    EXPECT_EQ(thread.state, 4);
    // Both stop flags stay set after the end; the next Start clears them, as the second half shows
    // with stopRequest 0.
    EXPECT_EQ(thread.stopRequest, 1);
    EXPECT_EQ(thread.stopNow, 1);
    EXPECT_EQ(thread.suspended, 0);
    EXPECT_EQ(thread.handle.load(), 0u);
    EXPECT_EQ(thread.threadId.load(), 0u);
    EXPECT_TRUE(dialogs.messages().isEmpty());

    // From inside the body: refused.
    std::atomic<bool> called{false};
    body.work = [this, &called](CFlyThread *t) {
        // The worker would be waiting for its own end. The refused call changes nothing: state
        // stays 1 and no stop is requested.
        t->Terminate();
        called = true;
        waitUntil([this] { return release.load(); });
    };
    ASSERT_TRUE(thread.Start());
    ASSERT_TRUE(waitUntil([&] { return called.load(); }));
    EXPECT_EQ(thread.state, 1);
    EXPECT_EQ(thread.stopRequest, 0);
    release = true;
    ASSERT_TRUE(waitUntil([this] { return thread.state == 3; }));
}

TEST_F(FlyThread, TerminateOfABodyThatIgnoresItFails)
{
    VarnokTest::ScriptedDialogs dialogs;
    // The full deadline is 5000 ms; 5000 x 0.01 = 50.
    KWait::setTimeScale(0.01); // a 50 ms deadline
    holdBody();
    ASSERT_TRUE(thread.Start());
    ASSERT_TRUE(waitUntil([this] { return body.runs == 1; }));
    thread.Terminate();
    EXPECT_EQ(thread.state, 5);
    ASSERT_EQ(dialogs.messages().size(), 1);
    const KInteraction::MessageRequest box = dialogs.messages().first();
    // 110 is ETIMEDOUT on Linux, and the words after it are the system's text for that number.
    EXPECT_EQ(box.text, QStringLiteral(" failed with error 110: Connection timed out"));
    EXPECT_EQ(box.icon, QMessageBox::Warning);
    // The body still owns the record; it ends when it returns.
    release = true;
    // State 5 is not final: when the body returns later, the worker still sets 3.
    ASSERT_TRUE(waitUntil([this] { return thread.state == 3; }));
}
