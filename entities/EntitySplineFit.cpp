/*
 * Samples an entity's outline, drops the handle and wraps the path fitted to those points in a new
 * spline entity.
 */
#include "entities/EntitySplineFit.h"

#include "entities/KEntitySpline.h"
#include "geometry/SplinePathFit.h"

#include <vector>

KEntityHandle fitSplinePath(KEntityHandle entity, double tolerance)
{
    std::vector<QPointF> points;
    if (entity)
        points = entity->toPoints(0.001);
    entity.reset();
    return KEntityHandle(new KEntitySpline(fitOutlinePath(points, tolerance)));
}
