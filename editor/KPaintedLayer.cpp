#include "editor/KPaintedLayer.h"

#include <QSGNode>

KPaintedLayer::KPaintedLayer(QQuickItem *parent) : QQuickPaintedItem(parent) {}

QSGNode *KPaintedLayer::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data)
{
    if (!hasPicture()) {
        // As the painted item does for an item of no size.
        delete oldNode;
        return nullptr;
    }
    return QQuickPaintedItem::updatePaintNode(oldNode, data);
}
