// TRANSITION: the galvo calibration answers the calibrated field size as in
// the program, until the tests that need it move above vision.

#include "VarnokTest.h"
#include "vision/CGalvoCalib.h"

static const bool seams = VarnokTest::connectSeamsBeforeTests([] { CGalvoCalib::connectSeams(); });
