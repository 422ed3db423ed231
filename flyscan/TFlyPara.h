#pragma once

#include "flyscan/OFS2Export.h"
#include "flyscan/TDevicePara.h"
#include "flyscan/TFlyScanPara.h"
#include "flyscan/TFlyState.h"
#include "flyscan/TLayersPara.h"

#include <cstddef>
#include <type_traits>

class CFlyThread;

namespace NS_ORV_OFS2 {

class HIMCC;

// Everything the library needs for one job: the three records, then three
// objects of the caller that the library uses but never frees. Assignment
// copies every byte, the pointers included; the files store only the records.
class TFlyPara
{
public:
    static constexpr size_t BinSize = sizeof(TFlyScanPara) + sizeof(TDevicePara) + sizeof(TLayersPara);

    // Record defaults, null pointers.
    OFS2_EXPORT TFlyPara();
    OFS2_EXPORT TFlyPara(const TFlyPara &other);
    // Clears the three pointers only.
    OFS2_EXPORT void Init();
    OFS2_EXPORT TFlyPara &operator=(const TFlyPara &other);
    OFS2_EXPORT TFlyPara &operator=(TFlyPara &&other);

    // DevicePara, then the layers, then FlyScanPara, all three always tried;
    // true when all three succeed.
    OFS2_EXPORT bool LoadFromIni(const char *path);
    OFS2_EXPORT bool SaveToIni(const char *path);
    // The three memory images, 1880 bytes, no header. Load changes nothing
    // unless the whole image was read. 1 or 0.
    OFS2_EXPORT int LoadFromBin(const char *path);
    OFS2_EXPORT int SaveToBin(const char *path);
    OFS2_EXPORT int Load(const char *path, bool ini);
    OFS2_EXPORT int Save(const char *path, bool ini);

    TFlyScanPara FlyScanPara;
    TDevicePara DevicePara;
    TLayersPara LayersPara;
    ::CFlyThread *pThread;
    TFlyState *pFlyState;
    HIMCC *pMCC;
};

static_assert(std::is_standard_layout<TFlyPara>::value, "TFlyPara is a plain record");
static_assert(TFlyPara::BinSize == 1880, "the binary file is 1880 bytes");
static_assert(offsetof(TFlyPara, DevicePara) == 160, "layout");
static_assert(offsetof(TFlyPara, LayersPara) == 840, "layout");
static_assert(offsetof(TFlyPara, pThread) == 1880, "layout");
static_assert(offsetof(TFlyPara, pFlyState) == 1888, "layout");
static_assert(offsetof(TFlyPara, pMCC) == 1896, "layout");
static_assert(sizeof(TFlyPara) == 1904, "TFlyPara is 1904 bytes");

} // namespace NS_ORV_OFS2
