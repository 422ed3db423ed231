// The process tests see the seams of the layers below connected as the program connects them.

#include "VarnokTest.h"
#include "editor/KDrawingView.h"
#include "lasers/CLaserHolder.h"
#include "layers/CStatusIO.h"
#include "layers/CUserParaConfig.h"
#include "layers/LayerParameter.h"
#include "motion/CMotionControlManager.h"
#include "motion/HIScanner.h"
#include "process/KCutter.h"

static const bool seams = VarnokTest::connectSeamsBeforeTests([] {
    CMotionControlManager::connectSeams();
    HIScanner::connectSeams();
    CLaserHolder::connectSeams();
    KDrawingView::connectSeams();
    CUserParaConfig::connectSeams();
    LayerParameter::connectSeams();
    CStatusIO::connectSeams();
    KCutter::connectSeams();
});
