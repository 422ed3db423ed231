// The job editing tests see the seams that job editing answers connected as
// the program connects them.

#include "VarnokTest.h"
#include "jobedit/CDataModelManger.h"

static const bool seams = VarnokTest::connectSeamsBeforeTests([] { CDataModelManger::connectSeams(); });
