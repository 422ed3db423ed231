#pragma once

#include "tools/camsim/galaxy/CamSimGalaxy.h"

class CDahengGalaxy;

// The capture handler of one slot of the Galaxy camera: called on the SDK's
// acquisition thread with each captured frame.
class CSampleCaptureEventHandler : public ICaptureEventHandler
{
public:
    CSampleCaptureEventHandler(CDahengGalaxy *owner, int slot);
    ~CSampleCaptureEventHandler() override;
    void DoOnImageCaptured(CImageDataPointer &image, void *userParam) override;

private:
    CDahengGalaxy *m_owner = nullptr;
    int m_slot = 0;
};
