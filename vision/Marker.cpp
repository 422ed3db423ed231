/*
 * Draws a cross as two line items that become the group's children, so they move and are deleted
 * with it.
 */
#include "vision/Marker.h"

#include <QBrush>
#include <QGraphicsLineItem>
#include <QPen>

Marker::Marker(int size, int penWidth, Qt::GlobalColor colour, QGraphicsItem *parent) : QGraphicsItemGroup(parent)
{
    // Square caps add half the pen width at each end: size 10 with a pen of 2 paints 22 long.
    const QPen pen(QBrush(colour, Qt::SolidPattern), penWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    auto *horizontal = new QGraphicsLineItem(-size, 0, size, 0);
    auto *vertical = new QGraphicsLineItem(0, -size, 0, size);
    horizontal->setPen(pen);
    vertical->setPen(pen);
    addToGroup(horizontal);
    addToGroup(vertical);
}
