#pragma once

#include "entities/KEntity.h"

#include <QList>

// Classifies closed contours by nesting depth: copies of the outermost
// contours with the inner-cut bit (0x40) cleared, then copies of the contours
// directly inside them with it set, then the islands inside those cleared,
// and so on. A contour is inside another when its sampled outline (0.05) lies
// within the other's; contours that cross fall in the same pass.
QList<KEntityHandle> innerOuterClassified(const QList<KEntityHandle> &contours);
