#pragma once

#include "flyscan/TFlyScanPara.h"

// The work mode 3 run of the tests: 30 mm fields over 60 mm blocks, fill and
// speeds that keep a small job short on the simulated card.
inline void setIfovRunPara(NS_ORV_OFS2::TFlyScanPara &s)
{
    s.nWorkMode = 3;
    s.fFlyProcDesVel = 1000;
    s.fFlyJumpDesVel = 300;
    s.fFlyMaxInterpAcc = 20000;
    s.nGalvoFollowTimeUs = 250;
    s.fScannerSizeX = 30;
    s.fScannerSizeY = 30;
    s.fBlockSizeX = 60;
    s.fBlockSizeY = 60;
    s.fFillDist = 0.5;
    s.fCompensate = 0;
    s.fFillLength = 0.2;
    s.bKeepOrder = 1;
    s.nPathType = 2;
    s.fXYRatio = 1;
}
