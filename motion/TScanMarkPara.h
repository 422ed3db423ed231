#pragma once

// Per-layer scanner settings handed to HIScanner::SetMarkPara. Delays are
// microseconds.

#include <QtGlobal>

class TScanMarkPara
{
public:
    double fMarkSpeed = 0;
    double fJumpSpeed = 0;
    int nJumpDelay = 0;
    int nLaserOnDelay = 0;
    int nLaserOffDelay = 0;
    int nMarkDelay = 0;
    int nPolygonDelay = 0;
    bool bKeepLaserAtJump = false; // streaming mode: the next jump keeps the laser on
    bool bCornerDelay = false;
    qint16 nCornerLimit = 0;
};
