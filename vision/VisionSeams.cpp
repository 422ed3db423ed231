/*
 * Makes the seam connections of ProcessSeams first and then of five vision classes in one call,
 * each through its own static function.
 */
#include "vision/VisionSeams.h"

#include "process/ProcessSeams.h"
#include "vision/CGalvoCalib.h"
#include "vision/CameraSettingSeams.h"
#include "vision/CMarkLocatorAction.h"
#include "vision/CPowerCheckNew.h"
#include "vision/KVisionView.h"

void VisionSeams::connect()
{
    ProcessSeams::connect();
    CGalvoCalib::connectSeams();
    CameraSettingSeams::connectSeams();
    CMarkLocatorAction::connectSeams();
    KVisionView::connectSeams();
    CPowerCheckNew::connectSeams();
}
