#pragma once

// One sampling period of an IFOV plan: where the beam must be, where the
// platform is, the galvo offset between them and the laser command.

#include <array>
#include <cstdint>
#include <optional>

namespace NS_ORV_OFS2 {

struct TPlanPoint
{
    // The point after the user transform; planned equal to the raw point.
    double fX = 0.0;
    double fY = 0.0;
    double fPlatX = 0.0;
    double fPlatY = 0.0;
    // 0 no command, 1 laser on, 2 laser off.
    int32_t nLaserCmd = 0;
    int32_t nDelayUs = 0;
    // Platform plus galvo, before the user transform.
    double fRawX = 0.0;
    double fRawY = 0.0;
    double fRawPlatX = 0.0;
    double fRawPlatY = 0.0;
    // Point minus platform.
    double fGalvoX = 0.0;
    double fGalvoY = 0.0;
    // Arc centre x, centre y, radius, orientation; held in place so a long
    // plan does not allocate per point.
    std::optional<std::array<double, 4>> vecArc;
};

} // namespace NS_ORV_OFS2
