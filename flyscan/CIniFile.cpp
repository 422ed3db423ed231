/*
 * Holds an INI file as nested sorted maps of text. Load reads the whole file and hands it to
 * Parse, a state machine that makes one pass; the setters all end in SetString, which marks the
 * store as changed. Save writes the complete file again from the maps, so lines that Parse did not
 * store and the old line order are gone afterwards. Pending changes go to the current path, and
 * since Load begins with Clear, loading another file first saves the changes of the previous one.
 */
#include "flyscan/CIniFile.h"

#include "common/CLocaleFormat.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <sys/stat.h>

namespace NS_ORV_OFS2 {

namespace {

// Folds by plain byte ranges, not by locale, so the sort order of the maps cannot shift while they
// hold entries.
unsigned char fold(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? (unsigned char)(c - 'A' + 'a') : c;
}

bool isBlank(char c)
{
    // The cast matters: isspace is undefined for negative values, which a plain char above 127 may
    // have.
    return std::isspace((unsigned char)c) != 0;
}

const char *skipBlanks(const char *text)
{
    while (*text && isBlank(*text))
        ++text;
    return text;
}

} // namespace

// The first byte that differs after folding decides, otherwise the shorter text sorts first.
// "Speed" and "SPEED" are therefore one key, and the spelling stored first is the one written
// back.
bool CIniFile::NoCaseLess::operator()(const std::string &a, const std::string &b) const
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const unsigned char x = fold((unsigned char)a[i]);
        const unsigned char y = fold((unsigned char)b[i]);
        if (x != y)
            return x < y;
    }
    return a.size() < b.size();
}

// Without a path Save returns false, so changes to a store that never got one end here.
CIniFile::~CIniFile()
{
    if (m_changed)
        Save();
}

// The path is set only after the text has been parsed, so a failed load leaves an empty store with
// no path and a later Save cannot write to the file that failed.
bool CIniFile::Load(const std::string &path)
{
    Clear();
    FILE *file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    struct stat info;
    // fopen can succeed on a directory or a pipe, where the size found by seeking means nothing;
    // only regular files go on.
    if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode) || std::fseek(file, 0, SEEK_END) != 0) {
        std::fclose(file);
        return false;
    }
    const long size = std::ftell(file);
    if (size < 0 || std::fseek(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        return false;
    }
    std::string text;
    try {
        // One byte more than the file, for the terminator that Parse stops at.
        text.resize(size_t(size) + 1);
    } catch (const std::bad_alloc &) {
        std::fclose(file);
        return false;
    }
    const size_t got = std::fread(&text[0], 1, size_t(size), file);
    std::fclose(file);
    // The terminator follows the bytes really read, which may be fewer than the size asked for.
    text[got] = '\0';
    Parse(text.c_str());
    m_path = path;
    return true;
}

// Adds to the maps without clearing them or marking a change; a repeated key keeps its last value.
// Names are trimmed but values are not: "[ A ]" followed by " speed = 5" stores " 5" under key
// "speed" in section "A". Keys ahead of the first header go into the section with the empty name.
void CIniFile::Parse(const char *text)
{
    enum State { LineStart, SectionStart, SectionName, SectionNameSpace, Key, KeySpace, Value };
    State state = LineStart;
    std::string section;
    std::string key;
    const char *start = text;
    const char *blank = text;

    // The maps grow only here, so a section header with no keys under it leaves no section behind.
    const auto store = [&](const char *end) { m_sections[section][key].assign(start, end); };

    const char *p = text;
    for (; *p; ++p) {
        const char c = *p;
        if (c == '\n') {
            if (state == Value) {
                const char *end = p;
                if (end > start && end[-1] == '\r')
                    --end;
                store(end);
            }
            // A line end closes every state: a header without its bracket or a key without '=' is
            // dropped, and the section stays as it was.
            state = LineStart;
            continue;
        }
        const bool white = isBlank(c);
        switch (state) {
        case LineStart:
            if (c == '[') {
                state = SectionStart;
            } else if (c == '=') {
                key.clear();
                start = p + 1;
                state = Value;
            } else if (!white) {
                start = p;
                state = Key;
            }
            break;
        case SectionStart:
            if (c == ']') {
                section.clear();
                // The rest of the line is read like a new line, so "[A] x=1" stores x in section
                // A.
                state = LineStart;
            } else if (!white) {
                start = p;
                state = SectionName;
            }
            break;
        case SectionName:
            if (c == ']') {
                section.assign(start, p);
                state = LineStart;
            } else if (white) {
                blank = p;
                state = SectionNameSpace;
            }
            break;
        case SectionNameSpace:
            if (c == ']') {
                section.assign(start, blank);
                state = LineStart;
            } else if (!white) {
                // The blank was inside the name. start has not moved, so "my part" keeps its inner
                // space.
                state = SectionName;
            }
            break;
        case Key:
            if (c == '=') {
                key.assign(start, p);
                start = p + 1;
                state = Value;
            } else if (white) {
                blank = p;
                state = KeySpace;
            }
            break;
        case KeySpace:
            if (c == '=') {
                // Ends at the first of the trailing blanks, which blank has marked since the
                // name's last visible character.
                key.assign(start, blank);
                start = p + 1;
                state = Value;
            } else if (!white) {
                state = Key;
            }
            break;
        case Value:
            break;
        }
    }
    // A last line without a line end never reaches the newline branch, so its value is stored
    // here.
    if (state == Value)
        store(p);
}

// Opening for writing empties the file first. After a failed write m_changed keeps its value, so
// pending changes are tried again by Clear or the destructor.
bool CIniFile::Save()
{
    if (m_path.empty())
        return false;
    FILE *file = std::fopen(m_path.c_str(), "wb");
    if (!file)
        return false;
    std::string text;
    for (const auto &section : m_sections) {
        text += '[';
        text += section.first;
        text += "]\r\n";
        for (const auto &entry : section.second) {
            text += entry.first;
            text += '=';
            text += entry.second;
            text += "\r\n";
        }
        text += "\r\n";
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // A full disk shows only when the buffer is flushed.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed)
        return false;
    m_changed = false;
    return true;
}

// Save writes to m_path, so the new path has to be in place before the call.
bool CIniFile::SaveAs(const std::string &path)
{
    const std::string previous = m_path;
    m_path = path;
    if (Save())
        return true;
    m_path = previous;
    return false;
}

void CIniFile::Clear()
{
    if (m_changed)
        Save();
    m_path.clear();
    m_sections.clear();
    m_changed = false;
}

// The pointer leads into the map: it ends with Clear or Load, and a SetString on the same key
// changes the text behind it.
const std::string *CIniFile::GetValue(const std::string &section, const std::string &key) const
{
    const auto s = m_sections.find(section);
    if (s == m_sections.end())
        return nullptr;
    const auto k = s->second.find(key);
    return k == s->second.end() ? nullptr : &k->second;
}

bool CIniFile::ReadLeadingInt(const char *text, int &out)
{
    const char *begin = skipBlanks(text);
    char *end = nullptr;
    errno = 0;
    const long value = std::strtol(begin, &end, 10);
    if (end == begin)
        return false;
    // Clamps because long can be wider than int: "3000000000" gives 2147483647. Text after the
    // digits is ignored, so "12abc" gives 12.
    out = value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : int(value);
    return true;
}

bool CIniFile::ReadLeadingFloat(const char *text, float &out)
{
    const char *begin = skipBlanks(text);
    char *end = nullptr;
    // strtof follows the thread's locale; under one with a decimal comma "0.5" would stop at the
    // point and read as 0. uselocale affects the calling thread only and is put back right after
    // the conversion.
    locale_t previous = uselocale(clocale_detail::cLocale());
    const float value = std::strtof(begin, &end);
    uselocale(previous);
    if (end == begin)
        return false;
    out = value;
    return true;
}

int CIniFile::GetInt(const std::string &section, const std::string &key, int def) const
{
    const std::string *value = GetValue(section, key);
    int out = def;
    if (value && ReadLeadingInt(value->c_str(), out))
        return out;
    return def;
}

float CIniFile::GetFloat(const std::string &section, const std::string &key, float def) const
{
    const std::string *value = GetValue(section, key);
    float out = def;
    if (value && ReadLeadingFloat(value->c_str(), out))
        return out;
    return def;
}

// An empty value counts as missing here, although GetValue does return it.
std::string CIniFile::GetString(const std::string &section, const std::string &key, const std::string &def) const
{
    const std::string *value = GetValue(section, key);
    return value && !value->empty() ? *value : def;
}

void CIniFile::SetInt(const std::string &section, const std::string &key, int value)
{
    SetString(section, key, formatC("%d", value));
}

void CIniFile::SetFloat(const std::string &section, const std::string &key, float value)
{
    SetString(section, key, formatC("%g", double(value)));
}

// Marks a change even when the new text equals the old one, so the file is written again in that
// case too.
void CIniFile::SetString(const std::string &section, const std::string &key, const std::string &value)
{
    m_sections[section][key] = value;
    m_changed = true;
}

} // namespace NS_ORV_OFS2
