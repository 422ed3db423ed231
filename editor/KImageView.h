#pragma once

#include <QImage>
#include "editor/KPaintedLayer.h"
#include <QRectF>

// Shows one camera image scaled into a target rectangle, with a magenta
// cross at the rectangle's centre. The main view stacks it behind the canvas.
class KImageView : public KPaintedLayer
{
    Q_OBJECT

public:
    explicit KImageView(QQuickItem *parent = nullptr);

    // Takes the rectangle (item coordinates); the image only when the
    // rectangle meets the item, so a frame aimed outside keeps the last one.
    Q_INVOKABLE void drawImage(const QRectF &rect, const QImage &img);

    void paint(QPainter *painter) override;
    bool hasPicture() const override { return targetMeetsItem(); }

    QImage image() const { return m_image; }
    QRectF targetRect() const { return m_rect; }

private:
    bool targetMeetsItem() const;

    QImage m_image;
    QRectF m_rect;
};
