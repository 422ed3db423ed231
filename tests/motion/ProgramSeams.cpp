// The motion tests see the seams of the layers below connected as the program connects them.
// TRANSITION: the user configuration hands the store its section and the galvo calibration
// answers the calibrated field size as in the program, until the tests that need them move
// above layers and vision.

#include "VarnokTest.h"
#include "layers/CUserParaConfig.h"
#include "motion/CMotionControlManager.h"
#include "motion/HIScanner.h"
#include "vision/CGalvoCalib.h"

static const bool seams = VarnokTest::connectSeamsBeforeTests([] {
    CMotionControlManager::connectSeams();
    HIScanner::connectSeams();
    CUserParaConfig::connectSeams();
    CGalvoCalib::connectSeams();
});
