#include "process/EntityPointCorrection.h"

#include "entities/KEntity.h"
#include "machineparams/CGlobalParameter.h"
#include "process/KMarkLocating.h"

QPointF correctEntityPoint(const QPointF &point, const KEntity &entity)
{
    const KMarkLocating *locator = KMarkLocating::current();
    double x = point.x();
    double y = point.y();
    // Both leave the point as it is when no located module has the number.
    if (CGlobalParameter::instance()->useOneMarkLocator())
        locator->applyModuleOffset(point.x(), point.y(), x, y, entity.module(), false);
    else
        locator->applyModuleTransform(point.x(), point.y(), x, y, entity.module());
    return QPointF(x, y);
}
