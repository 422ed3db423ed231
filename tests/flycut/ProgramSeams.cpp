// The flying-cut tests see the seams that job editing, process, vision and
// the flying cut answer connected as the program connects them.

#include "VarnokTest.h"
#include "flycut/KFlyingCutImp.h"
#include "tests/vision/VisionSeams.h"

static const bool seams = VarnokTest::connectSeamsBeforeTests([] {
    connectVisionSeams();
    KFlyingCutImp::connectSeams();
});
