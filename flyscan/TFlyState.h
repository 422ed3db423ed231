#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace NS_ORV_OFS2 {

// The caller's progress record of a flight. The caller creates and
// initialises it (every done count 0, every total 1); Fly writes the ticks,
// the running flag, the run counts, bFlyStarted and finally the done counts.
struct TFlyState
{
    static constexpr int TextSize = 256;

    int32_t nDoneA;
    int32_t nTotalA;
    int32_t nDoneB;
    int32_t nTotalB;
    int32_t nDoneC;
    int32_t nTotalC;
    uint32_t dwStartTick;
    uint32_t dwEndTick;
    void *pUserData;
    int32_t bRunning;
    int32_t nRunningReserved; // cleared together with bRunning
    int64_t nRunCountA;
    int64_t nRunCountB;
    int64_t nRunCountC;
    char szText1[TextSize]; // the caller's; the library leaves both texts alone
    char szText2[TextSize];
    int32_t bFlyStarted;
};

static_assert(std::is_standard_layout<TFlyState>::value && std::is_trivially_copyable<TFlyState>::value,
              "TFlyState is a plain record");
static_assert(offsetof(TFlyState, pUserData) == 32, "layout");
static_assert(offsetof(TFlyState, bRunning) == 40, "layout");
static_assert(offsetof(TFlyState, nRunCountA) == 48, "layout");

} // namespace NS_ORV_OFS2
