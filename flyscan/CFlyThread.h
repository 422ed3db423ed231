#pragma once

// The state record of a flying-cut worker thread. Its owner runs the body on
// a plain system thread; the flying-scan library reaches the record through
// its parameter record and writes the two stop fields from whichever thread
// calls its Stop, while the worker's loops read them. The layout is shared
// with the library: a pointer, a handle, then five 32-bit fields. The library
// touches only the two stop fields; the operations are the program's (they
// are defined outside the library, which never calls them).

#include "flyscan/IThreadCallback.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

class CFlyThread
{
public:
    // Clears every field.
    void Init();
    bool IsRunning() const;
    // False without a body or while running; else the thread runs the body.
    bool Start();
    // -2 without a body, -1 while running, 1 started, 0 when the system
    // refused the thread (its error code in *error).
    int StartEx(int *error);
    // Asks the running body to stop (the library's forced stop) and waits for
    // it; a body that does not end in time leaves state 5 and a warning.
    // Nothing from the worker itself or while not running.
    void Terminate();
    void Suspend();
    void Resume();
    // Called by a body where it may pause: returns once not suspended, or
    // when a stop is requested.
    void waitWhileSuspended() const;

    // Creates the system thread (pthread_create's form and result); tests
    // put a refusing one in its place.
    using CreateThread = int (*)(void *thread, void *(*start)(void *), void *argument);
    static CreateThread createThread;

    NS_ORV_OFS2::IThreadCallback *callback = nullptr;
    // The system thread while the body runs, 0 otherwise.
    std::atomic<uintptr_t> handle{0};
    // The kernel's id of the thread while the body runs, else 0.
    std::atomic<uint32_t> threadId{0};
    // 0 never started, 1 running, 2 start failed, 3 finished, 4 terminated,
    // 5 termination failed.
    std::atomic<int32_t> state{0};
    // Set by the library's Stop; cleared only by the next start.
    std::atomic<int32_t> stopRequest{0};
    // Changed only by compare-and-exchange.
    std::atomic<int32_t> suspended{0};
    // Set with stopRequest by a forced stop.
    std::atomic<int32_t> stopNow{0};
};

static_assert(sizeof(std::atomic<int32_t>) == 4 && std::atomic<int32_t>::is_always_lock_free,
              "the stop fields are plain 32-bit words");
static_assert(sizeof(std::atomic<uint32_t>) == 4 && std::atomic<uint32_t>::is_always_lock_free,
              "the thread id is a plain 32-bit word");
static_assert(sizeof(std::atomic<uintptr_t>) == sizeof(void *) && std::atomic<uintptr_t>::is_always_lock_free,
              "the handle is a plain pointer-sized word");
static_assert(offsetof(CFlyThread, handle) == sizeof(void *), "layout");
static_assert(offsetof(CFlyThread, threadId) == 2 * sizeof(void *), "layout");
static_assert(offsetof(CFlyThread, state) == 2 * sizeof(void *) + 4, "layout");
static_assert(offsetof(CFlyThread, stopRequest) == 2 * sizeof(void *) + 8, "layout");
static_assert(offsetof(CFlyThread, suspended) == 2 * sizeof(void *) + 12, "layout");
static_assert(offsetof(CFlyThread, stopNow) == 2 * sizeof(void *) + 16, "layout");
