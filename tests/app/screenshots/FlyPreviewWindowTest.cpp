// The flying-path preview in the main window: under the canvas, in its
// coordinates, following a zoom.

#include "../MainWindowSupport.h"

#include "editor/KDrawingView.h"
#include "entities/KEntityCircle.h"
#include "flycut/Fly2DPreview.h"

#include <QWheelEvent>

using MainWindowTest::Window;

namespace {

KEntityHandle circle(double r) { return KEntityHandle(new KEntityCircle(0, 0, r, 0, false)); }

// Green over the black drawing area at the drawing point (x, y).
bool greenAt(Window &w, QQuickItem *area, double x, double y)
{
    const KDrawingView *canvas = KDrawingView::instance();
    const QPointF local(canvas->factor() * x + canvas->offset().x(), canvas->offset().y() - canvas->factor() * y);
    const QPoint p = area->mapToScene(local).toPoint();
    const QImage image = w.window->grabWindow();
    if (!image.rect().contains(p)) {
        ADD_FAILURE() << "pixel " << p.x() << "," << p.y() << " outside " << image.width() << "x" << image.height()
                      << " visible " << w.window->isVisible() << " exposed " << w.window->isExposed() << " "
                      << w.window->width();
        return false;
    }
    const QColor c = image.pixelColor(p);
    return c.green() > 60 && c.red() < 40 && c.blue() < 40;
}

} // namespace

TEST(FlyPreviewWindow, GreenBetweenTheCirclesFollowsTheZoom)
{
    Window w(false, QSize(1400, 1000));
    ASSERT_TRUE(w.window);
    QQuickItem *area = w.item(QStringLiteral("drawArea"));
    ASSERT_TRUE(area);
    Fly2DPreview *preview = Fly2DPreview::instance();
    EXPECT_EQ(preview->parentItem(), area);
    KDrawingView *canvas = KDrawingView::instance();
    QTest::qWait(50); // the view's first fit
    canvas->setFactor(4);
    canvas->setOffset(QPointF(area->width() / 2, area->height() / 2));

    preview->drawPath({circle(40), circle(20)});
    auto shows = [&](double x, double y, bool green) {
        return QTest::qWaitFor([&] { return greenAt(w, area, x, y) == green; }, 5000);
    };
    // Probes off the axes: the cursor's cross runs through the centre.
    EXPECT_TRUE(shows(21, 21, true));
    EXPECT_TRUE(shows(-21, -21, true));
    EXPECT_TRUE(shows(5, 7, false)) << "inside the inner circle";
    EXPECT_TRUE(shows(33, 33, false)) << "outside";

    // Zoomed in about the centre: the ring's pixels move outwards with it.
    const double factor = canvas->factor();
    const QPointF centre = area->mapToScene(QPointF(area->width() / 2, area->height() / 2));
    QWheelEvent wheel(centre, centre, QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QCoreApplication::sendEvent(w.window, &wheel);
    ASSERT_GT(canvas->factor(), factor);
    EXPECT_TRUE(shows(21, 21, true));
    EXPECT_TRUE(shows(27, 27, true));
    EXPECT_TRUE(shows(10, 10, false));
    EXPECT_TRUE(shows(-5, 7, false));

    preview->resetPath();
    EXPECT_TRUE(shows(21, 21, false));
}
