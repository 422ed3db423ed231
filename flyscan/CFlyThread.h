#pragma once

// The state record of a flying-cut worker thread. Its owner runs the body on
// a plain system thread; the flying-scan library reaches the record through
// its parameter record and writes the two stop fields from whichever thread
// calls its Stop, while the worker's loops read them. The layout is shared
// with the library: a pointer, a handle, then five 32-bit fields.

#include "flyscan/IThreadCallback.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

class CFlyThread
{
public:
    NS_ORV_OFS2::IThreadCallback *callback = nullptr;
    void *handle = nullptr;
    uint32_t threadId = 0;
    // 0 never started, 1 running, 2 start failed, 3 finished, 4 terminated,
    // 5 termination failed.
    int32_t state = 0;
    // Set by the library's Stop; cleared only by the next start.
    std::atomic<int32_t> stopRequest{0};
    // Changed only by compare-and-exchange.
    std::atomic<int32_t> suspended{0};
    // Set with stopRequest by a forced stop.
    std::atomic<int32_t> stopNow{0};
};

static_assert(sizeof(std::atomic<int32_t>) == 4 && std::atomic<int32_t>::is_always_lock_free,
              "the stop fields are plain 32-bit words");
static_assert(offsetof(CFlyThread, handle) == sizeof(void *), "layout");
static_assert(offsetof(CFlyThread, threadId) == 2 * sizeof(void *), "layout");
static_assert(offsetof(CFlyThread, stopRequest) == 2 * sizeof(void *) + 8, "layout");
static_assert(offsetof(CFlyThread, suspended) == 2 * sizeof(void *) + 12, "layout");
static_assert(offsetof(CFlyThread, stopNow) == 2 * sizeof(void *) + 16, "layout");
