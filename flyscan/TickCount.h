#pragma once

#include <chrono>
#include <cstdint>

namespace NS_ORV_OFS2 {

// The system tick count in milliseconds, wrapping at 2^32 like the progress
// record's fields.
inline uint32_t TickCount()
{
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace NS_ORV_OFS2
