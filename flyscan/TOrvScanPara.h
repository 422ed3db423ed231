#pragma once

// The scanner parameter record of the flying-scan library: built with these
// defaults, filled by the library and copied by its scanner's SetScanPara.
// The card object is borrowed, never owned.

#include "flyscan/TScannerPara.h"

#include <cstdint>
#include <string>

namespace NS_ORV_OFS2 {

class HIMCC;

class TOrvScanPara : public TScannerPara
{
public:
    int32_t nType = 2;
    HIMCC *pMCC = nullptr;
    int32_t nPackLines = 0;     // 1: lines go out in line packets
    int32_t nLaserCtrlMode = 0; // 0 "M43=", 1 "M40=", 2 "FLC PA,", else no switching command
    int32_t nValue0 = 1;
    int32_t nValueA = 1;
    int32_t nValueB = 1;
    uint16_t nLaserOnDelay = 0;
    uint16_t nLaserOffDelay = 0;
    uint16_t nLaserOffDwell = 0;
    uint16_t nJumpDelay = 0;
    uint16_t nJumpLengthLimit = 0; // counts; jumps shorter than this wait less
    uint16_t nMinJumpDelay = 0;
    uint16_t nMarkDelay = 0;
    int32_t nValueC = 0;
    uint16_t nValueD = 65500;
    double fJumpSpeed = 0;
    double fLinearTransM11 = 1;
    double fLinearTransM12 = 0;
    double fLinearTransM21 = 0;
    double fLinearTransM22 = 1;
    double fLinearTransXO = 0;
    double fLinearTransYO = 0;
    double f2LinearTransM11 = 1;
    double f2LinearTransM12 = 0;
    double f2LinearTransM21 = 0;
    double f2LinearTransM22 = 1;
    double f2LinearTransXO = 0;
    double f2LinearTransYO = 0;
    int32_t nCaliFactor = 0; // counts per millimetre
    std::string szCorFile;
    std::string szCorFile2;
};

} // namespace NS_ORV_OFS2
