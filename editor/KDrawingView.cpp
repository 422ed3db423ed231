#include "editor/KDrawingView.h"

KDrawingView::KDrawingView(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
}

KDrawingView *KDrawingView::instance()
{
    static KDrawingView *view = new KDrawingView; // lives until exit, like the QML scene using it
    return view;
}

void KDrawingView::paint(QPainter *)
{
    // The document drawing arrives with the canvas itself; the notification
    // channel above is all that exists of it so far.
}
