/*
 * Draws the curve editor and turns mouse positions into hover state, tip text and drag limits.
 * Points live in a normalised square from 0 to 1 on both axes; worldToScreen() and screenToWorld()
 * convert between it and item pixels, using the border and the plot size that init() keeps in step
 * with the item. Painting reads the points, limits and titles from the curve point model on each
 * call and keeps no copy. mouseMove() stores the index of the hovered point, and the limit
 * functions later work on that index, so a hover has to precede a drag.
 */
#include "settings/KCurseView.h"

#include "common/CLocaleFormat.h"
#include "settings/KCurseDataModel.h"
#include "settings/KCurseManager.h"
#include "settings/SettingAccess.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPen>

#include <cmath>

namespace {

// In normalised units: at a plot size of 500 x 380 pixels it is 25 pixels across and 19 pixels up
// or down.
const double hoverTolerance = 0.05;
// Smallest gap a drag limit leaves to a neighbouring point, also normalised: 1 pixel on a plot 500
// pixels wide.
const double dragMargin = 0.002;
const int divisions = 10;

// Line ends and text anchors are cut to whole pixels toward zero.
QPoint whole(double x, double y)
{
    return QPoint(int(x), int(y));
}

QString noDecimals(double v)
{
    return QString::fromStdString(formatC("%.0f", v));
}

} // namespace

KCurseView::KCurseView(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
}

KCurseView *KCurseView::instance()
{
    // Never destroyed: a Qt Quick item must not outlive the application object.
    static KCurseView *view = new KCurseView;
    return view;
}

void KCurseView::setOrginBorder(double value)
{
    if (SettingAccess::change(m_orginBorder, value))
        emit orginBorderChanged();
}

void KCurseView::setXSize(double value)
{
    if (SettingAccess::change(m_xSize, value))
        emit xSizeChanged();
}

void KCurseView::setYSize(double value)
{
    if (SettingAccess::change(m_ySize, value))
        emit ySizeChanged();
}

void KCurseView::setXMaxValue(double value)
{
    if (SettingAccess::change(m_xMaxValue, value))
        emit xMaxValueChanged();
}

void KCurseView::setYMaxValue(double value)
{
    if (SettingAccess::change(m_yMaxValue, value))
        emit yMaxValueChanged();
}

void KCurseView::setCurrentMousePos(const QPointF &value)
{
    if (m_currentMousePos == value)
        return;
    m_currentMousePos = value;
    emit currentMousePosChanged();
}

void KCurseView::setPressMousePos(const QPointF &value)
{
    if (m_pressMousePos == value)
        return;
    m_pressMousePos = value;
    emit pressMousePosChanged();
}

void KCurseView::setMouseOnCurse(bool value)
{
    if (SettingAccess::change(m_mouseOnCurse, value))
        emit mouseOnCurseChanged();
}

void KCurseView::setMouseOnPoint(bool value)
{
    if (SettingAccess::change(m_mouseOnPoint, value))
        emit mouseOnPointChanged();
}

void KCurseView::setCurrentIndexPoint(const QPointF &value)
{
    if (m_currentIndexPoint == value)
        return;
    m_currentIndexPoint = value;
    emit currentIndexPointChanged();
}

void KCurseView::setCurrentIndex(int value)
{
    if (SettingAccess::change(m_currentIndex, value))
        emit currentIndexChanged();
}

void KCurseView::setMouseIsPressed(bool value)
{
    if (SettingAccess::change(m_mouseIsPressed, value))
        emit mouseIsPressedChanged();
}

QString KCurseView::tipToolStr() const
{
    return SettingAccess::copy(m_tipMutex, m_tipToolStr);
}

void KCurseView::setTipToolStr(const QString &value)
{
    if (SettingAccess::assign(m_tipMutex, m_tipToolStr, value))
        emit tipToolStrChanged();
}

bool KCurseView::init()
{
    const auto direct = Qt::DirectConnection;
    const auto fitX = [this] { setXSize(width() - 2 * m_orginBorder); };
    const auto fitY = [this] { setYSize(height() - 2 * m_orginBorder); };
    // These connections have to exist before the border and size are set below, since the plot
    // size is computed only in their slots. Setting border 50, width 600 and height 480 then gives
    // m_xSize = 600 - 100 = 500 and m_ySize = 480 - 100 = 380.
    connect(this, &QQuickItem::widthChanged, this, fitX, direct);
    connect(this, &KCurseView::orginBorderChanged, this, fitX, direct);
    connect(this, &QQuickItem::heightChanged, this, fitY, direct);
    connect(this, &KCurseView::orginBorderChanged, this, fitY, direct);
    setOrginBorder(50);
    setWidth(600);
    setHeight(480);
    KCurseDataModel *model = KCurseDataModel::instance();
    // The points do not change with the item size, but their screen positions do, so all rows are
    // reported as changed to make QML place its items again. An empty model has no first or last
    // row to name.
    const auto refresh = [model] {
        if (model->rowCount() > 0)
            emit model->dataChanged(model->index(0), model->index(model->rowCount() - 1),
                                    {KCurseDataModel::XRole, KCurseDataModel::YRole});
    };
    // Connected after fitX and fitY, so by the time the rows are reported the plot size is already
    // the new one.
    connect(this, &QQuickItem::widthChanged, model, refresh, direct);
    connect(this, &QQuickItem::heightChanged, model, refresh, direct);
    setMouseOnCurse(false);
    setMouseOnPoint(false);
    // A position outside the item, so that no place on the plot counts as visited before the first
    // mouse event.
    setCurrentMousePos(QPointF(-100, -100));
    setPressMousePos(QPointF(-100, -100));
    return true;
}

// Screen y grows downwards, so y is subtracted from the height. At 600 x 480 with border 50, (0.5,
// 0.5) becomes x = 0.5 * 500 + 50 = 300 and y = 480 - 190 - 50 = 240.
QPointF KCurseView::worldToScreen(const QPointF &pt) const
{
    return QPointF(pt.x() * m_xSize + m_orginBorder, height() - pt.y() * m_ySize - m_orginBorder);
}

// Inverse of worldToScreen(); it divides by the plot size, which is 0 until init() has run. The
// result is not clamped: pixel x = 25 inside the left margin gives (25 - 50) / 500 = -0.05.
QPointF KCurseView::screenToWorld(const QPointF &pt) const
{
    return QPointF((pt.x() - m_orginBorder) / m_xSize, (height() - pt.y() - m_orginBorder) / m_ySize);
}

// Later steps cover earlier ones: background, axes, grid and labels, curve, then the control
// points on top. notifyUpdate() goes out at the end of each paint.
void KCurseView::paint(QPainter *painter)
{
    KCurseDataModel *model = KCurseDataModel::instance();
    // The origin and the two axis tips span the plot; at 600 x 480 they are (50, 430), (550, 430)
    // and (50, 50).
    const QPointF o = worldToScreen(QPointF(0, 0));
    const QPointF x1 = worldToScreen(QPointF(1, 0));
    const QPointF y1 = worldToScreen(QPointF(0, 1));

    painter->fillRect(boundingRect(), Qt::white);

    painter->setPen(QPen(QColor(0x33, 0x33, 0x33), 1, Qt::SolidLine));
    painter->drawLine(whole(o.x(), o.y()), whole(x1.x(), x1.y()));
    painter->drawLine(whole(x1.x(), x1.y()), whole(x1.x() - 10, x1.y() + 5));
    painter->drawLine(whole(x1.x(), x1.y()), whole(x1.x() - 10, x1.y() - 5));
    painter->drawLine(whole(o.x(), o.y()), whole(y1.x(), y1.y()));
    painter->drawLine(whole(y1.x(), y1.y()), whole(y1.x() + 5, y1.y() + 10));
    painter->drawLine(whole(y1.x(), y1.y()), whole(y1.x() - 5, y1.y() + 10));

    paintScale(painter, o, x1, y1);

    const QPolygonF curve = model->curvePolygon();
    if (!curve.isEmpty()) {
        QPolygonF screen;
        screen.reserve(curve.size());
        for (const QPointF &p : curve)
            screen.append(worldToScreen(p));
        painter->setPen(QPen(KCurseManager::instance()->freqOrPower() ? Qt::red : Qt::green, 1, Qt::SolidLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawPolyline(screen);
    }

    painter->setPen(QPen(Qt::blue, 1, Qt::SolidLine));
    const QList<QPointF> &points = model->points();
    for (int i = 0; i < points.size(); ++i) {
        // The filled point is the model's current one, not m_currentIndex of this item, which
        // follows the mouse.
        painter->setBrush(i == model->currentIndex() ? QBrush(Qt::blue) : QBrush(Qt::NoBrush));
        painter->drawEllipse(worldToScreen(points.at(i)), 3, 3);
    }
    painter->setBrush(Qt::NoBrush);
    emit notifyUpdate();
}

void KCurseView::paintScale(QPainter *painter, const QPointF &o, const QPointF &x1, const QPointF &y1)
{
    KCurseDataModel *model = KCurseDataModel::instance();
    const QPen textPen(QColor(0x33, 0x33, 0x33), 2, Qt::SolidLine);
    const QPen gridPen(Qt::gray, 1, Qt::DashLine);
    QFont font(QStringLiteral("Arial"));
    font.setBold(true);
    font.setPixelSize(14);
    painter->setFont(font);
    painter->setPen(textPen);
    const QFontMetrics metrics(font);
    const int a = metrics.averageCharWidth();
    const int f = metrics.height();

    painter->drawText(whole(o.x() - a / 2, o.y() + 15), QStringLiteral("0"));

    // Without absolute display the labels run from 0 to 100 instead of up to the model's limit.
    // With a limit of 20, the third line reads 0.3 * 20 = 6 in absolute display and 30 otherwise.
    const double yFull = model->isAbsShow() ? model->maxYValue() : 100.0;
    const double yStep = (o.y() - y1.y()) / divisions;
    double y = o.y();
    for (int i = 1; i <= divisions; ++i) {
        y -= yStep;
        painter->setPen(gridPen);
        painter->drawLine(whole(o.x() + 3, y), whole(x1.x(), y));
        painter->setPen(textPen);
        // Only the lower right corner of this 500 pixel box matters: right and bottom alignment
        // end the label 10 pixels left of the axis and centre it on the grid line. The size merely
        // leaves room for long numbers.
        const QRectF box(QPointF(o.x() - 510, y + f / 2 - 500), QPointF(o.x() - 10, y + f / 2));
        painter->drawText(box, Qt::AlignRight | Qt::AlignBottom, noDecimals(double(i) / divisions * yFull));
    }
    painter->drawText(whole(y1.x(), y1.y() - 5), model->yUnitString());

    const double xFull = model->isAbsShow() ? model->maxXValue() : 100.0;
    const double s = (x1.x() - o.x()) / divisions;
    double x = o.x();
    for (int i = 1; i <= divisions; ++i) {
        x += s;
        painter->setPen(gridPen);
        painter->drawLine(whole(x, o.y() - 3), whole(x, y1.y()));
        // An extra line halfway between two labelled ones; only the x axis has these.
        painter->drawLine(whole(x - s / 2, o.y() - 3), whole(x - s / 2, y1.y()));
        painter->setPen(textPen);
        const QString label = noDecimals(double(i) / divisions * xFull);
        // Centred by estimate, from the character count times the average width: two characters of
        // 8 pixels start 8 pixels left of the line.
        painter->drawText(whole(x - (label.size() * a) / 2, o.y() + 15), label);
    }
    const QString title = model->xUnitString();
    painter->drawText(whole(x1.x() - (title.size() * a) / 3, x1.y() - 10), title);
}

// Distance to the curve is measured only vertically: a curve at 0.40 under a mouse at 0.44 counts
// as hit, as 0.04 is below the tolerance. The second argument is ignored, so a move with the
// button held is treated like any other.
void KCurseView::mouseMove(const QPointF &pt, bool)
{
    KCurseDataModel *model = KCurseDataModel::instance();
    setCurrentMousePos(pt);
    const QPointF w = screenToWorld(pt);
    const double c = model->getCurseY(w.x());
    setMouseOnCurse(std::abs(c - w.y()) < hoverTolerance);
    int k = -1;
    setMouseOnPoint(model->isPtInControlPts(w, hoverTolerance, k));
    // The tip gives the curve's own y at the mouse's x, not the mouse's y. Off the curve the last
    // text stays.
    if (m_mouseOnCurse)
        setTipToolStr(QStringLiteral("(") + model->getXValueString(w.x()) + QStringLiteral(",")
                      + model->getYValueString(c) + QStringLiteral(")"));
    // Index and position are kept when the mouse leaves the point, so the drag limits still refer
    // to it. Both are set before the signal, so its receivers read the new values.
    if (m_mouseOnPoint && k >= 0 && k < model->points().size()) {
        setCurrentIndex(k);
        setCurrentIndexPoint(worldToScreen(model->points().at(k)));
        emit notifyChangePoint(m_currentIndexPoint);
    }
}

void KCurseView::mousePress(const QPointF &)
{
    setMouseIsPressed(true);
}

void KCurseView::mouseDoubleClick(const QPointF &pt)
{
    KCurseDataModel::instance()->actTouchAdd(screenToWorld(pt).x());
}

void KCurseView::mouseRelease(const QPointF &pt)
{
    setPressMousePos(pt);
    setMouseIsPressed(false);
}

double KCurseView::inLimit(double w, bool yAxis) const
{
    const QList<QPointF> &points = KCurseDataModel::instance()->points();
    const int i = m_currentIndex;
    if (i < 0 || i >= points.size() || std::isnan(w))
        return std::nan("");
    const int last = points.size() - 1;
    const auto coord = [yAxis](const QPointF &p) { return yAxis ? p.y() : p.x(); };
    const double prev = i == 0 ? 0.0 : coord(points.at(i - 1));
    const double next = i == last ? 1.0 : coord(points.at(i + 1));
    if ((i == 0 && w == 0) || (i == last && w == 1) || (prev < w && w < next))
        return std::nan("");
    // A neighbour's value is kept at a distance of dragMargin so that two points do not coincide;
    // the outer bounds 0 and 1 need no gap.
    if (w <= prev)
        return i == 0 ? prev : prev + dragMargin;
    return i == last ? next : next - dragMargin;
}

double KCurseView::screenXInLimit(double x)
{
    const double v = inLimit((x - m_orginBorder) / m_xSize, false);
    return std::isnan(v) ? 0.0 : v * m_xSize + m_orginBorder;
}

// Same contract as screenXInLimit(), with the axis flipped. At height 480 and plot height 380,
// pixel 126 is 0.8; neighbours at 0.2 and 0.6 limit it to 0.598, which is pixel 202.76.
double KCurseView::screenYInLimit(double y)
{
    const double v = inLimit((height() - y - m_orginBorder) / m_ySize, true);
    return std::isnan(v) ? 0.0 : height() - v * m_ySize - m_orginBorder;
}
