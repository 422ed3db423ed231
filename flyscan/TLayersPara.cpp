/*
 * Handles the layer entries of a job as one block: cleared, copied and assigned as raw memory, but
 * loaded and saved entry by entry through INI sections. Both INI directions build the section name
 * from the index and walk one shared key list, so they cannot disagree about a key.
 */
#include "flyscan/TLayersPara.h"

#include "flyscan/CParaIni.h"

#include "common/CLocaleFormat.h"

#include <cstring>

namespace NS_ORV_OFS2 {

namespace {

// Entry i lives in "Layer%02d" of i + 1: Layer01 to Layer13.
std::string sectionOf(int index)
{
    return formatC("Layer%02d", index + 1);
}

template <class Layer, class F>
void eachIniField(Layer &l, F &&f)
{
    // fPower2, nFreq2 and nReserved are not listed, so an INI load leaves them untouched and a
    // save does not write them.
    f("fPower", l.fPower);
    f("nFreq", l.nFreq);
    f("fMarkSpeed", l.fMarkSpeed);
    f("nRepeatCnt", l.nRepeatCnt);
    f("nTurnCnt", l.nTurnCnt);
    f("nMarkDelay", l.nMarkDelay);
    f("fJumpSpeed", l.fJumpSpeed);
    f("nJumpDelay", l.nJumpDelay);
    f("nPolygonDelay", l.nPolygonDelay);
    f("nLaserOnDelay", l.nLaserOnDelay);
    f("nLaserOffDelay", l.nLaserOffDelay);
}

} // namespace

TLayersPara::TLayersPara()
{
    Init();
}

TLayersPara::TLayersPara(const TLayersPara &other)
{
    std::memcpy(static_cast<void *>(this), &other, sizeof *this);
}

void TLayersPara::Init()
{
    // During construction the entries' own constructors have already set both frequencies to 1000;
    // this brings them back to 0.
    std::memset(static_cast<void *>(this), 0, sizeof *this);
}

TLayersPara &TLayersPara::operator=(const TLayersPara &other)
{
    // memmove tolerates self-assignment, where source and target are the same bytes.
    std::memmove(static_cast<void *>(this), &other, sizeof *this);
    return *this;
}

TLayersPara &TLayersPara::operator=(TLayersPara &&other)
{
    return *this = static_cast<const TLayersPara &>(other);
}

bool TLayersPara::LoadFromIni(const char *path)
{
    return CParaIni::Load(path, [this](const CIniFile &ini) {
        for (int i = 0; i < LayerCount; ++i) {
            const std::string section = sectionOf(i);
            eachIniField(Layers[i], [&](const char *key, auto &field) { CParaIni::Read(ini, section, key, field); });
        }
    });
}

bool TLayersPara::SaveToIni(const char *path)
{
    return CParaIni::Save(path, [this](CIniFile &ini) {
        for (int i = 0; i < LayerCount; ++i) {
            const std::string section = sectionOf(i);
            eachIniField(Layers[i], [&](const char *key, auto &field) { CParaIni::Write(ini, section, key, field); });
        }
    });
}

} // namespace NS_ORV_OFS2
