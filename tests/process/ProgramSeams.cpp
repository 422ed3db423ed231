// This folder's tests see the seams connected as the program connects them,
// for every folder up to and including this one. The services above it are
// not linked: their seams give their safe answers, or a test's stand-in.

#include "VarnokTest.h"
#include "process/ProcessSeams.h"

static const bool seams = VarnokTest::connectSeamsBeforeTests(ProcessSeams::connect);
