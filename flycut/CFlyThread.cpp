#include "flyscan/CFlyThread.h"

#include "common/KWait.h"
#include "common/TMessageBox.h"

#include <QString>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <pthread.h>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

static_assert(sizeof(pthread_t) <= sizeof(uintptr_t), "a thread fits the handle field");

namespace {

constexpr int kTerminateWaitMs = 5000;

int systemCreateThread(void *thread, void *(*start)(void *), void *argument)
{
    return pthread_create(static_cast<pthread_t *>(thread), nullptr, start, argument);
}

void *threadProcedure(void *argument)
{
    auto *record = static_cast<CFlyThread *>(argument);
    record->handle = uintptr_t(pthread_self());
    record->threadId = uint32_t(syscall(SYS_gettid));
    record->callback->Run(record);
    record->threadId = 0;
    // Nobody joins the thread: it frees itself when it ends.
    pthread_detach(pthread_self());
    record->handle = 0;
    // The last access to the record: its owner may free it from here on.
    record->state = 3;
    return nullptr;
}

std::string systemText(int code)
{
    char buffer[256];
    // GNU strerror_r: the text may be a static one rather than the buffer.
    const char *text = strerror_r(code, buffer, sizeof buffer);
    return std::string(text).substr(0, 79);
}

} // namespace

CFlyThread::CreateThread CFlyThread::createThread = systemCreateThread;

void CFlyThread::Init()
{
    callback = nullptr;
    handle = 0;
    threadId = 0;
    state = 0;
    stopRequest = 0;
    suspended = 0;
    stopNow = 0;
}

bool CFlyThread::IsRunning() const
{
    return state == 1;
}

bool CFlyThread::Start()
{
    int error = 0;
    return StartEx(&error) == 1;
}

int CFlyThread::StartEx(int *error)
{
    if (!callback)
        return -2;
    if (IsRunning())
        return -1;
    threadId = 0;
    stopRequest = 0;
    stopNow = 0;
    // Running before the thread exists: a body that returns at once then
    // leaves 3, never a late 1.
    state = 1;
    pthread_t thread;
    const int r = createThread(&thread, threadProcedure, this);
    if (error)
        *error = r;
    if (r != 0) {
        state = 2;
        return 0;
    }
    return 1;
}

void CFlyThread::Terminate()
{
    if (!IsRunning())
        return;
    const uintptr_t running = handle;
    if (running != 0 && pthread_equal(pthread_t(running), pthread_self()))
        return;
    stopNow = 1;
    stopRequest = 1;
    int expected = 1;
    suspended.compare_exchange_strong(expected, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(KWait::scaled(kTerminateWaitMs));
    while (IsRunning() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!IsRunning()) {
        state = 4;
        handle = 0;
        threadId = 0;
        return;
    }
    state = 5;
    const std::string text = std::string() + " failed with error " + std::to_string(ETIMEDOUT) + ": "
        + systemText(ETIMEDOUT);
    TMessageBox::warning(QStringLiteral("Error"), QString::fromLocal8Bit(text.c_str()));
}

void CFlyThread::Suspend()
{
    if (!IsRunning()) {
        int expected = 1;
        suspended.compare_exchange_strong(expected, 0);
        return;
    }
    int expected = 0;
    suspended.compare_exchange_strong(expected, 1);
}

void CFlyThread::Resume()
{
    if (!IsRunning())
        return;
    int expected = 1;
    suspended.compare_exchange_strong(expected, 0);
}

void CFlyThread::waitWhileSuspended() const
{
    while (suspended == 1 && stopRequest == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
