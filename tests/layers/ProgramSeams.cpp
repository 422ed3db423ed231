// The seams this binary's tests reach, connected as the program does: the
// card log follows the user configuration's debug-log mode.

#include "VarnokTest.h"
#include "layers/CUserParaConfig.h"

static const bool seams = VarnokTest::connectSeamsBeforeTests([] { CUserParaConfig::connectSeams(); });
