/*
 * Keeps the position of a KEntityPoint but gives it an all-zero bounding box.
 */
#include "entities/KEntityCustom.h"

KEntityCustom::KEntityCustom(double x, double y) : KEntityPoint(x, y)
{
    setBoundingBox(0, 0, 0, 0);
}

KEntity *KEntityCustom::make(double x, double y) const
{
    return new KEntityCustom(x, y);
}
