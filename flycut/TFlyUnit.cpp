/*
 * Clears a unit by assigning a default-built one over it.
 */
#include "flycut/TFlyUnit.h"

void TFlyUnit::reset()
{
    *this = TFlyUnit();
}
