#pragma once

#include "common/KSeam.h"
#include "entities/KEntity.h"

#include <QPointF>

// The marking back-end's plain shapes as the drawing dialogs have them built:
// a new entity on the layer, numbered after the current document's entities
// and not added to any document; angles in degrees; null for input no shape
// can be made of. The marking back-end plugs itself in at start-up. While
// nothing is plugged in no shape is built: every one is null.
class KShapeFactory : public KSeam<KShapeFactory>
{
public:
    virtual ~KShapeFactory();

    virtual KEntityHandle createArc(double cx, double cy, double startAngle, double endAngle, double radius,
                                    int layer) = 0;
    virtual KEntityHandle createCircle(double cx, double cy, double radius, double angle, bool clockwise,
                                       int layer) = 0;
    virtual KEntityHandle createEllipse(double cx, double cy, double xWidth, double yHeight, int layer) = 0;
    virtual KEntityHandle createLine(double startX, double startY, double endX, double endY, int layer) = 0;
    virtual KEntityHandle createRectangle(double cx, double cy, double width, double height, double cornerRadius,
                                          double rotAngle, bool direction, int layer, int startCornerIndex) = 0;
    virtual KEntityHandle createRegularPolygon(int num, QPointF centre, double radius, double angle,
                                               bool produceType, bool direction, int layer) = 0;

    // What serves while nothing is plugged in (see above).
    static KShapeFactory &safeAnswer();
};
