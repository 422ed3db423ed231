// The program's tests see the seams connected as the program connects them.

#include "VarnokTest.h"
#include "app/ServiceSteps.h"

static const bool seams =
    VarnokTest::connectSeamsBeforeTests([] { ServiceSteps::runStartUp(ServiceSteps::ConnectSeams); });
