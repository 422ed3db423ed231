/*
 * Turns mouse input on a still picture into outline points and one recognition point. A dragged
 * range is cut from the grey copy, thresholded and traced by extract(); erasing and restoring then
 * move points between two lists, and saveModel() hands over what the outline list still holds.
 * Range and points are kept in picture pixels, so zooming and panning change only m_viewScale and
 * m_viewOffset, and paintEvent() maps them back to the window. A new range drops both lists, so
 * erasing has to follow it.
 */
#include "vision/KCreateModel.h"

#include "common/KInteraction.h"
#include "vision/KContourView.h"
#include "vision/KVisionView.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTabBar>
#include <QWheelEvent>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int kButtonRow = 35;     // window pixels above the picture
constexpr double kEraserHalf = 15; // half side of the eraser, window pixels
constexpr double kMinScale = 0.1;
constexpr double kMaxScale = 100;
constexpr int kSmallestRange = 10; // a range must exceed this in both directions

// Goes up only after a successful save, so a cancelled one offers the same name again. It starts
// at 1 in every run of the program, whatever names are stored.
int g_modelCounter = 1; // the number in the next default model name

// An 8-bit grey copy of image read with its row stride; empty for depths
// other than 8, 24 and 32 bits.
cv::Mat greyCopy(const QImage &image)
{
    if (image.isNull())
        return cv::Mat();
    const auto bits = const_cast<uchar *>(image.constBits());
    // Rows of a QImage are padded to 4 bytes: a 24-bit row of 5 pixels takes 15 bytes but has a
    // stride of 16. Without the stride each further row would be read shifted.
    const size_t stride = size_t(image.bytesPerLine());
    cv::Mat grey;
    switch (image.depth()) {
    case 8:
        grey = cv::Mat(image.height(), image.width(), CV_8UC1, bits, stride).clone();
        break;
    case 24:
        cv::cvtColor(cv::Mat(image.height(), image.width(), CV_8UC3, bits, stride), grey, cv::COLOR_RGB2GRAY);
        break;
    case 32:
        cv::cvtColor(cv::Mat(image.height(), image.width(), CV_8UC4, bits, stride), grey, cv::COLOR_RGBA2GRAY);
        break;
    default:
        break;
    }
    return grey;
}

} // namespace

KCreateModel::KCreateModel(const QImage &image)
    : QWidget(nullptr)
    , m_image(image.copy())
{
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(tr("创建模型"));
    setCursor(Qt::CrossCursor);
    setMouseTracking(true);

    auto *layout = new QHBoxLayout(this);
    m_resetButton = new QPushButton(tr("重置"), this);
    m_resetButton->setObjectName(QStringLiteral("button_reset"));
    m_tabBar = new QTabBar(this);
    m_tabBar->setObjectName(QStringLiteral("tabs_mode"));
    // The tab index arrives unchanged in setEditMode(), so the tabs must stay in the order of
    // EditMode.
    for (const QString &text : {tr("框选范围"), tr("擦除轮廓"), tr("还原轮廓"), tr("设置识别点")})
        m_tabBar->addTab(text);
    m_saveButton = new QPushButton(tr("保存"), this);
    m_saveButton->setObjectName(QStringLiteral("button_save"));
    layout->addWidget(m_resetButton, 0, Qt::AlignTop);
    layout->addWidget(m_tabBar, 0, Qt::AlignTop);
    layout->addWidget(m_saveButton, 0, Qt::AlignTop);
    // The picture is painted below the row; the row keeps to its own height.
    layout->setAlignment(Qt::AlignTop);
    layout->setContentsMargins(6, 2, 6, 2);
    setFixedSize(800, 600);

    connect(m_resetButton, &QPushButton::clicked, this, &KCreateModel::reset);
    connect(m_tabBar, &QTabBar::currentChanged, this, &KCreateModel::setEditMode);
    connect(m_saveButton, &QPushButton::clicked, this, &KCreateModel::saveModel);

    m_workImage = greyCopy(m_image);
    // Fits the whole picture below the button row; the fixed size set above makes width() and
    // height() valid before the window is shown. A picture of 1280 x 1024 gives min(800 / 1280,
    // 565 / 1024), about 0.55.
    const double scale = std::min(double(width()) / m_image.width(),
                                  double(height() - kButtonRow) / m_image.height());
    // A null picture would give an infinite scale, which no mapping survives.
    m_viewScale = std::isfinite(scale) && scale > 0 ? scale : 1.0;
}

KCreateModel::~KCreateModel() = default;

QString KCreateModel::nextDefaultName()
{
    return QStringLiteral("custom%1").arg(g_modelCounter);
}

QPoint KCreateModel::toPicture(const QPoint &windowPoint) const
{
    const int x = int((windowPoint.x() - m_viewOffset.x()) / m_viewScale);
    const int y = int((windowPoint.y() - m_viewOffset.y()) / m_viewScale);
    // The upper limits are one past the last pixel because extract() takes the right and bottom
    // corners as exclusive, so a range can reach the picture's edge. With offset 0, 35 and scale
    // 0.5, window point 100, 85 is picture point 200, 100.
    return QPoint(std::clamp(x, 0, m_workImage.cols), std::clamp(y, 0, m_workImage.rows));
}

QPoint KCreateModel::toWindow(const QPoint &picturePoint) const
{
    return QPoint(int(picturePoint.x() * m_viewScale + m_viewOffset.x()),
                  int(picturePoint.y() * m_viewScale + m_viewOffset.y()));
}

void KCreateModel::setEditMode(int mode)
{
    m_editMode = mode;
    update();
}

void KCreateModel::reset()
{
    // The view releases this window later: it is the one being handled.
    KVisionView::instance()->createModel();
}

void KCreateModel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_leftHeld = true;
        const QPoint p = toPicture(event->pos());
        if (m_editMode == RangeMode)
            m_selectionRect = QRect(p, p);
    } else if (event->button() == Qt::RightButton) {
        // Brings the clicked spot to the middle of the window: a click at 600, 100 in 800 x 600
        // adds -200, 200 to the offset.
        m_viewOffset += QPoint(int(width() * 0.5 - event->pos().x()), int(height() * 0.5 - event->pos().y()));
    }
    update();
}

void KCreateModel::movePointsNear(const QPoint &p, QPolygon &from, QPolygon &to) const
{
    // The eraser keeps its size on the screen, so its reach in the picture shrinks as the scale
    // grows: 30 pixels at scale 0.5, 1.5 at scale 10. A point exactly at that distance stays.
    const double r = kEraserHalf / m_viewScale;
    QPolygon kept;
    kept.reserve(from.size());
    for (const QPoint &point : qAsConst(from)) {
        if (std::abs(double(point.x()) - p.x()) < r && std::abs(double(point.y()) - p.y()) < r)
            to.append(point);
        else
            kept.append(point);
    }
    from = kept;
}

void KCreateModel::mouseMoveEvent(QMouseEvent *event)
{
    m_mousePos = event->pos();
    if (m_leftHeld) {
        const QPoint p = toPicture(event->pos());
        if (m_editMode == RangeMode)
            m_selectionRect.setBottomRight(p);
        else if (m_editMode == EraseMode)
            movePointsNear(p, m_contourPoints, m_erasedPoints);
        else if (m_editMode == RestoreMode)
            movePointsNear(p, m_erasedPoints, m_contourPoints);
    }
    update();
}

void KCreateModel::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_leftHeld = false;
    if (m_editMode == EraseMode || m_editMode == RestoreMode) {
        // The fit runs again after each erase or restore stroke and replaces a recognition point
        // set by hand, which therefore lasts only if set after the editing.
        fitRecognitionPoint();
    } else if (m_editMode == RecognitionMode) {
        m_recognitionPoint = toPicture(event->pos());
    } else {
        // A plain click in range mode gets here with a range of 1 x 1 and so clears the outline
        // without extracting a new one.
        m_contourPoints.clear();
        m_erasedPoints.clear();
        const QRect r = m_selectionRect;
        // A drag up or to the left leaves the corners swapped: 50, 40 to 10, 20 becomes 10, 20 to
        // 50, 40.
        m_selectionRect = QRect(QPoint(std::min(r.left(), r.right()), std::min(r.top(), r.bottom())),
                                QPoint(std::max(r.left(), r.right()), std::max(r.top(), r.bottom())));
        if (!m_workImage.empty() && m_selectionRect.width() > kSmallestRange
            && m_selectionRect.height() > kSmallestRange) {
            extract();
            fitRecognitionPoint();
        }
    }
    update();
}

void KCreateModel::extract()
{
    const int left = m_selectionRect.left();
    const int top = m_selectionRect.top();
    const int right = m_selectionRect.right();
    const int bottom = m_selectionRect.bottom();
    // The mapping keeps corners within 0 .. cols and 0 .. rows.
    const cv::Rect area(left, top, right - left, bottom - top);
    // The far corner is exclusive here: left 10 and right 50 give the 40 columns 10 to 49. Cutting
    // an area that leaves the picture would make OpenCV throw, hence the test.
    if ((area & cv::Rect(0, 0, m_workImage.cols, m_workImage.rows)) != area || area.empty())
        return;
    // The clone keeps the blur out of the working picture, which later ranges read again, and
    // keeps pixels outside the range out of the blur.
    cv::Mat part = m_workImage(area).clone();
    cv::blur(part, part, cv::Size(7, 7));
    cv::threshold(part, part, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    std::vector<std::vector<cv::Point>> contours;
    // CHAIN_APPROX_NONE gives every border pixel, not just corners, so the eraser can take out
    // single points; RETR_LIST includes the borders of holes. The last argument moves the points
    // from the cut part back to picture coordinates.
    cv::findContours(part, contours, cv::RETR_LIST, cv::CHAIN_APPROX_NONE, cv::Point(left, top));
    for (const auto &contour : contours) {
        for (const cv::Point &p : contour) {
            // The range border itself shows as a frame one pixel inside it.
            if (left + 1 < p.x && p.x < right - 1 && top + 1 < p.y && p.y < bottom - 1)
                m_contourPoints.append(QPoint(p.x, p.y));
        }
    }
}

void KCreateModel::fitRecognitionPoint()
{
    // fitEllipse() needs at least 5 points. Here and at the early returns below, the former
    // recognition point stays.
    if (m_contourPoints.size() < 5)
        return;
    std::vector<cv::Point> points;
    points.reserve(size_t(m_contourPoints.size()));
    for (const QPoint &p : qAsConst(m_contourPoints))
        points.emplace_back(p.x(), p.y());
    cv::RotatedRect ellipse;
    try {
        ellipse = cv::fitEllipse(points);
    } catch (const cv::Exception &) {
        return;
    }
    // Points on one line give no ellipse; its centre is then no number.
    const double cx = ellipse.center.x;
    const double cy = ellipse.center.y;
    // The 1e9 limit keeps the casts below within the range of int, which ends near 2.1e9.
    if (!std::isfinite(cx) || !std::isfinite(cy) || std::abs(cx) > 1e9 || std::abs(cy) > 1e9)
        return;
    m_recognitionPoint = QPoint(int(cx), int(cy));
}

void KCreateModel::saveModel()
{
    if (m_contourPoints.isEmpty()) {
        KInteraction::information(QString(), tr("没有轮廓"), QMessageBox::Yes);
        return;
    }
    QPolygon list = m_contourPoints;
    // Appended before the shift, so the recognition point moves with the outline and counts in the
    // bounds: no coordinate is negative even if it lies outside the outline. An outline from 100,
    // 50 to 180, 90 with the point at 140, 70 becomes 0, 0 to 80, 40 with the point at 40, 20.
    list.append(m_recognitionPoint);
    list.translate(-list.boundingRect().topLeft());
    KContourView *contours = m_contours ? m_contours : KContourView::instance();
    if (!contours->saveModel(list, nextDefaultName()))
        return;
    ++g_modelCounter;
    // With the outline empty, closeEvent() no longer asks.
    m_contourPoints.clear();
    hide();
}

void KCreateModel::wheelEvent(QWheelEvent *event)
{
    const QPoint cursor = event->position().toPoint();
    // The point under the cursor is kept unrounded: a whole picture pixel
    // would move the picture by up to one pixel at every step, which at a
    // large scale is a jump across the window.
    const double qx = std::clamp((cursor.x() - m_viewOffset.x()) / m_viewScale, 0.0, double(m_workImage.cols));
    const double qy = std::clamp((cursor.y() - m_viewOffset.y()) / m_viewScale, 0.0, double(m_workImage.rows));
    const double scale = event->angleDelta().y() > 0 ? m_viewScale * 1.1 : m_viewScale / 1.1;
    m_viewScale = std::clamp(scale, kMinScale, kMaxScale);
    // Shifts the offset so that the kept point is under the cursor again: cursor x 400, offset 0
    // and scale 1 give 440 at scale 1.1, so the offset becomes -40. With the cursor beside the
    // picture the nearest edge point is used, and that edge moves to the cursor.
    m_viewOffset += QPoint(cursor.x() - int(std::lround(qx * m_viewScale + m_viewOffset.x())),
                           cursor.y() - int(std::lround(qy * m_viewScale + m_viewOffset.y())));
    update();
}

void KCreateModel::paintEvent(QPaintEvent *)
{
    if (m_image.isNull())
        return;
    QPainter painter(this);
    const QPoint end(int(m_image.width() * m_viewScale + m_viewOffset.x()),
                     int(m_image.height() * m_viewScale + m_viewOffset.y()));
    painter.drawImage(QRectF(QPointF(m_viewOffset), QPointF(end)), m_image);
    painter.setBrush(Qt::NoBrush);

    painter.setPen(QPen(Qt::blue, 0));
    // The outline runs through both mapped corners.
    const QPoint from = toWindow(m_selectionRect.topLeft());
    const QPoint to = toWindow(m_selectionRect.bottomRight());
    painter.drawRect(QRect(from, QSize(to.x() - from.x(), to.y() - from.y())));

    // An outline of 2 x 2 covers 3 x 3 pixels with a one-pixel pen.
    const auto drawPoints = [&](const QPolygon &points, const QColor &color) {
        painter.setPen(QPen(color, 0));
        for (const QPoint &p : points)
            painter.drawRect(QRect(toWindow(p) - QPoint(1, 1), QSize(2, 2)));
    };
    drawPoints(m_contourPoints, Qt::green);
    drawPoints(m_erasedPoints, Qt::magenta);

    painter.setPen(QPen(Qt::red, 0));
    const QPoint c = toWindow(m_recognitionPoint);
    painter.drawLine(c.x(), c.y() - m_crossHalfSize, c.x(), c.y() + m_crossHalfSize);
    painter.drawLine(c.x() - m_crossHalfSize, c.y(), c.x() + m_crossHalfSize, c.y());

    // Shows the square that movePointsNear() tests, so the 15 here must follow kEraserHalf.
    const QRect eraser(m_mousePos - QPoint(15, 15), QSize(29, 29)); // 30 x 30 pixels
    if (m_editMode == EraseMode) {
        painter.setPen(QPen(Qt::magenta, 0));
        painter.drawRect(eraser);
    } else if (m_editMode == RestoreMode) {
        painter.setPen(QPen(Qt::green, 0));
        painter.drawRect(eraser);
    } else if (m_editMode == RecognitionMode) {
        painter.setPen(QPen(Qt::red, 0));
        painter.drawLine(m_mousePos.x(), 0, m_mousePos.x(), height());
        painter.drawLine(0, m_mousePos.y(), width(), m_mousePos.y());
    }
}

void KCreateModel::closeEvent(QCloseEvent *event)
{
    // Only points still in the outline count: one that was erased completely closes without a
    // question. No is the default answer below, so a stray Enter keeps the window open.
    if (m_contourPoints.isEmpty()) {
        event->accept();
        return;
    }
    KInteraction::MessageRequest request;
    request.icon = QMessageBox::Question;
    request.text = tr("确定放弃创建吗");
    request.buttons = QMessageBox::Yes | QMessageBox::No;
    request.defaultButton = QMessageBox::No;
    if (KInteraction::message(request) == QMessageBox::Yes)
        event->accept();
    else
        event->ignore();
}
