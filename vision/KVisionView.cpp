/*
 * Shows the camera picture with its overlays and finds marks in it. A frame comes from the camera
 * or the test image, is flipped, turned and gamma corrected, stored per camera, then copied into
 * the work image, where the finder picked by typeIndex writes one shared result for painting and
 * the getResult family. init loads the settings before it builds the camera and starts the live
 * task; stopLive ends that task. Locks nest in one order: m_recognizeMutex, m_resultMutex,
 * m_imageMutex. cameraMutex is held apart from the image lock.
 */
#include "vision/KVisionView.h"

#include "common/CLocaleFormat.h"
#include "common/KInteraction.h"
#include "common/JsonFileWrite.h"
#include "common/ProgramFolder.h"
#include "documents/KDocumentManager.h"
#include "entities/EntityFlatten.h"
#include "jobedit/CutPreView.h"
#include "jobedit/KCutPlacement.h"
#include "machineparams/CameraSettingParameter.h"
#include "motion/KLiveImageMode.h"
#include "motion/KMotionManager.h"
#include "process/KCutter.h"
#include "settings/SettingAccess.h"
#include "vision/BuildModel.h"
#include "vision/KCreateModel.h"
#include "vision/VisionToolKits.h"
#include "vision/CDahengGalaxy.h"
#include "vision/CMarkLocatorAction.h"
#include "vision/ContourModels.h"
#include "vision/KAdapterHS.h"
#include "vision/KAdapterHSFinder.h"
#include "vision/KAdapterHik.h"
#include "vision/KContourView.h"
#include "vision/KImagingCamera.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineF>
#include <QMutexLocker>
#include <QPainter>
#include <QScreen>
#include <QThread>
#include <QThreadPool>
#include <QWidget>

#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

class VisionToolKits;

namespace {

// The cutter's head and platform and the mark locator's mappings, asked on
// each use.
class CutterAndLocator : public KCutPlacement
{
public:
    int cutHeadNo() const override { return KCutter::instance()->getCurCutHeadNo(); }
    int platformNo() const override { return KCutter::instance()->getCurPlatNo(); }
    bool applyModuleTransform(double x, double y, double &outX, double &outY, int moduleNo) const override
    {
        return CMarkLocatorAction::instance()->applyModuleTransform(x, y, outX, outY, moduleNo);
    }
    bool applyModuleOffset(double x, double y, double &outX, double &outY, int moduleNo,
                           bool useDualRule) const override
    {
        return CMarkLocatorAction::instance()->applyModuleOffset(x, y, outX, outY, moduleNo, useDualRule);
    }
};

const QString kSettingsFile = QStringLiteral("VarnokVision.json");
// A settings file larger than this is no settings file.
constexpr qint64 kSettingsFileLimit = 16 * 1024 * 1024;
// The largest frame the view allocates (a size from a hostile settings file
// must not exhaust the memory or overflow a byte count).
constexpr qint64 kFramePixelLimit = 8192LL * 8192LL;
// The size of the frame and image stores and of the settings table in grabPrepared. Camera indices
// outside 0 to 3 are turned away before these arrays are read.
constexpr int kCameraSlots = 4;
// The live task sleeps this long at the start of a pass, so it makes at most 50 passes a second.
constexpr int kLivePassMs = 20;
// How long the shutdown waits for the live task's pass to end.
constexpr int kLiveStopWaitMs = 10000;

// The process-wide camera state: the view is the only one.
KCamera *camera = nullptr;
// Guards the camera pointer and the calls made through it, so that a reconnect cannot delete the
// camera under a running grab. It is not recursive: code that holds it must not call a method that
// takes it again.
QMutex cameraMutex;
// The prepared frames by camera index. m_imageMutex guards these, the images made from them, the
// work image and the test image; the template finders get that mutex by pointer together with the
// work image.
cv::Mat cameraFrames[kCameraSlots];
QImage cameraImages[kCameraSlots];
cv::Mat workImage;
// While this is not empty, grabPrepared hands out copies of it in place of camera frames,
// whichever camera is chosen.
cv::Mat testImage;
// Column and row of the last mark in image pixels, rows counted downwards, guarded by
// m_resultMutex. The values mean something only while m_resultSize is above 0.
int resultCentre[2] = {0, 0};
QPointF clickedPoints[3]; // view coordinates; (0, 0) is not set
// The line recogniser's segments, image pixels.
QVector<QLine> lineSegments;
QElapsedTimer grabTimer;
QElapsedTimer recognizeTimer;
[[maybe_unused]] VisionToolKits *toolKitsWindow = nullptr;

bool frameSizeUsable(int width, int height)
{
    // The product is formed in 64 bits, because two large int sides would overflow an int. A frame
    // of 8192 by 8192 is just accepted, with 67108864 pixels.
    return width > 0 && height > 0 && qint64(width) * qint64(height) <= kFramePixelLimit;
}

// Entry i: the nearest whole number to 255 (i / 255)^gamma, within 0..255.
cv::Mat gammaTable(double gamma)
{
    cv::Mat table(1, 256, CV_8UC1);
    uchar *entries = table.ptr<uchar>();
    for (int i = 0; i < 256; ++i) {
        const double value = 255.0 * std::pow(i / 255.0, gamma);
        // With gamma 0.5, entry 64 is 255 times the root of 64/255, about 127.7, stored as 128. A
        // negative gamma makes entry 0 infinite, which becomes 255; a value that is not a number
        // becomes 0.
        entries[i] = std::isfinite(value) ? cv::saturate_cast<uchar>(value) : (value > 0 ? 255 : 0);
    }
    return table;
}

// Flip, turn and gamma of one frame, on the caller's private copy.
void prepareFrame(cv::Mat &frame, bool mirrorX, bool mirrorY, double angle, double gamma)
{
    if (mirrorX || mirrorY) {
        cv::Mat flipped;
        // OpenCV's flip code 1 swaps left and right, 0 swaps top and bottom and a negative one
        // does both, so mirrorX reverses the columns and mirrorY the rows.
        cv::flip(frame, flipped, mirrorX && mirrorY ? -1 : (mirrorX ? 1 : 0));
        frame = flipped;
    }
    // The angle is in degrees. Turns of up to 0.001 degrees and values that are not finite are
    // skipped, which also spares the frame an interpolation that would soften it. The frame keeps
    // its size: corners turned outside are cut off and the gaps are filled with black.
    if (std::isfinite(angle) && std::fabs(angle) > 0.001) {
        const cv::Mat turn = cv::getRotationMatrix2D(cv::Point2f(frame.cols / 2, frame.rows / 2), angle, 1.0);
        cv::Mat turned;
        cv::warpAffine(frame, turned, turn, frame.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0));
        frame = turned;
    }
    // The gamma step comes last, after the interpolation, and works in place on the frame's own
    // pixels. That is why the frame handed in must not share its pixels with a stored picture.
    cv::LUT(frame, gammaTable(gamma), frame);
}

QPen solidPen(const QColor &colour, int width)
{
    return QPen(QBrush(colour), width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

const QColor kMagenta(255, 0, 255);

// A pair of points completed by the ends of its perpendicular through the
// midpoint, half the pair's length: three points that span the plane.
void completePair(QList<QPointF> &points)
{
    const QLineF pair(points.at(0), points.at(1));
    const QPointF middle = pair.center();
    // For (0, 0) and (10, 0) the middle is (5, 0), and the points added are (5, -5) and (5, 5).
    // The order of the two matters: both lists of a fit are completed the same way, so that point
    // i of one still belongs to point i of the other.
    points.append(middle + QPointF(pair.dy() / 2, -pair.dx() / 2));
    points.append(middle + QPointF(-pair.dy() / 2, pair.dx() / 2));
}

std::vector<cv::Point2f> toCv(const QList<QPointF> &points)
{
    std::vector<cv::Point2f> out;
    out.reserve(size_t(points.size()));
    for (const QPointF &p : points)
        out.emplace_back(float(p.x()), float(p.y()));
    return out;
}

// One setting handed to the camera object, when there is one.
template <typename T>
void onCamera(void (KCamera::*set)(T), T value)
{
    QMutexLocker lock(&cameraMutex);
    if (camera)
        (camera->*set)(value);
}

// Ends the live task at the application's exit, when the shutdown did not:
// the exit waits for the global pool.
void stopLiveAtExit()
{
    KVisionView::instance()->stopLive();
}

// The live task and the automatic mark-locating task both end when the live
// task is asked to stop: hooked once into the application's exit.
void hookTaskStopAtExit()
{
    // The initialiser of a local static runs once, even with several threads arriving, so init and
    // execAutoMarkLoc may both call this and the routine is registered a single time.
    static const bool hooked = [] {
        qAddPostRoutine(stopLiveAtExit);
        return true;
    }();
    Q_UNUSED(hooked);
}

} // namespace

// A result belongs to the type that found it, so a new type index clears it. Both connections
// exist before init loads the settings, so a type read from the file also passes through
// clearLastResult when it differs from the current one.
KVisionView::KVisionView(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setModelPath(programFolder() + QStringLiteral("/LocatorModel_MARKRECOG.hdb"));
    connect(this, &KVisionView::typeIndexChanged, this, &KVisionView::clearLastResult);
    connect(this, &KVisionView::cameraIndexChanged, this, &KVisionView::updateVisionView);
}

KVisionView::~KVisionView()
{
    delete m_buildModel.data();
    delete m_createModel.data();
}

namespace {

// The vision view's windows have no parent to open over: they open in the
// middle of the screen, so that none starts partly off it.
void showCentred(QWidget *window)
{
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect room = screen->availableGeometry();
        // Half of the space left over goes on each side: an 800 wide window on a 1920 wide screen
        // starts 560 from the left. A window larger than the screen gets 0 here and starts at the
        // corner, which keeps its title bar in reach.
        const QPoint corner(room.x() + std::max(0, (room.width() - window->width()) / 2),
                            room.y() + std::max(0, (room.height() - window->height()) / 2));
        window->move(corner);
    }
    window->show();
}

} // namespace

// Opens one of two model windows, picked by byHexsight, on a copy of the current camera's picture.
// The window of an earlier call is replaced. It goes by deleteLater, which waits for the event
// loop, because the call may come while that window is still handling an event.
void KVisionView::createModel()
{
    if (!byHexsight()) {
        if (m_createModel)
            m_createModel->deleteLater();
        m_createModel = new KCreateModel(cameraImage(cameraIndex()));
        showCentred(m_createModel);
        return;
    }
    if (m_buildModel)
        m_buildModel->deleteLater();
    m_buildModel = new BuildModel(cameraImage(cameraIndex()));
    showCentred(m_buildModel);
}

BuildModel *KVisionView::modelBuilder() const
{
    return m_buildModel.data();
}

KCreateModel *KVisionView::contourModelWindow() const
{
    return m_createModel.data();
}

void KVisionView::openVTK()
{
    if (m_toolKitsWindow)
        m_toolKitsWindow->deleteLater();
    m_toolKitsWindow = new VisionToolKits(cameraImage(cameraIndex()));
    showCentred(m_toolKitsWindow);
}

VisionToolKits *KVisionView::toolKitsWindow() const
{
    return m_toolKitsWindow.data();
}

// Built on the first call and not deleted here, so the exit routine and the worker threads still
// find it late in the shutdown. A QObject belongs to the thread that creates it, so the first call
// must come from the GUI thread.
KVisionView *KVisionView::instance()
{
    static KVisionView *view = new KVisionView;
    return view;
}

// Ties the view to the live mode switch, the cut preview, the cut placement and the camera
// settings, once however often it is called. The direct connections run their lambdas on the
// emitting thread. That works because the setters used here exchange atomics and drawPath takes
// its own lock; a new connection needs a setter of the same kind.
void KVisionView::connectSeams()
{
    static const bool connected = [] {
        KLiveImageMode::plug([] { return instance()->refreshIndex(); },
                             [](int value) { instance()->setRefreshIndex(value); });
        // On the thread of the preview, as if it drew the paths itself.
        CutPreView *preview = CutPreView::instance();
        QObject::connect(
            preview, &CutPreView::previewPaths, preview,
            [](const QList<QPolygonF> &paths) { KVisionView::instance()->drawPath(paths); }, Qt::DirectConnection);
        QObject::connect(
            preview, &CutPreView::cameraOffset, preview,
            [](int pair, double x, double y) {
                KVisionView *view = KVisionView::instance();
                // Pair 1 sets the first camera offset, any other number the second.
                if (pair == 1) {
                    view->setOffsetX(x);
                    view->setOffsetY(y);
                } else {
                    view->setOffsetX2(x);
                    view->setOffsetY2(y);
                }
            },
            Qt::DirectConnection);
        KCutPlacement::plug<CutterAndLocator>();
        // The scale follows each copy of the camera settings from their manager.
        CameraSettingParameter *camera = CameraSettingParameter::instance();
        QObject::connect(
            camera, &CameraSettingParameter::pixelsPerMMSynced, camera,
            [](double pixelsPerMM) { instance()->setPixelsPerMM(pixelsPerMM); }, Qt::DirectConnection);
        return true;
    }();
    Q_UNUSED(connected);
}

// Draws from back to front: picture, centre lines, ruler, search window, cutting paths, then the
// marks and texts of the last result. Positions are image pixels times the view scale plus the
// view offset. The picture is stretched to imgWidth by imgHeight, so overlays computed from those
// sizes lie right on it.
void KVisionView::paint(QPainter *painter)
{
    const double scale = m_viewScale;
    const QPointF offset = m_viewOffset;
    const double w = imgWidth() * scale;
    const double h = imgHeight() * scale;
    const double cx = offset.x() + w / 2;
    const double cy = offset.y() + h / 2;
    const int index = cameraIndex();
    bool hasImage = false;
    if (index >= 0 && index < kCameraSlots) {
        // This lock must be gone before the result lock is taken further down. The finders take
        // the image lock while they hold the result lock, so nesting them the other way round here
        // could leave both threads waiting for each other.
        QMutexLocker lock(&m_imageMutex);
        hasImage = !cameraImages[index].isNull();
        if (hasImage)
            painter->drawImage(QRectF(offset.x(), offset.y(), w, h), cameraImages[index]);
    }

    painter->setPen(solidPen(Qt::red, 1));
    painter->drawLine(QPointF(cx, offset.y()), QPointF(cx, offset.y() + h));
    painter->drawLine(QPointF(offset.x(), cy), QPointF(offset.x() + w, cy));
    if (hasRuler())
        drawRuler(painter, cx, cy, w);

    painter->setPen(solidPen(Qt::blue, 1));
    // rangeW and rangeH are fractions of the picture: 0.5 gives a centred window half as wide as
    // the picture. The finders are given the same two values.
    const double windowW = w * rangeW();
    const double windowH = h * rangeH();
    painter->drawRect(QRectF(cx - windowW / 2, cy - windowH / 2, windowW, windowH));

    const QList<QPolygonF> paths = overlayPaths();
    if (!paths.isEmpty()) {
        const KMotionManager *motion = KMotionManager::instance();
        // The stage position is read once for the whole pass, so that all paths shift by the same
        // amount even while the stage is moving.
        const QPointF stage(motion->currentX(), motion->currentY());
        painter->setPen(solidPen(Qt::green, 1));
        for (const QPolygonF &path : paths) {
            QPolygonF screen;
            screen.reserve(path.size());
            for (const QPointF &p : path) {
                const QPointF image = machineToImage(p, stage);
                screen.append(QPointF(scale * image.x() + offset.x(), offset.y() + scale * image.y()));
            }
            painter->drawPolyline(screen);
        }
    }

    // The finders write the results on worker threads (result lock, then the
    // locator's own).
    // A translated mode caption longer than the Chinese one pushes the
    // result marks to its right instead of under them.
    const QString mode = refreshIndex() != 0 ? tr("取图识别") : tr("仅取图");
    // The marks start at 100, and the caption starts at 10 and gets 10 of clearance. A caption 75
    // wide gives -5 and so no shift; one 120 wide gives 40, which moves the marks to 140 and 190.
    const double shift =
        std::max(0.0, 10.0 + QFontMetricsF(labelFont()).horizontalAdvance(mode) + 10.0 - 100.0);
    // Held to the end of the painting, so that the marks and numbers drawn come from one
    // recognition. The drawing methods called from here read the result without locking and rely
    // on this lock; they must not call getters such as resultSize, which would take it again.
    QMutexLocker resultLock(&m_resultMutex);
    if (m_resultSize > 0 || genCirRadius() != 0) {
        drawLabel(painter, Qt::green, QPointF(150 + shift, 20), stageText());
        drawLabel(painter, Qt::green, QPointF(100 + shift, 20), tr("OK"));
    } else if (!enableThreePoinToCircle()) {
        // With the three-point tool switched on and no circle yet, neither OK nor NG is shown,
        // since nothing has been searched that could have failed.
        drawLabel(painter, Qt::red, QPointF(150 + shift, 20), stageText());
        drawLabel(painter, Qt::red, QPointF(100 + shift, 20), tr("NG"));
    }
    if (m_resultSize > 0)
        drawCircleResult(painter);
    if (hasRefPInResult())
        drawRefPoints(painter);
    if (typeIndex() == 6)
        drawLineResult(painter);
    if (enableThreePoinToCircle() && genCirRadius() != 0)
        drawThreePointCircle(painter);
    drawLabel(painter, Qt::red, QPointF(10, 20), mode);

    if (!enableThreePoinToCircle()) {
        // Type 3 sets its result from the picture size without a search, so there is no match to
        // report on.
        if (showVisionInfo() && typeIndex() != 3 && m_resultSize > 0)
            drawResultInfo(painter);
        return;
    }
    if (!hasImage)
        return;
    if (clickedPoints[0].isNull() && clickedPoints[1].isNull() && clickedPoints[2].isNull())
        return;
    for (const QPointF &point : clickedPoints)
        drawClickMark(painter, point);
}

// Machine y grows upwards and rows grow downwards, hence the changed sign. With 100 pixels per mm,
// a 1000 by 800 picture, the stage at (50, 50) and an offset of (10, 0), machine point (61, 50.5)
// is 1 mm right of and 0.5 mm above the picture's centre, so it lands at column 600, row 350.
QPointF KVisionView::machineToImage(QPointF machine, QPointF stage) const
{
    const double ppm = pixelsPerMM();
    return QPointF(ppm * (machine.x() - stage.x() - offsetX()) + imgWidth() / 2.0,
                   imgHeight() / 2.0 - ppm * (machine.y() - stage.y() - offsetY()));
}

void KVisionView::drawRuler(QPainter *painter, double cx, double cy, double w)
{
    // Screen pixels per 0.1 mm; the tick count stays below half the width.
    const double rawStep = pixelsPerMM() * 0.1 * m_viewScale;
    // The conditions are negated so that a scale that is not a number also returns. A step below
    // one pixel would be cut to 0 below, and the loop would then never reach half the width. With
    // 100 pixels per mm at view scale 0.5 the step is 5 screen pixels.
    if (!(rawStep >= 1.0) || !(rawStep < w / 2))
        return;
    const int step = int(rawStep);
    painter->setPen(solidPen(Qt::red, 1));
    for (int k = 1; double(k) * step < w / 2; ++k) {
        const double length = k % 10 == 0 ? 20 : 10;
        const double d = double(k) * step;
        for (double sign : {1.0, -1.0}) {
            painter->drawLine(QPointF(cx, cy + sign * d), QPointF(cx + length, cy + sign * d));
            painter->drawLine(QPointF(cx + sign * d, cy), QPointF(cx + sign * d, cy - length));
        }
    }
}

// paint measures the caption with this same font to place the marks beside it, so the font of the
// labels has to be changed here and not in drawLabel.
QFont KVisionView::labelFont()
{
    return QFont(QStringLiteral("Arial"), 12, 75, true);
}

void KVisionView::drawLabel(QPainter *painter, const QColor &colour, QPointF point, const QString &text)
{
    painter->setPen(solidPen(colour, 2));
    painter->setFont(labelFont());
    painter->drawText(point, text);
}

namespace {

// The two diagonals of a turned square in view coordinates, on the screen.
void drawDiagonals(QPainter *painter, const KVisionView *view, QPointF centre, double side, double degrees)
{
    cv::Point2f corners[4];
    // RotatedRect lists its corners in order round the square, so 0 and 2, and 1 and 3, lie
    // opposite each other. worldToScreen expects y upwards, so callers holding an image row pass
    // its negative.
    cv::RotatedRect(cv::Point2f(float(centre.x()), float(centre.y())), cv::Size2f(float(side), float(side)),
                    float(degrees))
        .points(corners);
    const auto screen = [&](int i) { return view->worldToScreen(QPointF(corners[i].x, corners[i].y)); };
    painter->drawLine(screen(0), screen(2));
    painter->drawLine(screen(1), screen(3));
}

QPointF truncated(QPointF p)
{
    return QPointF(std::trunc(p.x()), std::trunc(p.y()));
}

} // namespace

void KVisionView::drawCircleResult(QPainter *painter)
{
    if (refreshIndex() == 0 || enableThreePoinToCircle())
        return;
    // drawResultInfo prints this value, so it has to run after this method in the same painting. A
    // size of 250 pixels at 100 pixels per mm is 2.5 mm.
    m_resultSizeMM = m_resultSize / pixelsPerMM();
    if (pixelsPerMM() * cmRadius() > maxRadius())
        return;
    const QPointF centre(m_viewScale * resultCentre[0] + m_viewOffset.x(),
                         m_viewOffset.y() + m_viewScale * resultCentre[1]);
    // The stored size is a diameter in image pixels; half of it, scaled, is the radius on the
    // screen.
    const double radius = m_resultSize * m_viewScale / 2;
    painter->setPen(solidPen(Qt::green, 3));
    painter->drawEllipse(centre, radius, radius);
    painter->setPen(solidPen(Qt::green, 1));
    // The diagonals of an upright square form an x. The added 45 degrees turn them into an upright
    // cross when the result angle is 0, and its arms reach about 1.41 radii, so they stand out
    // beyond the circle.
    drawDiagonals(painter, this, QPointF(resultCentre[0], -resultCentre[1]), m_resultSize, m_resultAngle + 45);
}

void KVisionView::drawRefPoints(QPainter *painter)
{
    for (const QPointF &p : m_refPoints) {
        const QPointF centre(m_viewScale * p.x() + m_viewOffset.x(), m_viewOffset.y() + m_viewScale * p.y());
        painter->setPen(solidPen(Qt::green, 2));
        painter->drawEllipse(centre, 25 * m_viewScale, 25 * m_viewScale);
        painter->setPen(solidPen(kMagenta, 1));
        drawDiagonals(painter, this, QPointF(std::trunc(p.x()), -std::trunc(p.y())), 20, 0);
    }
}

void KVisionView::drawLineResult(QPainter *painter)
{
    // Line results are in image pixels with rows counted downwards, so y is added here and not
    // subtracted as in worldToScreen.
    const auto screen = [this](double x, double y) {
        return QPointF(m_viewScale * x + m_viewOffset.x(), m_viewOffset.y() + m_viewScale * y);
    };
    if (!lineSegments.isEmpty()) {
        painter->setPen(solidPen(Qt::green, 2));
        for (const QLine &segment : qAsConst(lineSegments))
            painter->drawLine(screen(segment.x1(), segment.y1()), screen(segment.x2(), segment.y2()));
    }
    const double *l = m_resultLine;
    // An end counts as set when both its coordinates differ from 0, and one such end is enough to
    // draw the line and the circle round its middle.
    if ((l[0] != 0 && l[1] != 0) || (l[2] != 0 && l[3] != 0)) {
        painter->setPen(solidPen(Qt::red, 3));
        painter->drawLine(screen(l[0], l[1]), screen(l[2], l[3]));
        painter->setPen(solidPen(Qt::green, 1));
        painter->drawEllipse(screen((l[0] + l[2]) / 2, (l[1] + l[3]) / 2), 50 * m_viewScale, 50 * m_viewScale);
    }
}

void KVisionView::drawThreePointCircle(QPainter *painter)
{
    if (!(genCirRadius() > 0))
        return;
    // This centre is in view coordinates, where y is minus the row, because it was computed from
    // clicks. It therefore goes through worldToScreen without a change of sign, unlike the
    // finders' centres. The ring follows adjustRadius, while the cross keeps to the radius that
    // was computed.
    const QPointF centre = cirCenter();
    painter->setPen(solidPen(Qt::green, 2));
    painter->drawEllipse(worldToScreen(centre), adjustRadius() * m_viewScale, adjustRadius() * m_viewScale);
    painter->setPen(solidPen(Qt::green, 1));
    drawDiagonals(painter, this, truncated(centre), std::trunc(2 * genCirRadius()), 45);
}

void KVisionView::drawClickMark(QPainter *painter, QPointF point)
{
    // The marks of the single clicks are drawn while points are being collected; they make way for
    // the circle and stay hidden while it is edited.
    if (enableEditCircle() || genCirRadius() > 0)
        return;
    painter->setPen(solidPen(Qt::green, 2));
    drawDiagonals(painter, this, truncated(point), 10, 0);
}

// View coordinates are image pixels with y negated. At scale 2 and offset (10, 300), the point
// (50, -100), which is column 50 and row 100, comes out at (110, 500).
QPointF KVisionView::worldToScreen(QPointF pt) const
{
    return QPointF(m_viewScale * pt.x() + m_viewOffset.x(), m_viewOffset.y() - m_viewScale * pt.y());
}

// Undoes worldToScreen. It divides by the view scale, which zoomTo keeps between 0.1 and 100 and
// fitAll sets to a positive number.
QPointF KVisionView::screenToWorld(QPointF pt) const
{
    return QPointF((pt.x() - m_viewOffset.x()) / m_viewScale, (m_viewOffset.y() - pt.y()) / m_viewScale);
}

void KVisionView::zoomIn(QPointF ref)
{
    zoomTo(ref, m_viewScale * 1.1);
}

void KVisionView::zoomOut(QPointF ref)
{
    zoomTo(ref, m_viewScale / 1.1);
}

void KVisionView::zoomTo(QPointF ref, double scale)
{
    // A scale that is not a positive number keeps the view as it is.
    if (!(m_viewScale > 0) || !std::isfinite(m_viewScale) || !std::isfinite(ref.x()) || !std::isfinite(ref.y()))
        return;
    const double bounded = qBound(0.1, scale, 100.0);
    // Keeps the picture point under ref where it is. With ref (100, 100), offset (0, 0) and a
    // change from scale 1 to 2 the offset becomes (-100, -100), and picture point 100 lies at 2 *
    // 100 - 100 = 100 again. The bounded scale has to be used here: with the requested one the
    // picture would slide each time a limit is reached.
    m_viewOffset = ref - (ref - m_viewOffset) * (bounded / m_viewScale);
    m_viewScale = bounded;
    update();
}

void KVisionView::pan(QPointF offset)
{
    // Pans add up, so a value that is not a number would stay in the offset through all later
    // ones, until fitAll resets it.
    if (!std::isfinite(offset.x()) || !std::isfinite(offset.y()))
        return;
    m_viewOffset += offset;
    update();
}

void KVisionView::fitAll()
{
    const int w = imgWidth();
    const int h = imgHeight();
    // No image size: the view stays as it is.
    if (w <= 0 || h <= 0)
        return;
    m_viewOffset = QPointF(0, 0);
    // This scale holds while the item has no size yet, because the ratio below is then 0.
    // Otherwise the smaller ratio wins, so that the whole picture fits: an item of 1200 by 800
    // with a picture of 2400 by 2000 gives min(0.5, 0.4) = 0.4.
    m_viewScale = 600.0 / w;
    const double m = std::min(width() / w, height() / h);
    if (m > 0)
        m_viewScale = m;
    update();
}

// Puts the three-point tool back to its start: no circle, and listen state 1, which detectStatus
// changes to 0 once it has dealt with the third point.
void KVisionView::drawBackAll()
{
    if (!clickedPoints[0].isNull() || !clickedPoints[1].isNull()) {
        clickedPoints[0] = QPointF();
        clickedPoints[1] = QPointF();
    }
    setCirCenter(QPointF(0, 0));
    setListenState(1);
    setGenCirRadius(0);
    setAdjustRadius(0);
}

// A cancelled dialog or an unreadable file leaves the loaded picture empty. Storing that empty
// picture at the end removes an earlier test image, and the grabs go back to the camera.
void KVisionView::openTestFile()
{
    const QString path = KInteraction::openFileName(tr("打开文件"), QString(),
                                                    QStringLiteral("All files (*.jpg *.png *.bmp *.webp);;"));
    if (genCirRadius() > 0)
        drawBackAll();
    cv::Mat loaded;
    if (!path.isEmpty()) {
        try {
            if (path.endsWith(QLatin1String("bmp")) || path.endsWith(QLatin1String("BMP"))) {
                QImage picture(path);
                if (!picture.isNull()) {
                    picture = picture.convertToFormat(QImage::Format_ARGB32);
                    // The Mat borrows the pixels and the row stride of the QImage and copies
                    // nothing, so the picture has to live until cvtColor has written its own
                    // buffer.
                    const cv::Mat rgba(picture.height(), picture.width(), CV_8UC4, picture.bits(),
                                       size_t(picture.bytesPerLine()));
                    cv::cvtColor(rgba, loaded, cv::COLOR_RGBA2GRAY);
                }
            } else {
                loaded = cv::imread(QFile::encodeName(path).toStdString(), cv::IMREAD_GRAYSCALE);
            }
        } catch (const cv::Exception &) {
            loaded = cv::Mat();
        }
        // A file that does not read keeps the image size and the view.
        if (!loaded.empty() && loaded.type() == CV_8UC1 && frameSizeUsable(loaded.cols, loaded.rows)) {
            setImgWidth(loaded.cols);
            setImgHeight(loaded.rows);
            fitAll();
        } else {
            loaded = cv::Mat();
        }
    }
    // The lock is taken after the file has been read and converted, so a slow disk does not hold
    // up painting and grabbing.
    QMutexLocker lock(&m_imageMutex);
    testImage = loaded;
}

void KVisionView::saveImage()
{
    const QString path = KInteraction::saveFileName(tr("保存图片"), QString(),
                                                    QStringLiteral("All files (*.bmp *.jpg *.png *.webp);;"));
    const int index = cameraIndex();
    if (path.isEmpty() || index < 0 || index >= kCameraSlots)
        return;
    // What is saved is the prepared picture, with flip, turn and gamma applied, and not the
    // camera's raw frame.
    QMutexLocker lock(&m_imageMutex);
    if (!cameraImages[index].isNull())
        cameraImages[index].save(path);
}

// Fits the transform that carries the drawn mark positions (theory) to the measured ones (actual).
// It is reset to the identity first, so each way out before the end leaves no correction from an
// earlier job behind. Point i of one list must be the same mark as point i of the other.
void KVisionView::calTransForm()
{
    m_resultTransform = QTransform();
    QList<QPointF> destination = actual();
    if (destination.size() < 2)
        return;
    QList<QPointF> source = theory();
    // An affine fit needs three points that are not on one line, and two marks give only two. Both
    // pairs are therefore completed to four points. A theory list of any length other than 2 then
    // fails the size check below.
    if (destination.size() == 2) {
        completePair(destination);
        if (source.size() >= 2)
            completePair(source);
    }
    if (source.size() != destination.size())
        return;
    cv::Mat m;
    try {
        // Pairs that miss the fitted transform by more than 3 units are treated as outliers and
        // left out, and the fit is refined in up to 10 rounds over the rest.
        m = cv::estimateAffine2D(toCv(source), toCv(destination), cv::noArray(), cv::RANSAC, 3.0, 2000, 0.99, 10);
    } catch (const cv::Exception &) {
        return;
    }
    // Marks on one line give no matrix, or one of NaNs.
    if (m.rows != 2 || m.cols != 3 || m.type() != CV_64F || !cv::checkRange(m))
        return;
    // OpenCV keeps x' = m00 x + m01 y + m02 row by row, while QTransform multiplies a row vector
    // from the left. The two middle coefficients therefore change places: m10 is passed second and
    // m01 third.
    m_resultTransform = QTransform(m.at<double>(0, 0), m.at<double>(1, 0), m.at<double>(0, 1), m.at<double>(1, 1),
                                   m.at<double>(0, 2), m.at<double>(1, 2));
}

namespace {

bool usableCameraSize(double w, double h)
{
    // The sides are compared as doubles before the casts, because casting a double beyond int's
    // range is undefined. A value that is not a number fails the first comparison.
    return w >= 1 && h >= 1 && w <= kFramePixelLimit && h <= kFramePixelLimit &&
           frameSizeUsable(int(w), int(h));
}

} // namespace

void KVisionView::autoSetResolution(int cameraId)
{
    double w = 0;
    double h = 0;
    {
        // The live task grabs from the same camera under this lock.
        QMutexLocker lock(&cameraMutex);
        if (!camera || cameraTypeIndex() != 0)
            return;
        // The camera is asked for its size and the same size is set on it again, so that camera
        // and view agree on the frame that grabPrepared allocates.
        camera->getImageSize(w, h, cameraId);
        if (!usableCameraSize(w, h))
            return;
        camera->setImageSize(w, h, cameraId);
    }
    qInfo().noquote() << QStringLiteral("Set Successfully!");
    // Set after the lock has been released: the signals run their direct receivers at once, and
    // one that turned to the camera would wait for ever on a lock its own thread holds.
    setImgWidth(int(w));
    setImgHeight(int(h));
}

// Looks for the first camera whose size is exactly cw by ch and makes it the current one. When
// none fits, the camera index and the picture size stay as they are.
void KVisionView::autoSetResolution(int cw, int ch)
{
    int found = -1;
    {
        QMutexLocker lock(&cameraMutex);
        if (!camera || cameraTypeIndex() != 0)
            return;
        for (int i = 0; i < cameraName().size(); ++i) {
            double w = 0;
            double h = 0;
            camera->getImageSize(w, h, i);
            if (w == cw && h == ch && usableCameraSize(w, h)) {
                camera->setImageSize(w, h, i);
                found = i;
                break;
            }
        }
    }
    if (found < 0)
        return;
    setCameraIndex(found);
    setImgWidth(cw);
    setImgHeight(ch);
}

// The order matters: the settings supply the camera type and picture size the camera is built
// with, and the camera must exist before the live task starts to grab. A second call replaces the
// camera and keeps a task that is already running.
void KVisionView::init()
{
    loadSetup();
    KAdapterHS::instance()->initialize();
    KContourView::instance()->openDatabase();
    {
        QMutexLocker lock(&cameraMutex);
        delete camera;
        camera = nullptr;
        createCamera(cameraTypeIndex());
    }
    {
        const int width = imgWidth();
        const int height = imgHeight();
        QMutexLocker lock(&m_imageMutex);
        // A black picture of the set size stands in until the first recognition, so that readers
        // of the work image find one with the right dimensions.
        workImage = frameSizeUsable(width, height) ? cv::Mat::zeros(height, width, CV_8UC1) : cv::Mat();
    }
    hookTaskStopAtExit();
    // One task at a time: a second start-up while the task runs keeps it.
    m_liveStop = false;
    // The flag is raised here and not inside the task, so that a stopLive arriving before the pool
    // has started the task still waits for it.
    if (m_liveRunning.exchange(true))
        return;
    QThreadPool::globalInstance()->start([this] { liveLoop(); });
}

void KVisionView::stopAndSave()
{
    stopLive();
    saveSetup();
}

// Asks both background tasks to end but waits for the live one alone, looking every 2 ms for at
// most 10 seconds. The live task deletes the camera before it reports its end, so after a normal
// return there is no camera until init builds a new one.
void KVisionView::stopLive()
{
    m_liveStop = true;
    QElapsedTimer waited;
    waited.start();
    while (m_liveRunning.load() && waited.elapsed() < kLiveStopWaitMs)
        QThread::msleep(2);
}

// A file that is missing, too large or not a JSON object changes nothing, and a key that is
// missing keeps the current value of that setting. The values go through the setters, so a signal
// is sent for those that differ. Exposure and gamma use the setters ending in Value: these store
// the setting, while setExposure and setGamma hand a number to the camera.
void KVisionView::loadSetup()
{
    QFile file(kSettingsFile);
    if (!file.open(QIODevice::ReadOnly)) {
        qInfo().noquote() << QStringLiteral("load VarnokVision.json error");
        return;
    }
    // Checked before readAll, which would otherwise load a file of any size into memory.
    if (file.size() > kSettingsFileLimit)
        return;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject())
        return;
    const QJsonObject object = document.object();
    // <generated fromJson>
    if (object.contains(QStringLiteral("imgWidth")))
        setImgWidth(SettingAccess::jsonInt(object.value(QStringLiteral("imgWidth"))));
    if (object.contains(QStringLiteral("imgHeight")))
        setImgHeight(SettingAccess::jsonInt(object.value(QStringLiteral("imgHeight"))));
    if (object.contains(QStringLiteral("pixelsPerMM")))
        setPixelsPerMM(SettingAccess::jsonDouble(object.value(QStringLiteral("pixelsPerMM"))));
    if (object.contains(QStringLiteral("typeIndex")))
        setTypeIndex(SettingAccess::jsonInt(object.value(QStringLiteral("typeIndex"))));
    if (object.contains(QStringLiteral("mirrorX")))
        setMirrorX(SettingAccess::jsonBool(object.value(QStringLiteral("mirrorX"))));
    if (object.contains(QStringLiteral("mirrorY")))
        setMirrorY(SettingAccess::jsonBool(object.value(QStringLiteral("mirrorY"))));
    if (object.contains(QStringLiteral("angle")))
        setAngle(SettingAccess::jsonDouble(object.value(QStringLiteral("angle"))));
    if (object.contains(QStringLiteral("mirrorX2")))
        setMirrorX2(SettingAccess::jsonBool(object.value(QStringLiteral("mirrorX2"))));
    if (object.contains(QStringLiteral("mirrorY2")))
        setMirrorY2(SettingAccess::jsonBool(object.value(QStringLiteral("mirrorY2"))));
    if (object.contains(QStringLiteral("angle2")))
        setAngle2(SettingAccess::jsonDouble(object.value(QStringLiteral("angle2"))));
    if (object.contains(QStringLiteral("mirrorX3")))
        setMirrorX3(SettingAccess::jsonBool(object.value(QStringLiteral("mirrorX3"))));
    if (object.contains(QStringLiteral("mirrorY3")))
        setMirrorY3(SettingAccess::jsonBool(object.value(QStringLiteral("mirrorY3"))));
    if (object.contains(QStringLiteral("angle3")))
        setAngle3(SettingAccess::jsonDouble(object.value(QStringLiteral("angle3"))));
    if (object.contains(QStringLiteral("mirrorX4")))
        setMirrorX4(SettingAccess::jsonBool(object.value(QStringLiteral("mirrorX4"))));
    if (object.contains(QStringLiteral("mirrorY4")))
        setMirrorY4(SettingAccess::jsonBool(object.value(QStringLiteral("mirrorY4"))));
    if (object.contains(QStringLiteral("angle4")))
        setAngle4(SettingAccess::jsonDouble(object.value(QStringLiteral("angle4"))));
    if (object.contains(QStringLiteral("diameter")))
        setDiameter(SettingAccess::jsonDouble(object.value(QStringLiteral("diameter"))));
    if (object.contains(QStringLiteral("innerDiameter")))
        setInnerDiameter(SettingAccess::jsonDouble(object.value(QStringLiteral("innerDiameter"))));
    if (object.contains(QStringLiteral("crossSize")))
        setCrossSize(SettingAccess::jsonDouble(object.value(QStringLiteral("crossSize"))));
    if (object.contains(QStringLiteral("lineWidth")))
        setLineWidth(SettingAccess::jsonDouble(object.value(QStringLiteral("lineWidth"))));
    if (object.contains(QStringLiteral("offsetX")))
        setOffsetX(SettingAccess::jsonDouble(object.value(QStringLiteral("offsetX"))));
    if (object.contains(QStringLiteral("offsetY")))
        setOffsetY(SettingAccess::jsonDouble(object.value(QStringLiteral("offsetY"))));
    if (object.contains(QStringLiteral("offsetX2")))
        setOffsetX2(SettingAccess::jsonDouble(object.value(QStringLiteral("offsetX2"))));
    if (object.contains(QStringLiteral("offsetY2")))
        setOffsetY2(SettingAccess::jsonDouble(object.value(QStringLiteral("offsetY2"))));
    if (object.contains(QStringLiteral("offsetX3")))
        setOffsetX3(SettingAccess::jsonDouble(object.value(QStringLiteral("offsetX3"))));
    if (object.contains(QStringLiteral("offsetY3")))
        setOffsetY3(SettingAccess::jsonDouble(object.value(QStringLiteral("offsetY3"))));
    if (object.contains(QStringLiteral("offsetX4")))
        setOffsetX4(SettingAccess::jsonDouble(object.value(QStringLiteral("offsetX4"))));
    if (object.contains(QStringLiteral("offsetY4")))
        setOffsetY4(SettingAccess::jsonDouble(object.value(QStringLiteral("offsetY4"))));
    if (object.contains(QStringLiteral("tolerance")))
        setTolerance(SettingAccess::jsonDouble(object.value(QStringLiteral("tolerance"))));
    if (object.contains(QStringLiteral("exposure")))
        setExposureValue(SettingAccess::jsonDouble(object.value(QStringLiteral("exposure"))));
    if (object.contains(QStringLiteral("rangeW")))
        setRangeW(SettingAccess::jsonDouble(object.value(QStringLiteral("rangeW"))));
    if (object.contains(QStringLiteral("rangeH")))
        setRangeH(SettingAccess::jsonDouble(object.value(QStringLiteral("rangeH"))));
    if (object.contains(QStringLiteral("gamma")))
        setGammaValue(SettingAccess::jsonDouble(object.value(QStringLiteral("gamma"))));
    if (object.contains(QStringLiteral("cameraHeight")))
        setCameraHeight(SettingAccess::jsonDouble(object.value(QStringLiteral("cameraHeight"))));
    if (object.contains(QStringLiteral("visionRightValue")))
        setVisionRightValue(SettingAccess::jsonDouble(object.value(QStringLiteral("visionRightValue"))));
    if (object.contains(QStringLiteral("identifyWaitTime")))
        setIdentifyWaitTime(SettingAccess::jsonDouble(object.value(QStringLiteral("identifyWaitTime"))));
    if (object.contains(QStringLiteral("useMuiltModel")))
        setUseMuiltModel(SettingAccess::jsonBool(object.value(QStringLiteral("useMuiltModel"))));
    if (object.contains(QStringLiteral("byHexsight")))
        setByHexsight(SettingAccess::jsonBool(object.value(QStringLiteral("byHexsight"))));
    if (object.contains(QStringLiteral("locatorLevel")))
        setLocatorLevel(SettingAccess::jsonInt(object.value(QStringLiteral("locatorLevel"))));
    if (object.contains(QStringLiteral("recognizeLevel")))
        setRecognizeLevel(SettingAccess::jsonInt(object.value(QStringLiteral("recognizeLevel"))));
    if (object.contains(QStringLiteral("polarityIndex")))
        setPolarityIndex(SettingAccess::jsonInt(object.value(QStringLiteral("polarityIndex"))));
    if (object.contains(QStringLiteral("enableFixAngle")))
        setEnableFixAngle(SettingAccess::jsonBool(object.value(QStringLiteral("enableFixAngle"))));
    if (object.contains(QStringLiteral("userAngle")))
        setUserAngle(SettingAccess::jsonDouble(object.value(QStringLiteral("userAngle"))));
    if (object.contains(QStringLiteral("hsMinAngle")))
        setHsMinAngle(SettingAccess::jsonDouble(object.value(QStringLiteral("hsMinAngle"))));
    if (object.contains(QStringLiteral("hsMaxAngle")))
        setHsMaxAngle(SettingAccess::jsonDouble(object.value(QStringLiteral("hsMaxAngle"))));
    if (object.contains(QStringLiteral("hsMinscaleRatio")))
        setHsMinscaleRatio(SettingAccess::jsonDouble(object.value(QStringLiteral("hsMinscaleRatio"))));
    if (object.contains(QStringLiteral("hsMaxscaleRatio")))
        setHsMaxscaleRatio(SettingAccess::jsonDouble(object.value(QStringLiteral("hsMaxscaleRatio"))));
    if (object.contains(QStringLiteral("enableScaleFactor")))
        setEnableScaleFactor(SettingAccess::jsonBool(object.value(QStringLiteral("enableScaleFactor"))));
    if (object.contains(QStringLiteral("userScaleFactor")))
        setUserScaleFactor(SettingAccess::jsonDouble(object.value(QStringLiteral("userScaleFactor"))));
    if (object.contains(QStringLiteral("cmRadius")))
        setCmRadius(SettingAccess::jsonDouble(object.value(QStringLiteral("cmRadius"))));
    if (object.contains(QStringLiteral("directionL")))
        setDirectionL(SettingAccess::jsonInt(object.value(QStringLiteral("directionL"))));
    if (object.contains(QStringLiteral("cameraSwitchIndex")))
        setCameraSwitchIndex(SettingAccess::jsonInt(object.value(QStringLiteral("cameraSwitchIndex"))));
    if (object.contains(QStringLiteral("cameraTypeIndex")))
        setCameraTypeIndex(SettingAccess::jsonInt(object.value(QStringLiteral("cameraTypeIndex"))));
    if (object.contains(QStringLiteral("showVisionInfo")))
        setShowVisionInfo(SettingAccess::jsonBool(object.value(QStringLiteral("showVisionInfo"))));
    if (object.contains(QStringLiteral("crossRowWidth")))
        setCrossRowWidth(SettingAccess::jsonDouble(object.value(QStringLiteral("crossRowWidth"))));
    if (object.contains(QStringLiteral("crossColWidth")))
        setCrossColWidth(SettingAccess::jsonDouble(object.value(QStringLiteral("crossColWidth"))));
    if (object.contains(QStringLiteral("enableThreePoinToCircle")))
        setEnableThreePoinToCircle(SettingAccess::jsonBool(object.value(QStringLiteral("enableThreePoinToCircle"))));
    // </generated>
}

// Writes the same keys that loadSetup reads, so a new setting needs a line in both. The camera
// index, gain, contrast and brightness are not among them. The result is that of writing the file.
bool KVisionView::saveSetup()
{
    QJsonObject object;
    // <generated toJson>
    object.insert(QStringLiteral("imgWidth"), imgWidth());
    object.insert(QStringLiteral("imgHeight"), imgHeight());
    object.insert(QStringLiteral("pixelsPerMM"), pixelsPerMM());
    object.insert(QStringLiteral("typeIndex"), typeIndex());
    object.insert(QStringLiteral("mirrorX"), mirrorX());
    object.insert(QStringLiteral("mirrorY"), mirrorY());
    object.insert(QStringLiteral("angle"), angle());
    object.insert(QStringLiteral("mirrorX2"), mirrorX2());
    object.insert(QStringLiteral("mirrorY2"), mirrorY2());
    object.insert(QStringLiteral("angle2"), angle2());
    object.insert(QStringLiteral("mirrorX3"), mirrorX3());
    object.insert(QStringLiteral("mirrorY3"), mirrorY3());
    object.insert(QStringLiteral("angle3"), angle3());
    object.insert(QStringLiteral("mirrorX4"), mirrorX4());
    object.insert(QStringLiteral("mirrorY4"), mirrorY4());
    object.insert(QStringLiteral("angle4"), angle4());
    object.insert(QStringLiteral("diameter"), diameter());
    object.insert(QStringLiteral("innerDiameter"), innerDiameter());
    object.insert(QStringLiteral("crossSize"), crossSize());
    object.insert(QStringLiteral("lineWidth"), lineWidth());
    object.insert(QStringLiteral("offsetX"), offsetX());
    object.insert(QStringLiteral("offsetY"), offsetY());
    object.insert(QStringLiteral("offsetX2"), offsetX2());
    object.insert(QStringLiteral("offsetY2"), offsetY2());
    object.insert(QStringLiteral("offsetX3"), offsetX3());
    object.insert(QStringLiteral("offsetY3"), offsetY3());
    object.insert(QStringLiteral("offsetX4"), offsetX4());
    object.insert(QStringLiteral("offsetY4"), offsetY4());
    object.insert(QStringLiteral("tolerance"), tolerance());
    object.insert(QStringLiteral("exposure"), exposure());
    object.insert(QStringLiteral("rangeW"), rangeW());
    object.insert(QStringLiteral("rangeH"), rangeH());
    object.insert(QStringLiteral("gamma"), gamma());
    object.insert(QStringLiteral("cameraHeight"), cameraHeight());
    object.insert(QStringLiteral("visionRightValue"), visionRightValue());
    object.insert(QStringLiteral("identifyWaitTime"), identifyWaitTime());
    object.insert(QStringLiteral("useMuiltModel"), useMuiltModel());
    object.insert(QStringLiteral("locatorLevel"), locatorLevel());
    object.insert(QStringLiteral("hsMinAngle"), hsMinAngle());
    object.insert(QStringLiteral("hsMaxAngle"), hsMaxAngle());
    object.insert(QStringLiteral("recognizeLevel"), recognizeLevel());
    object.insert(QStringLiteral("hsMinscaleRatio"), hsMinscaleRatio());
    object.insert(QStringLiteral("hsMaxscaleRatio"), hsMaxscaleRatio());
    object.insert(QStringLiteral("polarityIndex"), polarityIndex());
    object.insert(QStringLiteral("enableFixAngle"), enableFixAngle());
    object.insert(QStringLiteral("userAngle"), userAngle());
    object.insert(QStringLiteral("cmRadius"), cmRadius());
    object.insert(QStringLiteral("byHexsight"), byHexsight());
    object.insert(QStringLiteral("directionL"), directionL());
    object.insert(QStringLiteral("crossRowWidth"), crossRowWidth());
    object.insert(QStringLiteral("crossColWidth"), crossColWidth());
    object.insert(QStringLiteral("showVisionInfo"), showVisionInfo());
    object.insert(QStringLiteral("userScaleFactor"), userScaleFactor());
    object.insert(QStringLiteral("cameraTypeIndex"), cameraTypeIndex());
    object.insert(QStringLiteral("cameraSwitchIndex"), cameraSwitchIndex());
    object.insert(QStringLiteral("enableScaleFactor"), enableScaleFactor());
    object.insert(QStringLiteral("enableThreePoinToCircle"), enableThreePoinToCircle());
    // </generated>
    return writeJsonFile(kSettingsFile, QJsonDocument(object));
}

// To be called with cameraMutex held and the old camera already deleted, since the pointer is
// simply overwritten. The name signal goes out while the lock is still held, so a directly
// connected receiver must not call anything that takes cameraMutex. An unknown type leaves no
// camera and keeps the last list of names.
void KVisionView::createCamera(int type)
{
    switch (type) {
    case 0:
        camera = new KAdapterHik(imgWidth(), imgHeight());
        break;
    case 1:
        camera = new KImagingCamera(imgWidth(), imgHeight());
        break;
    case 2:
        camera = new CDahengGalaxy(imgWidth(), imgHeight());
        break;
    default:
        camera = nullptr;
        return;
    }
    // Replaced and signalled only when the list differs.
    setCameraName(camera->cameraNames());
}

// Builds the camera again from the current settings. The adapters are given type and picture size
// when they are created, so a change of either needs this call to reach them.
void KVisionView::reconnect()
{
    QMutexLocker lock(&cameraMutex);
    delete camera;
    camera = nullptr;
    createCamera(cameraTypeIndex());
}

void KVisionView::connectByIndex(int ci, bool isAll, bool isOn)
{
    QMutexLocker lock(&cameraMutex);
    if (!camera)
        return;
    if (isOn)
        camera->openCamera(ci, isAll);
    else
        camera->closeCamera(ci, isAll);
}

void KVisionView::getEixtCamera()
{
    setExitCamera(!cameraName().isEmpty());
}

// This and the four methods below pass a value to the camera and store nothing. Without a camera
// the value is dropped.
void KVisionView::setExposure(double value)
{
    onCamera(&KCamera::setExposure, value);
}

void KVisionView::setGain(double value)
{
    onCamera(&KCamera::setGain, value);
}

void KVisionView::setGamma(double value)
{
    onCamera(&KCamera::setGamma, value);
}

void KVisionView::setContrast(int value)
{
    onCamera(&KCamera::setContrast, value);
}

void KVisionView::setBrightness(int value)
{
    onCamera(&KCamera::setBrightness, value);
}

// The function runs with the lock held and gets a null pointer when there is no camera. It must
// not call methods such as grabFrame or reconnect, which would wait for the same lock.
void KVisionView::withCamera(const std::function<void(KCamera *)> &use)
{
    QMutexLocker lock(&cameraMutex);
    use(camera);
}

void KVisionView::grabFrame(int index)
{
    grabPrepared(index);
}

// Fetches one frame, prepares it and publishes it as the picture of that camera. The result is
// empty when nothing was grabbed. The returned Mat shares its pixels with the stored frame, so
// callers may read it but must not write into it; recognizeFrame makes its own copy.
cv::Mat KVisionView::grabPrepared(int index)
{
    if (index < 0 || index >= kCameraSlots)
        return cv::Mat();
    cv::Mat frame;
    bool fromTestImage = false;
    {
        QMutexLocker lock(&m_imageMutex);
        if (!testImage.empty()) {
            // Copied because prepareFrame works on the frame in place; on the test image itself
            // the gamma would be applied again with every pass.
            frame = testImage.clone();
            fromTestImage = true;
        }
    }
    if (!fromTestImage) {
        QMutexLocker lock(&cameraMutex);
        // Without a camera object the last picture stays in the store. An index that no camera
        // answers to leaves the frame empty instead, and the picture is cleared below.
        if (!camera)
            return cv::Mat();
        if (index < camera->cameraNames().size()) {
            // The view's size, which the camera was built with; a camera
            // whose frame differs writes nothing and the frame stays black.
            const int width = imgWidth();
            const int height = imgHeight();
            if (frameSizeUsable(width, height)) {
                frame = cv::Mat::zeros(height, width, CV_8UC1);
                camera->grabImage(frame.data, index, width * height);
            }
        }
    }
    if (frame.empty()) {
        QMutexLocker lock(&m_imageMutex);
        cameraImages[index] = QImage();
        cameraFrames[index] = cv::Mat();
        return cv::Mat();
    }
    // The flip and turn settings by camera index: camera 0 uses mirrorX, mirrorY and angle, camera
    // 1 those ending in 2, and so on. The pointers are to the getters, so the values are read at
    // each grab. Gamma is common to all four.
    static const struct
    {
        bool (KVisionView::*mirrorX)() const;
        bool (KVisionView::*mirrorY)() const;
        double (KVisionView::*angle)() const;
    } settingsOf[kCameraSlots] = {
        {&KVisionView::mirrorX, &KVisionView::mirrorY, &KVisionView::angle},
        {&KVisionView::mirrorX2, &KVisionView::mirrorY2, &KVisionView::angle2},
        {&KVisionView::mirrorX3, &KVisionView::mirrorY3, &KVisionView::angle3},
        {&KVisionView::mirrorX4, &KVisionView::mirrorY4, &KVisionView::angle4},
    };
    const auto &slot = settingsOf[index];
    prepareFrame(frame, (this->*slot.mirrorX)(), (this->*slot.mirrorY)(), (this->*slot.angle)(), gamma());
    publishFrame(index, frame);
    return frame;
}

void KVisionView::publishFrame(int index, const cv::Mat &frame)
{
    QImage image(frame.cols, frame.rows, QImage::Format_Grayscale8);
    if (image.isNull())
        return;
    // Copied row by row because QImage pads its rows to a multiple of 4 bytes: a frame 1281 wide
    // has rows of 1284 bytes in the image. The lock is taken after the copying, for the exchange
    // alone.
    for (int row = 0; row < frame.rows; ++row)
        memcpy(image.scanLine(row), frame.ptr(row), size_t(frame.cols));
    QMutexLocker lock(&m_imageMutex);
    cameraImages[index] = image;
    cameraFrames[index] = frame;
}

// Runs on a pool thread from init to stopLive. Mode 0 only grabs, mode 1 grabs and recognises, and
// any other value idles. The stop flag is looked at between passes, so a stop waits for the grab
// or search in progress.
void KVisionView::liveLoop()
{
    while (!m_liveStop.load()) {
        QThread::msleep(kLivePassMs);
        switch (refreshIndex()) {
        case 0:
            setStage(QStringLiteral("Stage7"), 6);
            grabFrame(cameraIndex());
            break;
        case 1: {
            // Held over grab and search together, so that this pass cannot put its own frame or
            // result between the attempts of a getResult call, which holds the same lock.
            QMutexLocker recognizing(&m_recognizeMutex);
            grabTimer.start();
            grabFrame(cameraIndex());
            // Nanoseconds to milliseconds, as the result text shows them.
            m_grabTime = double(grabTimer.nsecsElapsed()) / 1e6;
            recognizeTimer.start();
            recognize();
            m_recognizeTime = double(recognizeTimer.nsecsElapsed()) / 1e6;
            break;
        }
        default:
            break;
        }
    }
    {
        // The camera ends with the task, on the task's own thread. This has to come before the
        // running flag is cleared, because stopLive returns as soon as it sees that flag down and
        // the exit then goes on.
        QMutexLocker lock(&cameraMutex);
        delete camera;
        camera = nullptr;
    }
    m_liveRunning = false;
}

// The text is a QString written by the live task and read while painting, so it needs a lock.
void KVisionView::setStage(const QString &text, int index)
{
    {
        QMutexLocker lock(&m_stageMutex);
        m_stageText = text;
    }
    m_stageIndex = index;
}

QString KVisionView::stageText() const
{
    QMutexLocker lock(&m_stageMutex);
    return m_stageText;
}

// The copy shares its pixels with the stored image. It stays unchanged all the same, because
// publishFrame puts a new image in its place and does not draw into the old one.
QImage KVisionView::cameraImage(int index) const
{
    if (index < 0 || index >= kCameraSlots)
        return QImage();
    QMutexLocker lock(&m_imageMutex);
    return cameraImages[index];
}

cv::Mat KVisionView::cameraFrame(int index) const
{
    if (index < 0 || index >= kCameraSlots)
        return cv::Mat();
    QMutexLocker lock(&m_imageMutex);
    // Copying a Mat copies the header alone; clone gives the caller pixels of its own that it may
    // change.
    return cameraFrames[index].clone();
}

cv::Mat KVisionView::workImageCopy() const
{
    QMutexLocker lock(&m_imageMutex);
    return workImage.clone();
}

// Anything but an 8-bit grey picture, an empty one included, removes the test image, and the grabs
// return to the camera.
void KVisionView::setTestImage(const cv::Mat &image)
{
    cv::Mat grey;
    if (!image.empty() && image.type() == CV_8UC1)
        grey = image.clone();
    QMutexLocker lock(&m_imageMutex);
    testImage = grey;
}

// The order of the sorted marker entities gives each mark its index, which theory, actual, moveTo
// and identifyAt all share.
QList<QPointF> KVisionView::markerCentres() const
{
    QList<QPointF> centres;
    for (const KEntityHandle &entity : KDocumentManager::instance()->sortedMarkerEntities()) {
        const QRectF box = entity->boundingRect();
        centres.append(QRectF(box.left(), box.top(), box.right() - box.left(), box.bottom() - box.top()).center());
    }
    return centres;
}

void KVisionView::moveTo(int index)
{
    setTheory(markerCentres());
    const QList<QPointF> points = theory();
    if (index < 0 || index >= points.size())
        return;
    setMarkIndex(index);
    // The camera sits at an offset from the machine position, so the stage goes to the mark minus
    // that offset to bring the camera over it. For a mark at (100, 50) and an offset of (30, -5)
    // the target is (70, 55). identifyAt adds the offset back.
    const QPointF target = points.at(index) - QPointF(offsetX(), offsetY());
    KMotionManager::instance()->moveToXY({target.x(), target.y()});
}

void KVisionView::regulateRight()
{
    KMotionManager::instance()->getResponse(
        QString::fromStdString(formatC("EPWM 5000,%f", visionRightValue())));
}

void KVisionView::lightControlFunc()
{
    KMotionManager::instance()->getResponse(
        QString::fromStdString(formatC("EPWM2 5000,%f", visionRightValue2())));
}

// Returns a copy, so paint can walk through the paths while the preview's thread hands over new
// ones.
QList<QPolygonF> KVisionView::overlayPaths() const
{
    QMutexLocker lock(&m_overlayMutex);
    return m_overlayPaths;
}

void KVisionView::drawPath(const QList<QPolygonF> &path)
{
    QMutexLocker lock(&m_overlayMutex);
    m_overlayPaths = path;
}

// <generated accessors>
int KVisionView::imgWidth() const { return m_imgWidth.load(); }
// exchange stores the new value and yields the old one in a single step, so two threads setting
// the same value send one signal between them. The signal runs on the calling thread, which may be
// a worker. A double that is not a number never equals itself and is signalled each time.
void KVisionView::setImgWidth(int value)
{
    if (m_imgWidth.exchange(value) == value)
        return;
    emit imgWidthChanged();
}

int KVisionView::imgHeight() const { return m_imgHeight.load(); }
void KVisionView::setImgHeight(int value)
{
    if (m_imgHeight.exchange(value) == value)
        return;
    emit imgHeightChanged();
}

int KVisionView::typeIndex() const { return m_typeIndex; }
// A change clears the last result, through the connection made in the constructor.
void KVisionView::setTypeIndex(int value)
{
    if (m_typeIndex == value)
        return;
    m_typeIndex = value;
    emit typeIndexChanged();
}

bool KVisionView::mirrorX() const { return m_mirrorX.load(); }
void KVisionView::setMirrorX(bool value)
{
    if (m_mirrorX.exchange(value) == value)
        return;
    emit mirrorXChanged();
}

bool KVisionView::mirrorY() const { return m_mirrorY.load(); }
void KVisionView::setMirrorY(bool value)
{
    if (m_mirrorY.exchange(value) == value)
        return;
    emit mirrorYChanged();
}

double KVisionView::angle() const { return m_angle.load(); }
void KVisionView::setAngle(double value)
{
    if (m_angle.exchange(value) == value)
        return;
    emit angleChanged();
}

bool KVisionView::mirrorX2() const { return m_mirrorX2.load(); }
void KVisionView::setMirrorX2(bool value)
{
    if (m_mirrorX2.exchange(value) == value)
        return;
    emit mirrorX2Changed();
}

bool KVisionView::mirrorY2() const { return m_mirrorY2.load(); }
void KVisionView::setMirrorY2(bool value)
{
    if (m_mirrorY2.exchange(value) == value)
        return;
    emit mirrorY2Changed();
}

double KVisionView::angle2() const { return m_angle2.load(); }
void KVisionView::setAngle2(double value)
{
    if (m_angle2.exchange(value) == value)
        return;
    emit angle2Changed();
}

bool KVisionView::mirrorX3() const { return m_mirrorX3.load(); }
void KVisionView::setMirrorX3(bool value)
{
    if (m_mirrorX3.exchange(value) == value)
        return;
    emit mirrorX3Changed();
}

bool KVisionView::mirrorY3() const { return m_mirrorY3.load(); }
void KVisionView::setMirrorY3(bool value)
{
    if (m_mirrorY3.exchange(value) == value)
        return;
    emit mirrorY3Changed();
}

double KVisionView::angle3() const { return m_angle3.load(); }
void KVisionView::setAngle3(double value)
{
    if (m_angle3.exchange(value) == value)
        return;
    emit angle3Changed();
}

bool KVisionView::mirrorX4() const { return m_mirrorX4.load(); }
void KVisionView::setMirrorX4(bool value)
{
    if (m_mirrorX4.exchange(value) == value)
        return;
    emit mirrorX4Changed();
}

bool KVisionView::mirrorY4() const { return m_mirrorY4.load(); }
void KVisionView::setMirrorY4(bool value)
{
    if (m_mirrorY4.exchange(value) == value)
        return;
    emit mirrorY4Changed();
}

double KVisionView::angle4() const { return m_angle4.load(); }
void KVisionView::setAngle4(double value)
{
    if (m_angle4.exchange(value) == value)
        return;
    emit angle4Changed();
}

int KVisionView::cameraIndex() const { return m_cameraIndex.load(); }
// Any number is accepted. The methods that use the index as a place in the camera stores check its
// range themselves.
void KVisionView::setCameraIndex(int value)
{
    if (m_cameraIndex.exchange(value) == value)
        return;
    emit cameraIndexChanged();
}

double KVisionView::diameter() const { return m_diameter; }
void KVisionView::setDiameter(double value)
{
    if (m_diameter == value)
        return;
    m_diameter = value;
    emit diameterChanged();
}

double KVisionView::pixelsPerMM() const { return m_pixelsPerMM.load(); }
void KVisionView::setPixelsPerMM(double value)
{
    if (m_pixelsPerMM.exchange(value) == value)
        return;
    emit pixelsPerMMChanged();
}

double KVisionView::innerDiameter() const { return m_innerDiameter; }
void KVisionView::setInnerDiameter(double value)
{
    if (m_innerDiameter == value)
        return;
    m_innerDiameter = value;
    emit innerDiameterChanged();
}

QStringList KVisionView::cameraName() const { return SettingAccess::copy(m_cameraNameMutex, m_cameraName); }
// Lists and texts cannot be atomic, so they are copied and assigned under a mutex of their own,
// and the signal goes out when the assignment reports a change.
void KVisionView::setCameraName(const QStringList & value)
{
    if (SettingAccess::assign(m_cameraNameMutex, m_cameraName, value))
        emit cameraNameChanged();
}

bool KVisionView::hasRuler() const { return m_hasRuler; }
void KVisionView::setHasRuler(bool value)
{
    if (m_hasRuler == value)
        return;
    m_hasRuler = value;
    emit hasRulerChanged();
}

double KVisionView::offsetX() const { return m_offsetX.load(); }
void KVisionView::setOffsetX(double value)
{
    if (m_offsetX.exchange(value) == value)
        return;
    emit offsetXChanged();
}

double KVisionView::offsetY() const { return m_offsetY.load(); }
void KVisionView::setOffsetY(double value)
{
    if (m_offsetY.exchange(value) == value)
        return;
    emit offsetYChanged();
}

double KVisionView::offsetX2() const { return m_offsetX2.load(); }
void KVisionView::setOffsetX2(double value)
{
    if (m_offsetX2.exchange(value) == value)
        return;
    emit offsetX2Changed();
}

double KVisionView::offsetY2() const { return m_offsetY2.load(); }
void KVisionView::setOffsetY2(double value)
{
    if (m_offsetY2.exchange(value) == value)
        return;
    emit offsetY2Changed();
}

double KVisionView::offsetX3() const { return m_offsetX3; }
void KVisionView::setOffsetX3(double value)
{
    if (m_offsetX3 == value)
        return;
    m_offsetX3 = value;
    emit offsetX3Changed();
}

double KVisionView::offsetY3() const { return m_offsetY3; }
void KVisionView::setOffsetY3(double value)
{
    if (m_offsetY3 == value)
        return;
    m_offsetY3 = value;
    emit offsetY3Changed();
}

double KVisionView::offsetX4() const { return m_offsetX4; }
void KVisionView::setOffsetX4(double value)
{
    if (m_offsetX4 == value)
        return;
    m_offsetX4 = value;
    emit offsetX4Changed();
}

double KVisionView::offsetY4() const { return m_offsetY4; }
void KVisionView::setOffsetY4(double value)
{
    if (m_offsetY4 == value)
        return;
    m_offsetY4 = value;
    emit offsetY4Changed();
}

double KVisionView::lineWidth() const { return m_lineWidth; }
void KVisionView::setLineWidth(double value)
{
    if (m_lineWidth == value)
        return;
    m_lineWidth = value;
    emit lineWidthChanged();
}

double KVisionView::crossSize() const { return m_crossSize; }
void KVisionView::setCrossSize(double value)
{
    if (m_crossSize == value)
        return;
    m_crossSize = value;
    emit crossSizeChanged();
}

double KVisionView::crossRowWidth() const { return m_crossRowWidth; }
void KVisionView::setCrossRowWidth(double value)
{
    if (m_crossRowWidth == value)
        return;
    m_crossRowWidth = value;
    emit crossRowWidthChanged();
}

double KVisionView::crossColWidth() const { return m_crossColWidth; }
void KVisionView::setCrossColWidth(double value)
{
    if (m_crossColWidth == value)
        return;
    m_crossColWidth = value;
    emit crossColWidthChanged();
}

double KVisionView::rangeW() const { return m_rangeW; }
void KVisionView::setRangeW(double value)
{
    if (m_rangeW == value)
        return;
    m_rangeW = value;
    emit rangeWChanged();
}

double KVisionView::rangeH() const { return m_rangeH; }
void KVisionView::setRangeH(double value)
{
    if (m_rangeH == value)
        return;
    m_rangeH = value;
    emit rangeHChanged();
}

int KVisionView::markIndex() const { return m_markIndex.load(); }
void KVisionView::setMarkIndex(int value)
{
    if (m_markIndex.exchange(value) == value)
        return;
    emit markIndexChanged();
}

double KVisionView::tolerance() const { return m_tolerance; }
void KVisionView::setTolerance(double value)
{
    if (m_tolerance == value)
        return;
    m_tolerance = value;
    emit toleranceChanged();
}

bool KVisionView::noUseCamera() const { return m_noUseCamera.load(); }
void KVisionView::setNoUseCamera(bool value)
{
    if (m_noUseCamera.exchange(value) == value)
        return;
    emit noUseCameraChanged();
}

bool KVisionView::isAutoMarkLoc() const { return m_isAutoMarkLoc.load(); }
void KVisionView::setIsAutoMarkLoc(bool value)
{
    if (m_isAutoMarkLoc.exchange(value) == value)
        return;
    emit isAutoMarkLocChanged();
}

double KVisionView::cameraHeight() const { return m_cameraHeight; }
void KVisionView::setCameraHeight(double value)
{
    if (m_cameraHeight == value)
        return;
    m_cameraHeight = value;
    emit cameraHeightChanged();
}

bool KVisionView::isAutoMarkLocFail() const { return m_isAutoMarkLocFail.load(); }
void KVisionView::setIsAutoMarkLocFail(bool value)
{
    if (m_isAutoMarkLocFail.exchange(value) == value)
        return;
    emit isAutoMarkLocFailChanged();
}

QList<QPointF> KVisionView::theory() const { return SettingAccess::copy(m_theoryMutex, m_theory); }
void KVisionView::setTheory(const QList<QPointF> & value)
{
    if (SettingAccess::assign(m_theoryMutex, m_theory, value))
        emit theoryChanged();
}

QList<QPointF> KVisionView::actual() const { return SettingAccess::copy(m_actualMutex, m_actual); }
// Replaces the whole list. identifyAt changes a single entry directly, under the same mutex, and
// sends the signal itself.
void KVisionView::setActual(const QList<QPointF> & value)
{
    if (SettingAccess::assign(m_actualMutex, m_actual, value))
        emit actualChanged();
}

QPointF KVisionView::pixP() const { return m_pixP; }
void KVisionView::setPixP(const QPointF & value)
{
    if (m_pixP == value)
        return;
    m_pixP = value;
    emit pixPChanged();
}

bool KVisionView::exitCamera() const { return m_exitCamera; }
void KVisionView::setExitCamera(bool value)
{
    if (m_exitCamera == value)
        return;
    m_exitCamera = value;
    emit exitCameraChanged();
}

int KVisionView::refreshIndex() const { return m_refreshIndex.load(); }
void KVisionView::setRefreshIndex(int value)
{
    if (m_refreshIndex.exchange(value) == value)
        return;
    emit refreshIndexChanged();
}

bool KVisionView::rightIsOpen() const { return m_rightIsOpen; }
void KVisionView::setRightIsOpen(bool value)
{
    if (m_rightIsOpen == value)
        return;
    m_rightIsOpen = value;
    emit rightIsOpenChanged();
}

bool KVisionView::lightControl() const { return m_lightControl; }
void KVisionView::setLightControl(bool value)
{
    if (m_lightControl == value)
        return;
    m_lightControl = value;
    emit lightControlChanged();
}

bool KVisionView::showAllCamera() const { return m_showAllCamera; }
void KVisionView::setShowAllCamera(bool value)
{
    if (m_showAllCamera == value)
        return;
    m_showAllCamera = value;
    emit showAllCameraChanged();
}

bool KVisionView::useMuiltModel() const { return m_useMuiltModel; }
void KVisionView::setUseMuiltModel(bool value)
{
    if (m_useMuiltModel == value)
        return;
    m_useMuiltModel = value;
    emit useMuiltModelChanged();
}

bool KVisionView::useStackShrinkage() const { return m_useStackShrinkage; }
void KVisionView::setUseStackShrinkage(bool value)
{
    if (m_useStackShrinkage == value)
        return;
    m_useStackShrinkage = value;
    emit useStackShrinkageChanged();
}

bool KVisionView::pixelsPerMMTNoCut() const { return m_pixelsPerMMTNoCut; }
void KVisionView::setPixelsPerMMTNoCut(bool value)
{
    if (m_pixelsPerMMTNoCut == value)
        return;
    m_pixelsPerMMTNoCut = value;
    emit pixelsPerMMTNoCutChanged();
}

bool KVisionView::handlePixelsPerMMT() const { return m_handlePixelsPerMMT; }
void KVisionView::setHandlePixelsPerMMT(bool value)
{
    if (m_handlePixelsPerMMT == value)
        return;
    m_handlePixelsPerMMT = value;
    emit handlePixelsPerMMTChanged();
}

double KVisionView::identifyWaitTime() const { return m_identifyWaitTime; }
void KVisionView::setIdentifyWaitTime(double value)
{
    if (m_identifyWaitTime == value)
        return;
    m_identifyWaitTime = value;
    emit identifyWaitTimeChanged();
}

double KVisionView::visionRightValue() const { return m_visionRightValue; }
void KVisionView::setVisionRightValue(double value)
{
    if (m_visionRightValue == value)
        return;
    m_visionRightValue = value;
    emit visionRightValueChanged();
}

double KVisionView::visionRightValue2() const { return m_visionRightValue2; }
void KVisionView::setVisionRightValue2(double value)
{
    if (m_visionRightValue2 == value)
        return;
    m_visionRightValue2 = value;
    emit visionRightValue2Changed();
}

bool KVisionView::useSGvision() const { return m_useSGvision; }
void KVisionView::setUseSGvision(bool value)
{
    if (m_useSGvision == value)
        return;
    m_useSGvision = value;
    emit useSGvisionChanged();
}

bool KVisionView::enhancement() const { return m_enhancement; }
void KVisionView::setEnhancement(bool value)
{
    if (m_enhancement == value)
        return;
    m_enhancement = value;
    emit enhancementChanged();
}

bool KVisionView::useAutoResult() const { return m_useAutoResult; }
void KVisionView::setUseAutoResult(bool value)
{
    if (m_useAutoResult == value)
        return;
    m_useAutoResult = value;
    emit useAutoResultChanged();
}

double KVisionView::searchLength() const { return m_searchLength; }
void KVisionView::setSearchLength(double value)
{
    if (m_searchLength == value)
        return;
    m_searchLength = value;
    emit searchLengthChanged();
}

double KVisionView::segmentValue() const { return m_segmentValue; }
void KVisionView::setSegmentValue(double value)
{
    if (m_segmentValue == value)
        return;
    m_segmentValue = value;
    emit segmentValueChanged();
}

bool KVisionView::realTimePreview() const { return m_realTimePreview; }
void KVisionView::setRealTimePreview(bool value)
{
    if (m_realTimePreview == value)
        return;
    m_realTimePreview = value;
    emit realTimePreviewChanged();
}

bool KVisionView::useLengthSearch() const { return m_useLengthSearch; }
void KVisionView::setUseLengthSearch(bool value)
{
    if (m_useLengthSearch == value)
        return;
    m_useLengthSearch = value;
    emit useLengthSearchChanged();
}

double KVisionView::thresholdValue() const { return m_thresholdValue; }
void KVisionView::setThresholdValue(double value)
{
    if (m_thresholdValue == value)
        return;
    m_thresholdValue = value;
    emit thresholdValueChanged();
}

int KVisionView::cameraSwitchIndex() const { return m_cameraSwitchIndex; }
void KVisionView::setCameraSwitchIndex(int value)
{
    if (m_cameraSwitchIndex == value)
        return;
    m_cameraSwitchIndex = value;
    emit cameraSwitchIndexChanged();
}

double KVisionView::userAngle() const { return m_userAngle.load(); }
void KVisionView::setUserAngle(double value)
{
    if (m_userAngle.exchange(value) == value)
        return;
    emit userAngleChanged();
}

int KVisionView::locatorLevel() const { return m_locatorLevel.load(); }
void KVisionView::setLocatorLevel(int value)
{
    if (m_locatorLevel.exchange(value) == value)
        return;
    emit locatorLevelChanged();
}

int KVisionView::recognizeLevel() const { return m_recognizeLevel.load(); }
void KVisionView::setRecognizeLevel(int value)
{
    if (m_recognizeLevel.exchange(value) == value)
        return;
    emit recognizeLevelChanged();
}

int KVisionView::polarityIndex() const { return m_polarityIndex.load(); }
void KVisionView::setPolarityIndex(int value)
{
    if (m_polarityIndex.exchange(value) == value)
        return;
    emit polarityIndexChanged();
}

double KVisionView::hsMinAngle() const { return m_hsMinAngle.load(); }
void KVisionView::setHsMinAngle(double value)
{
    if (m_hsMinAngle.exchange(value) == value)
        return;
    emit hsMinAngleChanged();
}

double KVisionView::hsMaxAngle() const { return m_hsMaxAngle.load(); }
void KVisionView::setHsMaxAngle(double value)
{
    if (m_hsMaxAngle.exchange(value) == value)
        return;
    emit hsMaxAngleChanged();
}

QString KVisionView::modelPath() const { return SettingAccess::copy(m_modelPathMutex, m_modelPath); }
void KVisionView::setModelPath(const QString & value)
{
    if (SettingAccess::assign(m_modelPathMutex, m_modelPath, value))
        emit modelPathChanged();
}

bool KVisionView::enableFixAngle() const { return m_enableFixAngle.load(); }
void KVisionView::setEnableFixAngle(bool value)
{
    if (m_enableFixAngle.exchange(value) == value)
        return;
    emit enableFixAngleChanged();
}

bool KVisionView::enableScaleFactor() const { return m_enableScaleFactor.load(); }
void KVisionView::setEnableScaleFactor(bool value)
{
    if (m_enableScaleFactor.exchange(value) == value)
        return;
    emit enableScaleFactorChanged();
}

double KVisionView::userScaleFactor() const { return m_userScaleFactor.load(); }
void KVisionView::setUserScaleFactor(double value)
{
    if (m_userScaleFactor.exchange(value) == value)
        return;
    emit userScaleFactorChanged();
}

double KVisionView::hsMinscaleRatio() const { return m_hsMinscaleRatio.load(); }
void KVisionView::setHsMinscaleRatio(double value)
{
    if (m_hsMinscaleRatio.exchange(value) == value)
        return;
    emit hsMinscaleRatioChanged();
}

double KVisionView::hsMaxscaleRatio() const { return m_hsMaxscaleRatio.load(); }
void KVisionView::setHsMaxscaleRatio(double value)
{
    if (m_hsMaxscaleRatio.exchange(value) == value)
        return;
    emit hsMaxscaleRatioChanged();
}

int KVisionView::roiWidth() const { return m_roiWidth; }
void KVisionView::setRoiWidth(int value)
{
    if (m_roiWidth == value)
        return;
    m_roiWidth = value;
    emit roiWidthChanged();
}

int KVisionView::roiHeight() const { return m_roiHeight; }
void KVisionView::setRoiHeight(int value)
{
    if (m_roiHeight == value)
        return;
    m_roiHeight = value;
    emit roiHeightChanged();
}

int KVisionView::maxRadius() const { return m_maxRadius; }
void KVisionView::setMaxRadius(int value)
{
    if (m_maxRadius == value)
        return;
    m_maxRadius = value;
    emit maxRadiusChanged();
}

int KVisionView::directionL() const { return m_directionL; }
void KVisionView::setDirectionL(int value)
{
    if (m_directionL == value)
        return;
    m_directionL = value;
    emit directionLChanged();
}

int KVisionView::listenState() const { return m_listenState; }
void KVisionView::setListenState(int value)
{
    if (m_listenState == value)
        return;
    m_listenState = value;
    emit listenStateChanged();
}

double KVisionView::cmRadius() const { return m_cmRadius; }
void KVisionView::setCmRadius(double value)
{
    if (m_cmRadius == value)
        return;
    m_cmRadius = value;
    emit cmRadiusChanged();
}

bool KVisionView::byHexsight() const { return m_byHexsight; }
void KVisionView::setByHexsight(bool value)
{
    if (m_byHexsight == value)
        return;
    m_byHexsight = value;
    emit byHexsightChanged();
}

QPointF KVisionView::cirCenter() const { return m_cirCenter; }
void KVisionView::setCirCenter(const QPointF & value)
{
    if (m_cirCenter == value)
        return;
    m_cirCenter = value;
    emit cirCenterChanged();
}

bool KVisionView::showVisionInfo() const { return m_showVisionInfo; }
void KVisionView::setShowVisionInfo(bool value)
{
    if (m_showVisionInfo == value)
        return;
    m_showVisionInfo = value;
    emit showVisionInfoChanged();
}

double KVisionView::genCirRadius() const { return m_genCirRadius.load(); }
// 0 stands for no circle; paint and readResult test for exactly that value.
void KVisionView::setGenCirRadius(double value)
{
    if (m_genCirRadius.exchange(value) == value)
        return;
    emit genCirRadiusChanged();
}

double KVisionView::adjustRadius() const { return m_adjustRadius; }
void KVisionView::setAdjustRadius(double value)
{
    if (m_adjustRadius == value)
        return;
    m_adjustRadius = value;
    emit adjustRadiusChanged();
}

int KVisionView::cameraTypeIndex() const { return m_cameraTypeIndex; }
void KVisionView::setCameraTypeIndex(int value)
{
    if (m_cameraTypeIndex == value)
        return;
    m_cameraTypeIndex = value;
    emit cameraTypeIndexChanged();
}

bool KVisionView::hasRefPInResult() const { return m_hasRefPInResult; }
void KVisionView::setHasRefPInResult(bool value)
{
    if (m_hasRefPInResult == value)
        return;
    m_hasRefPInResult = value;
    emit hasRefPInResultChanged();
}

int KVisionView::currentThreshold() const { return m_currentThreshold; }
void KVisionView::setCurrentThreshold(int value)
{
    if (m_currentThreshold == value)
        return;
    m_currentThreshold = value;
    emit currentThresholdChanged();
}

bool KVisionView::enableEditCircle() const { return m_enableEditCircle; }
void KVisionView::setEnableEditCircle(bool value)
{
    if (m_enableEditCircle == value)
        return;
    m_enableEditCircle = value;
    emit enableEditCircleChanged();
}

bool KVisionView::currenTaskFinished() const { return m_currenTaskFinished.load(); }
void KVisionView::setCurrenTaskFinished(bool value)
{
    if (m_currenTaskFinished.exchange(value) == value)
        return;
    emit currenTaskFinishedChanged();
}

bool KVisionView::visionThreadRunning() const { return m_visionThreadRunning.load(); }
void KVisionView::setVisionThreadRunning(bool value)
{
    if (m_visionThreadRunning.exchange(value) == value)
        return;
    emit visionThreadRunningChanged();
}

bool KVisionView::enableThreePoinToCircle() const { return m_enableThreePoinToCircle.load(); }
void KVisionView::setEnableThreePoinToCircle(bool value)
{
    if (m_enableThreePoinToCircle.exchange(value) == value)
        return;
    emit enableThreePoinToCircleChanged();
}

int KVisionView::subSampleLevel() const { return m_subSampleLevel.load(); }
void KVisionView::setSubSampleLevel(int value)
{
    if (m_subSampleLevel.exchange(value) == value)
        return;
    emit subSampleLevelChanged();
}

int KVisionView::finderPolarMode() const { return m_finderPolarMode.load(); }
void KVisionView::setFinderPolarMode(int value)
{
    if (m_finderPolarMode.exchange(value) == value)
        return;
    emit finderPolarModeChanged();
}

int KVisionView::finderSearchMode() const { return m_finderSearchMode.load(); }
void KVisionView::setFinderSearchMode(int value)
{
    if (m_finderSearchMode.exchange(value) == value)
        return;
    emit finderSearchModeChanged();
}

int KVisionView::finderContrastThresMode() const { return m_finderContrastThresMode.load(); }
void KVisionView::setFinderContrastThresMode(int value)
{
    if (m_finderContrastThresMode.exchange(value) == value)
        return;
    emit finderContrastThresModeChanged();
}

float KVisionView::maxAngleDeviation() const { return m_maxAngleDeviation.load(); }
void KVisionView::setMaxAngleDeviation(float value)
{
    if (m_maxAngleDeviation.exchange(value) == value)
        return;
    emit maxAngleDeviationChanged();
}

double KVisionView::gain() const { return m_gain; }
void KVisionView::setGainValue(double value)
{
    if (m_gain == value)
        return;
    m_gain = value;
    emit gainChanged();
}

double KVisionView::gamma() const { return m_gamma.load(); }
void KVisionView::setGammaValue(double value)
{
    if (m_gamma.exchange(value) == value)
        return;
    emit gammaChanged();
}

int KVisionView::contrast() const { return m_contrast; }
void KVisionView::setContrastValue(int value)
{
    if (m_contrast == value)
        return;
    m_contrast = value;
    emit contrastChanged();
}

int KVisionView::brightness() const { return m_brightness; }
void KVisionView::setBrightnessValue(int value)
{
    if (m_brightness == value)
        return;
    m_brightness = value;
    emit brightnessChanged();
}

double KVisionView::exposure() const { return m_exposure.load(); }
void KVisionView::setExposureValue(double value)
{
    if (m_exposure.exchange(value) == value)
        return;
    emit exposureChanged();
}
// </generated>

namespace {

// A size or coordinate in pixels, truncated toward zero; values no picture
// has (or not a number) become int's limits or 0.
int truncatedPixels(double value)
{
    if (std::isnan(value))
        return 0;
    // Casting a double that int cannot hold is undefined, so both ends are cut off before the
    // cast.
    if (value >= double(INT_MAX))
        return INT_MAX;
    if (value <= double(INT_MIN))
        return INT_MIN;
    return int(value);
}

// Entry i of a locator result list, 0 where the list ends.
double entry(const QVector<double> &results, int i)
{
    return i < results.size() ? results[i] : 0.0;
}

// The largest extent of a stored contour's bounding rectangle.
int contourSide(const QPolygon &polygon)
{
    const QRect box = polygon.boundingRect();
    return std::max(box.width(), box.height());
}

const QString kCircleModel = QStringLiteral("Circle");
const QString kCrossModel = QStringLiteral("Cross");

} // namespace

// Searches the frame last published for the current camera. The Mat taken under the lock shares
// its pixels, which is enough: a new frame replaces the stored Mat, and recognizeFrame clones this
// one before any work is done on it.
void KVisionView::recognize()
{
    const int index = cameraIndex();
    cv::Mat frame;
    {
        QMutexLocker lock(&m_imageMutex);
        // An index outside the frame store is a camera that delivered nothing.
        if (index >= 0 && index < kCameraSlots)
            frame = cameraFrames[index];
    }
    recognizeFrame(frame);
}

// Makes the frame the work image and runs the finder for the current type on it. The finders take
// the result lock themselves, so the caller must not hold it. Afterwards a result size above 0
// means found.
void KVisionView::recognizeFrame(const cv::Mat &frame)
{
    {
        QMutexLocker lock(&m_imageMutex);
        workImage = frame.clone();
    }
    const int type = typeIndex();
    // Type 2 becomes "Stage3" with index 2. Line search, type 6, leaves the stage as it was.
    if (type >= 0 && type <= 5)
        setStage(QStringLiteral("Stage%1").arg(type + 1), type);
    try {
        switch (type) {
        case 0:
            findCircle();
            break;
        case 1:
            findCross();
            break;
        case 2:
            findModel();
            break;
        case 3: {
            QMutexLocker lock(&m_resultMutex);
            const int width = imgWidth();
            // Type 3 searches nothing and reports the middle of the picture, with a size of a
            // fifth of its width: in a picture 1280 wide the size is 256 and the centre is at
            // column 640.
            m_resultSize = int(width * 0.2);
            resultCentre[0] = int(width * 0.5);
            resultCentre[1] = int(imgHeight() * 0.5);
            m_resultAngle = 0;
            break;
        }
        case 4:
            findLShape();
            break;
        case 5: {
            {
                QMutexLocker lock(&m_resultMutex);
                // With no size left from another type, the circle made from three clicks is the
                // result that counts. The flag is set after the lock has been released, since
                // receivers of its signal may read the result.
                m_resultSize = 0;
            }
            setEnableThreePoinToCircle(true);
            break;
        }
        case 6:
            findLine();
            break;
        default:
            break;
        }
    } catch (const cv::Exception &e) {
        qInfo().noquote() << QStringLiteral("KVisionView::recognize: ") + QString::fromStdString(e.what());
    }
}

PointTemplateSearch::Settings KVisionView::searchSettings() const
{
    PointTemplateSearch::Settings settings;
    settings.rangeW = rangeW();
    settings.rangeH = rangeH();
    settings.tolerance = tolerance();
    settings.pixelsPerMM = pixelsPerMM();
    return settings;
}

// The finders call this with the result lock held, and the image lock is added for the probe. The
// probe must therefore not use getters that take either of the two.
void KVisionView::runProbe()
{
    if (!m_probe)
        return;
    QMutexLocker lock(&m_imageMutex);
    m_probe();
}

void KVisionView::setRecognizerProbe(const std::function<void()> &probe)
{
    QMutexLocker lock(&m_resultMutex);
    m_probe = probe;
}

// Gives a copy of the work image in the form the locator takes. An empty or non-grey work image
// gives a null picture, which the finders treat as nothing found. It takes the image lock, so it
// must not be called with that lock held.
QImage KVisionView::workPicture()
{
    QMutexLocker lock(&m_imageMutex);
    if (workImage.empty() || workImage.type() != CV_8UC1)
        return QImage();
    QImage picture(workImage.cols, workImage.rows, QImage::Format_Grayscale8);
    if (picture.isNull())
        return picture;
    for (int row = 0; row < workImage.rows; ++row)
        memcpy(picture.scanLine(row), workImage.ptr(row), size_t(workImage.cols));
    return picture;
}

// Runs the locator with a stored model. The setting is a tolerance while the locator is passed its
// complement: 30 is handed over as 70. The entries read from the list are column, row, angle and
// scale, then for findModel the number of reference points and their coordinates.
QVector<double> KVisionView::locate(const QString &model, const QImage &picture)
{
    // The adapter writes only what it finds: every search gets a new list.
    QVector<double> results;
    KAdapterHS *adapter = KAdapterHS::instance();
    adapter->loadModel(model);
    adapter->execute(picture, 100 - tolerance(), rangeW(), rangeH(), results);
    return results;
}

// The caller holds the result lock and works out the size as a length times the scale, entry 3. A
// list that stayed empty has scale 0 there, which makes the size 0 and so reports the mark as not
// found.
void KVisionView::storeLocated(const QVector<double> &results, int size)
{
    resultCentre[0] = truncatedPixels(entry(results, 0));
    resultCentre[1] = truncatedPixels(entry(results, 1));
    m_resultAngle = entry(results, 2);
    m_resultSize = size;
}

// A miss clears the size and leaves centre and angle from before, so readers have to test the size
// first. The caller holds the result lock.
void KVisionView::storeFound(const PointTemplateSearch::Found &found)
{
    if (!found.found) {
        m_resultSize = 0;
        return;
    }
    resultCentre[0] = found.centre.x;
    resultCentre[1] = found.centre.y;
    m_resultSize = found.size;
    m_resultAngle = found.angle;
}

// Without byHexsight the template search does the work. Otherwise a circle model is built for the
// radius in pixels and located. A radius of 1.5 mm at 100 pixels per mm gives d = 150, and a match
// at scale 1.25 is stored with size 2 * 150 * 1.25 = 375, its diameter.
void KVisionView::findCircle()
{
    QMutexLocker lock(&m_resultMutex);
    runProbe();
    if (!byHexsight()) {
        storeFound(m_search.findCircle(workImage, &m_imageMutex, searchSettings(), cmRadius()));
        return;
    }
    const int d = truncatedPixels(cmRadius() * pixelsPerMM());
    // A radius above maxRadius is not searched: the null picture leads to the way out for nothing
    // found.
    const QImage picture = d > maxRadius() ? QImage() : workPicture();
    if (picture.isNull()) {
        m_resultSize = 0;
        return;
    }
    // Building a model costs time, and the live task comes by here on each recognising pass, so
    // the model is built again only when its radius in pixels has changed.
    if (d != m_circleModelKey) {
        KAdapterHS::instance()->buildCircleModel(kCircleModel, d);
        m_circleModelKey = d;
        ++m_builds.circleModel;
    }
    const QVector<double> results = locate(kCircleModel, picture);
    storeLocated(results, truncatedPixels(2.0 * d * entry(results, 3)));
    m_resultScale = entry(results, 3);
}

// Searches a cross of two bars, given by arm length, row width and column width. The locator path
// draws the cross as a picture, makes a model from it and keeps that model until one of the three
// sizes in pixels changes.
void KVisionView::findCross()
{
    QMutexLocker lock(&m_resultMutex);
    runProbe();
    if (!byHexsight()) {
        storeFound(m_search.findCross(workImage, &m_imageMutex, searchSettings(), crossSize(), lineWidth()));
        return;
    }
    const double ppm = pixelsPerMM();
    const int h = truncatedPixels(ppm * crossSize());
    const int l = truncatedPixels(ppm * crossRowWidth());
    const int m = truncatedPixels(ppm * crossColWidth());
    const QImage picture = workPicture();
    // A cross larger than the picture is never found: its model is not drawn.
    if (h < 10 || l < 2 || l >= h || picture.isNull() || h > std::max(picture.width(), picture.height())) {
        m_resultSize = 0;
        return;
    }
    if (h != m_crossModelKey[0] || l != m_crossModelKey[1] || m != m_crossModelKey[2]) {
        // The picture leaves a margin of a tenth of the arm length on each side. For h = 100 it is
        // 120 wide, the margin u is 10 and the bars run from 10 to 110.
        const int side = int(1.2 * h);
        QImage model(side, side, QImage::Format_Grayscale8);
        if (model.isNull()) {
            m_resultSize = 0;
            return;
        }
        model.fill(Qt::black);
        {
            // The extra scope ends the painter before the picture is used, so the drawing is
            // complete when the model is built from it.
            QPainter painter(&model);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QBrush(Qt::white, Qt::SolidPattern));
            const int u = h / 10;
            // A flat bar of height l and an upright one of width m, both centred on the square:
            // with h = 100 and l = 20 the flat bar starts at row 10 + 40 = 50.
            painter.drawRect(QRect(u, u + (h - l) / 2, h, l));
            painter.drawRect(QRect(u + (h - m) / 2, u, m, h));
        }
        // 0.6 h is the middle of a picture 1.2 h wide, so the model's centre is where the bars
        // cross.
        KAdapterHS::instance()->buildModelFromImage(model, kCrossModel, 0.6 * h, 0.6 * h, QRectF(0, 0, side, side));
        m_crossModelKey[0] = h;
        m_crossModelKey[1] = l;
        m_crossModelKey[2] = m;
        ++m_builds.crossModel;
    }
    const QVector<double> results = locate(kCrossModel, picture);
    storeLocated(results, truncatedPixels(h * entry(results, 3)));
}

// This search uses the locator whatever byHexsight says. The stored size is the scale times the
// pixels per mm.
void KVisionView::findLShape()
{
    QMutexLocker lock(&m_resultMutex);
    runProbe();
    const QImage picture = workPicture();
    if (picture.isNull()) {
        m_resultSize = 0;
        return;
    }
    const int directionSetting = directionL();
    // The settings 0, 1 and 2 stand for themselves and anything else for 3. The model is named by
    // its angle: 1 gives "standardShapeL90" and 3 gives "standardShapeL270".
    const int direction = directionSetting >= 0 && directionSetting <= 2 ? directionSetting : 3;
    const QString name = QStringLiteral("standardShapeL%1").arg(direction * 90);
    if (directionSetting != m_lShapeModelKey) {
        KAdapterHS::instance()->buildLShapeModel(name, direction);
        m_lShapeModelKey = directionSetting;
        ++m_builds.lShapeModel;
    }
    const QVector<double> results = locate(name, picture);
    storeLocated(results, truncatedPixels(entry(results, 3) * pixelsPerMM()));
}

// Returns the work image and the name of the contour model in use, and keeps the extent of that
// model's contour at hand. The locator reports a scale, and the finders multiply it by this extent
// to get a size in pixels. The caller holds the result lock, which also guards the kept name and
// extent.
QImage KVisionView::contourModelPicture(QString *name)
{
    KContourView *contours = KContourView::instance();
    *name = contours->currentName();
    // Another model's extent is never used: a model chosen while its preview
    // was not painted (the dialog closed) is read as well.
    if (contours->modelUpdated() || *name != m_locatorModelName) {
        m_locatorModelSide = contourSide(contours->readContour(*name));
        m_locatorModelName = *name;
    }
    return workPicture();
}

void KVisionView::findModel()
{
    QMutexLocker lock(&m_resultMutex);
    runProbe();
    if (!byHexsight()) {
        findModelByTemplates();
        return;
    }
    QString name;
    const QImage picture = contourModelPicture(&name);
    if (picture.isNull()) {
        m_resultSize = 0;
        return;
    }
    const QVector<double> results = locate(name, picture);
    storeLocated(results, truncatedPixels(m_locatorModelSide * entry(results, 3)));
    const double count = entry(results, 4);
    // Entry 4 is the number of reference points, and their coordinates follow in pairs: two points
    // take entries 5 and 6, then 7 and 8. The loop also stops at the end of the list, should it be
    // shorter than the number says. With no points the old ones stay stored, and the flag set
    // below keeps them from being drawn.
    if (count != 0) {
        m_refPoints.clear();
        for (int i = 0; i < count && 6 + 2 * i < results.size(); ++i)
            m_refPoints.append(QPointF(results[5 + 2 * i], results[6 + 2 * i]));
    }
    // Its signal's receivers may read the result.
    lock.unlock();
    setHasRefPInResult(count != 0);
}

// Called by findModel with the result lock held. The templates are made from the chosen contour
// once and kept until another model is chosen or the contour view reports a change.
void KVisionView::findModelByTemplates()
{
    KContourView *contours = KContourView::instance();
    const QString name = contours->currentName();
    if (name != m_modelName || contours->modelUpdated()) {
        m_modelName = name;
        // Cleared before the contour is read, so that a change arriving during the reading raises
        // the flag again and is picked up on the next pass.
        contours->setModelUpdated(false);
        // The old templates go first. If the contour turns out to be empty, later passes find no
        // templates and report nothing found, and the former model is not searched by mistake.
        m_modelTemplates = PointTemplateSearch::Templates();
        const QPolygon polygon = contours->readContour(name);
        if (polygon.isEmpty()) {
            m_resultSize = 0;
            return;
        }
        m_modelTemplates = PointTemplateSearch::modelTemplates(polygon);
        ++m_builds.modelTemplates;
    }
    if (m_modelTemplates.empty()) {
        m_resultSize = 0;
        return;
    }
    storeFound(m_search.findModel(workImage, &m_imageMutex, searchSettings(), m_modelTemplates));
}

void KVisionView::findLine()
{
    QMutexLocker lock(&m_resultMutex);
    runProbe();
    if (!byHexsight()) {
        findLineHough();
        return;
    }
    QString name;
    const QImage picture = contourModelPicture(&name);
    if (picture.isNull()) {
        m_resultSize = 0;
        return;
    }
    // The finder is given a file path and not a model name. It is formed from the working
    // directory: for /app/bin and the name x the path is /app/vision/x.
    const QString file = QDir::cleanPath(QDir::currentPath() + QStringLiteral("/../vision")) + QLatin1Char('/') + name;
    QVector<double> results;
    KAdapterHSFinder::instance()->execute(file, picture, 100 - tolerance(), rangeW(), rangeH(), results);
    // The finder empties the list when the line is lost.
    if (results.size() < 8 || results[4] == 0) {
        m_resultSize = 0;
        return;
    }
    resultCentre[0] = truncatedPixels(results[0]);
    resultCentre[1] = truncatedPixels(results[1]);
    m_resultAngle = results[2];
    m_resultSize = truncatedPixels(m_locatorModelSide * results[3]);
    for (int i = 0; i < 4; ++i)
        m_resultLine[i] = results[4 + i];
}

void KVisionView::findLineHough()
{
    // Set first, so that both early returns below report that no line was found.
    m_resultSize = 0;
    cv::Rect window;
    // A copy of the middle part of the work image, taken under the image lock. The position of
    // that part comes back in window and is needed to turn its coordinates into those of the whole
    // picture.
    cv::Mat part = PointTemplateSearch::cloneWindow(workImage, rangeW(), rangeH(), &m_imageMutex, &window);
    if (part.empty())
        return;
    PointTemplateSearch::binarise(part);
    cv::Mat edges;
    cv::Canny(part, edges, 50, 200, 3, true);
    std::vector<cv::Vec4i> segments;
    // Steps of one pixel and half a degree, at least 200 votes, segments of at least 100 pixels,
    // and gaps of up to 20 pixels bridged.
    cv::HoughLinesP(edges, segments, 1, CV_PI / 360, 200, 100, 20);
    lineSegments.clear();
    // The segments are measured from the corner of the window. With the window starting at column
    // 320, an end at column 10 is column 330 of the picture.
    for (const cv::Vec4i &s : segments)
        lineSegments.append(QLine(s[0] + window.x, s[1] + window.y, s[2] + window.x, s[3] + window.y));
    if (segments.empty())
        return;
    // The shortest segment, the first of equal ones.
    size_t chosen = 0;
    float shortest = FLT_MAX;
    for (size_t i = 0; i < segments.size(); ++i) {
        const float length = std::hypot(float(segments[i][0] - segments[i][2]), float(segments[i][1] - segments[i][3]));
        if (length < shortest) {
            shortest = length;
            chosen = i;
        }
    }
    // Still in window coordinates, now as floats, so that the midpoint is halved without integer
    // division. The window's corner is added after the truncation.
    const cv::Vec4f s = segments[chosen];
    m_resultSize = int(shortest);
    resultCentre[0] = window.x + int(std::trunc((s[0] + s[2]) * 0.5f));
    resultCentre[1] = window.y + int(std::trunc((s[1] + s[3]) * 0.5f));
    // The x difference comes first, so the angle is measured from the vertical: a segment along a
    // column gives 0 or 180, and one along a row from column 200 to column 100 gives atan2(100,
    // 0), which is 90 degrees.
    m_resultAngle = double(std::atan2(s[0] - s[2], s[1] - s[3]) * 57.29578f);
}

// Takes the clicks of the three-point tool, where stat is the number of the click and pt is in
// view coordinates. The third click computes the circle through the points. Without a picture for
// the current camera a click is ignored, and one that is accepted removes the former circle first.
void KVisionView::detectStatus(int stat, QPointF pt)
{
    const int index = cameraIndex();
    {
        QMutexLocker lock(&m_imageMutex);
        if (index < 0 || index >= kCameraSlots || cameraImages[index].isNull())
            return;
    }
    setGenCirRadius(0);
    if (stat == 1 || stat == 2) {
        clickedPoints[stat - 1] = pt;
        return;
    }
    if (stat != 3)
        return;
    clickedPoints[2] = pt;
    // A point at (0, 0) counts as not set, so a third click without the two before it ends here.
    for (const QPointF &p : clickedPoints) {
        if (p.isNull())
            return;
    }
    const double x1 = clickedPoints[0].x(), y1 = clickedPoints[0].y();
    const double x2 = clickedPoints[1].x(), y2 = clickedPoints[1].y();
    const double x3 = clickedPoints[2].x(), y3 = clickedPoints[2].y();
    // Twice the area of the triangle, with a sign. It is 0 for points on one line, through which
    // no circle passes; the radius then stays 0.
    const double d = (x1 - x2) * (y1 - y3) - (x1 - x3) * (y1 - y2);
    if (std::fabs(d) >= 1e-10) {
        // The centre is equally far from points 1 and 2 and from points 1 and 3. That gives two
        // linear equations with right sides l2 and l3, solved by determinants. For (4, 0), (0, 4)
        // and (4, 8): d = -32, l2 = 0 and l3 = -32, so the centre is (4, 4) and the radius 4.
        const double l2 = (x1 * x1 + y1 * y1 - x2 * x2 - y2 * y2) / 2;
        const double l3 = (x1 * x1 + y1 * y1 - x3 * x3 - y3 * y3) / 2;
        const double cx = ((y1 - y3) * l2 - (y1 - y2) * l3) / d;
        const double cy = ((x1 - x2) * l3 - (x1 - x3) * l2) / d;
        const double dx = double(float(cx)) - double(float(x1));
        const double dy = double(float(cy)) - double(float(y1));
        setGenCirRadius(std::sqrt(dx * dx + dy * dy));
        setAdjustRadius(genCirRadius());
        m_cirCenter = QPointF(cx, cy);
    }
    // Listening ends and the clicks are dropped whether or not a circle came of them, so the next
    // one starts with three new points.
    setListenState(0);
    for (QPointF &p : clickedPoints)
        p = QPointF();
}

// This getter and those below copy under the result lock, since a finder on another thread may be
// writing. Two getters in a row may see two different recognitions; readResult takes the whole
// result in one go.
QPoint KVisionView::resultCentrePoint() const
{
    QMutexLocker lock(&m_resultMutex);
    return QPoint(resultCentre[0], resultCentre[1]);
}

int KVisionView::resultSize() const
{
    QMutexLocker lock(&m_resultMutex);
    return m_resultSize;
}

double KVisionView::resultAngle() const
{
    QMutexLocker lock(&m_resultMutex);
    return m_resultAngle;
}

double KVisionView::resultScale() const
{
    QMutexLocker lock(&m_resultMutex);
    return m_resultScale;
}

QLineF KVisionView::resultLine() const
{
    QMutexLocker lock(&m_resultMutex);
    return QLineF(m_resultLine[0], m_resultLine[1], m_resultLine[2], m_resultLine[3]);
}

QVector<QPointF> KVisionView::refPoints() const
{
    QMutexLocker lock(&m_resultMutex);
    return m_refPoints;
}

KVisionView::RecognizerBuilds KVisionView::recognizerBuilds() const
{
    // Adds the two counts that the template search keeps itself to those counted here.
    QMutexLocker lock(&m_resultMutex);
    RecognizerBuilds builds = m_builds;
    builds.circleTemplates = m_search.circleBuilds();
    builds.crossTemplates = m_search.crossBuilds();
    return builds;
}

namespace {

// The exposures of the attempts, as factors of the set one.
constexpr double kExposureFactors[] = {1.0, 0.9, 1.1, 0.8, 1.2};
constexpr int kReleasePollMs = 20;
constexpr qint64 kReleaseWaitMs = 3000;
constexpr int kAutoPollMs = 20;
constexpr int kAutoSettleMs = 500;
constexpr double kAutoArrivedMM = 0.1;

} // namespace

// The way from the picture's centre to a pixel in mm, with y upwards. In a 1000 by 800 picture at
// 100 pixels per mm, column 600 and row 350 give (1, 0.5). It undoes machineToImage except for the
// stage position and the camera offset, which the callers add.
QPointF KVisionView::offsetOfPixel(double x, double y) const
{
    const double ppm = pixelsPerMM();
    return QPointF((x - imgWidth() * 0.5) / ppm, (imgHeight() * 0.5 - y) / ppm);
}

// To be called when a move has ended. The next recognition then throws one frame away before it
// starts.
void KVisionView::stageCameToRest()
{
    m_dropWaitingFrame = true;
}

// Repeats grab and search with changed exposures until a mark is found. A set exposure of 10000 is
// tried as 10000, 9000, 11000, 8000 and 12000. The callers hold m_recognizeMutex, so the live task
// cannot replace the result between an attempt and its reading. The result lock must be free, as
// the finders and resultSize take it.
bool KVisionView::recognizeWithAttempts(const QDeadlineTimer &deadline)
{
    const double e0 = exposure();
    const int index = cameraIndex();
    // A camera keeps its newest frame until it is fetched: one taken while
    // the stage still moved must not be the one recognised.
    if (m_dropWaitingFrame.exchange(false))
        grabPrepared(index);
    bool found = false;
    bool first = true;
    for (double factor : kExposureFactors) {
        // The first attempt always runs; the others only in the caller's time.
        if (!first && deadline.hasExpired())
            break;
        first = false;
        setExposureValue(e0 * factor);
        // Each attempt recognises the frame it grabbed, whatever the live
        // task publishes meanwhile.
        recognizeFrame(grabPrepared(index));
        if (resultSize() > 0) {
            found = true;
            break;
        }
    }
    // The set exposure comes back whether or not a mark was found, so a lucky attempt does not
    // shift the setting.
    setExposureValue(e0);
    return found;
}

// Reads the result as one consistent copy under a single lock. A finished three-point circle goes
// before a found mark when the caller accepts one, and it can be read once, because reading it
// switches the tool off.
KVisionView::Reading KVisionView::readResult(bool threePointToo)
{
    Reading reading;
    {
        QMutexLocker lock(&m_resultMutex);
        if (threePointToo && enableThreePoinToCircle() && genCirRadius() != 0) {
            // cirCenter is in view coordinates: y is minus the row.
            const QPointF c = cirCenter();
            const double ppm = pixelsPerMM();
            reading.threePoint = true;
            reading.centre = c;
            // Because y is minus the row here, it is added: for the centre (600, -350) in a 1000
            // by 800 picture at 100 pixels per mm the offset is (1, 0.5), the same as
            // offsetOfPixel gives for row 350.
            reading.offset = QPointF((c.x() - imgWidth() * 0.5) / ppm, (imgHeight() * 0.5 + c.y()) / ppm);
            // Used up under the lock, so that one caller gets it.
            m_enableThreePoinToCircle = false;
        } else if (m_resultSize > 0) {
            reading.found = true;
            reading.centre = QPointF(resultCentre[0], resultCentre[1]);
            reading.offset = offsetOfPixel(resultCentre[0], resultCentre[1]);
            const int type = typeIndex();
            // Type 0 is a circle and type 3 the middle of the picture; neither has a direction, so
            // an angle of 0 is reported.
            reading.angle = type == 0 || type == 3 ? 0.0 : m_resultAngle;
        }
    }
    // The flag was cleared directly under the lock, so its signal is sent here, where receivers
    // may take the result lock again.
    if (reading.threePoint)
        emit enableThreePoinToCircleChanged();
    return reading;
}

bool KVisionView::getResult(QPointF &offset, double &rAng)
{
    return getResult(offset, rAng, QDeadlineTimer(QDeadlineTimer::Forever));
}

// The deadline limits the attempts after the first, not the wait for a recognition already
// running. On failure both outputs keep their values, and a three-point circle sets the offset
// alone, so the caller should give rAng a value beforehand.
bool KVisionView::getResult(QPointF &offset, double &rAng, const QDeadlineTimer &deadline)
{
    QMutexLocker recognizing(&m_recognizeMutex);
    recognizeWithAttempts(deadline);
    const Reading reading = readResult(true);
    // The reading is a copy, so the live task may go on from here.
    recognizing.unlock();
    if (reading.threePoint) {
        offset = reading.offset;
        return true;
    }
    if (!reading.found)
        return false;
    offset = reading.offset;
    rAng = reading.angle;
    return true;
}

// First asks the vision thread to let go, by clearing its running flag, and waits up to 3 seconds
// for currenTaskFinished to become false. Each failure sets the running flag again; after a
// success it stays cleared. pixP receives the centre in the coordinates of the reading: image
// pixels for a found mark, view coordinates for a three-point circle.
bool KVisionView::getResult(QPointF &offset)
{
    setVisionThreadRunning(false);
    QElapsedTimer waited;
    waited.start();
    while (currenTaskFinished()) {
        QThread::msleep(kReleasePollMs);
        if (waited.elapsed() >= kReleaseWaitMs) {
            setVisionThreadRunning(true);
            qInfo().noquote() << tr("等待线程释放视觉识别失败");
            return false;
        }
    }
    QMutexLocker recognizing(&m_recognizeMutex);
    recognizeWithAttempts(QDeadlineTimer(QDeadlineTimer::Forever));
    const Reading reading = readResult(true);
    recognizing.unlock();
    if (!reading.threePoint && !reading.found) {
        setVisionThreadRunning(true);
        return false;
    }
    setPixP(reading.centre);
    offset = reading.offset;
    return true;
}

bool KVisionView::getResultPixel(QPointF &pix, double &rAng)
{
    QMutexLocker recognizing(&m_recognizeMutex);
    recognizeWithAttempts(QDeadlineTimer(QDeadlineTimer::Forever));
    const Reading reading = readResult(false);
    recognizing.unlock();
    if (!reading.found)
        return false;
    // Here y is counted from the lower edge: in a picture 800 high, row 350 becomes 450. A
    // three-point circle is not accepted by this method.
    pix = QPointF(reading.centre.x(), imgHeight() - reading.centre.y());
    rAng = reading.angle;
    return true;
}

double KVisionView::getResultAng() const
{
    QMutexLocker lock(&m_resultMutex);
    return m_resultAngle;
}

// Recognises the mark under the camera and stores its machine position in place of entry index of
// the actual list. An index the list does not have is ignored.
void KVisionView::identifyAt(int index)
{
    if (index < 0 || index >= actual().size())
        return;
    QPointF offset(0, 0);
    double rAng = 0;
    if (getResult(offset, rAng)) {
        const KMotionManager *motion = KMotionManager::instance();
        // Camera offset plus stage position is the machine point at the picture's centre, and the
        // mark's offset from there is added. With the stage at (70, 55), a camera offset of (30,
        // -5) and a mark found at (0.2, -0.1), the position is (100.2, 49.9).
        const QPointF position(offsetX() + motion->currentX() + offset.x(),
                               offsetY() + motion->currentY() + offset.y());
        {
            QMutexLocker lock(&m_actualMutex);
            // The list may have been replaced meanwhile.
            if (index >= m_actual.size())
                return;
            m_actual[index] = position;
        }
        // Sent after the inner scope has released the mutex, because a receiver will read the list
        // through actual, which takes it.
        emit actualChanged();
        return;
    }
    // The automatic run works on a pool thread, so a failure is logged and shown by flags instead
    // of a dialog. Clearing isAutoMarkLoc also ends that run at its next look.
    if (isAutoMarkLoc()) {
        setIsAutoMarkLoc(false);
        setIsAutoMarkLocFail(true);
        qWarning().noquote() << tr("识别失败");
    } else {
        KInteraction::warning(QString(), tr("识别失败"));
    }
}

// Treats every mark as lying where it is drawn until identifyAt replaces its position. Without
// marks the fitted transform is dropped as well.
void KVisionView::resetActual()
{
    const QList<QPointF> centres = markerCentres();
    if (centres.isEmpty())
        m_resultTransform = QTransform();
    // The shorter list first, so that a reader of both never indexes past
    // the end of the other.
    if (centres.size() < theory().size()) {
        setActual(centres);
        setTheory(centres);
    } else {
        setTheory(centres);
        setActual(centres);
    }
}

void KVisionView::clearLastResult()
{
    // The three-point tool is switched off before the result lock is taken, because the signals
    // sent on the way may lead to a reader of the result.
    if (enableThreePoinToCircle()) {
        drawBackAll();
        setEnableThreePoinToCircle(false);
    }
    // Under the lock: a finder of another thread may be writing the result.
    QMutexLocker lock(&m_resultMutex);
    m_resultAngle = 0;
    m_resultSize = 0;
    resultCentre[0] = 0;
    resultCentre[1] = 0;
}

// Grabs a frame and rates how sharp the search window is: the mean of the squared brightness steps
// to the pixel below and the pixel to the right. A blurred picture has small steps and a low
// value. The grab refreshes the camera's stored frame, while the window is cut from the work
// image.
double KVisionView::getSharpness()
{
    grabFrame(cameraIndex());
    const cv::Mat window = PointTemplateSearch::cloneWindow(workImage, rangeW(), rangeH(), &m_imageMutex);
    if (window.rows < 2 || window.cols < 2)
        return 0.0;
    // One row and one column smaller than the window, so that the same area moved by one pixel
    // down or right still lies inside it.
    const cv::Rect inner(0, 0, window.cols - 1, window.rows - 1);
    const cv::Mat base = window(inner);
    // 8-bit saturating arithmetic: falling steps count as 0, a step of 16
    // or more squares to 255.
    cv::Mat down, right, sum;
    cv::subtract(window(inner + cv::Point(0, 1)), base, down);
    cv::subtract(window(inner + cv::Point(1, 0)), base, right);
    cv::multiply(down, down, down, 1);
    cv::multiply(right, right, right, 1);
    // A pixel with a step of 5 downwards and one of 3 to the right counts 25 + 9 = 34. Sums beyond
    // 255 stay at 255.
    cv::add(down, right, sum);
    cv::Scalar mean, deviation;
    cv::meanStdDev(sum, mean, deviation);
    return mean[0];
}

// Finds a grid of num by num round marks and returns their machine positions row by row, from the
// largest y down and with x rising within a row. A num out of range, an empty work image or an
// error in OpenCV gives an empty list. Otherwise there are num * num points, however many were
// found.
QList<QPointF> KVisionView::getGridResult(int num)
{
    // Every run of num points is sorted: num below 1 has none, and no
    // picture holds more than a million circles.
    if (num < 1 || num > kGridMaxSide)
        return {};
    const KMotionManager *motion = KMotionManager::instance();
    const QPointF centre(motion->currentX() + offsetX(), motion->currentY() + offsetY());
    // A single mark is left to the recogniser of the current type. If that finds nothing, the
    // search for round shapes below is tried.
    if (num == 1) {
        QPointF offset;
        double rAng = 0;
        if (getResult(offset, rAng))
            return {offset + centre};
    }
    grabFrame(cameraIndex());
    cv::Mat image;
    {
        QMutexLocker lock(&m_imageMutex);
        if (workImage.empty())
            return {};
        image = workImage.clone();
    }
    struct Entry
    {
        QPointF mm;
        float key;
    };
    std::vector<Entry> entries;
    const double ppm = pixelsPerMM();
    try {
        if (image.type() != CV_8UC1)
            return {};
        // Smoothing, then a threshold that Otsu's method takes from the picture itself, then
        // opening to remove small bright specks and closing to fill small dark holes.
        cv::blur(image, image, cv::Size(5, 5), cv::Point(-1, -1), cv::BORDER_REFLECT_101);
        cv::threshold(image, image, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
        const cv::Mat element = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(5, 5), cv::Point(-1, -1));
        cv::morphologyEx(image, image, cv::MORPH_OPEN, element, cv::Point(-1, -1), 2, cv::BORDER_CONSTANT,
                         cv::morphologyDefaultBorderValue());
        cv::morphologyEx(image, image, cv::MORPH_CLOSE, element, cv::Point(-1, -1), 2, cv::BORDER_CONSTANT,
                         cv::morphologyDefaultBorderValue());
        std::vector<std::vector<cv::Point>> contours;
        cv::findContours(image, contours, cv::RETR_LIST, cv::CHAIN_APPROX_NONE);
        // Areas between those of a square of 0.1 mm and one of 1 mm are accepted: at 100 pixels
        // per mm, more than 100 and fewer than 10000 square pixels.
        const double lo = (ppm * 0.1) * (ppm * 0.1);
        const double hi = ppm * ppm;
        for (const std::vector<cv::Point> &contour : contours) {
            // fitEllipse throws for fewer than five points, and that would end the whole search.
            if (contour.size() < 5)
                continue;
            const double area = cv::contourArea(contour);
            if (!(area > lo && area < hi))
                continue;
            const double length = cv::arcLength(contour, true);
            // The roundness is 1 for a perfect circle and about 0.79 for a square; a strip ten
            // times as long as wide has about 0.26 and is left out.
            if (!(length > 0) || !(4 * M_PI * area / (length * length) > 0.6))
                continue;
            const cv::RotatedRect ellipse = cv::fitEllipse(contour);
            const float dx = ellipse.center.x - float(image.cols) * 0.5f;
            const float dy = ellipse.center.y - float(image.rows) * 0.5f;
            // The key is the larger of the two distances from the picture's centre. Sorting by it
            // takes the marks in growing squares, so the first num * num are the ones that fill a
            // centred grid; by straight distance the corner marks would come later than marks
            // outside the grid.
            entries.push_back({QPointF(dx / ppm, -dy / ppm), std::max(std::fabs(dx), std::fabs(dy))});
        }
    } catch (const cv::Exception &e) {
        qInfo().noquote() << QStringLiteral("KVisionView::getGridResult: ") + QString::fromStdString(e.what());
        return {};
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.key < b.key; });
    const int count = num * num;
    QList<QPointF> points;
    points.reserve(count);
    // Places for which no mark was found are filled with the centre itself, so the list has its
    // full length and the sorting by runs below stays within it.
    for (int i = 0; i < count; ++i)
        points.append((i < int(entries.size()) ? entries[size_t(i)].mm : QPointF(0, 0)) + centre);
    // First all points by falling y, then each run of num by rising x. For num 3, entries 0 to 2
    // are the row with the largest y. This holds as long as the rows do not overlap in y, so the
    // grid must not be turned far against the picture.
    std::stable_sort(points.begin(), points.end(), [](const QPointF &a, const QPointF &b) { return a.y() > b.y(); });
    for (int row = 0; row < num; ++row)
        std::stable_sort(points.begin() + row * num, points.begin() + (row + 1) * num,
                         [](const QPointF &a, const QPointF &b) { return a.x() < b.x(); });
    return points;
}

// Writes three lines of text to the right of the mark. paint calls it with the result lock held
// and after drawCircleResult, which works out the size in mm printed here. A centre with a
// coordinate of 0 counts as no result.
void KVisionView::drawResultInfo(QPainter *painter)
{
    if (refreshIndex() == 0 || resultCentre[0] == 0 || resultCentre[1] == 0)
        return;
    const double cx = resultCentre[0];
    const double cy = resultCentre[1];
    // 80 screen pixels to the right and 20 below the mark, whatever the zoom, rounded to whole
    // pixels; the lines stand 20 apart around this point.
    const QPointF anchor = QPointF(m_viewScale * cx + m_viewOffset.x() + 80, m_viewOffset.y() + m_viewScale * cy + 20)
                               .toPoint();
    const QPointF offset = offsetOfPixel(cx, cy);
    const KAdapterHS *locator = KAdapterHS::instance();
    const auto fixed = [](double value) { return QString::number(value, 'f', 2); };
    drawLabel(painter, Qt::red, anchor - QPointF(0, 20),
              fixed(double(locator->matchQuality()) * 100) + QStringLiteral("% |") + fixed(offset.x()) +
                  QLatin1Char(',') + fixed(offset.y()));
    drawLabel(painter, Qt::red, anchor,
              fixed(m_resultAngle) + QStringLiteral("°,Size:") + fixed(m_resultSizeMM) + QStringLiteral("mm,Scale:") +
                  fixed(m_resultScale));
    drawLabel(painter, Qt::red, anchor + QPointF(0, 20),
              QStringLiteral("PT:") + fixed(grabTime()) + QStringLiteral("ms,RT:") +
                  fixed(double(locator->executionTime())) + QStringLiteral("ms"));
}

// Starts the automatic run on the pool. The counter goes up before the task is queued, so that no
// moment exists in which a queued run is not counted.
void KVisionView::execAutoMarkLoc()
{
    hookTaskStopAtExit();
    ++m_autoMarkLocTasks;
    QThreadPool::globalInstance()->start([this] {
        autoMarkLocTask();
        --m_autoMarkLocTasks;
    });
}

// Visits each mark in turn, measures it, and fits the transform when all were found. isAutoMarkLoc
// is the run's on switch: it is raised here, and clearing it from outside, through a failed
// recognition or through the shutdown ends the run without a new fit.
void KVisionView::autoMarkLocTask()
{
    setIsAutoMarkLoc(true);
    setIsAutoMarkLocFail(false);
    setTheory(markerCentres());
    const QList<QPointF> points = theory();
    // identifyAt writes only places the list has: one entry per mark, or
    // the marks of another job would be left out or fitted.
    if (actual().size() != points.size())
        setActual(points);
    const KMotionManager *motion = KMotionManager::instance();
    // Cleared from anywhere, or the shutdown: the task ends at its next look.
    const auto ended = [this] {
        if (m_liveStop.load())
            setIsAutoMarkLoc(false);
        return !isAutoMarkLoc();
    };
    for (int i = 0; i < points.size(); ++i) {
        setMarkIndex(i);
        const QPointF target = points.at(i) - QPointF(offsetX(), offsetY());
        KMotionManager::instance()->moveToXY({target.x(), target.y()});
        // Waits until the distances along x and y together are below 0.1: 0.06 and 0.05 add up to
        // 0.11 and go on waiting. The position is looked at after a first pause. A stage that does
        // not arrive is left through the on switch alone.
        do {
            QThread::msleep(kAutoPollMs);
            if (ended())
                return;
        } while (!(std::fabs(motion->currentX() - target.x()) + std::fabs(motion->currentY() - target.y()) <
                   kAutoArrivedMM));
        // Gives the stage time to stop swinging before the picture is taken, as the position can
        // be reached while the camera still shakes.
        QThread::msleep(kAutoSettleMs);
        if (ended())
            return;
        identifyAt(i);
        // identifyAt clears the switch when a mark is not found, so this look keeps the run from
        // going on to the fit with a mark missing.
        if (ended())
            return;
    }
    calTransForm();
    setIsAutoMarkLoc(false);
}

// Makes a contour model of the standard circle or cross from the current sizes and saves it under
// a numbered name. An empty polygon leaves the name empty, so no number is used up and nothing is
// saved; other types do nothing.
void KVisionView::genNormal()
{
    QPolygon polygon;
    QString name;
    switch (typeIndex()) {
    case 0:
        polygon = ContourModels::circle(pixelsPerMM(), diameter(), innerDiameter());
        if (!polygon.isEmpty())
            name = QStringLiteral("circle%1").arg(ContourModels::nextCircleNumber());
        break;
    case 1:
        polygon = ContourModels::cross(pixelsPerMM(), crossSize(), lineWidth());
        if (!polygon.isEmpty())
            name = QStringLiteral("cross%1").arg(ContourModels::nextCrossNumber());
        break;
    default:
        break;
    }
    if (!name.isEmpty())
        KContourView::instance()->saveContour(polygon, name);
}

void KVisionView::applyHsParas()
{
    // Type 6, the line search, has a finder of its own with its own settings; all other types use
    // the locator's.
    const bool applied = typeIndex() == 6 ? KAdapterHSFinder::instance()->applyFinderSettings()
                                          : KAdapterHS::instance()->applyLocatorSettings();
    if (applied)
        KInteraction::information(QString(), tr("应用成功!"));
    else
        KInteraction::warning(QString(), tr("参数不合法!"));
}

// Passes a copy of the work image, the pixel scale and the bounding rectangle of all drawn
// entities to the contour builder. The copy lets a live pass replace the work image in the
// meantime.
QList<QPolygonF> KVisionView::genContours()
{
    const QRectF drawing = entitiesBoundingRect(KDocumentManager::instance()->allEntities());
    return ContourModels::drawingPolygons(workImageCopy(), pixelsPerMM(), drawing);
}
