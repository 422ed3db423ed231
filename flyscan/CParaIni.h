#pragma once

#include "flyscan/CIniFile.h"

#include <cstdint>
#include <functional>
#include <string>

namespace NS_ORV_OFS2 {

// How the parameter records travel through an INI file: one key per field,
// named after it.
class CParaIni
{
public:
    // A fresh store loads path and get reads the fields from it; false, and
    // nothing read, when the file cannot be loaded.
    static bool Load(const char *path, const std::function<void(const CIniFile &)> &get);
    // A fresh store loads what path holds (a missing file is an empty one),
    // put sets the fields, and the store is written back.
    static bool Save(const char *path, const std::function<void(CIniFile &)> &put);

    // A key that is missing, empty or not a number leaves the field alone;
    // so does a number that is not finite in single precision, which would
    // otherwise reach speeds, sizes and the integer conversions after them.
    static void Read(const CIniFile &ini, const std::string &section, const char *key, int32_t &field);
    static void Read(const CIniFile &ini, const std::string &section, const char *key, double &field);
    // size bytes: the text is cut to size - 1 characters and zero-terminated;
    // a missing or empty value keeps the old text.
    static void ReadText(const CIniFile &ini, const std::string &section, const char *key, char *field, size_t size);

    static void Write(CIniFile &ini, const std::string &section, const char *key, int32_t field);
    // "%g" of the value narrowed to single precision.
    static void Write(CIniFile &ini, const std::string &section, const char *key, double field);
    static void WriteText(CIniFile &ini, const std::string &section, const char *key, const char *field,
                          size_t size);
};

} // namespace NS_ORV_OFS2
