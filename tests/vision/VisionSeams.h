#pragma once

// The seams that job editing, process and vision answer, connected as the
// program connects them at start-up.

#include "tests/process/ProcessSeams.h"
#include "vision/CMarkLocatorAction.h"
#include "vision/KVisionView.h"

inline void connectVisionSeams()
{
    connectProcessSeams();
    CMarkLocatorAction::connectSeams();
    KVisionView::connectSeams();
}
