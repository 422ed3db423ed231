#pragma once

#include "flyscan/OFS2Export.h"
#include "flyscan/TLayerPara.h"

#include <cstddef>
#include <type_traits>

namespace NS_ORV_OFS2 {

// The 13 layer entries of a job. All 1040 bytes are 0 after construction and
// Init. A drill uses the entry of its layer index; IFOV work uses entry 0.
class TLayersPara
{
public:
    static constexpr int LayerCount = 13;

    OFS2_EXPORT TLayersPara();
    OFS2_EXPORT TLayersPara(const TLayersPara &other);
    OFS2_EXPORT void Init();
    OFS2_EXPORT TLayersPara &operator=(const TLayersPara &other);
    OFS2_EXPORT TLayersPara &operator=(TLayersPara &&other);

    // Sections "Layer01" to "Layer13" for entries 0 to 12.
    OFS2_EXPORT bool LoadFromIni(const char *path);
    OFS2_EXPORT bool SaveToIni(const char *path);

    TLayerPara Layers[LayerCount];
};

static_assert(std::is_standard_layout<TLayersPara>::value, "TLayersPara is a plain record");
static_assert(sizeof(TLayersPara) == 1040, "TLayersPara is 1040 bytes");

} // namespace NS_ORV_OFS2
