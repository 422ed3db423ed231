#pragma once

#include "entities/KEntity.h"

// A new spline entity (no attributes of the source) whose path fits the
// entity's outline sampled at 0.001 within the tolerance (drawing units), as
// fitOutlinePath() fits it. The argument handle is released on return; the
// result holds the only reference. A null handle or an outline without points
// gives an empty path.
KEntityHandle fitSplinePath(KEntityHandle entity, double tolerance);
