#include "entities/KCutPath.h"

double KCutPath::totalLength() const
{
    double sum = 0;
    for (const KPathSegment &s : segments)
        sum += s.segmentLength();
    return sum;
}
