#pragma once

// The record a card object of the flying-scan library is configured with.
// A default record has card kind 0, which SetPara refuses, so a record the
// caller forgot to fill never reaches the card.

namespace NS_ORV_OFS2 {

class IMccCommandLog;

class TMCCPara
{
public:
    TMCCPara() = default;
    TMCCPara(const TMCCPara &) = default;
    TMCCPara &operator=(const TMCCPara &) = default;
    virtual ~TMCCPara() = default;

    int type = 0;                      // card kind; 2 is the only one taken
    IMccCommandLog *cmdLog = nullptr;  // optional exchange observer, not owned
    int platformMode = 0;
    int motor[8] = {1, 2, 3, 4, 5, 6, 7, 8}; // card motor of axes 1..8
    double scale[8] = {};              // counts per millimetre of axes 1..8
    int cardNo = 0;                    // 1..255
    int linkMode = 0;                  // 1: network
    int port = 0;
    char address[20] = {};
};

} // namespace NS_ORV_OFS2
