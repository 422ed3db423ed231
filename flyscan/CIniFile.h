#pragma once

#include <map>
#include <string>

namespace NS_ORV_OFS2 {

// The library's INI store: the whole file in memory as sections of key/value
// texts, compared without regard to ASCII case and kept sorted, written back
// as a whole. Pending changes are saved by Clear and by the destructor.
class CIniFile
{
public:
    // Byte-wise, ASCII letters folded to one case.
    struct NoCaseLess
    {
        bool operator()(const std::string &a, const std::string &b) const;
    };
    using Section = std::map<std::string, std::string, NoCaseLess>;
    using Sections = std::map<std::string, Section, NoCaseLess>;

    CIniFile() = default;
    ~CIniFile();
    CIniFile(const CIniFile &) = delete;
    CIniFile &operator=(const CIniFile &) = delete;

    bool Load(const std::string &path);
    bool Save();
    // On failure the previous path is kept.
    bool SaveAs(const std::string &path);
    void Clear();

    // Null when the section or the key does not exist.
    const std::string *GetValue(const std::string &section, const std::string &key) const;
    // The leading number after leading white space, in the C locale; the
    // default when there is none.
    int GetInt(const std::string &section, const std::string &key, int def) const;
    float GetFloat(const std::string &section, const std::string &key, float def) const;
    std::string GetString(const std::string &section, const std::string &key, const std::string &def) const;
    void SetInt(const std::string &section, const std::string &key, int value);
    // "%g" of the value: 6 significant digits, no trailing zeros.
    void SetFloat(const std::string &section, const std::string &key, float value);
    void SetString(const std::string &section, const std::string &key, const std::string &value);

    // The leading number of text in the C locale, as GetFloat reads it; false
    // when text does not start with one.
    static bool ReadLeadingFloat(const char *text, float &out);
    static bool ReadLeadingInt(const char *text, int &out);

    void Parse(const char *text);

    const Sections &GetSections() const { return m_sections; }
    const std::string &GetPath() const { return m_path; }
    bool IsChanged() const { return m_changed; }

private:
    Sections m_sections;
    std::string m_path;
    bool m_changed = false;
};

} // namespace NS_ORV_OFS2
