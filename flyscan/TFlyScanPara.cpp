/*
 * Gives one job's scan parameters their defaults, copies them as raw memory and maps them to INI
 * keys. Loading and saving walk the same key list, with a callback that either reads or writes
 * each field, so a field added to the list takes part in both. Copying the whole object keeps the
 * padding bytes equal too.
 */
#include "flyscan/TFlyScanPara.h"

#include "flyscan/CParaIni.h"

#include <cstring>

namespace NS_ORV_OFS2 {

namespace {

const char *const kSection = "FlyScanPara";

// Every field with an INI key, under its key.
template <class Para, class F>
void eachIniField(Para &p, F &&f)
{
    // The keys are the file format. fFillLength, bKeepOrder, bSpiral, bOutline and nPathType are
    // not in this list, so an INI load leaves them at their current values.
    f("nWorkMode", p.nWorkMode);
    f("fBlockSizeX", p.fBlockSizeX);
    f("fBlockSizeY", p.fBlockSizeY);
    f("fScannerSizeX", p.fScannerSizeX);
    f("fScannerSizeY", p.fScannerSizeY);
    f("fFlyJumpDesVel", p.fFlyJumpDesVel);
    f("fFlyProcDesVel", p.fFlyProcDesVel);
    f("fFlyMaxInterpAcc", p.fFlyMaxInterpAcc);
    f("fFillDist", p.fFillDist);
    f("fFillAngle", p.fFillAngle);
    f("nFillAngleType", p.nFillAngleType);
    f("fCompensate", p.fCompensate);
    f("nLaserType", p.nLaserType);
    f("fFlyStartPosX", p.fFlyStartPosX);
    f("fFlyStartPosY", p.fFlyStartPosY);
    f("nGalvoFollowTimeUs", p.nGalvoFollowTimeUs);
    f("bWriteDebugData", p.bWriteDebugData);
    f("fXYRatio", p.fXYRatio);
    f("fClusterDistance", p.fClusterDistance);
}

} // namespace

TFlyScanPara::TFlyScanPara()
{
    Init();
}

TFlyScanPara::TFlyScanPara(const TFlyScanPara &other)
{
    std::memcpy(static_cast<void *>(this), &other, sizeof *this);
}

void TFlyScanPara::Init()
{
    // Has to run before the assignments below, which it would otherwise wipe out.
    std::memset(static_cast<void *>(this), 0, sizeof *this);
    fBlockSizeX = 255;
    fBlockSizeY = 255;
    fScannerSizeX = 30;
    fScannerSizeY = 30;
    fFlyJumpDesVel = 300;
    fFlyProcDesVel = 150;
    fFlyMaxInterpAcc = 2000;
    fFillDist = 1.0;
    nGalvoFollowTimeUs = 120;
    // The float literal widens to about 0.949999988, so an exact comparison with the double 0.95
    // fails.
    fXYRatio = double(0.95f);
    fClusterDistance = 2.5;
    bOutline = 1;
}

TFlyScanPara &TFlyScanPara::operator=(const TFlyScanPara &other)
{
    // memmove stays defined when an object is assigned to itself.
    std::memmove(static_cast<void *>(this), &other, sizeof *this);
    return *this;
}

TFlyScanPara &TFlyScanPara::operator=(TFlyScanPara &&other)
{
    return *this = static_cast<const TFlyScanPara &>(other);
}

bool TFlyScanPara::LoadFromIni(const char *path)
{
    return CParaIni::Load(path, [this](const CIniFile &ini) {
        eachIniField(*this, [&](const char *key, auto &field) { CParaIni::Read(ini, kSection, key, field); });
    });
}

bool TFlyScanPara::SaveToIni(const char *path)
{
    return CParaIni::Save(path, [this](CIniFile &ini) {
        eachIniField(*this, [&](const char *key, auto &field) { CParaIni::Write(ini, kSection, key, field); });
    });
}

} // namespace NS_ORV_OFS2
