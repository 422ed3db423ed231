// The editor's tests see the canvas as the layers below see it in the program.

#include "VarnokTest.h"
#include "editor/KDrawingView.h"

static const bool seams = VarnokTest::connectSeamsBeforeTests([] { KDrawingView::connectSeams(); });
