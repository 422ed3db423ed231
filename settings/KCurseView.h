/*
 * Declares the item that joins the curve point model to the user interface. Mouse positions come
 * in as item pixels through the invokable methods; the outcome goes back as properties and change
 * signals that QML can bind to. init() has to run before any conversion or limit call, because the
 * plot size starts at 0 and is used as a divisor. The item changes no control point itself: a
 * double click is passed to the model, and for a drag the caller asks for the limited pixel.
 */
#pragma once

#include <QMutex>
#include <QPointF>
#include <QQuickPaintedItem>
#include <QString>

// Painted item of the curve editor: axes, grid, scale labels and titles, the
// curve of the curve point model and its control points; it maps mouse
// positions into the model's normalised coordinates and reports what lies
// under the mouse. Drags are made by the user interface through the model.
class KCurseView : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(double orginBorder READ orginBorder WRITE setOrginBorder NOTIFY orginBorderChanged)
    Q_PROPERTY(double xSize READ xSize WRITE setXSize NOTIFY xSizeChanged)
    Q_PROPERTY(double ySize READ ySize WRITE setYSize NOTIFY ySizeChanged)
    Q_PROPERTY(double xMaxValue READ xMaxValue WRITE setXMaxValue NOTIFY xMaxValueChanged)
    Q_PROPERTY(double yMaxValue READ yMaxValue WRITE setYMaxValue NOTIFY yMaxValueChanged)
    Q_PROPERTY(QPointF currentMousePos READ currentMousePos WRITE setCurrentMousePos NOTIFY currentMousePosChanged)
    Q_PROPERTY(QPointF pressMousePos READ pressMousePos WRITE setPressMousePos NOTIFY pressMousePosChanged)
    Q_PROPERTY(bool mouseOnCurse READ mouseOnCurse WRITE setMouseOnCurse NOTIFY mouseOnCurseChanged)
    Q_PROPERTY(bool mouseOnPoint READ mouseOnPoint WRITE setMouseOnPoint NOTIFY mouseOnPointChanged)
    Q_PROPERTY(QPointF currentIndexPoint READ currentIndexPoint WRITE setCurrentIndexPoint NOTIFY currentIndexPointChanged)
    Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(bool mouseIsPressed READ mouseIsPressed WRITE setMouseIsPressed NOTIFY mouseIsPressedChanged)
    Q_PROPERTY(QString tipToolStr READ tipToolStr WRITE setTipToolStr NOTIFY tipToolStrChanged)

public:
    explicit KCurseView(QQuickItem *parent = nullptr);
    // The one shared view, created on the first call; KCurseManager repaints this instance after a
    // switch or a reload.
    static KCurseView *instance();

    // Plot area follows the item size with a 50 pixel margin; 600 x 480 to start.
    bool init();
    void paint(QPainter *painter) override;

    double orginBorder() const { return m_orginBorder; }
    void setOrginBorder(double value);
    double xSize() const { return m_xSize; }
    void setXSize(double value);
    double ySize() const { return m_ySize; }
    void setYSize(double value);
    double xMaxValue() const { return m_xMaxValue; }
    void setXMaxValue(double value);
    double yMaxValue() const { return m_yMaxValue; }
    void setYMaxValue(double value);
    QPointF currentMousePos() const { return m_currentMousePos; }
    void setCurrentMousePos(const QPointF &value);
    QPointF pressMousePos() const { return m_pressMousePos; }
    void setPressMousePos(const QPointF &value);
    bool mouseOnCurse() const { return m_mouseOnCurse; }
    void setMouseOnCurse(bool value);
    bool mouseOnPoint() const { return m_mouseOnPoint; }
    void setMouseOnPoint(bool value);
    QPointF currentIndexPoint() const { return m_currentIndexPoint; }
    void setCurrentIndexPoint(const QPointF &value);
    int currentIndex() const { return m_currentIndex; }
    void setCurrentIndex(int value);
    bool mouseIsPressed() const { return m_mouseIsPressed; }
    void setMouseIsPressed(bool value);
    QString tipToolStr() const;
    void setTipToolStr(const QString &value);

signals:
    void orginBorderChanged();
    void xSizeChanged();
    void ySizeChanged();
    void xMaxValueChanged();
    void yMaxValueChanged();
    void currentMousePosChanged();
    void pressMousePosChanged();
    void mouseOnCurseChanged();
    void mouseOnPointChanged();
    void currentIndexPointChanged();
    void currentIndexChanged();
    void mouseIsPressedChanged();
    void tipToolStrChanged();
    // Sent on each mouse move over a control point, even if the point is the same as before, with
    // the point's screen position rather than the mouse's.
    void notifyChangePoint(const QPointF &pos);
    void notifyUpdate();

public:
    Q_INVOKABLE QPointF worldToScreen(const QPointF &pt) const;
    Q_INVOKABLE QPointF screenToWorld(const QPointF &pt) const;
    // Updates the hover properties; the limit functions below depend on the index it stores.
    Q_INVOKABLE void mouseMove(const QPointF &pt, bool isPress);
    Q_INVOKABLE void mousePress(const QPointF &pt);
    Q_INVOKABLE void mouseDoubleClick(const QPointF &pt);
    Q_INVOKABLE void mouseRelease(const QPointF &pt);
    // Both limit functions take and return item pixels, where 0 means that the position may be
    // used as it is. A corrected pixel cannot be mistaken for that while the border is above 0,
    // since the plot starts a border's width inside the item.
    Q_INVOKABLE double screenXInLimit(double x);
    Q_INVOKABLE double screenYInLimit(double y);

private:
    void paintScale(QPainter *painter, const QPointF &o, const QPointF &x1, const QPointF &y1);
    // Works in normalised units on either axis and returns NaN where the pixel versions return 0.
    double inLimit(double w, bool yAxis) const;

    // Margin in pixels on all four sides of the plot; it holds the labels and titles, and changing
    // it after init() recomputes both plot sizes.
    double m_orginBorder = 0;
    // Pixels per normalised unit, that is the item's width or height less two borders.
    double m_xSize = 0;
    double m_ySize = 0;
    double m_xMaxValue = 0;
    double m_yMaxValue = 0;
    QPointF m_currentMousePos;
    QPointF m_pressMousePos;
    bool m_mouseOnCurse = false;
    bool m_mouseOnPoint = false;
    // Screen position of the last hovered control point, taken at the time of the hover; a later
    // resize does not move it.
    QPointF m_currentIndexPoint;
    // Index of the last hovered control point, separate from the model's current index. The model
    // may have lost points since, so inLimit() checks the range before using it.
    int m_currentIndex = 0;
    bool m_mouseIsPressed = false;
    mutable QMutex m_tipMutex;
    QString m_tipToolStr;
};
