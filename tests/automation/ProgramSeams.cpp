// The production tests see the seams of the layers below connected as the program connects them.

#include "VarnokTest.h"
#include "automation/CapPara.h"
#include "automation/DualPlatAutoProcess.h"

static const bool seams = VarnokTest::connectSeamsBeforeTests([] {
    CapPara::connectSeams();
    DualPlatAutoProcess::connectSeams();
});
