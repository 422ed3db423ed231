/*
 * Describes one layer entry as a fixed 80-byte record. TLayersPara stores 13 of them back to back,
 * 1040 bytes, and that array goes into the binary parameter file as it lies in memory, so changing
 * a field's type or place changes the file format. The assertions below the class pin the layout.
 */
#pragma once

#include "flyscan/OFS2Export.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace NS_ORV_OFS2 {

// Laser and mark settings of one layer entry. On its own it starts with both
// frequencies at 1000 Hz and everything else 0; inside TLayersPara it starts
// all zero.
class TLayerPara
{
public:
    OFS2_EXPORT TLayerPara();
    OFS2_EXPORT TLayerPara(const TLayerPara &other);
    OFS2_EXPORT TLayerPara &operator=(const TLayerPara &other);
    OFS2_EXPORT TLayerPara &operator=(TLayerPara &&other);

    double fPower;
    // Ends at byte 12; four padding bytes align fMarkSpeed to 16.
    int32_t nFreq;
    double fMarkSpeed;
    int32_t nRepeatCnt;
    int32_t nTurnCnt;
    int32_t nMarkDelay;
    double fJumpSpeed;
    int32_t nJumpDelay;
    int32_t nPolygonDelay;
    int32_t nLaserOnDelay;
    int32_t nLaserOffDelay;
    // This field, nFreq2 and nReserved have no INI key in TLayersPara, so only the binary file
    // keeps them.
    double fPower2;
    int32_t nFreq2;
    // Fills bytes 76 to 79, which would otherwise be padding.
    int32_t nReserved;
};

static_assert(std::is_standard_layout<TLayerPara>::value, "TLayerPara is a plain record");
static_assert(sizeof(TLayerPara) == 80, "TLayerPara is 80 bytes");
static_assert(offsetof(TLayerPara, fPower) == 0, "layout");
static_assert(offsetof(TLayerPara, nFreq) == 8, "layout");
static_assert(offsetof(TLayerPara, fMarkSpeed) == 16, "layout");
static_assert(offsetof(TLayerPara, nRepeatCnt) == 24, "layout");
static_assert(offsetof(TLayerPara, nTurnCnt) == 28, "layout");
static_assert(offsetof(TLayerPara, nMarkDelay) == 32, "layout");
static_assert(offsetof(TLayerPara, fJumpSpeed) == 40, "layout");
static_assert(offsetof(TLayerPara, nJumpDelay) == 48, "layout");
static_assert(offsetof(TLayerPara, nPolygonDelay) == 52, "layout");
static_assert(offsetof(TLayerPara, nLaserOnDelay) == 56, "layout");
static_assert(offsetof(TLayerPara, nLaserOffDelay) == 60, "layout");
static_assert(offsetof(TLayerPara, fPower2) == 64, "layout");
static_assert(offsetof(TLayerPara, nFreq2) == 72, "layout");
static_assert(offsetof(TLayerPara, nReserved) == 76, "layout");

} // namespace NS_ORV_OFS2
