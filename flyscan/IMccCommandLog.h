#pragma once

// Observer of a card object's exchanges: it sees every command text and the
// reply the card gave to it.

#include <string>

namespace NS_ORV_OFS2 {

class IMccCommandLog
{
public:
    virtual void OnExchange(std::string &command, std::string &reply) = 0;
    virtual ~IMccCommandLog() = default;

protected:
    IMccCommandLog() = default;
    IMccCommandLog(const IMccCommandLog &) = default;
    IMccCommandLog &operator=(const IMccCommandLog &) = default;
};

} // namespace NS_ORV_OFS2
