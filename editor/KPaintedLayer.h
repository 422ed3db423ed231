#pragma once

#include <QQuickPaintedItem>

// A painted layer over the canvas that often has nothing to draw (a camera
// image, a preview, the block frames). Painted items are textures of their
// whole size, filled, uploaded and laid over the canvas on every repaint; an
// empty one adds nothing to the picture but that cost, so while hasPicture()
// is false the layer has no scene-graph node at all.
class KPaintedLayer : public QQuickPaintedItem
{
    Q_OBJECT

public:
    explicit KPaintedLayer(QQuickItem *parent = nullptr);

    // Read on the render thread while the GUI thread waits (as paint is).
    virtual bool hasPicture() const = 0;

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;
};
