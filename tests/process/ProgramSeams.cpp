// The process tests see the seams that job editing and process answer
// connected as the program connects them. The services above process are
// not linked: their seams give their safe answers, or a test's stand-in.

#include "ProcessSeams.h"
#include "VarnokTest.h"

static const bool seams = VarnokTest::connectSeamsBeforeTests(connectProcessSeams);
