#pragma once

#include <QQuickPaintedItem>

// The flying-path preview (QML "fly2DPreview"): a painted item under the
// canvas that shows the areas a two-axis flying job will process. It is
// repainted with the canvas, for instance after the relative zero moved.
class Fly2DPreview : public QQuickPaintedItem
{
    Q_OBJECT

public:
    explicit Fly2DPreview(QQuickItem *parent = nullptr);
    // Built on first use and never deleted: a Qt Quick item must not outlive
    // the application object.
    static Fly2DPreview *instance();

    void paint(QPainter *painter) override;
};
