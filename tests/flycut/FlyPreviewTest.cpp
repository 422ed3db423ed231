// The flying-path preview: nesting closed outlines into filled shapes with
// holes, painting them in the canvas's coordinates, and taking new shapes
// from worker threads.

#include "flycut/Fly2DPreview.h"

#include "editor/KDrawingView.h"
#include "entities/KEntityCircle.h"
#include "entities/KEntityLine.h"
#include "entities/KEntityPolyline.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include <gtest/gtest.h>
#include <thread>

namespace {

KEntityHandle circle(double cx, double cy, double r) { return KEntityHandle(new KEntityCircle(cx, cy, r, 0, false)); }

KEntityHandle polyline(const QList<QPointF> &points, bool closed)
{
    QList<KPolylineVertex> vertices;
    for (const QPointF &p : points)
        vertices.append({p.x(), p.y(), 0});
    KEntityHandle e(new KEntityPolyline(vertices));
    // Only this flag tells a closed outline from an open one. The vertex list never repeats its
    // first point, so any closing edge has to come from the code under test.
    e->setFlag(KEntity::Closed, closed);
    return e;
}

KEntityHandle square(double x, double y, double side)
{
    // The corners run counter-clockwise with y up, the opposite of what an outer ring must have,
    // so a square always makes buildPaths turn it round.
    return polyline({{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}}, true);
}

// The points of each subpath of a path.
QList<QList<QPointF>> subpaths(const QPainterPath &path)
{
    QList<QList<QPointF>> rings;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo())
            rings.append(QList<QPointF>());
        // A QPainterPath starts with a move-to element, so a ring exists before the first point is
        // appended. Control points of curves would be listed as ordinary points too.
        rings.last().append(QPointF(e.x, e.y));
    }
    return rings;
}

// Twice the signed area, positive for clockwise rings in the y-up frame.
double clockwiseArea(const QList<QPointF> &ring)
{
    // The sum takes only the edges listed, so the ring must repeat its first point at the end. The
    // square (0,0), (10,0), (10,10), (0,10), (0,0) gives 10*0 + 20*(-10) + 10*0 + 0*10 = -200:
    // twice its area, negative because it runs counter-clockwise.
    double sum = 0;
    for (int i = 0; i + 1 < ring.size(); ++i)
        sum += (ring[i].x() + ring[i + 1].x()) * (ring[i].y() - ring[i + 1].y());
    return sum;
}

} // namespace

TEST(FlyPreviewNesting, ShapesHolesAndWhatFillsNothing)
{
    // Nesting alternates: in the three-circle case radius 10 is filled, radius 6 cuts a hole in it
    // and radius 3 starts a new filled shape inside that hole, so 4.5 is clear while 2 and 8 are
    // filled. Overlapping circles hold neither one the other, so both stay outer. The lists are
    // deliberately not sorted by size.
    const struct
    {
        const char *what;
        QList<KEntityHandle> ents;
        QList<int> holes;         // per path, in order
        QList<QPointF> filled;    // points inside some path
        QList<QPointF> unfilled;  // points inside none
    } cases[] = {
        {"two concentric circles", {circle(0, 0, 5), circle(0, 0, 10)}, {1}, {{7, 0}}, {{0, 0}, {11, 0}}},
        {"three concentric circles", {circle(0, 0, 3), circle(0, 0, 10), circle(0, 0, 6)}, {1, 0},
         {{8, 0}, {0, 0}, {2, 0}}, {{4.5, 0}}},
        {"two overlapping circles", {circle(0, 0, 5), circle(6, 0, 5)}, {0, 0}, {{-3, 0}, {3, 0}, {9, 0}}, {}},
        {"lines and open outlines", {KEntityHandle(new KEntityLine(0, 0, 10, 10)),
                                     polyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, false)},
         {}, {}, {{5, 5}}},
        {"a hole touching its holder", {square(0, 0, 10), square(0, 0, 5)}, {1}, {{7, 7}}, {{2, 2}}},
    };
    for (const auto &c : cases) {
        const QList<QPainterPath> paths = Fly2DPreview::buildPaths(c.ents);
        // The counts must agree before the loop, which uses the same index for the paths and for
        // the expected holes.
        ASSERT_EQ(paths.size(), c.holes.size()) << c.what;
        for (int i = 0; i < paths.size(); ++i) {
            const QList<QList<QPointF>> rings = subpaths(paths[i]);
            ASSERT_EQ(rings.size(), 1 + c.holes[i]) << c.what;
            EXPECT_GT(clockwiseArea(rings[0]), 0) << c.what << ": outer rings run clockwise";
            for (int h = 1; h < rings.size(); ++h)
                EXPECT_LT(clockwiseArea(rings[h]), 0) << c.what << ": holes run the other way";
        }
        // A point counts as filled when at least one path contains it. Holes belong to the path of
        // their holder, so a disc inside a hole still answers for its own points.
        auto inside = [&](const QPointF &p) {
            for (const QPainterPath &path : paths)
                if (path.contains(p))
                    return true;
            return false;
        };
        for (const QPointF &p : c.filled)
            EXPECT_TRUE(inside(p)) << c.what << " " << p.x();
        for (const QPointF &p : c.unfilled)
            EXPECT_FALSE(inside(p)) << c.what << " " << p.x();
    }
    // Largest first: the ring of the three circles, then the disc.
    const QList<QPainterPath> three = Fly2DPreview::buildPaths({circle(0, 0, 3), circle(0, 0, 10), circle(0, 0, 6)});
    // Containment alone would not show the order of the paths. The widths do: 20 is the radius 10
    // ring and 6 the radius 3 disc.
    EXPECT_NEAR(three[0].boundingRect().width(), 20, 1e-3);
    EXPECT_NEAR(three[1].boundingRect().width(), 6, 1e-3);
}

TEST(FlyPreviewNesting, ShortOutlines)
{
    // Three points either way round: closed to four and clockwise.
    for (bool counterClockwise : {true, false}) {
        // Listed this way the triangle is counter-clockwise and its closed ring would sum to -100.
        // Reversed it is already clockwise, so one pass needs the turn and the other must be left
        // as it is.
        QList<QPointF> triangle{{0, 0}, {10, 0}, {0, 10}};
        if (!counterClockwise)
            std::reverse(triangle.begin(), triangle.end());
        const QList<QPainterPath> paths = Fly2DPreview::buildPaths({polyline(triangle, true)});
        ASSERT_EQ(paths.size(), 1);
        const QList<QPointF> ring = subpaths(paths[0]).at(0);
        ASSERT_EQ(ring.size(), 4);
        EXPECT_EQ(ring.first(), ring.last());
        EXPECT_GT(clockwiseArea(ring), 0);
        EXPECT_TRUE(paths[0].contains(QPointF(2, 2)));
    }
    // Two points: a ring that fills nothing; one point: nothing at all.
    const QList<QPainterPath> two = Fly2DPreview::buildPaths({polyline({{0, 0}, {10, 10}}, true)});
    ASSERT_EQ(two.size(), 1);
    // Two elements mean that the ring was not closed back to its start, unlike the triangle, which
    // grows from three points to four.
    EXPECT_EQ(two[0].elementCount(), 2);
    EXPECT_FALSE(two[0].contains(QPointF(5, 5)));
    EXPECT_TRUE(Fly2DPreview::buildPaths({polyline({{3, 3}}, true)}).isEmpty());
    // A null handle in the list is skipped like an outline that is too short.
    EXPECT_TRUE(Fly2DPreview::buildPaths({KEntityHandle()}).isEmpty());
}

// The box-filtered search finds the same holders as trying every shape.
TEST(FlyPreviewNesting, BoxFilteredSearchEqualsTheQuadraticOne)
{
    // Hand-made edge cases come first. The first table has squares sharing corners and edges. The
    // second has two identical circles and a square with the same bounding box as them, whose
    // corners lie about 14.1 from the centre and so outside the radius of 10: equal boxes must not
    // be taken for containment.
    QList<QList<KEntityHandle>> tables;
    tables.append({square(0, 0, 100), square(0, 0, 50), square(50, 50, 50), square(10, 10, 20), square(0, 0, 10)});
    tables.append({circle(0, 0, 10), square(-10, -10, 20), circle(0, 0, 10), square(-5, -5, 10)});
    // The fixed seed gives the same shapes on every run, so a failing table number can be
    // reproduced. Whole-number positions from 0 to 199 and sizes from 1 to 60 make nesting,
    // overlap and shared edges likely.
    QRandomGenerator random(169);
    for (int t = 0; t < 20; ++t) {
        QList<KEntityHandle> ents;
        for (int i = 0; i < 60; ++i) {
            const double x = random.bounded(200), y = random.bounded(200);
            const double size = 1 + random.bounded(60);
            ents.append(i % 2 ? circle(x, y, size / 2) : square(x, y, size));
        }
        tables.append(ents);
    }
    for (int t = 0; t < tables.size(); ++t) {
        const QList<QPainterPath> naive = Fly2DPreview::buildPaths(tables[t], Fly2DPreview::Search::Quadratic);
        const QList<QPainterPath> boxed = Fly2DPreview::buildPaths(tables[t], Fly2DPreview::Search::BoxFiltered);
        ASSERT_EQ(naive.size(), boxed.size()) << t;
        // Paths are compared element by element in order, so both searches must agree on holders,
        // ring direction and the order of shapes, not just on the filled area.
        for (int i = 0; i < naive.size(); ++i)
            EXPECT_TRUE(naive[i] == boxed[i]) << t << " path " << i;
    }
    // The touching square of the first table is a hole of its holder.
    EXPECT_LT(Fly2DPreview::buildPaths(tables[0]).size(), 5);
}

class FlyPreviewPainting : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Painting reads scale and offset from the shared view. With these values the 400 by 300
        // image shows x from -5 to 35 and y from -15 to 15, which holds the shapes drawn below.
        KDrawingView::instance()->setFactor(10);
        KDrawingView::instance()->setOffset(QPointF(50, 150));
    }
    // The preview is a single shared instance, so shapes left here would show up in the next test.
    void TearDown() override { preview->resetPath(); }

    QImage painted() const
    {
        QImage image(400, 300, QImage::Format_ARGB32);
        // A new QImage has undefined pixels. Without the fill the alpha checks would read
        // leftovers.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.translate(7, 7); // replaced, not combined
        preview->paint(&painter);
        return image;
    }
    // Pixel of the drawing point (x, y): (10x + 50, 150 - 10y).
    static QColor at(const QImage &image, double x, double y)
    {
        // Drawing point (15, 5) is pixel (200, 100). The painter's earlier shift by 7 has no place
        // in this formula, since the preview must set its own transform.
        return image.pixelColor(int(10 * x + 50), int(150 - 10 * y));
    }
    static bool transparent(const QImage &image)
    {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) != 0)
                    return false;
        return true;
    }

    Fly2DPreview *preview = Fly2DPreview::instance();
};

TEST_F(FlyPreviewPainting, GreenInTheRingClearInItsHoleDarkerWhereDiscsOverlap)
{
    EXPECT_TRUE(transparent(painted()));
    // The ring lies between radii 4 and 8 around (15, 5). Samples 6 to the right and 6 above hit
    // it, the centre hits the hole and 9 to the right misses the disc.
    preview->drawPath({circle(15, 5, 8), circle(15, 5, 4)});
    QImage image = painted();
    const QColor ring = at(image, 15 + 6, 5);
    EXPECT_EQ(ring.alpha(), 100);
    EXPECT_EQ(ring.green(), 255);
    EXPECT_EQ(ring.red(), 0);
    EXPECT_EQ(ring.blue(), 0);
    EXPECT_EQ(at(image, 15, 11).alpha(), 100);
    EXPECT_EQ(at(image, 15, 5).alpha(), 0) << "the hole";
    EXPECT_EQ(at(image, 15 + 9, 5).alpha(), 0) << "outside";

    // The discs span x from 5 to 15 and from 13 to 23, so 14 lies in both and 7 in the first only.
    // Two layers of alpha 100 laid over each other give about 161, well above the limit of 140.
    preview->drawPath({circle(10, 5, 5), circle(18, 5, 5)});
    image = painted();
    const int single = at(image, 7, 5).alpha();
    const int both = at(image, 14, 5).alpha();
    EXPECT_EQ(single, 100);
    EXPECT_GT(both, single + 40) << "the overlap is filled twice";
    EXPECT_EQ(at(image, 14, 5).green(), 255);

    preview->drawPath({});
    EXPECT_TRUE(transparent(painted()));
    preview->drawPath({circle(15, 5, 8)});
    EXPECT_FALSE(transparent(painted()));
    preview->resetPath();
    EXPECT_TRUE(preview->paths().isEmpty());
    EXPECT_TRUE(transparent(painted()));
}

TEST(FlyPreviewThreads, WorkersHandTheirShapesToTheGuiThread)
{
    Fly2DPreview *preview = Fly2DPreview::instance();
    preview->resetPath();
    // Joining shows that drawPath has returned, so the still empty list below means that the
    // change is waiting for the event loop, not that the worker is late.
    std::thread worker([&] { preview->drawPath({circle(0, 0, 10), circle(0, 0, 5)}); });
    worker.join();
    EXPECT_TRUE(preview->paths().isEmpty()) << "replaced only by the GUI thread's event loop";
    QCoreApplication::processEvents();
    ASSERT_EQ(preview->paths().size(), 1);
    std::thread resetter([&] { preview->resetPath(); });
    resetter.join();
    EXPECT_EQ(preview->paths().size(), 1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(preview->paths().isEmpty());

    // Two threads at once, then a last list: nothing earlier lands after it.
    auto hammer = [&](int seed) {
        // These lists hold one to four circles and are mixed with resets, so none of them can be
        // mistaken for the final list of five.
        for (int i = 0; i < 200; ++i) {
            QList<KEntityHandle> ents;
            for (int k = 0; k <= (i + seed) % 4; ++k)
                ents.append(circle(30 * k, 0, 5));
            if (i % 7 == 0)
                preview->resetPath();
            else
                preview->drawPath(ents);
        }
    };
    // Both threads are joined before the last one starts. Otherwise there would be no defined last
    // request to check.
    std::thread a(hammer, 0), b(hammer, 1);
    a.join();
    b.join();
    std::thread last([&] {
        preview->drawPath({circle(0, 0, 1), circle(50, 0, 1), circle(100, 0, 1), circle(150, 0, 1), circle(200, 0, 1)});
    });
    last.join();
    QCoreApplication::processEvents();
    // The five circles are 50 apart with radius 1, so nothing nests and each gives one path. Any
    // other count means that an earlier request was applied after the last one.
    EXPECT_EQ(preview->paths().size(), 5);
    preview->resetPath();
}
