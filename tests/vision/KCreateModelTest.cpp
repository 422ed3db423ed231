/*
 * Tests for a window in which a dragged range over a picture yields an outline that can be erased,
 * restored, given a recognition point and saved. The fixture opens the window on a drawn picture,
 * and its helpers turn picture points into window points, send the mouse events straight to the
 * window and compare the lists, scale, offset or grabbed pixels that result. Calls build on each
 * other: zoom in first, then drag a range, then change the mode and work on the points found.
 * Message boxes and name requests go through scripted dialogs, whose answers are queued before the
 * step that needs them.
 */
#include "vision/BuildModel.h"
#include "vision/KContourView.h"
#include "vision/KCreateModel.h"
#include "vision/KVisionView.h"

#include "HSDrawing.h"
#include "PropertyKeeper.h"
#include "VarnokTest.h"

#include <QApplication>
#include <QDir>
#include <QLayout>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace HSDrawing;

// The contour model window driven with mouse events sent to it, on pictures
// drawn with OpenCV; its painting read back by grabbing it.
namespace {

// Height decides the starting scale of such a picture: 565 window rows for 960 gives 0.589, less
// than the 800 / 1280 = 0.625 that the width would allow.
constexpr int kWidth = 1280;
constexpr int kHeight = 960;

// A filled ellipse, centre (640, 480), semi-axes 120 and 80, turned 20°.
QImage ellipsePicture()
{
    QImage image = blank(kWidth, kHeight, 20);
    // The matrix has to share the pixels of the image, since the ellipse is drawn through it and
    // the image is what gets returned.
    cv::Mat m = mat(image);
    cv::ellipse(m, cv::Point(640, 480), cv::Size(120, 80), 20, 0, 360, cv::Scalar(230), cv::FILLED);
    return image;
}

// A bright square over the middle third of a picture of the given size.
QImage squarePicture(int width, int height)
{
    QImage image = blank(width, height, 20);
    cv::Mat m = mat(image);
    // Integer division rounds the thirds down: a width of 800 puts the left side of the square at
    // column 266.
    cv::rectangle(m, cv::Rect(width / 3, height / 3, width / 3, height / 3), cv::Scalar(230), cv::FILLED);
    return image;
}

class ContourModelWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Static because each test gets a new fixture object. The number gives every test its own
        // working directory, so a test that compares the whole list of stored names does not meet
        // those of another.
        static int serial = 0;
        // Remembered before the first assertion, since TearDown also runs when SetUp fails and
        // needs a directory to go back to.
        m_saved = QDir::currentPath();
        const QString root = VarnokTest::rootDir() + QStringLiteral("/create-model-%1").arg(++serial);
        ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/work")));
        ASSERT_TRUE(QDir::setCurrent(root + QStringLiteral("/work")));
    }
    void TearDown() override
    {
        // The window goes first because it was given a plain pointer to the contour view. The
        // members' own order would destroy the view before the window.
        window.reset();
        contours.reset();
        QDir::setCurrent(m_saved);
    }

    void open(const QImage &image = ellipsePicture())
    {
        // May be called again within a test: the assignment destroys the previous window while its
        // contour view still exists, and only then is the view replaced. The assertion at the end
        // leaves this helper only, not the calling test.
        window = std::make_unique<KCreateModel>(image);
        contours = std::make_unique<KContourView>();
        contours->openDatabase();
        window->setContourView(contours.get());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // Builds one mouse event and delivers it before returning. It goes to the window itself
    // whatever lies at that point, so positions are window coordinates and may even be outside the
    // visible area.
    void send(QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton)
    {
        // Follows Qt's rules: a press and a move list the button as held, a release no longer
        // does, and a move names no button as its cause. A move therefore reports the left button
        // as held even when no press came before it.
        const Qt::MouseButtons held = type == QEvent::MouseButtonPress || type == QEvent::MouseMove
                                          ? Qt::MouseButtons(button)
                                          : Qt::NoButton;
        QMouseEvent event(type, at, type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &event);
    }
    void press(QPoint at, Qt::MouseButton button = Qt::LeftButton) { send(QEvent::MouseButtonPress, at, button); }
    void move(QPoint at) { send(QEvent::MouseMove, at); }
    void release(QPoint at, Qt::MouseButton button = Qt::LeftButton)
    {
        send(QEvent::MouseButtonRelease, at, button);
    }
    void wheel(QPoint at, int steps)
    {
        // One event for each step, 120 being one notch of a wheel in Qt's units. A negative count
        // zooms out, and zero sends nothing.
        for (int i = 0; i < std::abs(steps); ++i) {
            QWheelEvent event(QPointF(at), QPointF(window->mapToGlobal(at)), QPoint(),
                              QPoint(0, steps > 0 ? 120 : -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(window.get(), &event);
        }
    }

    // A window point that maps onto picture pixel p (there is one once a
    // window pixel is no larger than a picture pixel).
    QPoint windowPointFor(QPoint p) const
    {
        // The rounding in toWindow can land on a neighbouring pixel, so the 5 x 5 window points
        // around it are tried row by row and the first that maps back to p is taken.
        const QPoint w = window->toWindow(p);
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if (window->toPicture(w + QPoint(dx, dy)) == p)
                    return w + QPoint(dx, dy);
        // Not an ASSERT, which cannot be used in a function that returns a value. The test is
        // marked as failed and goes on with the nearest guess.
        ADD_FAILURE() << "no window point for " << p.x() << "," << p.y();
        return w;
    }
    // Zooms in around the window's middle until a picture pixel is larger
    // than a window pixel.
    void zoomToPixels()
    {
        // Starts at about 0.589 for the default picture and stops at the first scale of 1.2 or
        // more. Beyond 1 each picture pixel has a window point of its own, which windowPointFor
        // relies on.
        while (window->viewScale() < 1.2)
            wheel(QPoint(400, 320), 1);
    }
    void dragRange(QPoint from, QPoint to)
    {
        // Both corners are picture points. The window is left in range mode, so a caller that
        // wants to erase, restore or set the point must change the mode afterwards.
        window->tabBar()->setCurrentIndex(KCreateModel::RangeMode);
        press(windowPointFor(from));
        move(windowPointFor(to));
        release(windowPointFor(to));
    }
    void setMode(int mode) { window->tabBar()->setCurrentIndex(mode); }
    // Renders the window with its child widgets and converts to one fixed format, so that colours
    // can be compared exactly whatever the platform grabs.
    QImage painted() { return window->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    // Declared before the window and the view, so it is destroyed after them and is still there if
    // either brings up a box on its way out.
    VarnokTest::ScriptedDialogs dialogs;
    std::unique_ptr<KCreateModel> window;
    std::unique_ptr<KContourView> contours;

private:
    QString m_saved;
};

bool sameGrey(const cv::Mat &a, const cv::Mat &b)
{
    // The type check also protects minMaxLoc, which accepts a single channel only when no position
    // is asked for in more than one.
    if (a.size() != b.size() || a.type() != CV_8UC1 || b.type() != CV_8UC1)
        return false;
    cv::Mat diff;
    cv::absdiff(a, b, diff);
    double worst = 0;
    cv::minMaxLoc(diff, nullptr, &worst);
    // One grey level of difference is allowed for the rounding on the way from grey to colour and
    // back.
    return worst <= 1;
}

TEST_F(ContourModelWindow, ConstructionLayoutAndScale)
{
    open();
    EXPECT_EQ(window->parent(), nullptr);
    EXPECT_TRUE(window->isWindow());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("创建模型"));
    EXPECT_EQ(window->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(window->cursor().shape(), Qt::CrossCursor);
    EXPECT_TRUE(window->hasMouseTracking());
    EXPECT_EQ(window->size(), QSize(800, 600));
    EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "fixed size";
    EXPECT_EQ(window->viewOffset(), QPoint(0, 35));
    // The window is 600 high and the picture starts at row 35, which leaves 565 rows for 960
    // picture rows. The picture is placed at the left edge, not centred, hence the x offset of 0.
    EXPECT_DOUBLE_EQ(window->viewScale(), 565.0 / 960.0);
    EXPECT_EQ(window->crossHalfSize(), 100);
    EXPECT_EQ(window->editMode(), KCreateModel::RangeMode);
    EXPECT_EQ(window->recognitionPoint(), QPoint(0, 0));

    // The row: "重置", the four tabs, "保存", left to right along the top.
    EXPECT_EQ(window->resetButton()->text(), QStringLiteral("重置"));
    EXPECT_EQ(window->saveButton()->text(), QStringLiteral("保存"));
    const QStringList tabs{QStringLiteral("框选范围"), QStringLiteral("擦除轮廓"), QStringLiteral("还原轮廓"),
                           QStringLiteral("设置识别点")};
    ASSERT_EQ(window->tabBar()->count(), tabs.size());
    for (int i = 0; i < tabs.size(); ++i)
        EXPECT_EQ(window->tabBar()->tabText(i), tabs.at(i));
    // QRect::right() is the last column inside the rectangle, so a strict comparison with the next
    // left edge means that the widgets do not overlap.
    EXPECT_LT(window->resetButton()->geometry().right(), window->tabBar()->geometry().left());
    EXPECT_LT(window->tabBar()->geometry().right(), window->saveButton()->geometry().left());
    for (QWidget *w : {static_cast<QWidget *>(window->resetButton()), static_cast<QWidget *>(window->tabBar()),
                       static_cast<QWidget *>(window->saveButton())}) {
        EXPECT_LE(w->geometry().bottom(), 35) << "above the picture";
        EXPECT_LE(w->geometry().right(), 800);
    }
    setMode(KCreateModel::RecognitionMode);
    EXPECT_EQ(window->editMode(), KCreateModel::RecognitionMode);

    // The English texts fit the fixed width too.
    window->resetButton()->setText(QStringLiteral("Reset"));
    const QStringList english{QStringLiteral("Frame range"), QStringLiteral("Erase outline"),
                              QStringLiteral("Restore outline"), QStringLiteral("Set recognition point")};
    for (int i = 0; i < english.size(); ++i)
        window->tabBar()->setTabText(i, english.at(i));
    window->saveButton()->setText(QStringLiteral("Save"));
    // The window cannot grow beyond 800, so a row that needed more would have its texts squeezed.
    EXPECT_LE(window->layout()->minimumSize().width(), 800);
    EXPECT_LE(window->layout()->sizeHint().width(), 800);
}

// Each depth read with the picture's row stride (an odd width pads the rows).
TEST_F(ContourModelWindow, WorkingPictureFromEachDepth)
{
    // Qt pads rows to 4 bytes: 1281 grey pixels take 1284 bytes, and 1281 RGB888 pixels take 3844
    // instead of 3843. Reading the rows as if packed would shift each one further than the last,
    // which the diagonal line makes visible.
    QImage grey = blank(1281, 959, 0);
    cv::Mat m = mat(grey);
    cv::ellipse(m, cv::Point(600, 400), cv::Size(200, 90), 30, 0, 360, cv::Scalar(180), cv::FILLED);
    cv::line(m, cv::Point(0, 0), cv::Point(1280, 958), cv::Scalar(90), 3);
    // A copy with its own memory, so the reference does not depend on the image that is converted
    // below.
    const cv::Mat expected = mat(grey).clone();
    for (QImage::Format format : {QImage::Format_Grayscale8, QImage::Format_RGB888, QImage::Format_RGB32,
                                  QImage::Format_ARGB32}) {
        open(grey.convertToFormat(format));
        EXPECT_TRUE(sameGrey(window->workImage(), expected)) << "format " << int(format);
    }
    open(grey.convertToFormat(QImage::Format_Mono));
    EXPECT_TRUE(window->workImage().empty()) << "1-bit pictures are not read";
    // The picture itself is still kept as it was given; only the working copy stays empty.
    EXPECT_EQ(window->image().format(), QImage::Format_Mono);
}

// A null picture would give an infinite scale.
TEST_F(ContourModelWindow, NullPictureKeepsTheScaleAndIgnoresARange)
{
    open(QImage());
    EXPECT_DOUBLE_EQ(window->viewScale(), 1.0);
    // Without a picture the mapping gives (0, 0), not the (500, 365) that scale 1 and the offset
    // of 35 rows would lead to.
    EXPECT_EQ(window->toPicture(QPoint(500, 400)), QPoint(0, 0));
    press(QPoint(100, 100));
    move(QPoint(500, 400));
    release(QPoint(500, 400));
    EXPECT_TRUE(window->contourPoints().isEmpty());
    wheel(QPoint(300, 300), 3);
    const QImage image = painted();
    // Starts below the button row, so only the picture area is sampled for the colours of the
    // range, the cross and the points.
    for (int y = 40; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7) {
            const QColor c = image.pixelColor(x, y);
            ASSERT_FALSE(c == Qt::blue || c == Qt::red || c == Qt::green) << x << "," << y;
        }
}

TEST_F(ContourModelWindow, RangeExtractsTheOutlineInEitherDirection)
{
    open();
    zoomToPixels();
    // The turned ellipse spans about 524 to 756 across and 394 to 566 down, so this range leaves
    // some 44 pixels free on each side and its border does not touch the outline.
    dragRange(QPoint(480, 350), QPoint(800, 610));
    EXPECT_EQ(window->selectionRect(), QRect(QPoint(480, 350), QPoint(800, 610)));
    const QPolygon forward = window->contourPoints();
    ASSERT_GT(forward.size(), 400);
    const QPoint centre = window->recognitionPoint();
    EXPECT_LE(std::abs(centre.x() - 640), 1);
    EXPECT_LE(std::abs(centre.y() - 480), 1);
    // Every point lies on the ellipse's edge.
    for (const QPoint &p : forward) {
        // Turns the point back by 20° around the centre and divides by the semi-axes, which maps
        // the edge onto a circle of radius 1. The end of the long axis, about (753, 521), gives u
        // = 120, v = 0 and radius 1. The tolerance of 0.03 is 2.4 pixels along the short axis and
        // 3.6 along the long one.
        const double c = std::cos(-20 * M_PI / 180), s = std::sin(-20 * M_PI / 180);
        const double u = (p.x() - 640) * c - (p.y() - 480) * s, v = (p.x() - 640) * s + (p.y() - 480) * c;
        const double radius = std::hypot(u / 120, v / 80);
        ASSERT_NEAR(radius, 1.0, 0.03) << p.x() << "," << p.y();
    }

    // The same corners dragged from bottom right to top left must give the same rectangle, the
    // same points in the same order and the same centre.
    dragRange(QPoint(800, 610), QPoint(480, 350));
    EXPECT_EQ(window->selectionRect(), QRect(QPoint(480, 350), QPoint(800, 610))) << "normalised";
    EXPECT_EQ(window->contourPoints(), forward);
    EXPECT_EQ(window->recognitionPoint(), centre);
}

// Ranges over the ellipse's edge on row 480: one of 11 pixels is extracted,
// one of 10 in either direction clears both lists.
TEST_F(ContourModelWindow, SmallRangesAndTheBorderBand)
{
    const QImage picture = ellipsePicture();
    int edge = 0;
    // Walks in from the right and stops at the first bright pixel, 125 being halfway between the
    // greys 20 and 230. On this row the ellipse ends near column 752.
    for (int x = kWidth - 1; x > 0 && !edge; --x)
        if (qGray(picture.pixel(x, 480)) > 125)
            edge = x;
    ASSERT_GT(edge, 700);
    open(picture);
    zoomToPixels();

    // Sizes count both corner pixels, as QRect does: 11 wide runs from edge - 5 to edge + 5, while
    // 10 wide ends at edge + 4. The edge lies inside all three ranges, so only their size can make
    // the difference.
    const struct
    {
        QRect range;
        bool extracted;
    } cases[] = {
        {QRect(edge - 5, 475, 11, 11), true},
        {QRect(edge - 5, 475, 10, 11), false},
        {QRect(edge - 5, 475, 11, 10), false},
    };
    for (const auto &c : cases) {
        // Leave points in both lists first.
        dragRange(QPoint(480, 350), QPoint(800, 610));
        setMode(KCreateModel::EraseMode);
        // Copied before erasing, because the point leaves the outline as soon as the eraser
        // reaches it. The eraser takes only a small part, so both lists hold points when the small
        // range is dragged.
        const QPoint someEdge = window->contourPoints().first();
        press(windowPointFor(someEdge));
        move(windowPointFor(someEdge));
        release(windowPointFor(someEdge));
        ASSERT_FALSE(window->erasedPoints().isEmpty());

        dragRange(c.range.topLeft(), c.range.bottomRight());
        EXPECT_EQ(!window->contourPoints().isEmpty(), c.extracted) << c.range.width() << "x" << c.range.height();
        EXPECT_TRUE(window->erasedPoints().isEmpty());
    }

    // A range through the bright ellipse: its border gives a frame, which is dropped.
    const QRect cut(QPoint(560, 420), QPoint(700, 540));
    dragRange(cut.topLeft(), cut.bottomRight());
    ASSERT_FALSE(window->contourPoints().isEmpty()) << "the ellipse's own edge inside the range";
    // The first and last two columns and rows must be free of points: x has to be within 562 and
    // 698, y within 422 and 538.
    for (const QPoint &p : window->contourPoints()) {
        ASSERT_GT(p.x(), cut.left() + 1);
        ASSERT_LT(p.x(), cut.right() - 1);
        ASSERT_GT(p.y(), cut.top() + 1);
        ASSERT_LT(p.y(), cut.bottom() - 1);
    }
}

// The eraser is a square of 30 window pixels: half side 15 / scale picture
// pixels, compared as floats (at scale 2 a point 7 pixels away is inside).
TEST_F(ContourModelWindow, EraserReachAtEachScale)
{
    // The limit itself is outside: 15 / 1 excludes 15 and takes 14. 15 / 2 = 7.5 takes 7, which a
    // half side cut down to 7 would miss, and 15 / 2.5 = 6 excludes 6 and takes 5. The picture
    // sizes make the window start at these scales without zooming, for example 800 / 400 = 2.
    const struct
    {
        QSize picture;
        double scale;
        int distance;
        bool erased;
    } cases[] = {
        {{800, 565}, 1.0, 15, false}, {{800, 565}, 1.0, 14, true},  {{400, 282}, 2.0, 8, false},
        {{400, 282}, 2.0, 7, true},   {{320, 226}, 2.5, 6, false},  {{320, 226}, 2.5, 5, true},
    };
    for (const auto &c : cases) {
        open(squarePicture(c.picture.width(), c.picture.height()));
        ASSERT_DOUBLE_EQ(window->viewScale(), c.scale);
        const int w = c.picture.width(), h = c.picture.height();
        // From one sixth to five sixths of the picture, which surrounds the square in the middle
        // third with room on each side.
        dragRange(QPoint(w / 6, h / 6), QPoint(w * 5 / 6, h * 5 / 6));
        const QPolygon outline = window->contourPoints();
        ASSERT_FALSE(outline.isEmpty());
        int left = w;
        for (const QPoint &p : outline)
            left = std::min(left, p.x());
        setMode(KCreateModel::EraseMode);
        // Left of the square at half its height, far from the corners. In the cases that erase,
        // the reach ends before column left + 1, so only points of the leftmost column can be
        // taken.
        const QPoint cursor(left - c.distance, h / 2);
        press(windowPointFor(cursor));
        move(windowPointFor(cursor));
        EXPECT_EQ(!window->erasedPoints().isEmpty(), c.erased) << c.scale << " at " << c.distance;
        for (const QPoint &p : window->erasedPoints())
            EXPECT_EQ(p.x(), left);
        release(windowPointFor(cursor));
    }
}

// Erased points go to the end of the other list in order, and back.
TEST_F(ContourModelWindow, EraseAndRestoreKeepTheOrder)
{
    open();
    zoomToPixels();
    dragRange(QPoint(480, 350), QPoint(800, 610));
    const QPolygon outline = window->contourPoints();
    const double r = 15 / window->viewScale();
    // The test's own version of the eraser's rule, with strict limits on both axes, used to work
    // out the expected lists independently of the window.
    const auto near = [&](const QPoint &p, const QPoint &cursor) {
        return std::abs(double(p.x()) - cursor.x()) < r && std::abs(double(p.y()) - cursor.y()) < r;
    };
    // A quarter and three quarters along the outline, so on opposite sides of the ellipse. Group A
    // is split off first because the eraser visits a before b.
    const QPoint a = outline.at(outline.size() / 4), b = outline.at(outline.size() * 3 / 4);
    QPolygon groupA, groupB, rest;
    for (const QPoint &p : outline)
        (near(p, a) ? groupA : rest) << p;
    QPolygon rest2;
    for (const QPoint &p : rest)
        (near(p, b) ? groupB : rest2) << p;
    ASSERT_FALSE(groupA.isEmpty());
    ASSERT_FALSE(groupB.isEmpty());

    setMode(KCreateModel::EraseMode);
    press(windowPointFor(a));
    move(windowPointFor(a));
    move(windowPointFor(b));
    release(windowPointFor(b));
    EXPECT_EQ(window->erasedPoints(), groupA + groupB);
    EXPECT_EQ(window->contourPoints(), rest2);

    setMode(KCreateModel::RestoreMode);
    press(windowPointFor(a));
    move(windowPointFor(a));
    release(windowPointFor(a));
    EXPECT_EQ(window->erasedPoints(), groupB);
    // Restored points are appended and do not return to their old place, so after a restore the
    // list no longer runs around the shape in one sweep.
    EXPECT_EQ(window->contourPoints(), rest2 + groupA);
}

// The recognition point is fitted again from 5 outline points on, never from 4.
TEST_F(ContourModelWindow, RefitNeedsFivePoints)
{
    open();
    zoomToPixels();
    dragRange(QPoint(480, 350), QPoint(800, 610));
    const QPolygon outline = window->contourPoints();

    // Everything erased with a wide eraser, then the recognition point set aside.
    wheel(QPoint(400, 320), -40);
    ASSERT_DOUBLE_EQ(window->viewScale(), 0.1);
    setMode(KCreateModel::EraseMode);
    // Plain toWindow here: at scale 0.1 a window pixel covers ten picture pixels, so most of them
    // have no window point of their own and the eraser does not need that precision.
    press(window->toWindow(QPoint(640, 480)));
    // Visits columns 450 to 750 and rows 330 to 630 in steps of 100. With squares 300 wide the
    // visits overlap and cover the whole ellipse.
    for (int x = 450; x <= 830; x += 100)
        for (int y = 330; y <= 630; y += 100)
            move(window->toWindow(QPoint(x, y)));
    release(window->toWindow(QPoint(640, 480)));
    ASSERT_TRUE(window->contourPoints().isEmpty());
    // Equal counts show that the overlapping visits neither lost a point nor moved one twice.
    ASSERT_EQ(window->erasedPoints().size(), outline.size());
    setMode(KCreateModel::RecognitionMode);
    wheel(QPoint(400, 320), 80);
    ASSERT_DOUBLE_EQ(window->viewScale(), 100.0);
    // Set while the outline is empty and kept as a marker: as long as the recognition point still
    // equals it, no new fit has taken place.
    const QPoint aside = window->toPicture(QPoint(400, 320));
    press(QPoint(400, 320));
    release(QPoint(400, 320));
    ASSERT_EQ(window->recognitionPoint(), aside);

    // Restored one at a time: at scale 100 the restorer covers one pixel.
    setMode(KCreateModel::RestoreMode);
    for (int i = 0; i < 5; ++i) {
        // Forty places apart, so five different points well spread along the outline. At this
        // scale they can lie far outside the visible window, which does not matter to events sent
        // directly.
        const QPoint p = outline.at(i * 40);
        // Half of the 100 window pixels that one picture pixel takes up, so the point hit is in
        // the middle of p. The restorer's half side is only 15 / 100 = 0.15 picture pixels and
        // cannot reach a neighbour.
        const QPoint w = window->toWindow(p) + QPoint(50, 50);
        press(w);
        move(w);
        release(w);
        ASSERT_EQ(window->contourPoints().size(), i + 1);
        if (i < 4)
            EXPECT_EQ(window->recognitionPoint(), aside) << i + 1 << " points";
        else
            EXPECT_NE(window->recognitionPoint(), aside) << "5 points";
    }
}

TEST_F(ContourModelWindow, RecognitionPointAndPanning)
{
    open();
    setMode(KCreateModel::RecognitionMode);
    press(QPoint(333, 222));
    EXPECT_EQ(window->recognitionPoint(), QPoint(0, 0)) << "set on release";
    release(QPoint(333, 222));
    EXPECT_EQ(window->recognitionPoint(), window->toPicture(QPoint(333, 222)));

    const QPoint set = window->recognitionPoint();
    const QPoint before = window->toPicture(QPoint(120, 500));
    const QPoint offset = window->viewOffset();
    press(QPoint(120, 500), Qt::RightButton);
    release(QPoint(120, 500), Qt::RightButton);
    // A right click brings the clicked place to (400, 300), the middle of the window: here the
    // offset changes by +280 and -200.
    EXPECT_EQ(window->viewOffset(), offset + QPoint(400 - 120, 300 - 500));
    const QPoint after = window->toPicture(QPoint(400, 300));
    // One pixel of tolerance for the rounding in both conversions.
    EXPECT_LE(std::abs(after.x() - before.x()), 1);
    EXPECT_LE(std::abs(after.y() - before.y()), 1);
    EXPECT_EQ(window->recognitionPoint(), set) << "the right button sets nothing";
}

// The picture point under the cursor stays there within one window pixel at
// every step, and does not creep over many steps.
TEST_F(ContourModelWindow, WheelClampsAndKeepsThePointUnderTheCursor)
{
    open();
    const QPoint cursor(517, 389);
    const auto under = [&] {
        // Computed without the rounding of toPicture, as the drift to be measured is smaller than
        // a pixel. At the start it gives about (878.4, 601.5) for this cursor.
        return QPointF((cursor.x() - window->viewOffset().x()) / window->viewScale(),
                       (cursor.y() - window->viewOffset().y()) / window->viewScale());
    };
    const QPointF start = under();
    // The second pass goes on from scale 100 down to 0.1 and is still compared with the start
    // point of the first, so an error left by zooming in would show here too.
    for (int direction : {1, -1}) {
        for (int i = 0; i < 80; ++i) {
            const QPointF q = under();
            wheel(cursor, direction);
            ASSERT_GE(window->viewScale(), 0.1);
            ASSERT_LE(window->viewScale(), 100.0);
            // Takes the picture point from before the step and maps it with the new scale and
            // offset. The offset is a whole number of pixels, so it can be off by up to one.
            const QPointF shown = q * window->viewScale() + QPointF(window->viewOffset());
            ASSERT_LE(std::abs(shown.x() - cursor.x()), 1.0) << i;
            ASSERT_LE(std::abs(shown.y() - cursor.y()), 1.0) << i;
        }
        EXPECT_DOUBLE_EQ(window->viewScale(), direction > 0 ? 100.0 : 0.1);
        // The roundings do not add up: zoomed in the start point stays within
        // two picture pixels, zoomed out within two window pixels.
        const double bound = direction > 0 ? 2.0 : 2.0 / window->viewScale();
        // Given in picture pixels: two when zoomed in, and 2 / 0.1 = 20 when zoomed out.
        EXPECT_LE(std::abs(under().x() - start.x()), bound) << direction;
        EXPECT_LE(std::abs(under().y() - start.y()), bound) << direction;
    }
}

TEST_F(ContourModelWindow, PaintsRangePointsCrossAndCursor)
{
    QImage picture = blank(kWidth, kHeight, 0);
    cv::Mat m = mat(picture);
    cv::ellipse(m, cv::Point(640, 480), cv::Size(120, 80), 20, 0, 360, cv::Scalar(230), cv::FILLED);
    open(picture);
    // At the starting scale of 0.589 not every picture pixel has a window point, so the range may
    // differ slightly from these corners. The painted corners are therefore worked out from
    // selectionRect below.
    press(window->toWindow(QPoint(480, 350)));
    move(window->toWindow(QPoint(800, 610)));
    release(window->toWindow(QPoint(800, 610)));
    const QPolygon outline = window->contourPoints();
    ASSERT_FALSE(outline.isEmpty());

    // The range and the cross.
    QImage image = painted();
    const QPoint tl = window->toWindow(window->selectionRect().topLeft());
    const QPoint br = window->toWindow(window->selectionRect().bottomRight());
    for (const QPoint &p : {tl, br, QPoint(tl.x() + 20, tl.y()), QPoint(tl.x(), (tl.y() + br.y()) / 2)})
        EXPECT_EQ(image.pixelColor(p), QColor(Qt::blue)) << p.x() << "," << p.y();
    // One pixel outside the corner is free of blue, so the frame does not spread outwards.
    EXPECT_NE(image.pixelColor(tl - QPoint(1, 1)), QColor(Qt::blue));
    const QPoint c = window->toWindow(window->recognitionPoint());
    // The arms reach 100 window pixels from the centre, the value of crossHalfSize, at whatever
    // scale. The points tested next show that they end before 102 and are one pixel wide.
    for (const QPoint &d : {QPoint(0, 100), QPoint(0, -100), QPoint(100, 0), QPoint(-100, 0), QPoint(0, 30)})
        EXPECT_EQ(image.pixelColor(c + d), QColor(Qt::red)) << d.x() << "," << d.y();
    for (const QPoint &d : {QPoint(0, 102), QPoint(102, 0), QPoint(1, 50)})
        EXPECT_NE(image.pixelColor(c + d), QColor(Qt::red)) << d.x() << "," << d.y();

    // Points at scale 100 lie 100 window pixels apart: one green square
    // (its middle left to the picture), erased points in magenta.
    wheel(window->toWindow(outline.first()), 80);
    ASSERT_DOUBLE_EQ(window->viewScale(), 100.0);
    image = painted();
    const QPoint w = window->toWindow(outline.first());
    // Leaves a margin of two pixels at the sides and stays below the button row, so the offsets of
    // up to two pixels read below are inside the grabbed image.
    ASSERT_TRUE(QRect(2, 40, 796, 556).contains(w)) << w.x() << "," << w.y();
    for (const QPoint &d : {QPoint(-1, -1), QPoint(1, -1), QPoint(-1, 1), QPoint(1, 1), QPoint(0, -1), QPoint(1, 0)})
        EXPECT_EQ(image.pixelColor(w + d), QColor(Qt::green)) << d.x() << "," << d.y();
    for (const QPoint &d : {QPoint(0, 0), QPoint(-2, -2), QPoint(2, 2), QPoint(2, 0)})
        EXPECT_NE(image.pixelColor(w + d), QColor(Qt::green)) << d.x() << "," << d.y();
    setMode(KCreateModel::EraseMode);
    // The middle of the enlarged pixel, as the eraser reaches only 0.15 picture pixels here and
    // must take exactly this one point.
    press(w + QPoint(50, 50));
    move(w + QPoint(50, 50));
    release(w + QPoint(50, 50));
    ASSERT_EQ(window->erasedPoints().size(), 1);
    // Range mode draws no eraser square, as the last case below checks, so magenta beside w comes
    // from the erased point.
    setMode(KCreateModel::RangeMode);
    image = painted();
    EXPECT_EQ(image.pixelColor(w + QPoint(1, 1)), QColor(Qt::magenta));
    EXPECT_NE(image.pixelColor(w + QPoint(2, 2)), QColor(Qt::magenta));

    // The cursor indicators of the modes.
    const QPoint mouse(300, 400);
    // The square covers 30 pixels, from 300 - 15 = 285 to 300 + 14 = 314, so 284 and 315 are
    // outside, and its middle stays unpainted. In recognition mode the lines through the mouse run
    // to the window's edges and are one pixel wide.
    const struct
    {
        int mode;
        QColor color;
        QList<QPoint> on;
        QList<QPoint> off;
    } cases[] = {
        {KCreateModel::EraseMode, Qt::magenta, {{285, 400}, {314, 400}, {300, 385}, {300, 414}},
         {{284, 400}, {315, 400}, {300, 384}, {300, 415}, {300, 400}}},
        {KCreateModel::RestoreMode, Qt::green, {{285, 400}, {314, 400}, {300, 385}, {300, 414}},
         {{284, 400}, {315, 400}, {300, 400}}},
        {KCreateModel::RecognitionMode, Qt::red, {{300, 60}, {300, 599}, {0, 400}, {799, 400}},
         {{301, 60}, {0, 401}}},
        {KCreateModel::RangeMode, Qt::magenta, {}, {{285, 400}, {314, 400}}},
    };
    for (const auto &k : cases) {
        setMode(k.mode);
        // Sent after the mode change, so that the window knows where to draw the indicator of the
        // new mode.
        move(mouse);
        image = painted();
        for (const QPoint &p : k.on)
            EXPECT_EQ(image.pixelColor(p), k.color) << k.mode << " at " << p.x() << "," << p.y();
        for (const QPoint &p : k.off)
            EXPECT_NE(image.pixelColor(p), k.color) << k.mode << " at " << p.x() << "," << p.y();
    }
}

// An empty outline is found before a name is asked for: there is one box with a single button, no
// text request and nothing stored, and the window stays open.
TEST_F(ContourModelWindow, SaveWithoutPointsShowsTheBox)
{
    open();
    window->saveButton()->click();
    ASSERT_EQ(dialogs.messages().size(), 1);
    const auto box = dialogs.messages().first();
    EXPECT_EQ(box.text, QStringLiteral("没有轮廓"));
    EXPECT_TRUE(box.title.isEmpty());
    EXPECT_EQ(box.buttons, QMessageBox::StandardButtons(QMessageBox::Yes));
    EXPECT_TRUE(dialogs.textRequests().isEmpty());
    EXPECT_TRUE(contours->contourNames().isEmpty());
    EXPECT_TRUE(window->isVisible());
}

// The stored list: the outline, then the recognition point, moved so that
// the whole list starts at (0, 0); the default names count successful saves.
TEST_F(ContourModelWindow, SaveStoresTheListAndCountsNames)
{
    open();
    zoomToPixels();
    const QString first = KCreateModel::nextDefaultName();
    ASSERT_TRUE(first.startsWith(QStringLiteral("custom")));
    // The count is static and other tests in the same process may have saved before, so the first
    // number is read and not taken to be 1. toInt gives 0 for anything that is not a number, which
    // the next check catches.
    const int number = first.mid(6).toInt();
    ASSERT_GE(number, 1);

    const struct
    {
        bool recognitionOutside;
    } cases[] = {{false}, {true}};
    int saved = 0;
    for (const auto &c : cases) {
        // The save in the previous round hid the window, so the same one is shown again and used
        // for the second shape.
        window->show();
        dragRange(QPoint(480, 350), QPoint(800, 610));
        if (c.recognitionOutside) {
            setMode(KCreateModel::RecognitionMode);
            // Left of and above the whole outline, which starts near (524, 394). The recognition
            // point then sets the corner of the bounding rectangle and is stored as (0, 0).
            press(windowPointFor(QPoint(470, 300)));
            release(windowPointFor(QPoint(470, 300)));
            ASSERT_EQ(window->recognitionPoint(), QPoint(470, 300));
        }
        QPolygon expected = window->contourPoints();
        // Appended before the rectangle is taken, so that it counts for the shift. With the point
        // outside, leaving it out would give it negative coordinates.
        expected << window->recognitionPoint();
        expected.translate(-expected.boundingRect().topLeft());

        // A cancelled name keeps everything.
        dialogs.answerNextText(QString());
        window->saveButton()->click();
        EXPECT_TRUE(window->isVisible());
        EXPECT_FALSE(window->contourPoints().isEmpty());
        // A cancelled save does not use up a number.
        EXPECT_EQ(KCreateModel::nextDefaultName(), QStringLiteral("custom%1").arg(number + saved));

        const QString name = QStringLiteral("shape%1").arg(saved);
        dialogs.answerNextText(name);
        window->saveButton()->click();
        // Each round asks twice, once for the cancelled name and once for the accepted one: 2
        // requests after the first round and 4 after the second.
        ASSERT_EQ(dialogs.textRequests().size(), 2 * (saved + 1));
        EXPECT_EQ(dialogs.textRequests().last().text, QStringLiteral("custom%1").arg(number + saved));
        ++saved;
        EXPECT_EQ(contours->readContour(name), expected);
        EXPECT_EQ(contours->readContour(name).boundingRect().topLeft(), QPoint(0, 0));
        EXPECT_EQ(contours->readContour(name).last(), expected.last());
        EXPECT_TRUE(window->contourPoints().isEmpty());
        EXPECT_FALSE(window->isVisible()) << "hidden, not deleted";
        // The number rises although the name typed was not the suggested one, as it counts saves
        // and not names.
        EXPECT_EQ(KCreateModel::nextDefaultName(), QStringLiteral("custom%1").arg(number + saved));
    }
    EXPECT_EQ(contours->contourNames(), (QStringList{QStringLiteral("shape0"), QStringLiteral("shape1")}));
}

TEST_F(ContourModelWindow, ClosingAsksOnlyWithPoints)
{
    open();
    // Nothing has been framed yet, so there is nothing to lose and the window closes without a
    // question.
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(dialogs.messages().isEmpty());

    open();
    zoomToPixels();
    dragRange(QPoint(480, 350), QPoint(800, 610));
    ASSERT_FALSE(window->contourPoints().isEmpty());
    // Queued before close(), which brings up the question and returns only after it is answered.
    // With No the window and its points stay.
    dialogs.answerNextMessage(QMessageBox::No);
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    ASSERT_EQ(dialogs.messages().size(), 1);
    const auto question = dialogs.messages().first();
    EXPECT_EQ(question.text, QStringLiteral("确定放弃创建吗"));
    EXPECT_TRUE(question.title.isEmpty());
    EXPECT_EQ(question.buttons, QMessageBox::Yes | QMessageBox::No);
    // No is the default, so pressing Enter by reflex keeps the work.
    EXPECT_EQ(question.defaultButton, QMessageBox::No);
    dialogs.answerNextMessage(QMessageBox::Yes);
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->isVisible());
}

// The vision view opens this window without the pattern locator, one at a
// time; "重置" replaces the very window it belongs to.
TEST(ContourModelWindowView, TheVisionViewOpensAndReplacesIt)
{
    VarnokTest::ScriptedDialogs dialogs;
    KVisionView *view = KVisionView::instance();
    QImage picture = ellipsePicture();
    // Cloned so that the matrix owns its pixels and does not depend on the local picture.
    view->setTestImage(mat(picture).clone());
    view->setCameraIndex(0);
    view->grabFrame(0);
    PropertyKeeper keeper;
    // Recorded before the property is changed below, as the view is a single shared instance that
    // other tests use as well.
    keeper.keep(view, {"byHexsight"});
    view->setByHexsight(false);
    // May be null. It is held only to check that opening the contour window neither creates nor
    // replaces a model builder.
    QPointer<BuildModel> builder = view->modelBuilder();

    view->createModel();
    QPointer<KCreateModel> first = view->contourModelWindow();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->parent(), nullptr);
    EXPECT_EQ(first->image(), view->cameraImage(0));
    EXPECT_EQ(view->modelBuilder(), builder.data()) << "the model builder is left alone";

    // The clicked button belongs to the window being replaced, so that window must outlive the
    // click; deleting it at once would destroy the button inside its own signal.
    first->resetButton()->click();
    QPointer<KCreateModel> second = view->contourModelWindow();
    ASSERT_TRUE(second);
    EXPECT_NE(second.data(), first.data());
    EXPECT_TRUE(first) << "released once the event loop runs";
    // No event loop runs in the test, so the pending deletion is carried out by hand. The QPointer
    // then turns null, which shows that the old window is really gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first);
    EXPECT_TRUE(second->isVisible());

    // With the pattern locator the model builder opens instead.
    view->setByHexsight(true);
    view->createModel();
    EXPECT_TRUE(view->modelBuilder());
    EXPECT_EQ(view->contourModelWindow(), second.data());
    // The first window had no parent to delete it, and the view lives on after the test, so both
    // open windows are deleted here and the test picture is replaced by an empty one.
    delete view->modelBuilder();
    delete second.data();
    view->setTestImage(cv::Mat());
}

} // namespace
