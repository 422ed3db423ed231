// The seams this binary's tests reach, connected as the program does: the
// machine's watchers, homing and consoles ask the real process control.

#include "VarnokTest.h"
#include "process/KProcessControlImp.h"

static const bool seams = VarnokTest::connectSeamsBeforeTests([] { KProcessControlImp::connectSeams(); });
