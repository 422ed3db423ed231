/*
 * Connects the seams of the lasers, drawing view and read progress, in order.
 */
#include "editor/EditorSeams.h"

#include "editor/KDispatchReadProgress.h"
#include "editor/KDrawingView.h"
#include "lasers/LasersSeams.h"

void EditorSeams::connect()
{
    LasersSeams::connect();
    KDrawingView::connectSeams();
    KDispatchReadProgress::connectSeams();
}
