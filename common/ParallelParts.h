#pragma once

// Work over [0, n) in parts run side by side: part(from, to) for each, the
// first on the calling thread. Below minimum, or on one core, it is one part.

#include <algorithm>
#include <thread>
#include <vector>

template <typename Part>
void runInParts(int n, int minimum, unsigned maxParts, Part part)
{
    const int parts = n < minimum ? 1 : int(std::min(maxParts, std::max(1u, std::thread::hardware_concurrency())));
    std::vector<std::thread> threads;
    for (int k = 1; k < parts; ++k)
        threads.emplace_back(part, k * n / parts, (k + 1) * n / parts);
    part(0, n / parts);
    for (std::thread &t : threads)
        t.join();
}
