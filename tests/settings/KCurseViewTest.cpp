/*
 * Checks the curve view: the mapping between curve coordinates (0 to 1, y upwards) and item
 * pixels, the reaction to hover, press and double click, the limits for dragging a point, and the
 * painted picture. Test data goes through load(), which writes the manager's selected record and
 * downloads it into the model that the view reads. Expected pixel positions assume an item of 600
 * by 480 with a border of 50.
 */
#include "settings/KCurseDataModel.h"
#include "settings/KCurseManager.h"
#include "settings/KCurseView.h"

#include "SettingsTestSupport.h"

#include <QImage>
#include <QPainter>
#include <QSignalSpy>

#include <gtest/gtest.h>

// Shares the process-wide view, model and manager, so settings made by a test stay on these
// objects. If init() fails in SetUp(), the test body is not run.
class CurveView : public ::testing::Test
{
protected:
    KCurseView *view = KCurseView::instance();
    KCurseDataModel *model = KCurseDataModel::instance();
    KCurseManager *manager = KCurseManager::instance();

    void SetUp() override { ASSERT_TRUE(view->init()); }

    void load(const QList<QPointF> &points, int showType, int currentIndex)
    {
        // A reference into the manager, so the assignments change the stored record. The model
        // keeps its own copy and sees them after download().
        CurseData &record = manager->currentCurseData();
        record.points = points;
        record.showType = showType;
        record.currentIndex = currentIndex;
        record.isAbsShow = true;
        model->download();
    }
    QImage render()
    {
        // The size equals the view's expected size, so image pixels and view coordinates are the
        // same. The black fill lets a test see that the view paints its own background.
        QImage image(600, 480, QImage::Format_ARGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        view->paint(&painter);
        return image;
    }
    static int countColour(const QImage &image, QRgb colour)
    {
        int n = 0;
        // The mask drops the alpha byte, and just exact matches count, so blended edge pixels are
        // left out.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += (image.pixel(x, y) & 0xffffff) == (colour & 0xffffff);
        return n;
    }
};

TEST_F(CurveView, MappingFollowsTheItemSize)
{
    EXPECT_EQ(view->orginBorder(), 50.0);
    EXPECT_EQ(view->width(), 600.0);
    EXPECT_EQ(view->height(), 480.0);
    // The border is taken off on both sides: 600 - 2 * 50 = 500 and 480 - 2 * 50 = 380.
    EXPECT_EQ(view->xSize(), 500.0);
    EXPECT_EQ(view->ySize(), 380.0);
    // Screen y grows downwards, so the curve's origin lies at the bottom, at 480 - 50 = 430.
    EXPECT_EQ(view->worldToScreen(QPointF(0, 0)), QPointF(50, 430));
    EXPECT_EQ(view->worldToScreen(QPointF(1, 1)), QPointF(550, 50));
    EXPECT_EQ(view->screenToWorld(QPointF(300, 240)), QPointF(0.5, 0.5));
    // Until a mouse event arrives, both positions lie outside the item.
    EXPECT_EQ(view->currentMousePos(), QPointF(-100, -100));
    EXPECT_EQ(view->pressMousePos(), QPointF(-100, -100));

    view->setOrginBorder(60);
    EXPECT_EQ(view->xSize(), 480.0);
    EXPECT_EQ(view->ySize(), 360.0);
    view->setOrginBorder(50);
    load({QPointF(0.2, 0.2), QPointF(0.8, 0.8)}, 1, 0);
    // A new width moves the curve on screen, and the model is made to announce its data again,
    // once per change.
    QSignalSpy refreshed(model, &QAbstractItemModel::dataChanged);
    view->setWidth(800);
    EXPECT_EQ(view->xSize(), 700.0);
    EXPECT_EQ(refreshed.count(), 1);
}

TEST_F(CurveView, HoverOverCurveAndPoints)
{
    load({QPointF(0.2, 0.2), QPointF(0.5, 0.5), QPointF(0.8, 0.8)}, 1, 0);
    model->setMaxXValue(20);
    model->setMaxYValue(25);
    // The mouse is 0.02 above the curve, about 8 pixels, which still counts as a hit. The tip
    // shows the curve's value, not the mouse's: 0.5 * 20 = 10.00 and 0.5 * 25 = 12.50.
    view->mouseMove(view->worldToScreen(QPointF(0.5, 0.52)), false);
    EXPECT_TRUE(view->mouseOnCurse());
    EXPECT_EQ(view->tipToolStr(), QStringLiteral("(10.00mm/s,12.50W)"));
    // Here the distance is 0.06, about 23 pixels, which is a miss. The tip text keeps its last
    // value, so mouseOnCurse() has to be asked before using it.
    view->mouseMove(view->worldToScreen(QPointF(0.35, 0.41)), false);
    EXPECT_FALSE(view->mouseOnCurse());
    EXPECT_EQ(view->tipToolStr(), QStringLiteral("(10.00mm/s,12.50W)"));
    view->mouseMove(view->worldToScreen(QPointF(0.1, 0.2)), false); // left of the curve
    // The mouse sits at the height of the flat start that is drawn left of the first point, but
    // that part does not count for hovering.
    EXPECT_FALSE(view->mouseOnCurse());

    QSignalSpy changed(view, &KCurseView::notifyChangePoint);
    for (int i = 0; i < 2; ++i)
        view->mouseMove(view->worldToScreen(QPointF(0.79, 0.82)), false);
    EXPECT_TRUE(view->mouseOnPoint());
    EXPECT_EQ(view->currentIndex(), 2);
    EXPECT_EQ(view->currentIndexPoint(), QPointF(450, 430 - 0.8 * 380));
    // The signal comes with each move over a point, even when the point is the same as before.
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(model->currentIndex(), 0); // the selected point is the model's own
    view->mouseMove(view->worldToScreen(QPointF(0.65, 0.3)), false);
    EXPECT_FALSE(view->mouseOnPoint());
    // The index stays at the last point touched; mouseOnPoint() tells whether the mouse is still
    // there.
    EXPECT_EQ(view->currentIndex(), 2);
}

TEST_F(CurveView, PressReleaseAndDoubleClick)
{
    load({QPointF(0.2, 0.2), QPointF(0.8, 0.8)}, 1, 0);
    view->mousePress(QPointF(10, 10));
    EXPECT_TRUE(view->mouseIsPressed());
    // A press sets the flag but not this position, which is stored on release.
    EXPECT_EQ(view->pressMousePos(), QPointF(-100, -100));
    view->mouseRelease(QPointF(120, 200));
    EXPECT_EQ(view->pressMousePos(), QPointF(120, 200));
    EXPECT_FALSE(view->mouseIsPressed());

    // Only the x of the click matters: the new point is placed on the line at y 0.5, not at 0.9,
    // and becomes the selected one.
    view->mouseDoubleClick(view->worldToScreen(QPointF(0.5, 0.9)));
    ASSERT_EQ(model->rowCount(), 3);
    EXPECT_DOUBLE_EQ(model->points().at(1).x(), 0.5);
    EXPECT_DOUBLE_EQ(model->points().at(1).y(), 0.5);
    EXPECT_EQ(model->currentIndex(), 1);
}

TEST_F(CurveView, DragLimits)
{
    load({QPointF(0.2, 0.3), QPointF(0.5, 0.5), QPointF(0.8, 0.7)}, 1, 0);
    view->setCurrentIndex(1);
    // A result of 0 means that the position needs no correction; otherwise the nearest allowed
    // pixel is returned.
    EXPECT_EQ(view->screenXInLimit(300), 0.0);
    // Pixel 100 is x 0.1, left of the neighbour at 0.2. A point must stay 0.002 away from its
    // neighbours, so the limit is 0.202, or pixel 151.
    EXPECT_DOUBLE_EQ(view->screenXInLimit(100), 0.202 * 500 + 50);
    EXPECT_DOUBLE_EQ(view->screenXInLimit(500), 0.798 * 500 + 50);
    // The neighbours limit y as well: 0.2 lies below the left neighbour's 0.3 and is raised to
    // 0.302.
    EXPECT_DOUBLE_EQ(view->screenYInLimit(480 - 50 - 0.2 * 380), 480 - 0.302 * 380 - 50);
    EXPECT_EQ(view->screenYInLimit(240), 0.0);
    view->setCurrentIndex(0);
    // The first point has no left neighbour, so the axis at pixel 50 is its limit; for the last
    // point it is the right end at 550.
    EXPECT_EQ(view->screenXInLimit(40), 50.0);
    view->setCurrentIndex(2);
    EXPECT_EQ(view->screenXInLimit(560), 550.0);
    view->setCurrentIndex(7);
    // Without a point at this index the answer is also 0, the same as for an allowed position.
    EXPECT_EQ(view->screenXInLimit(100), 0.0);
    EXPECT_EQ(view->screenYInLimit(100), 0.0);
}

TEST_F(CurveView, PaintsCurveInTheKindsColourAndTheCurrentPointFilled)
{
    load({QPointF(0.2, 0.2), QPointF(0.5, 0.6), QPointF(0.8, 0.8)}, 2, 1);
    QSignalSpy painted(view, &KCurseView::notifyUpdate);
    QImage power = render();
    EXPECT_EQ(painted.count(), 1);
    // A lower bound is used because the exact number of pure green pixels depends on how the line
    // is rasterised.
    EXPECT_GT(countColour(power, qRgb(0, 255, 0)), 500);
    EXPECT_EQ(countColour(power, qRgb(255, 0, 0)), 0);
    EXPECT_EQ(power.pixel(2, 2) & 0xffffff, 0xffffffu);
    // Axis colour on the x axis, right of the origin.
    EXPECT_EQ(power.pixel(300, 430) & 0xffffff, 0x333333u);

    const QPoint current = view->worldToScreen(model->points().at(1)).toPoint();
    const QPoint other = view->worldToScreen(model->points().at(0)).toPoint();
    EXPECT_EQ(power.pixel(current) & 0xffffff, 0x0000ffu);
    EXPECT_NE(power.pixel(other) & 0xffffff, 0x0000ffu);
    // A point that is not selected is drawn as an outline, so blue appears 3 pixels beside its
    // centre but not in the centre.
    EXPECT_EQ(power.pixel(other + QPoint(3, 0)) & 0xffffff, 0x0000ffu); // the ring

    // The kind has to be switched first, since currentCurseData() returns the record of the
    // selected kind.
    manager->setFreqOrPower(true);
    manager->currentCurseData().points = {QPointF(0.1, 0.5), QPointF(0.9, 0.6)};
    manager->currentCurseData().isAbsShow = true;
    model->download();
    const QImage frequency = render();
    EXPECT_GT(countColour(frequency, qRgb(255, 0, 0)), 400);
    // The flat start from x = 0 at the first point's height.
    EXPECT_EQ(frequency.pixel(view->worldToScreen(QPointF(0.05, 0.5)).toPoint()) & 0xffffff, 0xff0000u);
    EXPECT_EQ(countColour(frequency, qRgb(0, 255, 0)), 0);

    // Fewer than two points: no curve, the rest is still drawn.
    manager->currentCurseData().points = {QPointF(0.5, 0.5)};
    model->download();
    const QImage single = render();
    EXPECT_EQ(countColour(single, qRgb(255, 0, 0)), 0);
    EXPECT_EQ(single.pixel(300, 430) & 0xffffff, 0x333333u);
}
