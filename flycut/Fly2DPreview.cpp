#include "flycut/Fly2DPreview.h"

#include <QQmlEngine>

Fly2DPreview::Fly2DPreview(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
}

Fly2DPreview *Fly2DPreview::instance()
{
    static Fly2DPreview *preview = [] {
        auto *p = new Fly2DPreview;
        QQmlEngine::setObjectOwnership(p, QQmlEngine::CppOwnership);
        return p;
    }();
    return preview;
}

void Fly2DPreview::paint(QPainter *)
{
    // No prepared flying paths: the item stays transparent.
}
