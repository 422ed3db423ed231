/*
 * Sets the defaults of one layer entry and copies entries as raw memory, padding included.
 */
#include "flyscan/TLayerPara.h"

#include <cstring>

namespace NS_ORV_OFS2 {

TLayerPara::TLayerPara()
{
    // Clears the padding as well, and has to precede the two frequencies.
    std::memset(static_cast<void *>(this), 0, sizeof *this);
    nFreq = 1000;
    nFreq2 = 1000;
}

TLayerPara::TLayerPara(const TLayerPara &other)
{
    std::memcpy(static_cast<void *>(this), &other, sizeof *this);
}

TLayerPara &TLayerPara::operator=(const TLayerPara &other)
{
    std::memmove(static_cast<void *>(this), &other, sizeof *this);
    return *this;
}

TLayerPara &TLayerPara::operator=(TLayerPara &&other)
{
    return *this = static_cast<const TLayerPara &>(other);
}

} // namespace NS_ORV_OFS2
