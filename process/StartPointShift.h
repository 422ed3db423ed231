#pragma once

#include "entities/KEntity.h"

// Moves the start of a closed entity around its box centre for pass n of a
// repeated cut (n = 0 is the first pass and changes nothing), so that the
// passes over one contour do not all start at the same place. The handle is
// given a new circle or straight-segment polyline that keeps only the layer
// and the order number, or is left as it is. Stateless; any thread.
void shiftStartPoint(KEntityHandle &entity, int n);
