/*
 * Supplies one shared do-nothing progress bar, built on first use.
 */
#include "documents/KLongReadProgress.h"

KLongReadProgress &KLongReadProgress::safeAnswer()
{
    static KLongReadProgress none;
    return none;
}
