#pragma once

#include "editor/KDrawingView.h"
#include "editor/KPaintedLayer.h"
#include "jobedit/KBlockRecord.h"

#include <QFont>
#include <QPen>
#include <QPointer>

class KBlockGrid;
class KDocumentManager;

// Transparent overlay of the canvas (QML "blockModelView"): the outlines of
// the selected blocks of group 1, the number of every block frame and the
// running numbers of the mark locator's marks, in canvas pixels. Whoever changes what it shows sets its canvas reference and
// calls update(); the painting reads the block list and the document then.
class KBlockModelView : public KPaintedLayer
{
    Q_OBJECT
    Q_PROPERTY(QPen normalPen READ normalPen WRITE setNormalPen NOTIFY normalPenChanged)
    Q_PROPERTY(QPen selectedPen READ selectedPen WRITE setSelectedPen NOTIFY selectedPenChanged)
    Q_PROPERTY(QPen cuttedPen READ cuttedPen WRITE setCuttedPen NOTIFY cuttedPenChanged)
    Q_PROPERTY(bool showBlockIndex READ showBlockIndex WRITE setShowBlockIndex NOTIFY showBlockIndexChanged)
    Q_PROPERTY(QFont blockIndexFont READ blockIndexFont WRITE setBlockIndexFont NOTIFY blockIndexFontChanged)
    Q_PROPERTY(QPen blockIndexPen READ blockIndexPen WRITE setBlockIndexPen NOTIFY blockIndexPenChanged)
    Q_PROPERTY(QPen blockIndexSelectedPen READ blockIndexSelectedPen WRITE setBlockIndexSelectedPen NOTIFY
                   blockIndexSelectedPenChanged)

public:
    explicit KBlockModelView(QQuickItem *parent = nullptr);
    // Built on first use, without a parent, and never deleted (C++ ownership in QML).
    static KBlockModelView *instance();

    void paint(QPainter *painter) override;
    bool hasPicture() const override;

    // References the view reads when it paints; it owns none of them.
    KDocumentManager *documentManager() const { return m_documentManager; }
    void setDocumentManager(KDocumentManager *manager) { m_documentManager = manager; }
    KDrawingView *canvasView() const;
    void setCanvasView(KDrawingView *canvas);
    KBlockGrid *blockModel() const { return m_blockModel; }
    void setBlockModel(KBlockGrid *grid) { m_blockModel = grid; }

    // The first block of the block list whose frame, shrunk by 0.001 on every
    // side, holds the drawing point under the pixel; null without all three
    // references or when none does.
    KBlockRecordPtr blockAt(const QPointF &pixel) const;
    // Sets the selected flag of the block under the pixel; repaints when asked
    // and a block was hit.
    void setBlockSelectedAt(const QPointF &pixel, bool selected, bool repaint);
    // Back to "Times", 10, normal weight, without a change signal.
    void resetBlockIndexFont();

    QPen normalPen() const { return m_normalPen; }
    void setNormalPen(const QPen &pen);
    QPen selectedPen() const { return m_selectedPen; }
    void setSelectedPen(const QPen &pen);
    QPen cuttedPen() const { return m_cuttedPen; }
    void setCuttedPen(const QPen &pen);
    bool showBlockIndex() const { return m_showBlockIndex; }
    void setShowBlockIndex(bool on);
    QFont blockIndexFont() const { return m_blockIndexFont; }
    void setBlockIndexFont(const QFont &font);
    QPen blockIndexPen() const { return m_blockIndexPen; }
    void setBlockIndexPen(const QPen &pen);
    QPen blockIndexSelectedPen() const { return m_blockIndexSelectedPen; }
    void setBlockIndexSelectedPen(const QPen &pen);

signals:
    void normalPenChanged();
    void selectedPenChanged();
    void cuttedPenChanged();
    void showBlockIndexChanged();
    void blockIndexFontChanged();
    void blockIndexPenChanged();
    void blockIndexSelectedPenChanged();

private:
    static QFont defaultBlockIndexFont();

    KDocumentManager *m_documentManager = nullptr;
    QPointer<KDrawingView> m_canvasView;
    KBlockGrid *m_blockModel = nullptr;

    QPen m_normalPen;
    QPen m_selectedPen;
    QPen m_cuttedPen;
    bool m_showBlockIndex = false;
    QFont m_blockIndexFont;
    QPen m_blockIndexPen;
    QPen m_blockIndexSelectedPen;
};
