#pragma once

#include <QGraphicsItemGroup>
#include <QPointF>
#include <QRectF>

class QGraphicsLineItem;
class QGraphicsRectItem;
class QGraphicsSimpleTextItem;

// The frame with which the operator marks an area of a picture: moved by
// grabbing it near its centre, resized by a corner and, when rotatable,
// turned by dragging close to its centre. It shows its own X and Y axes and
// does not paint by itself; its parts do.
class FreeRectangle : public QGraphicsItemGroup
{
public:
    explicit FreeRectangle(QGraphicsItem *parent = nullptr);
    ~FreeRectangle() override;

    QRectF boundingRect() const override;

    // The parts follow rect.
    void updateItems();
    // A rectangle turned inside out becomes 300 x 100 at the same x and y.
    void checkSize();
    // 0 idle, 1 move, 2 resize, 3 rotate: the parts' pens (and, idle, the cursor).
    void setHandleState(int state);

    bool rotatable = false;
    bool hoverTopLeft = false;
    bool hoverTopRight = false;
    bool hoverBottomLeft = false;
    bool hoverBottomRight = false;
    int handleState = 0;
    QGraphicsRectItem *frameItem = nullptr;
    int handleSize = 20;
    int angle = 0;
    int penWidth = 4;
    QGraphicsLineItem *centreLine = nullptr;
    QPointF centre;
    QPointF pressPoint;
    QGraphicsLineItem *xAxisLine = nullptr;
    QGraphicsLineItem *yAxisLine = nullptr;
    QRectF rect{0, 0, 300, 200};
    QGraphicsSimpleTextItem *xLabel = nullptr;
    QGraphicsSimpleTextItem *yLabel = nullptr;

protected:
    void hoverMoveEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    void placeLabels();
};
