/*
 * Holds the scan settings of a job in a fixed 160-byte layout that doubles as a file format.
 * Because TFlyPara writes this memory unchanged to its binary file, field order, types and padding
 * are part of that format, and the assertions after the class stop the build when a field moves.
 * Construction goes through Init, and copies take over the whole object. Some fields have no INI
 * key and are stored only in the binary file.
 */
#pragma once

#include "flyscan/OFS2Export.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace NS_ORV_OFS2 {

// Work mode, field sizes, speeds and planner switches of one flying job. A
// plain value: the padding is zeroed and copied with the rest, and the memory
// image is the first block of the binary parameter file.
class TFlyScanPara
{
public:
    // All bytes 0, then the defaults.
    OFS2_EXPORT TFlyScanPara();
    OFS2_EXPORT TFlyScanPara(const TFlyScanPara &other);
    // Overwrites the whole object, fields without an INI key included, so call it before a load,
    // not after one.
    OFS2_EXPORT void Init();
    OFS2_EXPORT TFlyScanPara &operator=(const TFlyScanPara &other);
    // Copies like the const overload; the source keeps its values.
    OFS2_EXPORT TFlyScanPara &operator=(TFlyScanPara &&other);

    // Section "FlyScanPara"; fields without a key never travel through it.
    OFS2_EXPORT bool LoadFromIni(const char *path);
    OFS2_EXPORT bool SaveToIni(const char *path);

    // Ends at byte 4; four padding bytes follow because the double after it is aligned to 8.
    int32_t nWorkMode;
    double fBlockSizeX;
    double fBlockSizeY;
    double fScannerSizeX;
    double fScannerSizeY;
    double fFlyJumpDesVel;
    double fFlyProcDesVel;
    double fFlyMaxInterpAcc;
    double fFillDist;
    double fFillAngle;
    int32_t nFillAngleType;
    double fFillLength;
    double fCompensate;
    int32_t nLaserType;
    double fFlyStartPosX;
    double fFlyStartPosY;
    // This and the next integer sit at 128 and 132 and fill eight bytes, so fXYRatio follows at
    // 136 without padding.
    int32_t nGalvoFollowTimeUs;
    int32_t bWriteDebugData;
    double fXYRatio;
    double fClusterDistance;
    // The three one-byte switches take bytes 152 to 154; one padding byte at 155 aligns nPathType
    // to 156, which ends the record at 160.
    uint8_t bKeepOrder;
    uint8_t bSpiral;
    uint8_t bOutline;
    int32_t nPathType;
};

static_assert(std::is_standard_layout<TFlyScanPara>::value, "TFlyScanPara is a plain record");
static_assert(sizeof(TFlyScanPara) == 160, "TFlyScanPara is 160 bytes");
static_assert(offsetof(TFlyScanPara, nWorkMode) == 0, "layout");
static_assert(offsetof(TFlyScanPara, fBlockSizeX) == 8, "layout");
static_assert(offsetof(TFlyScanPara, fBlockSizeY) == 16, "layout");
static_assert(offsetof(TFlyScanPara, fScannerSizeX) == 24, "layout");
static_assert(offsetof(TFlyScanPara, fScannerSizeY) == 32, "layout");
static_assert(offsetof(TFlyScanPara, fFlyJumpDesVel) == 40, "layout");
static_assert(offsetof(TFlyScanPara, fFlyProcDesVel) == 48, "layout");
static_assert(offsetof(TFlyScanPara, fFlyMaxInterpAcc) == 56, "layout");
static_assert(offsetof(TFlyScanPara, fFillDist) == 64, "layout");
static_assert(offsetof(TFlyScanPara, fFillAngle) == 72, "layout");
static_assert(offsetof(TFlyScanPara, nFillAngleType) == 80, "layout");
static_assert(offsetof(TFlyScanPara, fFillLength) == 88, "layout");
static_assert(offsetof(TFlyScanPara, fCompensate) == 96, "layout");
static_assert(offsetof(TFlyScanPara, nLaserType) == 104, "layout");
static_assert(offsetof(TFlyScanPara, fFlyStartPosX) == 112, "layout");
static_assert(offsetof(TFlyScanPara, fFlyStartPosY) == 120, "layout");
static_assert(offsetof(TFlyScanPara, nGalvoFollowTimeUs) == 128, "layout");
static_assert(offsetof(TFlyScanPara, bWriteDebugData) == 132, "layout");
static_assert(offsetof(TFlyScanPara, fXYRatio) == 136, "layout");
static_assert(offsetof(TFlyScanPara, fClusterDistance) == 144, "layout");
static_assert(offsetof(TFlyScanPara, bKeepOrder) == 152, "layout");
static_assert(offsetof(TFlyScanPara, bSpiral) == 153, "layout");
static_assert(offsetof(TFlyScanPara, bOutline) == 154, "layout");
static_assert(offsetof(TFlyScanPara, nPathType) == 156, "layout");

} // namespace NS_ORV_OFS2
