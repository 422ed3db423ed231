#pragma once

#include "editor/KPaintedLayer.h"
#include "entities/KEntity.h"

#include <QList>
#include <QPointF>

// Transparent overlay of the canvas (QML "editingView"): a light preview of
// the selection while it is dragged, drawn as green dashed outlines, and the
// editor's internal clipboard. The main view puts it above the block view and
// feeds it the drag offset. GUI thread only.
class KEditingView : public KPaintedLayer
{
    Q_OBJECT
    Q_PROPERTY(double pasteOffsetX READ pasteOffsetX WRITE setPasteOffsetX NOTIFY pasteOffsetXChanged)
    Q_PROPERTY(double pasteOffsetY READ pasteOffsetY WRITE setPasteOffsetY NOTIFY pasteOffsetYChanged)

public:
    explicit KEditingView(QQuickItem *parent = nullptr);
    // Built on first use, without a parent, and never deleted (C++ ownership in QML).
    static KEditingView *instance();

    void paint(QPainter *painter) override;
    bool hasPicture() const override { return !previewEntities.isEmpty(); }

    // Kept for the user interface: the offset between the mouse and the
    // selection box's corner when pasting.
    double pasteOffsetX() const { return m_pasteOffsetX; }
    void setPasteOffsetX(double value);
    double pasteOffsetY() const { return m_pasteOffsetY; }
    void setPasteOffsetY(double value);

    // The simplified copies of the selection taken at the first translatePaint after a clearView.
    QList<KEntityHandle> sourceEntities;
    // What paint draws: the source copies moved, as primitives.
    QList<KEntityHandle> previewEntities;
    // The entities of the last copyEntity or cutEntity.
    QList<KEntityHandle> clipboardEntities;

signals:
    void pasteOffsetXChanged();
    void pasteOffsetYChanged();

public slots:
    // Shows the selection moved by the world offset pt.
    void translatePaint(QPointF pt);
    void clearView();
    // Take the selection, in processing order, into the clipboard; with
    // nothing selected the clipboard stays.
    void copyEntity();
    void cutEntity();
    // Adds copies of the clipboard moved by the offsets as one undo step.
    void pasteEntity(double pasteOffsetX, double pasteOffsetY);
    void viewUpdate();
    // Unselected copies of the selection that are quick to draw: hatches as
    // boundaries and lines, texts and barcodes without their fill, anything
    // else as its primitives.
    QList<KEntityHandle> simplifyEntity();

private:
    bool takeSelection();

    double m_pasteOffsetX = 0;
    double m_pasteOffsetY = 0;
};
