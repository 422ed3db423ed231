#pragma once

// The sender of the line-stream driver MCC_ORV_SCAN: the same feed as the
// driver in use (queued packets to the card in streaming mode, the card's
// fill on long jobs, the buffer-start handshake), over that driver's stream.

#include "motion/CSendlineSDGThreadCallback.h"

class MCC_ORV_SCAN;

class CSendlineScanThreadCallback : public CSendlineSDGThreadCallback
{
public:
    explicit CSendlineScanThreadCallback(MCC_ORV_SCAN *driver);
};
