// The motion tests see the seams of the layers below connected as the program connects them.
// TRANSITION: the galvo calibration answers the calibrated field size as in the program, until the
// tests that need it move above vision.

#include "VarnokTest.h"
#include "motion/CMotionControlManager.h"
#include "motion/HIScanner.h"
#include "vision/CGalvoCalib.h"

static const bool seams = VarnokTest::connectSeamsBeforeTests([] {
    CMotionControlManager::connectSeams();
    HIScanner::connectSeams();
    CGalvoCalib::connectSeams();
});
