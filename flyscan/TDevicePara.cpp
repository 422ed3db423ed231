/*
 * Fills, copies and stores the device parameter record as one flat block of bytes, and maps its
 * fields to INI keys. Loading and saving run through the same list of numeric fields, so the keys
 * read and written cannot drift apart. The two file names are handled beside that list because
 * they need a buffer size.
 */
#include "flyscan/TDevicePara.h"

#include "flyscan/CParaIni.h"

#include <cstring>

namespace NS_ORV_OFS2 {

namespace {

const char *const kSection = "DevicePara";

// Every number with an INI key, under its key; the two file names go apart.
template <class Para, class F>
void eachIniNumber(Para &p, F &&f)
{
    // A new numeric field needs an entry here to be both loaded and saved; f must accept double
    // and int32_t fields.
    f("fMaxBlockWidth", p.fMaxBlockWidth);
    f("fMaxBlockHeight", p.fMaxBlockHeight);
    f("fAxisScaleX", p.fAxisScaleX);
    f("fAxisScaleY", p.fAxisScaleY);
    f("fAxisScaleZ", p.fAxisScaleZ);
    f("fHeadHeight", p.fHeadHeight);
    f("fLinearTransM11", p.fLinearTransM11);
    f("fLinearTransM12", p.fLinearTransM12);
    f("fLinearTransM21", p.fLinearTransM21);
    f("fLinearTransM22", p.fLinearTransM22);
    f("fLinearTransXO", p.fLinearTransXO);
    f("fLinearTransYO", p.fLinearTransYO);
    f("f2LinearTransM11", p.f2LinearTransM11);
    f("f2LinearTransM12", p.f2LinearTransM12);
    f("f2LinearTransM21", p.f2LinearTransM21);
    f("f2LinearTransM22", p.f2LinearTransM22);
    f("f2LinearTransXO", p.f2LinearTransXO);
    f("f2LinearTransYO", p.f2LinearTransYO);
    f("nCaliFactor", p.nCaliFactor);
    f("fInPosTol", p.fInPosTol);
}

} // namespace

TDevicePara::TDevicePara()
{
    Init();
}

TDevicePara::TDevicePara(const TDevicePara &other)
{
    std::memcpy(static_cast<void *>(this), &other, sizeof *this);
}

void TDevicePara::Init()
{
    // Zeroing covers padding too. It leaves axis scales at 0 and the transforms as zero matrices,
    // not identities, so usable values must be set afterwards.
    std::memset(static_cast<void *>(this), 0, sizeof *this);
}

TDevicePara &TDevicePara::operator=(const TDevicePara &other)
{
    // memmove allows source and target to overlap, which makes self-assignment harmless.
    std::memmove(static_cast<void *>(this), &other, sizeof *this);
    return *this;
}

TDevicePara &TDevicePara::operator=(TDevicePara &&other)
{
    // A flat record has nothing to hand over, so moving copies and leaves the source unchanged.
    return *this = static_cast<const TDevicePara &>(other);
}

bool TDevicePara::LoadFromIni(const char *path)
{
    return CParaIni::Load(path, [this](const CIniFile &ini) {
        eachIniNumber(*this, [&](const char *key, auto &field) { CParaIni::Read(ini, kSection, key, field); });
        CParaIni::ReadText(ini, kSection, "szCorFile", szCorFile, sizeof szCorFile);
        CParaIni::ReadText(ini, kSection, "szCorFile2", szCorFile2, sizeof szCorFile2);
    });
}

bool TDevicePara::SaveToIni(const char *path)
{
    return CParaIni::Save(path, [this](CIniFile &ini) {
        eachIniNumber(*this, [&](const char *key, auto &field) { CParaIni::Write(ini, kSection, key, field); });
        CParaIni::WriteText(ini, kSection, "szCorFile", szCorFile, sizeof szCorFile);
        CParaIni::WriteText(ini, kSection, "szCorFile2", szCorFile2, sizeof szCorFile2);
    });
}

} // namespace NS_ORV_OFS2
