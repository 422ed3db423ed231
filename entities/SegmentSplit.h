#pragma once

#include "entities/KPathSegment.h"

// Cuts the first x (0 < x < length) off a cut-path segment: the segment keeps
// the rest from x to its end and the first piece is returned; both keep the
// flag byte. Arcs keep centre and radius.
KPathSegment splitSegmentAt(KPathSegment &segment, double x);
