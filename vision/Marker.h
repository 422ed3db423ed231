#pragma once

#include <QGraphicsItemGroup>

// A plain cross of two lines, 2 x size long, centred on the item's position.
class Marker : public QGraphicsItemGroup
{
public:
    Marker(int size, int penWidth, Qt::GlobalColor colour, QGraphicsItem *parent = nullptr);
};
