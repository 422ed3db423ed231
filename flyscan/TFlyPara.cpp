/*
 * Gathers the three parameter records of a job and moves them to and from disk, either as INI text
 * or as one binary image. Load and Save pick the format; the INI route delegates to each record,
 * while the binary route copies the records' memory in the order scan, device, layers. The three
 * pointers travel with copies and assignments but are not written to a file, and loading leaves
 * them as they are.
 */
#include "flyscan/TFlyPara.h"

#include <cstdio>
#include <cstring>

namespace NS_ORV_OFS2 {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the binary parameter file is the little-endian image");

TFlyPara::TFlyPara() : pThread(nullptr), pFlyState(nullptr), pMCC(nullptr) {}

TFlyPara::TFlyPara(const TFlyPara &other)
    : FlyScanPara(other.FlyScanPara),
      DevicePara(other.DevicePara),
      LayersPara(other.LayersPara),
      pThread(other.pThread),
      pFlyState(other.pFlyState),
      pMCC(other.pMCC)
{
}

void TFlyPara::Init()
{
    pThread = nullptr;
    pFlyState = nullptr;
    pMCC = nullptr;
}

TFlyPara &TFlyPara::operator=(const TFlyPara &other)
{
    FlyScanPara = other.FlyScanPara;
    DevicePara = other.DevicePara;
    LayersPara = other.LayersPara;
    pThread = other.pThread;
    pFlyState = other.pFlyState;
    pMCC = other.pMCC;
    return *this;
}

TFlyPara &TFlyPara::operator=(TFlyPara &&other)
{
    return *this = static_cast<const TFlyPara &>(other);
}

bool TFlyPara::LoadFromIni(const char *path)
{
    // Each result goes into its own variable because chaining the calls with && would skip the
    // remaining records after the first failure.
    const bool device = DevicePara.LoadFromIni(path);
    const bool layers = LayersPara.LoadFromIni(path);
    const bool scan = FlyScanPara.LoadFromIni(path);
    return device && layers && scan;
}

bool TFlyPara::SaveToIni(const char *path)
{
    const bool device = DevicePara.SaveToIni(path);
    const bool layers = LayersPara.SaveToIni(path);
    const bool scan = FlyScanPara.SaveToIni(path);
    return device && layers && scan;
}

int TFlyPara::LoadFromBin(const char *path)
{
    if (!path)
        return 0;
    FILE *file = std::fopen(path, "rb");
    if (!file)
        return 0;
    // Read into a scratch image first: a short file must not leave a record
    // mixed from the file and what was there before.
    unsigned char image[BinSize];
    const size_t got = std::fread(image, 1, sizeof image, file);
    std::fclose(file);
    // A file of 1879 bytes is refused here; bytes past 1880 are not read.
    if (got != sizeof image)
        return 0;
    const unsigned char *p = image;
    // In the file the records start at bytes 0, 160 and 840, the same offsets as in the class.
    std::memcpy(static_cast<void *>(&FlyScanPara), p, sizeof FlyScanPara);
    p += sizeof FlyScanPara;
    std::memcpy(static_cast<void *>(&DevicePara), p, sizeof DevicePara);
    p += sizeof DevicePara;
    std::memcpy(static_cast<void *>(&LayersPara), p, sizeof LayersPara);
    return 1;
}

int TFlyPara::SaveToBin(const char *path)
{
    if (!path)
        return 0;
    FILE *file = std::fopen(path, "wb");
    if (!file)
        return 0;
    const bool written = std::fwrite(&FlyScanPara, sizeof FlyScanPara, 1, file) == 1
                         && std::fwrite(&DevicePara, sizeof DevicePara, 1, file) == 1
                         && std::fwrite(&LayersPara, sizeof LayersPara, 1, file) == 1;
    // fclose flushes buffered data, so a full disk may show only here; it also runs after a failed
    // write, so the file is closed either way.
    const bool closed = std::fclose(file) == 0;
    return written && closed ? 1 : 0;
}

int TFlyPara::Load(const char *path, bool ini)
{
    return ini ? (LoadFromIni(path) ? 1 : 0) : LoadFromBin(path);
}

int TFlyPara::Save(const char *path, bool ini)
{
    return ini ? (SaveToIni(path) ? 1 : 0) : SaveToBin(path);
}

} // namespace NS_ORV_OFS2
