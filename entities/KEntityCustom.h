#pragma once

#include "entities/KEntityPoint.h"

// A point-like entity of job files whose box is empty, so it takes no place
// in boxes, spatial queries or fit-to-view.
class KEntityCustom : public KEntityPoint
{
public:
    KEntityCustom(double x, double y);

    int type() const override { return Custom; }

protected:
    KEntity *make(double x, double y) const override;
};
