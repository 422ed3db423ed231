#pragma once

#include <string>

namespace NS_ORV_OFS2 {

// An error text cut to at most limit bytes without splitting a UTF-8
// character: the error records hold texts of bounded length.
inline std::string CutText(std::string text, size_t limit = 255)
{
    if (text.size() <= limit)
        return text;
    size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    text.resize(end);
    return text;
}

} // namespace NS_ORV_OFS2
