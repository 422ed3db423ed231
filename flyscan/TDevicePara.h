/*
 * Declares a fixed-layout parameter record whose field order, sizes and offsets are checked at
 * compile time. Its special members work on raw bytes, so the fields must stay plain numbers and
 * character arrays: a member that owns memory would be broken by the byte-wise zeroing and
 * copying. Adding, moving or resizing a field means revisiting the checks at the end as well as
 * the INI mapping.
 */
#pragma once

#include "flyscan/OFS2Export.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace NS_ORV_OFS2 {

// Machine geometry, the two heads' linear transforms and correction files.
// All bytes are 0 after construction and Init.
class TDevicePara
{
public:
    // The size of each name buffer in bytes; changing it moves the second name and may move the
    // tolerance after it.
    static constexpr int CorFileSize = 261;

    OFS2_EXPORT TDevicePara();
    OFS2_EXPORT TDevicePara(const TDevicePara &other);
    OFS2_EXPORT void Init();
    OFS2_EXPORT TDevicePara &operator=(const TDevicePara &other);
    OFS2_EXPORT TDevicePara &operator=(TDevicePara &&other);

    // Section "DevicePara".
    OFS2_EXPORT bool LoadFromIni(const char *path);
    OFS2_EXPORT bool SaveToIni(const char *path);

    // The fields have no initialisers of their own and rely on the constructor's call to Init for
    // their zeros.
    double fMaxBlockWidth;
    double fMaxBlockHeight;
    double fAxisScaleX;
    double fAxisScaleY;
    double fAxisScaleZ;
    double fHeadHeight;
    double fLinearTransM11;
    double fLinearTransM12;
    double fLinearTransM21;
    double fLinearTransM22;
    double fLinearTransXO;
    double fLinearTransYO;
    double f2LinearTransM11;
    double f2LinearTransM12;
    double f2LinearTransM21;
    double f2LinearTransM22;
    double f2LinearTransXO;
    double f2LinearTransYO;
    // Eighteen doubles of 8 bytes come before this field, which puts it at 144.
    int32_t nCaliFactor;
    char szCorFile[CorFileSize];
    char szCorFile2[CorFileSize];
    double fInPosTol;
};

// Standard layout is also what makes the offsetof checks below well defined; a virtual function or
// a private field among the public ones would end it.
static_assert(std::is_standard_layout<TDevicePara>::value, "TDevicePara is a plain record");
static_assert(sizeof(TDevicePara) == 680, "TDevicePara is 680 bytes");
static_assert(offsetof(TDevicePara, fMaxBlockWidth) == 0, "layout");
static_assert(offsetof(TDevicePara, fMaxBlockHeight) == 8, "layout");
static_assert(offsetof(TDevicePara, fAxisScaleX) == 16, "layout");
static_assert(offsetof(TDevicePara, fAxisScaleY) == 24, "layout");
static_assert(offsetof(TDevicePara, fAxisScaleZ) == 32, "layout");
static_assert(offsetof(TDevicePara, fHeadHeight) == 40, "layout");
static_assert(offsetof(TDevicePara, fLinearTransM11) == 48, "layout");
static_assert(offsetof(TDevicePara, fLinearTransM12) == 56, "layout");
static_assert(offsetof(TDevicePara, fLinearTransM21) == 64, "layout");
static_assert(offsetof(TDevicePara, fLinearTransM22) == 72, "layout");
static_assert(offsetof(TDevicePara, fLinearTransXO) == 80, "layout");
static_assert(offsetof(TDevicePara, fLinearTransYO) == 88, "layout");
static_assert(offsetof(TDevicePara, f2LinearTransM11) == 96, "layout");
static_assert(offsetof(TDevicePara, f2LinearTransM12) == 104, "layout");
static_assert(offsetof(TDevicePara, f2LinearTransM21) == 112, "layout");
static_assert(offsetof(TDevicePara, f2LinearTransM22) == 120, "layout");
static_assert(offsetof(TDevicePara, f2LinearTransXO) == 128, "layout");
static_assert(offsetof(TDevicePara, f2LinearTransYO) == 136, "layout");
static_assert(offsetof(TDevicePara, nCaliFactor) == 144, "layout");
static_assert(offsetof(TDevicePara, szCorFile) == 148, "layout");
// 148 + 261 = 409, as character arrays need no alignment.
static_assert(offsetof(TDevicePara, szCorFile2) == 409, "layout");
// The second name ends at 670, and two padding bytes bring the double to a multiple of 8.
static_assert(offsetof(TDevicePara, fInPosTol) == 672, "layout");

} // namespace NS_ORV_OFS2
