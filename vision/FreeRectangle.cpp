/*
 * Draws and edits a rectangular frame with axes in a graphics scene. The member rect, in item
 * coordinates, is the single source of the geometry, and updateItems copies it into the child
 * lines, frame and labels. Hovering decides what a drag will do: hoverMoveEvent stores handleState
 * and the corner flags, and mouseMoveEvent acts on them without testing the position again.
 */
#include "vision/FreeRectangle.h"

#include <QBrush>
#include <QCursor>
#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSimpleTextItem>
#include <QLineF>
#include <QPen>

#include <cmath>

namespace {

QPen framePen(Qt::GlobalColor colour, int width)
{
    return QPen(QBrush(colour, Qt::SolidPattern), width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

} // namespace

FreeRectangle::FreeRectangle(QGraphicsItem *parent) : QGraphicsItemGroup(parent)
{
    const qreal midX = rect.x() + rect.width() / 2;
    const qreal midY = rect.y() + rect.height() / 2;
    centreLine = new QGraphicsLineItem(midX, rect.bottom(), midX, rect.top());
    frameItem = new QGraphicsRectItem(rect);
    xAxisLine = new QGraphicsLineItem(midX, midY, rect.right(), midY);
    yAxisLine = new QGraphicsLineItem(midX, midY, midX, rect.top());
    xLabel = new QGraphicsSimpleTextItem(QStringLiteral("X"));
    yLabel = new QGraphicsSimpleTextItem(QStringLiteral("Y"));
    xLabel->setPos(rect.right(), midY);
    yLabel->setPos(midX, rect.top());
    // A group handles the events of its children, so the handlers below get the mouse wherever it
    // is over a part.
    addToGroup(centreLine);
    addToGroup(frameItem);
    addToGroup(xAxisLine);
    addToGroup(yAxisLine);
    addToGroup(xLabel);
    addToGroup(yLabel);
    // Needs the parts to exist, since it sets their pens. It is also what gives the labels their
    // pen and scale, which only state 0 sets.
    setHandleState(0);
    setAcceptHoverEvents(true);
    setFlags(QGraphicsItem::ItemIsMovable | QGraphicsItem::ItemSendsScenePositionChanges);
}

// The parts are children of the group, which deletes them.
FreeRectangle::~FreeRectangle() = default;

QRectF FreeRectangle::boundingRect() const
{
    return rect;
}

void FreeRectangle::placeLabels()
{
    xLabel->setPos(rect.x() + rect.width(), rect.y() + rect.height() / 2);
    yLabel->setPos(rect.x() + rect.width() / 2, rect.y());
}

void FreeRectangle::updateItems()
{
    prepareGeometryChange();
    centre = QPointF(rect.x() + rect.width() / 2, rect.y() + rect.height() / 2);
    frameItem->setRect(rect);
    placeLabels();
    const QPointF right(rect.x() + rect.width(), rect.y() + rect.height() / 2);
    const QPointF top(rect.x() + rect.width() / 2, rect.y());
    xAxisLine->setLine(QLineF(centre, right));
    yAxisLine->setLine(QLineF(centre, top));
    centreLine->setLine(QLineF(QPointF(rect.x() + rect.width() / 2, rect.y() + rect.height()), top));
    update();
}

void FreeRectangle::checkSize()
{
    // A width or height of 0 still passes. Dragging the left edge of a 300 wide frame 310 to the
    // right gives x 310 and width -10, and the frame then restarts at x 310.
    if (rect.width() >= 0 && rect.height() >= 0) {
        placeLabels();
        return;
    }
    rect.setWidth(300);
    rect.setHeight(100);
}

void FreeRectangle::setHandleState(int state)
{
    // The halved widths are whole numbers: a penWidth of 4 gives axes 2 wide when idle.
    const int w = penWidth;
    switch (state) {
    case 0:
        frameItem->setPen(framePen(Qt::green, w));
        xAxisLine->setPen(framePen(Qt::darkYellow, w / 2));
        yAxisLine->setPen(framePen(Qt::darkYellow, w / 2));
        centreLine->setPen(framePen(Qt::yellow, w));
        for (QGraphicsSimpleTextItem *label : {xLabel, yLabel}) {
            label->setPen(framePen(Qt::cyan, w / 2));
            label->setScale(3);
        }
        setCursor(Qt::ArrowCursor);
        break;
    case 1:
        frameItem->setPen(framePen(Qt::blue, w + 1));
        xAxisLine->setPen(framePen(Qt::darkYellow, w));
        yAxisLine->setPen(framePen(Qt::darkYellow, w));
        break;
    case 2:
        frameItem->setPen(framePen(Qt::red, w + 1));
        xAxisLine->setPen(framePen(Qt::darkYellow, w));
        yAxisLine->setPen(framePen(Qt::darkYellow, w));
        break;
    case 3:
        frameItem->setPen(framePen(Qt::blue, w + 1));
        xAxisLine->setPen(framePen(Qt::yellow, w));
        yAxisLine->setPen(framePen(Qt::yellow, w));
        break;
    default:
        break;
    }
    // An unknown state is stored too, but leaves the pens as they were.
    handleState = state;
}

void FreeRectangle::hoverMoveEvent(QGraphicsSceneHoverEvent *event)
{
    const QPointF p = event->pos();
    const int h = handleSize;
    const double d = QLineF(p, rect.center()).length();
    const QRectF r = frameItem->rect();
    // A corner is grabbed within a square, not a circle: both distances must be below handleSize.
    const auto near = [&](const QPointF &c) { return std::abs(c.x() - p.x()) < h && std::abs(c.y() - p.y()) < h; };
    hoverTopLeft = near(r.topLeft());
    hoverTopRight = near(r.topRight());
    hoverBottomLeft = near(r.bottomLeft());
    hoverBottomRight = near(r.bottomRight());
    // Corners win over the centre zones. With a handleSize of 20, a distance from 10 up to 20
    // moves, one below 10 rotates, and exactly 0 or anything farther is idle.
    if (!hoverTopLeft && !hoverTopRight && !hoverBottomLeft && !hoverBottomRight) {
        if (d <= 0) {
            setHandleState(0);
        } else if (d >= h / 2 && d < h) {
            setHandleState(1);
            setCursor(Qt::OpenHandCursor);
        } else if (d > 0 && d < h / 2) {
            setHandleState(3);
            setCursor(Qt::PointingHandCursor);
        } else {
            setHandleState(0);
        }
    } else {
        setHandleState(2);
        setCursor(hoverTopLeft || hoverBottomRight ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor);
    }
    // This also refreshes centre, which the move branch of mouseMoveEvent relies on.
    updateItems();
    event->accept();
}

void FreeRectangle::hoverLeaveEvent(QGraphicsSceneHoverEvent *event)
{
    setHandleState(0);
    updateItems();
    event->accept();
}

void FreeRectangle::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        pressPoint = event->pos();
    // Accepting the press makes this item receive the moves that follow. The base handler is not
    // called, so dragging is done by mouseMoveEvent alone.
    event->accept();
}

void FreeRectangle::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    // An exact comparison: holding a second button as well suspends the drag.
    if (event->buttons() == Qt::LeftButton) {
        const QPointF p = event->pos();
        const qreal dx = p.x() - pressPoint.x();
        const qreal dy = p.y() - pressPoint.y();
        if (handleState == 1) {
            // Puts the middle of an unrotated frame under the cursor, wherever in the move zone it
            // was grabbed.
            setPos(mapToScene(p) - centre);
        } else if (handleState == 2) {
            if (hoverTopLeft) {
                rect.setX(rect.x() + dx); // setX/setY keep the opposite edges
                rect.setY(rect.y() + dy);
            } else if (hoverTopRight) {
                rect.setWidth(rect.width() + dx);
                rect.setY(rect.y() + dy);
            } else if (hoverBottomRight) {
                rect.setWidth(rect.width() + dx);
                rect.setHeight(rect.height() + dy);
            } else if (hoverBottomLeft) {
                rect.setX(rect.x() + dx);
                rect.setHeight(rect.height() + dy);
            }
            checkSize();
            // The next move counts from here. Without this, each event would add the whole
            // distance since the press again.
            pressPoint = p;
        } else if (handleState == 3 && rotatable) {
            // The offset from the middle acts as a speed: each event adds a tenth of it, in
            // degrees. At angle 359 and an offset of 25 to the right, 361.5 is cut to 361 and
            // wraps to 1. A turn to the left can make the angle negative, since fmod keeps the
            // sign.
            angle = int(std::fmod(std::trunc((p.x() - (rect.x() + rect.width() / 2)) / 10 + angle), 360.0));
            // Resizing shifts the centre, so the pivot is set anew before each turn.
            setTransformOriginPoint(rect.center());
            setRotation(angle);
        }
    }
    updateItems();
    event->accept();
}

void FreeRectangle::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        updateItems();
    event->accept();
}

QVariant FreeRectangle::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == QGraphicsItem::ItemPositionChange)
        updateItems();
    return QGraphicsItemGroup::itemChange(change, value);
}
