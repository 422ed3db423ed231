// The automation tests see the seams that job editing, process and the
// automatic productions answer connected as the program connects them.

#include "VarnokTest.h"
#include "automation/KCoilProductionImp.h"
#include "automation/KTwoPlatformProductionImp.h"
#include "tests/process/ProcessSeams.h"

static const bool seams = VarnokTest::connectSeamsBeforeTests([] {
    connectProcessSeams();
    KCoilProductionImp::connectSeams();
    KTwoPlatformProductionImp::connectSeams();
});
