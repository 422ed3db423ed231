// The editor's tests see the seams connected as the program connects them (the canvas as the layers
// below see it).

#include "VarnokTest.h"
#include "editor/KDrawingView.h"
#include "lasers/CLaserHolder.h"
#include "motion/CMotionControlManager.h"
#include "motion/HIScanner.h"

static const bool seams = VarnokTest::connectSeamsBeforeTests([] {
    CMotionControlManager::connectSeams();
    HIScanner::connectSeams();
    CLaserHolder::connectSeams();
    KDrawingView::connectSeams();
});
