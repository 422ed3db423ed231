// Plain shapes built for the drawing back-end and the coil settings. They are
// handed back, not added: the caller adds them with its own undo step.

#include "process/KMarkAction.h"

#include "documents/KDocumentManager.h"
#include "entities/KEntityArc.h"
#include "entities/KEntityCircle.h"
#include "entities/KEntityEllipse.h"
#include "entities/KEntityLine.h"
#include "entities/KEntityPolyline.h"
#include "entities/KEntityRectangle.h"

#include <QDebug>
#include <QtMath>

#include <cmath>
#include <initializer_list>

namespace {

// Far beyond any outline a lens can mark; bounds the point list.
constexpr int kMaxPolygonSides = 1000000;

// One NaN or infinity spoils the whole set. An empty list passes, as the loop finds nothing to
// reject.
bool allFinite(std::initializer_list<double> values)
{
    for (double v : values) {
        if (!std::isfinite(v))
            return false;
    }
    return true;
}

// Null, with a warning naming the factory, for input no shape can be made of.
KEntityHandle refused(const char *factory)
{
    qWarning().noquote() << QStringLiteral("KMarkAction::%1: size or position not usable, no entity built")
                                .arg(QLatin1String(factory));
    return KEntityHandle();
}

// Takes a freshly allocated entity and puts it in a handle before anything else is done with it.
// With 7 top-level entities the order becomes 8; the count does not grow here, so two shapes built
// before either is added get the same order.
KEntityHandle numbered(KEntity *entity, int layer)
{
    const KEntityHandle handle(entity);
    handle->setLayer(layer);
    handle->setOrder(KDocumentManager::instance()->topLevelCount() + 1);
    return handle;
}

} // namespace

KEntityHandle KMarkAction::createArc(double cx, double cy, double startAngle, double endAngle, double radius,
                                     int layer)
{
    if (!allFinite({cx, cy, startAngle, endAngle, radius}))
        return refused("createArc");
    // The constructor takes the radius before the angles, unlike this method, and wants radians:
    // 180 degrees goes in as pi.
    return numbered(new KEntityArc(cx, cy, radius, qDegreesToRadians(startAngle), qDegreesToRadians(endAngle)), layer);
}

KEntityHandle KMarkAction::createCircle(double cx, double cy, double radius, double angle, bool clockwise, int layer)
{
    if (!allFinite({cx, cy, radius, angle}))
        return refused("createCircle");
    return numbered(new KEntityCircle(cx, cy, radius, qDegreesToRadians(angle), clockwise), layer);
}

KEntityHandle KMarkAction::createEllipse(double cx, double cy, double xWidth, double yHeight, int layer)
{
    // The axis ratio divides by the width.
    if (!allFinite({cx, cy, xWidth, yHeight}) || xWidth == 0)
        return refused("createEllipse");
    // Width 10 and height 4 give a half axis of (5, 0) and a ratio of 0.4. A shape taller than
    // wide is not turned: 4 by 10 gives a ratio of 2.5.
    return numbered(new KEntityEllipse(cx, cy, xWidth * 0.5, 0, yHeight / xWidth, 0, 2 * M_PI), layer);
}

KEntityHandle KMarkAction::createLine(double startX, double startY, double endX, double endY, int layer)
{
    if (!allFinite({startX, startY, endX, endY}))
        return refused("createLine");
    return numbered(new KEntityLine(startX, startY, endX, endY), layer);
}

KEntityHandle KMarkAction::createRectangle(double cx, double cy, double width, double height, double cornerRadius,
                                           double rotAngle, bool direction, int layer, int startCornerIndex)
{
    if (!allFinite({cx, cy, width, height, cornerRadius, rotAngle}))
        return refused("createRectangle");
    // The start corner moves ahead of the direction in this call, so the argument order differs
    // from the method's own. Only the rotation is converted to radians.
    return numbered(new KEntityRectangle(cx, cy, width, height, cornerRadius, startCornerIndex, direction,
                                         qDegreesToRadians(rotAngle)),
                    layer);
}

KEntityHandle KMarkAction::createRegularPolygon(int num, QPointF centre, double radius, double angle,
                                                bool produceType, bool direction, int layer)
{
    if (!allFinite({centre.x(), centre.y(), radius, angle}) || num > kMaxPolygonSides)
        return refused("createRegularPolygon");
    QList<KPolylineVertex> points;
    // Zero or a negative count is not refused: the loop is skipped and the result is a polyline
    // without points.
    if (num > 0) {
        const double step = 2 * M_PI / num;
        // With produceType the corners lie on the circle of the given radius; otherwise the edges
        // touch it and the corners move out. Four sides and radius 10 give 10 / cos(45 degrees),
        // about 14.14.
        const double r = produceType ? radius : radius / std::cos(M_PI / num);
        // Two sides leave no inscribed circle: their "edges" meet at infinity.
        if (!std::isfinite(r) || std::abs(r) > 1e12)
            return refused("createRegularPolygon");
        const double start = qDegreesToRadians(angle);
        points.reserve(num + 1);
        for (int i = 0; i < num; ++i) {
            // With direction set the angle falls from corner to corner: four sides from 0 degrees
            // give 0, -90, -180, -270.
            const double theta = direction ? start - i * step : start + i * step;
            points.append({centre.x() + r * std::cos(theta), centre.y() + r * std::sin(theta), 0});
        }
        // Repeating the first corner closes the outline, so a square has five points; hence the
        // reserve of num + 1.
        points.append(points.first());
    }
    return numbered(new KEntityPolyline(points), layer);
}
