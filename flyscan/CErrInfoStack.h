#pragma once

#include "flyscan/OFS2Export.h"
#include "flyscan/TErrInfo.h"

#include <deque>
#include <string>

namespace NS_ORV_OFS2 {

// The failures of one Prepare or Fly, newest first. The caller owns it and
// turns it into one text.
class CErrInfoStack
{
public:
    OFS2_EXPORT CErrInfoStack();
    OFS2_EXPORT CErrInfoStack(const CErrInfoStack &other);
    OFS2_EXPORT CErrInfoStack(CErrInfoStack &&other);
    OFS2_EXPORT ~CErrInfoStack();
    OFS2_EXPORT CErrInfoStack &operator=(const CErrInfoStack &other);
    OFS2_EXPORT CErrInfoStack &operator=(CErrInfoStack &&other);

    // A new entry at the front; where is cut to 49 characters, msg to 1023.
    OFS2_EXPORT void PushErr(const char *where, const char *msg);
    // Appends "[where]-[msg]\n" for each entry, newest first, each line cut
    // to 1023 characters.
    OFS2_EXPORT void GetErrString(std::string &out);
    OFS2_EXPORT void Clear();

    const std::deque<TErrInfo> &Entries() const { return m_entries; }

private:
    std::deque<TErrInfo> m_entries;
};

} // namespace NS_ORV_OFS2
