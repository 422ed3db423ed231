#pragma once

// Plugs the motion-control manager, the cutter, the scanner and the vision
// view into the camera settings' seam (machineparams/CameraLink.h).
class CameraSettingSeams
{
public:
    static void connectSeams();
};
