#pragma once

#include <QPointF>
#include <QQuickPaintedItem>
#include <QRectF>

#include <memory>

// A read-only painted view of the current document (QML "filePreView") with
// its own zoom and pan, apart from the canvas: the coil task dialog shows the
// job it is about to process in it. World to screen is
// (factor * x + offset.x, offset.y - factor * y). GUI thread only.
class FilePreView : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(double factor READ factor WRITE setFactor NOTIFY factorChanged)
    Q_PROPERTY(QPointF offset READ offset WRITE setOffset NOTIFY offsetChanged)
    Q_PROPERTY(double dragX READ dragX WRITE setDragX NOTIFY dragXChanged)
    Q_PROPERTY(double dragY READ dragY WRITE setDragY NOTIFY dragYChanged)

public:
    // Zoom limits, screen pixels per millimetre; fitting keeps its scale
    // (millimetres per pixel, with a tenth of margin) in the same range.
    static constexpr double kMinScale = 0.01;
    static constexpr double kMaxScale = 10000.0;
    // Above this many entities in view the painting thins to single points.
    static constexpr int kFullDrawLimit = 100000;

    explicit FilePreView(QQuickItem *parent = nullptr);
    ~FilePreView() override;
    // Built without a parent on first use and never deleted: a Qt Quick
    // item must not outlive the application object.
    static FilePreView *instance();
    // Builds the instance and repaints it on every change of the document
    // (the canvas's notifyUpdate). Idempotent.
    static void connectSignals();

    void paint(QPainter *painter) override;

    // Screen pixels per millimetre.
    double factor() const { return m_factor; }
    void setFactor(double value);
    // Screen position of the world origin.
    QPointF offset() const { return m_offset; }
    void setOffset(const QPointF &value);
    // Displacement of the drag overlay, mm: the selection drawn once more
    // moved by it while either exceeds 0.001.
    double dragX() const { return m_dragX; }
    void setDragX(double value);
    double dragY() const { return m_dragY; }
    void setDragY(double value);

public slots:
    // Fits the document's entities (custom entities aside); an empty
    // document changes nothing.
    void fitAll();
    // Centres the world rectangle in the item at a scale that shows it whole.
    void fitRect(QRectF rect);
    // Zooms by 1/0.7 or 0.7 about the screen point ref, keeping the world
    // point under it.
    void zoomIn(QPointF ref);
    void zoomOut(QPointF ref);
    // Pans by a screen distance.
    void move(QPointF delta);
    void onUpdate();
    QPointF worldToScreen(QPointF pt) const;
    QPointF screenToWorld(QPointF pt) const;

signals:
    void factorChanged();
    void offsetChanged();
    void dragXChanged();
    void dragYChanged();

private:
    void zoomAbout(const QPointF &ref, double next);

    // The sampled outlines of the last fully drawn view, kept while the
    // document, its entities (KEntity::editCount), the view and the sampling
    // step are unchanged: a repaint for the drag overlay, a layer's
    // visibility or the canvas's notifyUpdate then draws them without
    // touching an entity.
    struct Outlines;
    std::unique_ptr<Outlines> m_outlines;

    double m_factor = 1.0;
    QPointF m_offset;
    double m_dragX = 0.0;
    double m_dragY = 0.0;
};
