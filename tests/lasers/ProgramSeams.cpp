// The laser tests see the seams of the layers below connected as the program connects them.
// TRANSITION: the cutter takes the laser settings' power, until the tests that check it move above
// process.

#include "VarnokTest.h"
#include "lasers/CLaserHolder.h"
#include "motion/CMotionControlManager.h"
#include "motion/HIScanner.h"
#include "process/KCutter.h"

static const bool seams = VarnokTest::connectSeamsBeforeTests([] {
    CMotionControlManager::connectSeams();
    HIScanner::connectSeams();
    CLaserHolder::connectSeams();
    KCutter::connectSeams();
});
