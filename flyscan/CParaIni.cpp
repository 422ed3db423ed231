/*
 * Moves single parameter fields between records and a CIniFile. Load and Save each build a
 * temporary store and call back into the record's code, which uses the Read and Write helpers for
 * its fields. Readers change a field only when the file holds a usable value, so defaults set
 * beforehand survive.
 */
#include "flyscan/CParaIni.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace NS_ORV_OFS2 {

bool CParaIni::Load(const char *path, const std::function<void(const CIniFile &)> &get)
{
    CIniFile ini;
    if (!path || !ini.Load(path))
        return false;
    get(ini);
    return true;
}

bool CParaIni::Save(const char *path, const std::function<void(CIniFile &)> &put)
{
    if (!path)
        return false;
    CIniFile ini;
    // The result is ignored because a missing file simply gives an empty store. Keys already in
    // the file that put does not set are written back with the rest.
    ini.Load(path);
    put(ini);
    return ini.SaveAs(path);
}

void CParaIni::Read(const CIniFile &ini, const std::string &section, const char *key, int32_t &field)
{
    const std::string *value = ini.GetValue(section, key);
    int number = 0;
    if (value && CIniFile::ReadLeadingInt(value->c_str(), number))
        field = number;
}

void CParaIni::Read(const CIniFile &ini, const std::string &section, const char *key, double &field)
{
    const std::string *value = ini.GetValue(section, key);
    float number = 0;
    // strtof accepts "inf" and "nan" and returns infinity for "1e50", so a successful parse alone
    // is not enough.
    if (value && CIniFile::ReadLeadingFloat(value->c_str(), number) && std::isfinite(number))
        field = double(number);
}

// size must be at least 1, since size - 1 is the room left for text.
void CParaIni::ReadText(const CIniFile &ini, const std::string &section, const char *key, char *field,
                        size_t size)
{
    const std::string *value = ini.GetValue(section, key);
    if (!value || value->empty())
        return;
    const size_t length = std::min(value->size(), size - 1);
    std::memcpy(field, value->data(), length);
    field[length] = '\0';
}

void CParaIni::Write(CIniFile &ini, const std::string &section, const char *key, int32_t field)
{
    ini.SetInt(section, key, field);
}

void CParaIni::Write(CIniFile &ini, const std::string &section, const char *key, double field)
{
    // Beyond single precision the text would read back as infinite.
    const double limited = std::isfinite(field) ? std::max(-double(FLT_MAX), std::min(double(FLT_MAX), field)) : field;
    ini.SetFloat(section, key, float(limited));
}

void CParaIni::WriteText(CIniFile &ini, const std::string &section, const char *key, const char *field,
                         size_t size)
{
    // The length is bounded by size, so a field filled to its last byte without a terminator is
    // not read past its end.
    ini.SetString(section, key, std::string(field, strnlen(field, size)));
}

} // namespace NS_ORV_OFS2
