// The vision tests see the seams that job editing, process and vision answer
// connected as the program connects them. The services above vision are not
// linked: their seams give their safe answers, or a test's stand-in.

#include "VarnokTest.h"
#include "VisionSeams.h"

static const bool seams = VarnokTest::connectSeamsBeforeTests(connectVisionSeams);
