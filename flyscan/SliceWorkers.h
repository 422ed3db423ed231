#pragma once

// Consecutive slices of n items over c workers, one thread per worker, each
// writing only its own result. Workers start 0 … c−1 and are joined in the
// same order; a worker whose thread cannot be started has its slice run on
// the calling thread, and no worker outlives the call.

#include <cstddef>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

namespace NS_ORV_OFS2 {

struct SliceWorkers
{
    // Worker i's slice [first, last): ⌊i·n/c⌋ … ⌊(i+1)·n/c⌋.
    static void Slice(size_t i, size_t n, size_t c, size_t &first, size_t &last)
    {
        first = size_t((unsigned __int128)(i) * n / c);
        last = size_t((unsigned __int128)(i + 1) * n / c);
    }

    static std::thread StartThread(std::function<void()> body) { return std::thread(std::move(body)); }

    // work(first, last, result) must not throw.
    template <class Result, class Work, class Start = decltype(&StartThread)>
    static std::vector<Result> Run(size_t n, size_t c, const Work &work, Start start = &StartThread)
    {
        if (c < 1)
            c = 1;
        std::vector<Result> results(c);
        std::vector<std::thread> threads(c);
        for (size_t i = 0; i < c; ++i) {
            size_t first = 0, last = 0;
            Slice(i, n, c, first, last);
            Result *result = &results[i];
            bool started = false;
            try {
                threads[i] = start([&work, first, last, result] { work(first, last, *result); });
                started = threads[i].joinable();
            } catch (...) {
            }
            if (!started)
                work(first, last, *result);
        }
        for (std::thread &thread : threads)
            if (thread.joinable())
                thread.join();
        return results;
    }
};

} // namespace NS_ORV_OFS2
