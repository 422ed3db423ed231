/*
 * Tests the preview item by painting it into an off-screen image and reading pixels back, and by
 * checking how it maps world to screen. Screen x is offset.x + factor * x and screen y is offset.y
 * - factor * y, so world y runs upwards. Entities reach the item through the shared document
 * manager and layer visibility through global flags, which the fixture puts back. Later tests
 * compare whole pictures with those of a fresh item or a plain painter, and the last one runs in a
 * real window.
 */
#include "jobedit/FilePreView.h"

#include "documents/KDocumentManager.h"
#include "editor/KActionDispatch.h"
#include "editor/KDrawingView.h"
#include "entities/KEntityCircle.h"
#include "entities/KEntityCustom.h"
#include "entities/KEntityGroup.h"
#include "entities/KEntityLine.h"
#include "entities/KEntityPoint.h"
#include "settings/KLayerDefaults.h"

#include <QImage>
#include <QPainter>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

class FilePreViewTest : public ::testing::Test
{
protected:
    // The document is a singleton and may still hold entities. The size is set by hand, as no
    // window lays the item out, and the pixel positions in the tests rest on it.
    void SetUp() override
    {
        documents()->clearEntities();
        view.setWidth(500);
        view.setHeight(500);
    }
    // The visibility flags are global: a test that stops early with a layer hidden would otherwise
    // change what later tests paint.
    void TearDown() override
    {
        documents()->clearEntities();
        for (int i = 0; i < layerVisibleFlags.size(); ++i)
            layerVisibleFlags[i] = true;
    }

    static KDocumentManager *documents() { return KDocumentManager::instance(); }
    // Sets the layer before the document gets the entity, and returns the same handle so that a
    // test can change or erase that entity later.
    static KEntityHandle add(KEntity *raw, int layer)
    {
        KEntityHandle entity(raw);
        entity->setLayer(layer);
        documents()->addEntity(entity);
        return entity;
    }
    // The item painted over black.
    QImage painted()
    {
        QImage image(500, 500, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        view.paint(&painter);
        return image;
    }
    static int litPixels(const QImage &image)
    {
        // Format_RGB32 pixels read back with full alpha, so comparing with qRgb(0, 0, 0) depends
        // on the colour alone.
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixel(x, y) != qRgb(0, 0, 0) ? 1 : 0;
        return n;
    }

    FilePreView view;
};

} // namespace

TEST_F(FilePreViewTest, FittingCentresTheJobWithAMargin)
{
    QSignalSpy factorChanged(&view, &FilePreView::factorChanged);
    QSignalSpy offsetChanged(&view, &FilePreView::offsetChanged);
    view.fitAll(); // nothing to fit
    EXPECT_EQ(view.factor(), 1.0);
    EXPECT_EQ(view.offset(), QPointF());
    EXPECT_EQ(factorChanged.count() + offsetChanged.count(), 0);

    add(new KEntityLine(0, 0, 100, 50), 1);
    add(new KEntityCustom(5000, -5000), 1); // custom entities have no extent to fit
    view.fitAll();
    // The width decides: 100 mm over 500 px is 0.2 mm per pixel, and a tenth more as margin makes
    // 0.22. The factor is the inverse, about 4.545 px per mm. The job's centre (50, 25) then lands
    // on pixel (250, 250): 22.73 + 50 * 4.545 and 363.64 - 25 * 4.545.
    const double factor = 1.0 / 0.22;
    EXPECT_NEAR(view.factor(), factor, 1e-9);
    EXPECT_NEAR(view.offset().x(), 250 - 50 * factor, 1e-6);
    EXPECT_NEAR(view.offset().y(), 25 * factor + 250, 1e-6);
    EXPECT_NEAR(view.offset().x(), 22.73, 0.005);
    EXPECT_NEAR(view.offset().y(), 363.64, 0.005);
    EXPECT_EQ(factorChanged.count(), 1);
    EXPECT_EQ(offsetChanged.count(), 1);

    FilePreView other;
    other.setWidth(500);
    other.setHeight(500);
    other.fitRect(QRectF(0, 0, 100, 50));
    EXPECT_NEAR(other.factor(), factor, 1e-12);
    EXPECT_NEAR(other.offset().x(), 250 - 50 * factor, 1e-9);
    EXPECT_NEAR(other.offset().y(), 25 * factor + 250, 1e-9);

    // Degenerate rectangles and items stay within the scale limits.
    const QRectF dot(3, 4, 0, 0);
    // A rectangle without size would call for zero mm per pixel, so the scale stops at kMinScale.
    // The limit applies to mm per pixel here, hence the inverse.
    other.fitRect(dot);
    EXPECT_EQ(other.factor(), 1.0 / FilePreView::kMinScale);
    // An item without a size would need 100 mm / 0 px, which ends at kMaxScale. A dot in it is 0 /
    // 0, and no NaN may get into factor or offset.
    FilePreView empty;
    empty.fitRect(QRectF(0, 0, 100, 50));
    EXPECT_EQ(empty.factor(), 1.0 / FilePreView::kMaxScale);
    empty.fitRect(dot);
    EXPECT_TRUE(std::isfinite(empty.factor()) && std::isfinite(empty.offset().x()));
}

TEST_F(FilePreViewTest, ZoomingAndPanning)
{
    view.setFactor(2);
    view.setOffset(QPointF(40, 300));
    const QPointF centre(250, 250);
    // A zoom has to shift the offset along with the factor, so that the world point under the
    // given pixel stays there.
    QPointF under = view.screenToWorld(centre);
    view.zoomIn(centre);
    // One step in divides the factor by 0.7, from 2 to about 2.857; one step out multiplies by 0.7
    // and brings it back to 2, even about another pixel.
    EXPECT_NEAR(view.factor(), 2 / 0.7, 1e-12);
    EXPECT_NEAR(view.worldToScreen(under).x(), 250, 1e-9);
    EXPECT_NEAR(view.worldToScreen(under).y(), 250, 1e-9);
    const QPointF corner(10, 20);
    const QPointF underCorner = view.screenToWorld(corner);
    view.zoomOut(corner);
    EXPECT_NEAR(view.factor(), 2, 1e-12);
    EXPECT_NEAR(view.worldToScreen(underCorner).x(), 10, 1e-9);
    EXPECT_NEAR(view.worldToScreen(underCorner).y(), 20, 1e-9);
    under = view.screenToWorld(centre);

    // Sixty free steps would multiply the factor by about two thousand million, so it must reach
    // its limit. The anchor has to hold there too, which means the offset follows the factor
    // really reached.
    for (int i = 0; i < 60; ++i)
        view.zoomIn(centre);
    EXPECT_EQ(view.factor(), FilePreView::kMaxScale);
    EXPECT_NEAR(view.worldToScreen(under).x(), 250, 1e-6);
    for (int i = 0; i < 120; ++i)
        view.zoomOut(centre);
    EXPECT_EQ(view.factor(), FilePreView::kMinScale);
    EXPECT_NEAR(view.worldToScreen(under).y(), 250, 1e-6);

    QSignalSpy offsetChanged(&view, &FilePreView::offsetChanged);
    const QPointF before = view.offset();
    view.move(QPointF(3, -4));
    EXPECT_EQ(view.offset(), before + QPointF(3, -4));
    EXPECT_EQ(offsetChanged.count(), 1);
    view.move(QPointF());
    EXPECT_EQ(offsetChanged.count(), 1);

    view.setFactor(4.545);
    view.setOffset(QPointF(22.7, 363.6));
    for (const QPointF &p : {QPointF(0, 0), QPointF(100, 50), QPointF(-1e6, 3e5), QPointF(0.001, -0.002),
                             QPointF(123.456789, 987.654321)}) {
        const QPointF back = view.screenToWorld(view.worldToScreen(p));
        EXPECT_NEAR(back.x(), p.x(), 1e-9) << p.x();
        EXPECT_NEAR(back.y(), p.y(), 1e-9) << p.y();
    }
}

TEST_F(FilePreViewTest, PaintsVisibleLayersInTheirColours)
{
    // 4 px per mm, origin at (50, 450): the world point (x, y) is the pixel
    // (50 + 4x, 450 - 4y).
    view.setFactor(4);
    view.setOffset(QPointF(50, 450));
    add(new KEntityLine(0, 25, 100, 25), 2);           // pixel row 350
    add(new KEntityLine(0, 50, 100, 50), 17);          // row 250: past the colour list
    add(new KEntityLine(0, 60, 100, 60), 19);          // row 210
    add(new KEntityLine(0, -200, 100, -200), 1);       // out of view
    // A group shows its members, each in its own layer's colour.
    KEntityHandle member(new KEntityLine(0, 40, 100, 40)); // row 290
    member->setLayer(5);
    add(new KEntityGroup({member}), 2);
    const QList<QColor> colors = KActionDispatch::instance()->layerColor();
    // Layers 17 and 19 test the fallback to white only if the list has at most 17 colours, so that
    // both indices lie past its end.
    ASSERT_GT(colors.size(), 2);
    ASSERT_LT(colors.size(), 18);

    QImage image = painted();
    for (int x : {60, 250, 440})
        EXPECT_EQ(QColor(image.pixel(x, 350)), colors.at(2)) << x;
    EXPECT_EQ(QColor(image.pixel(250, 250)), QColor(Qt::white));
    EXPECT_EQ(QColor(image.pixel(250, 210)), QColor(Qt::white));
    EXPECT_EQ(QColor(image.pixel(250, 300)), QColor(Qt::black));
    EXPECT_EQ(QColor(image.pixel(250, 290)), colors.at(5));

    KActionDispatch::instance()->setLayerVisible(2, false);
    image = painted();
    // The flag is read at the next paint, and hiding one layer leaves the lines of the others in
    // place.
    EXPECT_EQ(QColor(image.pixel(250, 350)), QColor(Qt::black));
    EXPECT_EQ(QColor(image.pixel(250, 250)), QColor(Qt::white));
    KActionDispatch::instance()->setLayerVisible(2, true);
    EXPECT_EQ(QColor(painted().pixel(250, 350)), colors.at(2));
}

// The selection moved by the drag is drawn once more, in its layer's colour.
TEST_F(FilePreViewTest, DragOverlayRepeatsTheSelectionMoved)
{
    view.setFactor(4);
    view.setOffset(QPointF(50, 450));
    const KEntityHandle circle = add(new KEntityCircle(20, 20, 10, 0, false), 3);
    add(new KEntityLine(0, 60, 30, 60), 4); // not selected
    const QColor color = KActionDispatch::instance()->layerColor().at(3);
    // The leftmost point of the circle moved 5 mm to the right, and the end
    // of the line moved as far.
    const QPoint movedLeft(50 + 4 * 15, 450 - 4 * 20);
    // The circle's leftmost point goes from x = 10 to 15, pixel (110, 370), which is inside the
    // unfilled circle and black without the overlay. The line ends at x = 30 and would reach 35 if
    // dragged, so a lit pixel at 34 would mean that an unselected entity was moved.
    const QPoint movedLineEnd(50 + 4 * 34, 450 - 4 * 60);

    struct Case
    {
        bool selected;
        double dragX;
        double dragY;
        bool shown;
    };
    // One axis past the threshold is enough, as the second case shows. The last case has a full
    // drag but nothing selected.
    const Case cases[] = {
        {true, 5, 0, true},
        {true, 5, 0.0005, true},
        {true, 0.0005, -0.0005, false}, // below the threshold
        {false, 5, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.selected << " " << c.dragX << " " << c.dragY);
        circle->setFlag(KEntity::Selected, c.selected);
        view.setDragX(c.dragX);
        view.setDragY(c.dragY);
        const QImage image = painted();
        EXPECT_EQ(QColor(image.pixel(50 + 4 * 10, 370)), color); // the circle itself
        EXPECT_EQ(QColor(image.pixel(movedLeft)), c.shown ? color : QColor(Qt::black));
        EXPECT_EQ(QColor(image.pixel(movedLineEnd)), QColor(Qt::black));
    }
}

// A preview that painted before keeps its sampled outlines only while
// nothing changed: after each change it paints what a preview painting for
// the first time paints, pixel for pixel.
TEST_F(FilePreViewTest, KeptOutlinesFollowEveryChange)
{
    view.setFactor(4);
    view.setOffset(QPointF(50, 450));
    const KEntityHandle line = add(new KEntityLine(0, 25, 100, 25), 2);
    const KEntityHandle circle = add(new KEntityCircle(40, 60, 10, 0, false), 3);
    KEntityHandle member(new KEntityLine(0, 90, 100, 90));
    member->setLayer(5);
    add(new KEntityGroup({member}), 4);
    // Paints the same document, view and drag with a new item that has kept nothing, as the
    // reference for each change.
    const auto firstPaint = [this] {
        FilePreView fresh;
        fresh.setWidth(view.width());
        fresh.setHeight(view.height());
        fresh.setFactor(view.factor());
        fresh.setOffset(view.offset());
        fresh.setDragX(view.dragX());
        fresh.setDragY(view.dragY());
        QImage image(500, 500, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        fresh.paint(&painter);
        return image;
    };
    const QImage before = painted();
    ASSERT_GT(litPixels(before), 0);
    EXPECT_TRUE(painted() == before); // a repaint of the kept outlines

    // The changes build on each other, so their order counts: a layer is shown after it was
    // hidden, the width comes back after narrowing, and the drag only step needs the circle
    // selected before it.
    const struct
    {
        const char *change;
        std::function<void()> apply;
    } changes[] = {
        {"layer", [&] { line->setLayer(6); }},
        {"member's layer", [&] { member->setLayer(7); }},
        {"selection with drag", [&] { view.setDragX(5); circle->setFlag(KEntity::Selected, true); }},
        {"drag only", [&] { view.setDragY(-3); }},
        {"layer hidden", [&] { KActionDispatch::instance()->setLayerVisible(3, false); }},
        {"layer shown", [&] { KActionDispatch::instance()->setLayerVisible(3, true); }},
        {"added", [&] { add(new KEntityLine(10, 0, 10, 100), 1); }},
        {"erased", [&] { documents()->eraseEntity(circle); }},
        {"panned", [&] { view.move(QPointF(30, -20)); }},
        {"zoomed", [&] { view.zoomOut(QPointF(250, 250)); }},
        {"narrowed", [&] { view.setWidth(100); }},
        {"widened", [&] { view.setWidth(500); }},
        {"cleared", [&] { documents()->clearEntities(); }},
    };
    for (const auto &c : changes) {
        SCOPED_TRACE(c.change);
        // Painting just before the change makes the item hold outlines of the old state, so that
        // stale ones would show in the next picture.
        const QImage previous = painted();
        c.apply();
        const QImage now = painted();
        EXPECT_TRUE(now == firstPaint());
        // A change that left the picture as it was would make the comparison above prove nothing.
        // QLatin1String compares the text, while != on the char pointers would compare addresses.
        if (QLatin1String(c.change) != QLatin1String("drag only"))
            EXPECT_FALSE(now == previous) << litPixels(now);
    }
}

// A view whose outlines sample to more points than are kept (two thousand
// circles of a metre through a view of a millimetre, at 0.001 mm) is drawn
// part by part: the same picture as drawing every outline with one painter,
// the selection's overlay included, paint after paint.
TEST_F(FilePreViewTest, OutlinesTooManyToKeepAreDrawnPartByPart)
{
    view.setFactor(500);
    view.setOffset(QPointF(250, 250));
    QList<KEntityHandle> circles;
    for (int i = 0; i < 2000; ++i) {
        // Each circle is centred at 0.2 - r and so crosses the x axis at x = 0.2, which is pixel
        // (350, 250).
        const double r = 1000 + 0.0002 * i;
        circles << add(new KEntityCircle(-r + 0.2, 0, r, 0, false), 3);
        circles.last()->setFlag(KEntity::Selected, i % 2 == 0);
    }
    size_t points = 0;
    for (const KEntityHandle &c : circles)
        points += c->toPoints(0.001).size();
    // The total has to exceed 4 194 304 points, about 2097 per circle, or the test would not reach
    // the drawing in parts.
    ASSERT_GT(points, size_t(4) << 20);
    view.setDragY(0.3);

    QImage expected(500, 500, QImage::Format_RGB32);
    expected.fill(Qt::black);
    {
        QPainter painter(&expected);
        // The item's own mapping as a matrix: 500 px per mm, y turned over, origin at (250, 250).
        // The cosmetic pen stays one pixel wide under it.
        painter.setTransform(QTransform(500, 0, 0, -500, 250, 250));
        QPen pen(KActionDispatch::instance()->layerColor().at(3), 0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
        pen.setCosmetic(true);
        painter.setPen(pen);
        // The first pass draws each circle in place, the second only the selected, even-numbered
        // ones 0.3 mm higher, which is 150 px.
        for (const QPointF &shift : {QPointF(), QPointF(0, 0.3)})
            for (int i = 0; i < circles.size(); ++i) {
                if (!shift.isNull() && i % 2 != 0)
                    continue;
                const std::vector<QPointF> p = circles.at(i)->toPoints(0.001);
                QPolygonF moved;
                for (const QPointF &q : p)
                    moved << q + shift;
                painter.drawPolyline(moved);
            }
    }
    ASSERT_GT(litPixels(expected), 0);
    EXPECT_TRUE(painted() == expected);
    EXPECT_TRUE(painted() == expected);
}

// Above 100 000 entities in view every m-th one is a single point at its
// lower left corner.
TEST_F(FilePreViewTest, ManyEntitiesAreThinnedToPoints)
{
    view.setFactor(1);
    view.setOffset(QPointF(0, 500));
    // The point (x, y + 1) lights the pixel (x, 499 - y).
    for (int y = 0; y < 500; ++y)
        for (int x = 0; x < 500; ++x)
            add(new KEntityPoint(x, y + 1), 1 + (x + y) % 12);
    // 250 000 points are 2.5 times the limit and the step comes out as 2, so every second one is
    // drawn. The number drawn may therefore stay above 100 000.
    EXPECT_EQ(litPixels(painted()), 125000);

    // 100 000 in view are drawn whole.
    view.setOffset(QPointF(0, 200));
    // With the origin at row 200 only y = 0 to 199 falls on the image: 200 rows of 500 points.
    // Entities out of view do not count, and exactly 100 000 is not yet too many.
    EXPECT_EQ(litPixels(painted()), 100000);
}

// A change of the document repaints the item in its window.
TEST_F(FilePreViewTest, DocumentChangesRepaint)
{
    FilePreView::connectSignals();
    FilePreView::connectSignals();
    FilePreView *preview = FilePreView::instance();
    EXPECT_EQ(preview, FilePreView::instance());
    EXPECT_EQ(preview->parentItem(), nullptr);
    QQuickWindow window;
    window.resize(200, 200);
    window.setColor(Qt::black);
    preview->setParentItem(window.contentItem());
    preview->setSize(QSizeF(200, 200));
    preview->setFactor(1);
    preview->setOffset(QPointF(0, 200));
    add(new KEntityLine(0, 150, 200, 150), 2);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QRgb color = KActionDispatch::instance()->layerColor().at(2).rgb();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.grabWindow().pixel(100, 50) == color; }));

    add(new KEntityLine(0, 100, 200, 100), 2);
    QTest::qWait(50);
    // The scene graph reuses the item's last picture until the item asks for an update, which
    // adding an entity does not cause; notifyUpdate does.
    EXPECT_NE(window.grabWindow().pixel(100, 100), color); // not painted yet
    emit KDrawingView::instance()->notifyUpdate();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.grabWindow().pixel(100, 100) == color; }));
    // The shared instance outlives the local window, so it is taken out before the window is
    // destroyed.
    preview->setParentItem(nullptr);
}
